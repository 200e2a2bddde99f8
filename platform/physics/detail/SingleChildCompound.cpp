/*
 * Handles contacts between a compound shape with one child and a shape that is not a compound,
 * doing directly what Bullet does through its general walk over children. Register installs two
 * create functions in the dispatcher, one for each order of the pair, and these make a
 * SingleChildAlgorithm for a pair. Each step it refreshes the kept contact points, tests the
 * child's box against the other shape's, and then either runs the child's algorithm or drops it.
 * Whatever falls outside this simple case goes to the base class, which shares the same child
 * algorithm array.
 */
#include "platform/physics/detail/SingleChildCompound.h"

#include <cstdint>
#include <new>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "platform/compat/BitCast.h"

namespace platform::detail {

namespace {

// The inherited constructor sets up the base's child algorithms and records the compound's
// revision, which processCollision compares before it relies on that array.
class SingleChildAlgorithm final : public btCompoundCollisionAlgorithm {
  public:
    using btCompoundCollisionAlgorithm::btCompoundCollisionAlgorithm;

    void processCollision(const btCollisionObjectWrapper* body0Wrap,
                          const btCollisionObjectWrapper* body1Wrap,
                          const btDispatcherInfo& dispatchInfo,
                          btManifoldResult* resultOut) override {
        // When swapped, the compound is the pair's second body. From here on the code speaks of
        // compound and other, whatever the order.
        const btCollisionObjectWrapper* colObjWrap = m_isSwapped ? body1Wrap : body0Wrap;
        const btCollisionObjectWrapper* otherObjWrap = m_isSwapped ? body0Wrap : body1Wrap;
        const auto* compound = static_cast<const btCompoundShape*>(colObjWrap->getCollisionShape());
        // A closest-point distance of +0 widens no box: Bullet's adds it to every bound.
        if (compound->getUpdateRevision() != m_compoundShapeRevision ||
            compound->getNumChildShapes() != 1 || m_childCollisionAlgorithms.size() != 1 ||
            compound->getDynamicAabbTree() != nullptr ||
            gCompoundChildShapePairCallback != nullptr || colObjWrap->m_preTransform != nullptr ||
            BitCast<std::uint32_t>(resultOut->m_closestPointDistanceThreshold) != 0) {
            // A changed revision must come this way, since Bullet's version rebuilds the child
            // algorithms and notes the new revision; later steps can then take the short path. The
            // threshold is compared by its bits, so even -0 ends up here.
            btCompoundCollisionAlgorithm::processCollision(body0Wrap, body1Wrap, dispatchInfo,
                                                           resultOut);
            return;
        }

        // The points kept from the last step, moved with the two objects.
        if (m_childCollisionAlgorithms[0] != nullptr) {
            // Emptying the array keeps its capacity, so later steps need not allocate again. The
            // refresh comes before the box test because that test may destroy the child's
            // algorithm.
            manifolds_.resize(0);
            m_childCollisionAlgorithms[0]->getAllContactManifolds(manifolds_);
            for (int m = 0; m < manifolds_.size(); ++m) {
                if (manifolds_[m]->getNumContacts()) {
                    resultOut->setPersistentManifold(manifolds_[m]);
                    resultOut->refreshContactPoints();
                    // Cleared so that the result does not go on pointing at this manifold when the
                    // child's algorithm runs.
                    resultOut->setPersistentManifold(nullptr);
                }
            }
            manifolds_.resize(0);
        }

        // The child's placement and the two world boxes, which Bullet's works out again for the
        // test that ends the child's algorithm, to the same bits.
        const btCollisionShape* child = compound->getChildShape(0);
        const btTransform& childTrans = compound->getChildTransform(0);
        const btTransform childPlacement = colObjWrap->getWorldTransform() * childTrans;
        btVector3 aabbMin0;
        btVector3 aabbMax0;
        child->getAabb(childPlacement, aabbMin0, aabbMax0);
        btVector3 aabbMin1;
        btVector3 aabbMax1;
        otherObjWrap->getCollisionShape()->getAabb(otherObjWrap->getWorldTransform(), aabbMin1,
                                                   aabbMax1);
        // Boxes that merely touch count as overlapping.
        const bool overlap = TestAabbAgainstAabb2(aabbMin0, aabbMax0, aabbMin1, aabbMax1);
        if (overlap) {
            ProcessChild(colObjWrap, otherObjWrap, child, childPlacement, childTrans, dispatchInfo,
                         resultOut);
        } else if (m_childCollisionAlgorithms[0] != nullptr) {
            // The memory came from the dispatcher, so the destructor is called by hand and the
            // block handed back. The null entry makes ProcessChild find a new algorithm when the
            // boxes meet again.
            m_childCollisionAlgorithms[0]->~btCollisionAlgorithm();
            m_dispatcher->freeCollisionAlgorithm(m_childCollisionAlgorithms[0]);
            m_childCollisionAlgorithms[0] = nullptr;
        }
    }

