#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsLayers.h"
#include "platform/physics/detail/BulletMath.h"
#include "platform/physics/detail/WorldState.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace platform::detail {

// A ray cast's segment, with what Bullet's broadphase walk works out once for its box test.
struct RaySegment {
    btVector3 start;
    btVector3 end;
    btVector3 inverseDirection;
    unsigned int signs[3] = {0, 0, 0};
    btScalar lambdaMax = 0;

    RaySegment(const btVector3& startPoint, const btVector3& endPoint)
        : start(startPoint), end(endPoint) {
        const btVector3 direction = (endPoint - startPoint).normalized();
        for (int axis = 0; axis < 3; ++axis) {
            inverseDirection[axis] =
                direction[axis] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : 1 / direction[axis];
            signs[axis] = inverseDirection[axis] < 0;
        }
        lambdaMax = direction.dot(endPoint - startPoint);
    }

    // Whether the ray meets the box within its length, with the same slab arithmetic as
    // Bullet's broadphase walk, so that exactly the same leaves are looked at.
    bool Meets(const btDbvtVolume& volume) const {
        const btVector3* bounds[2] = {&volume.Mins(), &volume.Maxs()};
        const btVector3& origin = start;
        btScalar near = ((*bounds[signs[0]]).x() - origin.x()) * inverseDirection.x();
        btScalar far = ((*bounds[1 - signs[0]]).x() - origin.x()) * inverseDirection.x();
        const btScalar nearY = ((*bounds[signs[1]]).y() - origin.y()) * inverseDirection.y();
        const btScalar farY = ((*bounds[1 - signs[1]]).y() - origin.y()) * inverseDirection.y();
        return MeetsFrom(near, far, nearY, farY, (*bounds[signs[2]]).z(),
                         (*bounds[1 - signs[2]]).z());
    }

    // The same for a ray whose signs are known (kSigns: one bit per axis, set where the ray
    // goes towards the minus side), which picks each bound without a look at them.
    template <unsigned kSigns>
    bool MeetsWithSigns(const btDbvtVolume& volume) const {
        const btVector3& low = volume.Mins();
        const btVector3& high = volume.Maxs();
        const btVector3& nearX = (kSigns & 1) != 0 ? high : low;
        const btVector3& farX = (kSigns & 1) != 0 ? low : high;
        const btVector3& nearYBound = (kSigns & 2) != 0 ? high : low;
        const btVector3& farYBound = (kSigns & 2) != 0 ? low : high;
        const btVector3& nearZ = (kSigns & 4) != 0 ? high : low;
        const btVector3& farZ = (kSigns & 4) != 0 ? low : high;
        const btVector3& origin = start;
        const btScalar near = (nearX.x() - origin.x()) * inverseDirection.x();
        const btScalar far = (farX.x() - origin.x()) * inverseDirection.x();
        const btScalar nearY = (nearYBound.y() - origin.y()) * inverseDirection.y();
        const btScalar farY = (farYBound.y() - origin.y()) * inverseDirection.y();
        return MeetsFrom(near, far, nearY, farY, nearZ.z(), farZ.z());
    }

  private:
    // The rest of the slab test from the x and y slabs and the z bounds, in Bullet's order.
    bool MeetsFrom(btScalar near, btScalar far, btScalar nearY, btScalar farY, btScalar nearBoundZ,
                   btScalar farBoundZ) const {
        const btVector3& origin = start;
        if (near > farY || nearY > far)
            return false;
        if (nearY > near)
            near = nearY;
        if (farY < far)
            far = farY;
        const btScalar nearZ = (nearBoundZ - origin.z()) * inverseDirection.z();
        const btScalar farZ = (farBoundZ - origin.z()) * inverseDirection.z();
        if (near > farZ || nearZ > far)
            return false;
        if (nearZ > near)
            near = nearZ;
        if (farZ < far)
            far = farZ;
        return near < lambdaMax && far > btScalar(0);
    }

