#include "platform/scene/Proximity.h"

#include <cassert>
#include <cmath>
#include <limits>

#include "platform/scene/Scene.h"

namespace platform {

void Proximity::Watch(Component& owner, const WatchDef& def) {
    assert(owner.transform_ != nullptr &&
           "Proximity::Watch: attach the component to an object first");
    assert(def.changed != nullptr && "Proximity::Watch: give the function to call on a change");
    std::uint32_t& slotEntry = scene_->componentSlots_[owner.id_.index].proximityEntry;
    if (slotEntry != kNoEntry)
        Remove(slotEntry);
    if (!updating_ && state_.size() - live_ > live_)
        Compact();
    auto state = static_cast<std::uint8_t>(def.start);
    if (def.radiusIsWithin)
        state |= kRadiusIsWithin;
    if (owner.Object().ActiveInHierarchy())
        state |= kActive;
    slotEntry = static_cast<std::uint32_t>(state_.size());
    state_.push_back(state);
    limit_.push_back(SquaredLimit(def.radius, def.radiusIsWithin));
    // Without an object of its own the watch reads its owner's, which lives as long as it.
    const ObjectId at = scene_->Resolve(def.at) != nullptr ? def.at : owner.Object().Id();
    at_.push_back(at);
    position_.emplace_back();
    seen_.push_back(scene_->positionVersions_[at.index] - 1);  // read at the first pass
    until_.push_back(-1.0);
    owner_.push_back(&owner);
    changed_.push_back(def.changed);
    ++live_;
}

void Proximity::Unwatch(Component& owner) {
    if (owner.transform_ == nullptr)
        return;
    const std::uint32_t entry = scene_->componentSlots_[owner.id_.index].proximityEntry;
    if (entry != kNoEntry)
        Remove(entry);
}

bool Proximity::IsWatching(const Component& owner) const {
    return owner.transform_ != nullptr &&
           scene_->componentSlots_[owner.id_.index].proximityEntry != kNoEntry;
}

void Proximity::SetActive(std::uint32_t entry, bool active) {
    if (owner_[entry] == nullptr)
        return;
    if (active) {
        state_[entry] |= kActive;
        until_[entry] = -1.0;  // what changed meanwhile is found at the next pass
    } else {
        state_[entry] &= static_cast<std::uint8_t>(~kActive);
    }
}

void Proximity::Remove(std::uint32_t entry) {
    Component* owner = owner_[entry];
    assert(owner != nullptr && "Proximity::Remove: the watch is already gone");
    scene_->componentSlots_[owner->id_.index].proximityEntry = kNoEntry;
    owner_[entry] = nullptr;
    state_[entry] &= static_cast<std::uint8_t>(~kActive);
    --live_;
}

void Proximity::Compact() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < state_.size(); ++i) {
        if (owner_[i] == nullptr)
            continue;
        if (kept != i) {
            state_[kept] = state_[i];
            limit_[kept] = limit_[i];
            at_[kept] = at_[i];
            position_[kept] = position_[i];
            seen_[kept] = seen_[i];
            until_[kept] = until_[i];
            owner_[kept] = owner_[i];
            changed_[kept] = changed_[i];
            scene_->componentSlots_[owner_[kept]->id_.index].proximityEntry =
                static_cast<std::uint32_t>(kept);
        }
        ++kept;
    }
    state_.resize(kept);
    limit_.resize(kept);
    at_.resize(kept);
    position_.resize(kept);
    seen_.resize(kept);
    until_.resize(kept);
    owner_.resize(kept);
    changed_.resize(kept);
}

float Proximity::SquaredLimit(float radius, bool radiusIsWithin) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    if (std::isnan(radius))
        return radius;  // every comparison with it is false, as with the radius itself
    // A squared distance is never below zero: a radius below zero is never reached, and one of
    // zero only by a distance of zero when it counts as within.
    if (radius < 0.0f || (radius == 0.0f && !radiusIsWithin))
        return radiusIsWithin ? -1.0f : 0.0f;
    // The square root is correctly rounded, so monotonic: the answer changes once along the
    // squared distances, near radius * radius. Step from there to the exact place.
    auto inside = [&](float squared) {
        const float distance = std::sqrt(squared);
        return radiusIsWithin ? !(distance > radius) : distance < radius;
    };
    float limit = radius * radius;
    if (radiusIsWithin) {
        // The largest squared distance still within.
        while (!inside(limit))
            limit = std::nextafter(limit, 0.0f);
        while (limit < kInfinity && inside(std::nextafter(limit, kInfinity)))
            limit = std::nextafter(limit, kInfinity);
    } else {
        // The smallest squared distance no longer within.
        while (limit > 0.0f && !inside(std::nextafter(limit, 0.0f)))
            limit = std::nextafter(limit, 0.0f);
        while (inside(limit) && limit < kInfinity)
            limit = std::nextafter(limit, kInfinity);
    }
    return limit;
}