  private:
    // btCompoundLeafCallback::ProcessChildShape past its box test, for a contact query.
    void ProcessChild(const btCollisionObjectWrapper* colObjWrap,
                      const btCollisionObjectWrapper* otherObjWrap, const btCollisionShape* child,
                      const btTransform& childPlacement, const btTransform& childTrans,
                      const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut) {
        // The short path requires a compound wrapper without a pre-transform, so the child's local
        // transform is all there is to pass on.
        const btTransform preTransform = childTrans;
        btCollisionObjectWrapper compoundWrap(colObjWrap, child, colObjWrap->getCollisionObject(),
                                              childPlacement, preTransform, -1, 0);
        // Found once and kept while the boxes overlap, so that the contact points it holds carry
        // over from step to step.
        if (m_childCollisionAlgorithms[0] == nullptr) {
            m_childCollisionAlgorithms[0] = m_dispatcher->findAlgorithm(
                &compoundWrap, otherObjWrap, m_sharedManifold, BT_CONTACT_POINT_ALGORITHMS);
        }
        btCollisionAlgorithm* algorithm = m_childCollisionAlgorithms[0];
        // The result may hold the two bodies in either order, so the compound's side is found by
        // its collision object and not by m_isSwapped.
        const bool first = resultOut->getBody0Internal() == colObjWrap->getCollisionObject();
        const btCollisionObjectWrapper* kept;
        if (first) {
            kept = resultOut->getBody0Wrap();
            resultOut->setBody0Wrap(&compoundWrap);
            resultOut->setShapeIdentifiersA(-1, 0);
        } else {
            kept = resultOut->getBody1Wrap();
            resultOut->setBody1Wrap(&compoundWrap);
            resultOut->setShapeIdentifiersB(-1, 0);
        }
        algorithm->processCollision(&compoundWrap, otherObjWrap, dispatchInfo, resultOut);
        // The child's wrapper lives on this stack frame, so the result must get its former wrapper
        // back before returning. The test still finds the right side, because the child's wrapper
        // names the same collision object.
        if (resultOut->getBody0Internal() == colObjWrap->getCollisionObject()) {
            resultOut->setBody0Wrap(kept);
        } else {
            resultOut->setBody1Wrap(kept);
        }
    }

    btManifoldArray manifolds_;
};

// Algorithms come from the dispatcher's pool, whose blocks fit the largest of Bullet's own.
static_assert(sizeof(SingleChildAlgorithm) <= sizeof(btCompoundCompoundCollisionAlgorithm));

class CreateFunc final : public btCollisionAlgorithmCreateFunc {
  public:
    explicit CreateFunc(bool swapped) : swapped_(swapped) {}

    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override {
        // The static_assert above keeps this size within a pool block; a larger algorithm would
        // not fit there.
        void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SingleChildAlgorithm));
        return new (memory) SingleChildAlgorithm(info, body0, body1, swapped_);
    }

  private:
    // True when the compound is the second body of the pair.
    bool swapped_;
};

}  // namespace

// The dispatcher keeps plain pointers to the create functions, which funcs_ owns, so this object
// must outlive the dispatcher's use of them.
void SingleChildCompound::Register(btCollisionDispatcher& dispatcher) {
    funcs_.push_back(std::make_unique<CreateFunc>(false));
    funcs_.push_back(std::make_unique<CreateFunc>(true));
    for (int type = 0; type < MAX_BROADPHASE_COLLISION_TYPES; ++type) {
        // Pairs of two compounds keep the create function the dispatcher already has. For a box,
        // (compound, box) gets funcs_[0] and (box, compound) gets funcs_[1], the swapped one.
        if (btBroadphaseProxy::isCompound(type))
            continue;
        dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, type, funcs_[0].get());
        dispatcher.registerCollisionCreateFunc(type, COMPOUND_SHAPE_PROXYTYPE, funcs_[1].get());
    }
}

}  // namespace platform::detail
