#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/math/Vec3.h"
#include "platform/scene/Ids.h"

namespace platform {

// Watches the distance of many objects to one moving point, for components whose frame work
// would only compare that distance with a radius: one pass a frame over contiguous radii and
// the scene's cached world positions, calling back only the components whose side of their
// radius changed. It takes the place of a frame tick per object that only measures a distance.
//
// Each scene owns one (Scene::GetProximity) and runs its pass at the start of the frame-tick
// step, after the first frames, so a watch made in FirstFrame is tested in that same frame.
// Positions are read at the pass; each watch keeps a copy of its object's, read again only
// after the scene saw the object's world position change (Scene::positionVersions_).
// Like a frame tick, a watch is tested only while its component's object is active in the
// hierarchy: a change that happens while it is switched off is told once it is switched on
// again. Callbacks run in the order the watches were made. A watch made during a pass is tested
// from the next pass; one ended during a pass (also from its own callback) is called no more.
// A component has at most one watch, which ends with the component.
class Proximity {
  public:
    // Where the watched point is now; false when there is none, and every watch then counts as
    // infinitely far. Read once a pass.
    using PointFunction = bool (*)(Vec3& point);
    // Called with the side of its radius the watch has just moved to.
    using ChangeFunction = void (*)(Component& owner, bool within);

    enum class Side : std::uint8_t { Beyond, Within, Unknown };

    struct WatchDef {
        float radius = 0.0f;  // world units
        // The object whose distance counts; while it is gone (or when none is given), the
        // owner's own object.
        ObjectId at;
        // Whether a distance equal to the radius counts as within (by default it is beyond).
        bool radiusIsWithin = false;
        // The side the watch starts on: the first pass calls back when it finds the other side.
        // Unknown: the first pass always calls back.
        Side start = Side::Beyond;
        ChangeFunction changed = nullptr;
    };

    explicit Proximity(Scene& scene) : scene_(&scene) {}
    Proximity(const Proximity&) = delete;
    Proximity& operator=(const Proximity&) = delete;

    // One point for the whole scene; setting the same function again changes nothing.
    void SetWatchedPoint(PointFunction point) {
        if (point != point_)
            hadPoint_ = false;
        point_ = point;
    }

    // Starts the owner's watch, or replaces the one it has (which then starts afresh).
    void Watch(Component& owner, const WatchDef& def);
    void Unwatch(Component& owner);
    bool IsWatching(const Component& owner) const;
    // Watches that are live now.
    std::size_t Count() const { return live_; }

    // The pass; the scene runs it.
    void Update();

    // The squared distance that decides a watch's side without a square root: for every squared
    // distance s (also infinite or not a number), s < limit gives the same answer as
    // sqrt(s) < radius, and, with radiusIsWithin, !(s > limit) the same as !(sqrt(s) > radius).
    static float SquaredLimit(float radius, bool radiusIsWithin);

  private:
    friend class Scene;
    friend class GameObject;

    static constexpr std::uint32_t kNoEntry = UINT32_MAX;
    enum StateBits : std::uint8_t {
        kSideMask = 3,  // a Side
        kRadiusIsWithin = 4,
        kActive = 8,  // the owner's object is active in the hierarchy, and the watch is live
    };

    void SetActive(std::uint32_t entry, bool active);  // the owner's object switched
    void Remove(std::uint32_t entry);                  // the owner goes away
    void Compact();
    void ReadPosition(std::size_t entry);  // position_ and seen_ afresh
    // The travel of the point at which the entry's side may change, from its distance now.
    double TravelBudget(std::size_t entry, float squared) const;

    Scene* scene_;
    PointFunction point_ = nullptr;
    // One entry per watch, in the order the watches were made; the hot arrays first.
    std::vector<std::uint8_t> state_;
    std::vector<float> limit_;         // SquaredLimit of the radius
    std::vector<Vec3> position_;       // of the object `at_` names, as of the version in seen_
    std::vector<ObjectId> at_;         // the watched object, or the owner's once that is gone
    std::vector<std::uint32_t> seen_;  // Scene::positionVersions_ of at_ when position_ was read
    // The point's travel (travelled_) below which the watch is sure to keep its side while its
    // position stays; below zero: tested at the next pass.
    std::vector<double> until_;
    std::vector<Component*> owner_;  // null once removed, until the next compaction
    std::vector<ChangeFunction> changed_;
    std::size_t live_ = 0;
    bool updating_ = false;
    // The length of the point's path over the passes since it was last missing, and where it
    // was at the last pass.
    double travelled_ = 0.0;
    Vec3 lastPoint_;
    bool hadPoint_ = false;
};

}  // namespace platform