void Proximity::ReadPosition(std::size_t entry) {
    if (!scene_->TryGetWorldPosition(at_[entry], position_[entry])) {
        at_[entry] = owner_[entry]->Object().Id();
        position_[entry] = scene_->CachedWorldPosition(at_[entry].index);
    }
    seen_[entry] = scene_->positionVersions_[at_[entry].index];
}

void Proximity::Update() {
    if (live_ != state_.size())
        Compact();
    if (state_.empty())
        return;
    Vec3 point;
    const bool havePoint = point_ != nullptr && point_(point);
    // A watch keeps its side while the point has not travelled its budget since it was tested
    // and its own position stayed: the path is at least as long as the move, so the distance
    // stays on the same side of the radius, by a margin far above the rounding of a test.
    const bool skipping = havePoint && hadPoint_;
    if (skipping) {
        const double dx = double{point.x} - lastPoint_.x;
        const double dy = double{point.y} - lastPoint_.y;
        const double dz = double{point.z} - lastPoint_.z;
        travelled_ += std::sqrt(dx * dx + dy * dy + dz * dz);
    } else {
        travelled_ = 0.0;
    }
    hadPoint_ = havePoint;
    lastPoint_ = point;
    struct UpdatingScope {
        bool& flag;
        explicit UpdatingScope(bool& f) : flag(f) { flag = true; }
        ~UpdatingScope() { flag = false; }
    } scope(updating_);
    constexpr float kFar = std::numeric_limits<float>::infinity();
    const double travelled = travelled_;
    // Watches made by a callback wait for the next pass; the arrays may grow meanwhile, so
    // each entry is read afresh by index.
    const std::size_t count = state_.size();
    for (std::size_t i = 0; i < count; ++i) {
        {
            // Most watches have nothing to do: switched off, or with their position as it was
            // and the point within their budget. They are passed over by a scan that writes
            // nothing, so the arrays' storage stays in registers; it is fetched again after
            // every entry that is tested (a callback may add watches).
            const std::uint8_t* const states = state_.data();
            const ObjectId* const at = at_.data();
            const std::uint32_t* const seen = seen_.data();
            const double* const until = until_.data();
            const std::uint32_t* const versions = scene_->positionVersions_.data();
            while (i < count && ((states[i] & kActive) == 0 || (versions[at[i].index] == seen[i] &&
                                                                skipping && travelled < until[i])))
                ++i;
            if (i == count)
                break;
        }
        const std::uint8_t state = state_[i];
        if (scene_->positionVersions_[at_[i].index] != seen_[i])
            ReadPosition(i);
        // The square of Distance(point, position), as Distance computes it.
        const float squared = havePoint ? (point - position_[i]).LengthSquared() : kFar;
        until_[i] = havePoint ? travelled + TravelBudget(i, squared) : -1.0;
        const bool within =
            (state & kRadiusIsWithin) != 0 ? !(squared > limit_[i]) : squared < limit_[i];
        const auto side = static_cast<std::uint8_t>(within ? Side::Within : Side::Beyond);
        if ((state & kSideMask) == side)
            continue;
        state_[i] = static_cast<std::uint8_t>((state & ~kSideMask) | side);
        changed_[i](*owner_[i], within);
    }
}

double Proximity::TravelBudget(std::size_t entry, float squared) const {
    const float limit = limit_[entry];
    if (!(limit > 0.0f) || !std::isfinite(limit) || !std::isfinite(squared))
        return -1.0;
    const double distance = std::sqrt(double{squared});
    const double radius = std::sqrt(double{limit});
    // A thousandth of the distances: the float test rounds by a few parts in ten million.
    return std::fabs(distance - radius) - 1e-3 * (distance + radius) - 1e-6;
}

}  // namespace platform