  public:
    // Whether `point` lies farther than `distance` from every point of the segment.
    bool FartherThan(const btVector3& point, btScalar distance) const {
        const btVector3 along = end - start;
        const btScalar lengthSquared = along.length2();
        btScalar t = lengthSquared > btScalar(0) ? (point - start).dot(along) / lengthSquared : 0;
        t = std::clamp(t, btScalar(0), btScalar(1));
        return (point - (start + along * t)).length2() > distance * distance;
    }
};

namespace {

// Closest hit among colliders that pass the layer mask and the trigger setting and do not
// contain the ray's origin.
struct ColliderRayCallback : btCollisionWorld::RayResultCallback {
    btVector3 origin;
    std::uint32_t layerMask = kDefaultRaycastMask;
    bool hitTriggers = true;
    const ColliderRecord* hit = nullptr;
    btVector3 normal{0, 1, 0};

    // The layer mask and the trigger setting.
    bool Admits(const ColliderRecord& record) const {
        if ((layerMask & LayerBit(record.object->Layer())) == 0)
            return false;
        return !record.isTrigger || hitTriggers;
    }
    // Bullet's default ray caster happens to skip a convex shape around the origin too; the
    // explicit test keeps the contract whatever caster Bullet is set to use.
    bool Contains(const ColliderRecord& record) const {
        return ContainsPoint(record.fitted, record.bullet.getWorldTransform().invXform(origin));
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

// Tests each eligible collider that a walk of the trees hands it exactly, as
// btCollisionWorld::rayTest does for the objects of a world. The closest hit so far carries from
// one tree to the next.
struct QueryRay : RaySegment {
    ColliderRayCallback* result = nullptr;
    bool firstHitEnds = false;  // a search for whether anything is hit at all
    // A ray straight up or down, the box round its segment with a margin, and the region a
    // column made for it covers.
    bool vertical = false;
    btDbvtVolume reach;
    btDbvtVolume region;

    QueryRay(const btVector3& startPoint, const btVector3& endPoint, ColliderRayCallback& callback)
        : RaySegment(startPoint, endPoint), result(&callback) {
        const RaySegment& segment = *this;
        vertical = segment.start.x() == segment.end.x() && segment.start.z() == segment.end.z();
        if (!vertical)
            return;
        // The slab test takes an axis the ray does not move along at its exact place, and the
        // vertical one within a few roundings of the segment's ends; the margin is far beyond.
        const btVector3 size = segment.start.absolute();
        const btScalar largest =
            std::max({size.x(), size.y(), size.z(), std::fabs(segment.end.y())});
        const btScalar margin = btScalar(1e-4) * (1 + largest);
        btVector3 reachMin = segment.start;
        btVector3 reachMax = segment.start;
        reachMin.setMin(segment.end);
        reachMax.setMax(segment.end);
        const btVector3 grow(margin, margin, margin);
        reach = btDbvtVolume::FromMM(reachMin - grow, reachMax + grow);
        const btVector3 around(kColumnReach, kColumnReach, kColumnReach);
        region = btDbvtVolume::FromMM(reachMin - grow - around, reachMax + grow + around);
    }

    // How far round a ray's segment its column reaches: the character moves about a tenth of
    // that in a frame.
    static constexpr btScalar kColumnReach = 1.0f;

    // Depth first from the root, the second child of a node before the first, as
    // btDbvt::rayTestInternal walks: between two hits at the same distance the first one
    // looked at stays, so the order is kept. A child is tested before it is stacked, which
    // looks at the same leaves in the same order.
    void Walk(const btDbvt& tree, std::vector<const btDbvtNode*>& spill) {
        const btDbvtNode* root = tree.m_root;
        if (root == nullptr || !Meets(root->volume))
            return;
        constexpr std::size_t kStackSize = 128;
        const btDbvtNode* stack[kStackSize];
        std::size_t depth = 0;
        spill.clear();
        const btDbvtNode* node = root;
        for (;;) {
            if (node->isinternal()) {
                const btDbvtNode* first = node->childs[0];
                const btDbvtNode* second = node->childs[1];
                const bool meetsFirst = Meets(first->volume);
                if (Meets(second->volume)) {
                    if (meetsFirst) {
                        if (depth < kStackSize)
                            stack[depth++] = first;
                        else
                            spill.push_back(first);
                    }
                    node = second;
                    continue;
                }
                if (meetsFirst) {
                    node = first;
                    continue;
                }
            } else {
                Process(*static_cast<const btBroadphaseProxy*>(node->data));
                if (firstHitEnds && result->hit != nullptr)
                    return;
            }
            if (!spill.empty()) {
                node = spill.back();
                spill.pop_back();
            } else if (depth > 0) {
                node = stack[--depth];
            } else {
                return;
            }
        }
    }

    // Both sets of a broadphase, its moving proxies first, as btDbvtBroadphase::rayTest. A
    // vertical ray looks at the leaves its column kept instead, when there is one (RayColumns):
    // those its box meets are the leaves the walk would come to, in the same order.
    void Walk(const btDbvtBroadphase& broadphase, RayColumns& columns,
              std::vector<const btDbvtNode*>& spill) {
        if (vertical) {
            if (const RayColumns::Column* column = columns.For(broadphase, reach, region)) {
                // Along x and z the ray does not move: their inverse direction is the large
                // positive stand-in, so only the sign along y varies.
                if (signs[1] != 0)
                    TestColumn<2>(*column);
                else
                    TestColumn<0>(*column);
                return;
            }
        }
        Walk(broadphase.m_sets[0], spill);
        if (!firstHitEnds || result->hit == nullptr)
            Walk(broadphase.m_sets[1], spill);
    }

    template <unsigned kSigns>
    void TestColumn(const RayColumns::Column& column) {
        for (const btDbvtNode* leaf : column.leaves) {
            if (!MeetsWithSigns<kSigns>(leaf->volume))
                continue;
            Process(*static_cast<const btBroadphaseProxy*>(leaf->data));
            if (firstHitEnds && result->hit != nullptr)
                return;
        }
    }

    void Process(const btBroadphaseProxy& proxy) {
        if (result->m_closestHitFraction == btScalar(0))
            return;
        auto* object = static_cast<btCollisionObject*>(proxy.m_clientObject);
        const auto* record = static_cast<const ColliderRecord*>(object->getUserPointer());
        if (record == nullptr || !result->Admits(*record))
            return;
        if (record->fitted.kind == ColliderShapeKind::Box) {
            HitBox(*record, *object);
        } else if (!result->Contains(*record)) {
            const btTransform from(btMatrix3x3::getIdentity(), start);
            const btTransform to(btMatrix3x3::getIdentity(), end);
            btCollisionWorld::rayTestSingle(from, to, object, object->getCollisionShape(),
                                            object->getWorldTransform(), *result);
        }
    }

    // Slab test in the box's own frame: the general convex cast that Bullet uses for a box
    // iterates towards the surface and costs several times more. The fraction is exact and the
    // normal is the face's. A box around the origin is left out.
    void HitBox(const ColliderRecord& record, const btCollisionObject& object) {
        const btTransform& placement = object.getWorldTransform();
        const btVector3 local = placement.invXform(start);
        if (ContainsPoint(record.fitted, local))
            return;
        const btVector3 travel = (end - start) * placement.getBasis();
        const btVector3& half = record.fitted.halfExtents;
        btScalar enter = 0;
        btScalar leave = result->m_closestHitFraction;
        int enterAxis = -1;
        for (int axis = 0; axis < 3; ++axis) {
            if (travel[axis] == btScalar(0)) {
                if (std::fabs(local[axis]) > half[axis])
                    return;
                continue;
            }
            const btScalar inverse = 1 / travel[axis];
            btScalar slabIn = (-half[axis] - local[axis]) * inverse;
            btScalar slabOut = (half[axis] - local[axis]) * inverse;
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

bool WorldState::OutOfReach(const ColliderRecord& record, const RaySegment& ray) const {
    // A static trigger whose body search still holds, as it is in the tree now.
    if (record.body != nullptr || record.foundAtStructure != scene_.StructureVersion() ||
        record.foundAtBodies != bodiesVersion_) {
        return false;
    }
    if (ray.Meets(static_cast<const btDbvtProxy*>(record.queryProxy)->leaf->volume))
        return false;
    // Where a Sync would place it: the same size, around the same centre it would take.
    const Transform& transform = record.object->GetTransform();
    const ColliderShape shape = record.collider->Shape();
    if (shape != record.appliedShape || transform.LossyScale() != record.appliedScale)
        return false;
    const btVector3 centre = ToBullet(transform.TransformPoint(shape.center));
    const FittedShape& fitted = record.fitted;
    btScalar reach = fitted.radius;
    if (fitted.kind == ColliderShapeKind::Box)
        reach = fitted.halfExtents.length();
    else if (fitted.kind == ColliderShapeKind::Capsule)
        reach += fitted.halfHeight;
    // Far beyond the rounding of the tests that would decide a hit.
    const btScalar slack = btScalar(0.05) + btScalar(1e-4) * (centre.length() + reach);
    return ray.FartherThan(centre, reach + slack);
}

bool WorldState::MayWaitForStep(const ColliderRecord& record, const ColliderHotEntry& hot,
                                bool wanted, std::uint32_t layerMask, const RaySegment& ray) const {
    // A collider that cannot change the ray's answer may wait: one of a layer the ray leaves
    // out, or a static trigger that the ray meets neither where its box is in the tree nor
    // where it has moved to. One that stays in the world, has a query proxy and nothing but its
    // placement to apply keeps its place on the list for the step's Sync, which applies it once
    // for all its moves: the character (on the layer rays pass through) moves every frame
    // between the step and the ground probe, and moving traps in frames without a step. Solid
    // static colliders are applied at once all the same, since their boxes decide the
    // simulation's pairs; so are those entering or leaving the world, which keeps the order in
    // which proxies join.
    return wanted && hot.inWorld && !hot.dirty && record.queryProxy != nullptr &&
           record.role != ColliderRole::Static &&
           ((layerMask & LayerBit(hot.object->Layer())) == 0 || OutOfReach(record, ray));
}

namespace {

// The ray a cast of these arguments follows, or false when it gives no hit at all.
bool RayOf(const Vec3& origin, const Vec3& direction, float maxDistance, float& length,
           Vec3& unit) {
    const float directionLength = direction.Length();
    if (!(directionLength > 1e-12f) || !(maxDistance > 0.0f) || !IsFinite(origin) ||
        !IsFinite(direction)) {
        return false;
    }
    length = std::min(maxDistance, PhysicsWorld::kMaxRayDistance);
    unit = direction / directionLength;
    return true;
}

}  // namespace

std::optional<RaycastHit> WorldState::Raycast(const Vec3& origin, const Vec3& direction,
                                              float maxDistance, std::uint32_t layerMask) {
    float length = 0.0f;
    Vec3 unit;
    if (!RayOf(origin, direction, maxDistance, length, unit))
        return std::nullopt;
    const btVector3 from = ToBullet(origin);
    const btVector3 to = ToBullet(origin + unit * length);
    ColliderRayCallback callback;
    callback.origin = from;
    callback.layerMask = layerMask;
    callback.hitTriggers = queriesHitTriggers_;
    QueryRay ray(from, to, callback);
    SyncForQuery(layerMask, &ray);
    ray.Walk(queries_, queryColumns_, rayStack_);
    // The solid static colliders (bodies have no record).
    ray.Walk(broadphase_, solidColumns_, rayStack_);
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

bool WorldState::RaycastAny(const Vec3& origin, const Vec3& direction, float maxDistance,
                            std::uint32_t layerMask) {
    float length = 0.0f;
    Vec3 unit;
    if (!RayOf(origin, direction, maxDistance, length, unit))
        return false;
    const btVector3 from = ToBullet(origin);
    const btVector3 to = ToBullet(origin + unit * length);
    ColliderRayCallback callback;
    callback.origin = from;
    callback.layerMask = layerMask;
    callback.hitTriggers = queriesHitTriggers_;
    QueryRay ray(from, to, callback);
    SyncForQuery(layerMask, &ray);
    ray.firstHitEnds = true;
    // Whichever is hit first will do: the solid static colliders, the ground mostly, first.
    ray.Walk(broadphase_, solidColumns_, rayStack_);
    if (callback.hit == nullptr)
        ray.Walk(queries_, queryColumns_, rayStack_);
    return callback.hit != nullptr;
}

}  // namespace platform::detail
