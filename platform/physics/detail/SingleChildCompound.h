#pragma once

#include <memory>
#include <vector>

#include <btBulletCollisionCommon.h>

namespace platform::detail {

// Bullet's contact algorithm for a compound shape against a shape of another kind, with a
// shorter path for a compound of one child (every body here whose object has one collider:
// the character): the same tests on the same numbers in the same order, but the child's
// placement and the two boxes worked out once where Bullet's works each out two or three times,
// and the child's box tested against the compound's tree of one leaf directly. Anything else
// (more children, a changed compound, a closest-point query) takes Bullet's own path.
class SingleChildCompound {
  public:
    // Registers with the dispatcher for every pairing of a compound with a shape that is not
    // one, both ways round; the dispatcher must not outlive this object.
    void Register(btCollisionDispatcher& dispatcher);

  private:
    std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> funcs_;
};

}  // namespace platform::detail
