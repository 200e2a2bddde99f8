#include "platform/physics/detail/CapsuleBoxContact.h"

#include <cmath>
#include <new>

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>

namespace platform::detail {

namespace {

// How far from any limit of the certain case a placement must be (world units); nearer, GJK's
// own iterations decide. Its answers are good to about a millionth of the shapes' size.
constexpr btScalar kUnsure = 0.01f;

// Wraps the algorithm Bullet made for the pair: the certain answers are written into its
// manifold, as it would have written its own.
class CapsuleBoxAlgorithm final : public btActivatingCollisionAlgorithm {
  public:
    CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& info,
                        const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1, btCollisionAlgorithm* general)
        : btActivatingCollisionAlgorithm(info, body0, body1),
          general_(general),
          shared_(info.m_manifold) {}

    ~CapsuleBoxAlgorithm() override {
        general_->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(general_);
    }

    void processCollision(const btCollisionObjectWrapper* body0,
                          const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                          btManifoldResult* result) override {
        btPersistentManifold* manifold = Manifold();
        std::optional<ContactPoint> contact;
        if (manifold != nullptr) {
            contact = CertainCapsuleBoxContact(
                *body0, *body1,
                manifold->getContactBreakingThreshold() + result->m_closestPointDistanceThreshold);
        }
        if (!contact) {
            // The manifold comes into being in the general algorithm's first call.
            general_->processCollision(body0, body1, info, result);
            return;
        }
        // What btConvexConvexAlgorithm does with the point GJK finds.
        result->setPersistentManifold(manifold);
        result->addContactPoint(contact->normalOnB, contact->pointOnB, contact->distance);
        if (shared_ == nullptr)
            result->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject* body0, btCollisionObject* body1,
                                   const btDispatcherInfo& info,
                                   btManifoldResult* result) override {
        return general_->calculateTimeOfImpact(body0, body1, info, result);
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        general_->getAllContactManifolds(manifolds);
    }

  private:
    // The manifold the general algorithm writes to: one it was given to share, or its own once
    // it made one (kept until it goes).
    btPersistentManifold* Manifold() {
        if (shared_ != nullptr)
            return shared_;
        if (own_ == nullptr) {
            btManifoldArray manifolds;
            general_->getAllContactManifolds(manifolds);
            if (manifolds.size() == 1)
                own_ = manifolds[0];
        }
        return own_;
    }

    btCollisionAlgorithm* general_;
    btPersistentManifold* shared_;
    btPersistentManifold* own_ = nullptr;
};

// Algorithms come from the dispatcher's pool, whose blocks fit Bullet's own algorithms.
static_assert(sizeof(CapsuleBoxAlgorithm) <= sizeof(btConvexConvexAlgorithm));

class CapsuleBoxCreateFunc final : public btCollisionAlgorithmCreateFunc {
  public:
    explicit CapsuleBoxCreateFunc(btCollisionAlgorithmCreateFunc& general) : general_(general) {}

    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override {
        btCollisionAlgorithm* general = general_.CreateCollisionAlgorithm(info, body0, body1);
        void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
        return new (memory) CapsuleBoxAlgorithm(info, body0, body1, general);
    }

  private:
    btCollisionAlgorithmCreateFunc& general_;
};

}  // namespace

std::optional<ContactPoint> CertainCapsuleBoxContact(const btCollisionObjectWrapper& body0,
                                                     const btCollisionObjectWrapper& body1,
                                                     btScalar reachBeyondMargins) {
    const bool capsuleFirst = body0.getCollisionShape()->getShapeType() == CAPSULE_SHAPE_PROXYTYPE;
    const btCollisionObjectWrapper& capsuleSide = capsuleFirst ? body0 : body1;
    const btCollisionObjectWrapper& boxSide = capsuleFirst ? body1 : body0;
    if (capsuleSide.getCollisionShape()->getShapeType() != CAPSULE_SHAPE_PROXYTYPE ||
        boxSide.getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) {
        return std::nullopt;
    }
    const auto& capsule = *static_cast<const btCapsuleShape*>(capsuleSide.getCollisionShape());
    const auto& box = *static_cast<const btBoxShape*>(boxSide.getCollisionShape());
    const btTransform& boxPlacement = boxSide.getWorldTransform();
    const btTransform& capsulePlacement = capsuleSide.getWorldTransform();

    // The capsule's axis (GJK's shape for it; the radius is its margin) in the box's frame.
    btVector3 tip(0, 0, 0);
    tip[capsule.getUpAxis()] = capsule.getHalfHeight();
    const btVector3 a = boxPlacement.invXform(capsulePlacement(tip));
    const btVector3 b = boxPlacement.invXform(capsulePlacement(-tip));
    const btVector3& low = a.y() < b.y() ? a : b;
    const btVector3& high = a.y() < b.y() ? b : a;
    const btVector3& core = box.getImplicitShapeDimensions();
    // One lowest point (an axis lying flat touches along a line), above the face's inside.
    if (!(high.y() - low.y() > kUnsure))
        return std::nullopt;
    if (!(std::fabs(low.x()) < core.x() - kUnsure && std::fabs(low.z()) < core.z() - kUnsure))
        return std::nullopt;
    // Apart at the cores: deeper, GJK hands over to its penetration search.
    const btScalar gap = low.y() - core.y();
    if (!(gap > kUnsure))
        return std::nullopt;
    const btScalar capsuleMargin = capsule.getMargin();
    const btScalar boxMargin = box.getMargin();
    const btScalar distance = gap - capsuleMargin - boxMargin;
    // GJK keeps a point this far apart (its limit counts the margins twice).
    if (!(distance < capsuleMargin + boxMargin + reachBeyondMargins - kUnsure))
        return std::nullopt;

    const btVector3 up = boxPlacement.getBasis().getColumn(1);
    ContactPoint contact;
    contact.distance = distance;
    if (capsuleFirst) {  // B is the box: its face under the capsule's end
        contact.normalOnB = up;
        contact.pointOnB = boxPlacement(btVector3(low.x(), core.y() + boxMargin, low.z()));
    } else {  // B is the capsule: the bottom of its end
        contact.normalOnB = -up;
        contact.pointOnB = boxPlacement(btVector3(low.x(), low.y() - capsuleMargin, low.z()));
    }
    return contact;
}

void CapsuleBoxContact::Register(btCollisionDispatcher& dispatcher,
                                 btCollisionConfiguration& configuration) {
    capsuleFirst_ =
        std::make_unique<CapsuleBoxCreateFunc>(*configuration.getCollisionAlgorithmCreateFunc(
            CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE));
    boxFirst_ =
        std::make_unique<CapsuleBoxCreateFunc>(*configuration.getCollisionAlgorithmCreateFunc(
            BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE));
    dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE,
                                           capsuleFirst_.get());
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE,
                                           boxFirst_.get());
}

}  // namespace platform::detail
