#pragma once

#include <memory>
#include <optional>

#include <btBulletCollisionCommon.h>

namespace platform::detail {

// A contact point as Bullet's manifolds take it (btManifoldResult::addContactPoint): B's
// normal and B's point in world space, and the signed distance (negative when overlapping).
struct ContactPoint {
    btVector3 normalOnB;
    btVector3 pointOnB;
    btScalar distance = 0;
};

// The contact Bullet's general convex test (GJK) finds between a capsule and a box, worked out
// directly where it is certain: the capsule's axis is tilted, its lower end lies above the top
// face of the box's core (the box without its rounded rim), well inside the face, and the two
// touch through their margins only (a capsule's margin is its radius). Then the closest points
// are that end and the point of the face below it, and the normal is the box's up axis. This is
// the character standing or running on a floor. Within kUnsure of any of those limits, and for
// everything else (a side face, a deeper overlap, a point too far to be kept), there is no
// answer and Bullet's own test decides. `reachBeyondMargins` is how far apart, beyond the two
// margins, Bullet still keeps a point (the manifold's breaking threshold and the result's
// closest-point threshold). The two shapes are body0's and body1's (a capsule and a box, either
// way round); the answer is for body1 as B, as addContactPoint wants it.
std::optional<ContactPoint> CertainCapsuleBoxContact(const btCollisionObjectWrapper& body0,
                                                     const btCollisionObjectWrapper& body1,
                                                     btScalar reachBeyondMargins);

// Bullet's contact algorithm for capsule and box pairs, both ways round, replaced by one that
// answers with CertainCapsuleBoxContact where it can and hands the rest to the algorithm Bullet
// would have used, which keeps the pair's manifold. Its answers differ from Bullet's by
// rounding only (GJK iterates to the same closest points), and cost a tenth of them.
class CapsuleBoxContact {
  public:
    // Registers with the dispatcher, which must not outlive this object.
    void Register(btCollisionDispatcher& dispatcher, btCollisionConfiguration& configuration);

  private:
    std::unique_ptr<btCollisionAlgorithmCreateFunc> capsuleFirst_;
    std::unique_ptr<btCollisionAlgorithmCreateFunc> boxFirst_;
};

}  // namespace platform::detail
