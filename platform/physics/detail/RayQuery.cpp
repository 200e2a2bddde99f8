#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsLayers.h"
#include "platform/physics/detail/BulletMath.h"
#include "platform/physics/detail/WorldState.h"
#include "platform/scene/GameObject.h"

namespace platform::detail {

namespace {

// Closest hit among colliders that pass the layer mask and the trigger setting and do not
// contain the ray's origin.
struct ColliderRayCallback : btCollisionWorld::RayResultCallback {
    btVector3 origin;
    std::uint32_t layerMask = kDefaultRaycastMask;
    bool hitTriggers = true;
    const ColliderRecord* hit = nullptr;
    btVector3 normal{0, 1, 0};

    bool Eligible(const ColliderRecord& record) const {
        if ((layerMask & LayerBit(record.object->Layer())) == 0)
            return false;
        if (record.isTrigger && !hitTriggers)
            return false;
        // Bullet's default ray caster happens to skip a convex shape around the origin too;
        // the explicit test keeps the contract whatever caster Bullet is set to use.
        const btVector3 local = record.bullet.getWorldTransform().invXform(origin);
        return !ContainsPoint(record.fitted, local);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                             bool normalInWorldSpace) override {
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        hit = static_cast<const ColliderRecord*>(m_collisionObject->getUserPointer());
        normal = normalInWorldSpace
                     ? result.m_hitNormalLocal
                     : m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        return result.m_hitFraction;
    }
};

// Walks a broadphase along the ray (the query one, then the simulation's, which holds the solid
// static colliders) and tests each eligible collider exactly, as btCollisionWorld::rayTest does
// for the objects of a world. The closest hit so far carries from one walk to the next.
struct QueryRay : btBroadphaseRayCallback {
    btTransform from;
    btTransform to;
    ColliderRayCallback* result = nullptr;

    QueryRay(const btVector3& fromPoint, const btVector3& toPoint, ColliderRayCallback& callback)
        : from(btMatrix3x3::getIdentity(), fromPoint),
          to(btMatrix3x3::getIdentity(), toPoint),
          result(&callback) {
        const btVector3 direction = (toPoint - fromPoint).normalized();
        for (int axis = 0; axis < 3; ++axis) {
            m_rayDirectionInverse[axis] =
                direction[axis] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : 1 / direction[axis];
        }
        m_signs[0] = m_rayDirectionInverse[0] < 0;
        m_signs[1] = m_rayDirectionInverse[1] < 0;
        m_signs[2] = m_rayDirectionInverse[2] < 0;
        m_lambda_max = direction.dot(toPoint - fromPoint);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (result->m_closestHitFraction == btScalar(0))
            return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        const auto* record = static_cast<const ColliderRecord*>(object->getUserPointer());
        if (record == nullptr || !result->Eligible(*record))
            return true;
        if (record->fitted.kind == ColliderShapeKind::Box) {
            HitBox(*record, *object);
        } else {
            btCollisionWorld::rayTestSingle(from, to, object, object->getCollisionShape(),
                                            object->getWorldTransform(), *result);
        }
        return true;
    }

    // Slab test in the box's own frame: the general convex cast that Bullet uses for a box
    // iterates towards the surface and costs several times more. The fraction is exact and the
    // normal is the face's; Eligible has already left out a box around the origin.
    void HitBox(const ColliderRecord& record, const btCollisionObject& object) {
        const btTransform& placement = object.getWorldTransform();
        const btVector3 start = placement.invXform(from.getOrigin());
        const btVector3 travel = (to.getOrigin() - from.getOrigin()) * placement.getBasis();
        const btVector3& half = record.fitted.halfExtents;
        btScalar enter = 0;
        btScalar leave = result->m_closestHitFraction;
        int enterAxis = -1;
        for (int axis = 0; axis < 3; ++axis) {
            if (travel[axis] == btScalar(0)) {
                if (std::fabs(start[axis]) > half[axis])
                    return;
                continue;
            }
            const btScalar inverse = 1 / travel[axis];
            btScalar slabIn = (-half[axis] - start[axis]) * inverse;
            btScalar slabOut = (half[axis] - start[axis]) * inverse;
            if (slabIn > slabOut)
                std::swap(slabIn, slabOut);
            if (slabIn > enter) {
                enter = slabIn;
                enterAxis = axis;
            }
            leave = std::min(leave, slabOut);
            if (enter > leave)
                return;
        }
        // Nothing entered: the origin lies on the surface (inside was left out already).
        if (enterAxis < 0 || !(enter < result->m_closestHitFraction))
            return;
        btVector3 localNormal(0, 0, 0);
        localNormal[enterAxis] = travel[enterAxis] > 0 ? btScalar(-1) : btScalar(1);
        result->m_closestHitFraction = enter;
        result->m_collisionObject = &object;
        result->hit = &record;
        result->normal = placement.getBasis() * localNormal;
    }
};

bool IsFinite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

std::optional<RaycastHit> WorldState::Raycast(const Vec3& origin, const Vec3& direction,
                                              float maxDistance, std::uint32_t layerMask) {
    const float directionLength = direction.Length();
    if (!(directionLength > 1e-12f) || !(maxDistance > 0.0f) || !IsFinite(origin) ||
        !IsFinite(direction)) {
        return std::nullopt;
    }
    SyncForQuery();
    const float length = std::min(maxDistance, PhysicsWorld::kMaxRayDistance);
    const Vec3 unit = direction / directionLength;
    const btVector3 from = ToBullet(origin);
    const btVector3 to = ToBullet(origin + unit * length);
    ColliderRayCallback callback;
    callback.origin = from;
    callback.layerMask = layerMask;
    callback.hitTriggers = queriesHitTriggers_;
    QueryRay ray(from, to, callback);
    queries_.rayTest(from, to, ray);
    broadphase_.rayTest(from, to, ray);  // the solid static colliders (bodies have no record)
    if (callback.hit == nullptr)
        return std::nullopt;

    RaycastHit hit;
    hit.collider = callback.hit->collider;
    hit.distance = callback.m_closestHitFraction * length;
    hit.point = origin + unit * hit.distance;
    const btScalar normalLength = callback.normal.length();
    hit.normal = normalLength > 1e-12f ? FromBullet(callback.normal / normalLength) : -unit;
    return hit;
}

}  // namespace platform::detail
