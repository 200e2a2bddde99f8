#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/loop/Runtime.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Scene.h"

namespace platform {
namespace {

// The watched point of these tests; `g_hasPoint` false means there is none.
Vec3 g_point;
bool g_hasPoint = true;
bool PointNow(Vec3& point) {
    point = g_point;
    return g_hasPoint;
}

// Watches its own object (or `at`) from its first frame and logs "<name>:in" / "<name>:out"
// for each call, and "<name>:tick" for each frame tick, so that the order is visible.
class Watcher : public Component {
  public:
    Watcher(std::vector<std::string>* log, std::string name, Proximity::WatchDef def)
        : log_(log), name_(std::move(name)), def_(def) {}
    void FirstFrame() override {
        def_.changed = &Changed;
        GetScene().GetProximity().SetWatchedPoint(&PointNow);
        GetScene().GetProximity().Watch(*this, def_);
    }
    void Tick(float) override { log_->push_back(name_ + ":tick"); }

    // Run from the callback after the entry is logged.
    void (*then)(Watcher& self) = nullptr;

  private:
    static void Changed(Component& self, bool within) {
        auto& watcher = static_cast<Watcher&>(self);
        watcher.log_->push_back(watcher.name_ + (within ? ":in" : ":out"));
        if (watcher.then != nullptr)
            watcher.then(watcher);
    }
    std::vector<std::string>* log_;
    std::string name_;
    Proximity::WatchDef def_;
};

class ProximityTest : public ::testing::Test {
  protected:
    ProximityTest() {
        g_point = Vec3{0.0f, 0.0f, 0.0f};
        g_hasPoint = true;
    }
    Watcher& Add(const std::string& name, const Vec3& at, Proximity::WatchDef def) {
        GameObject& object = scene.CreateObject(name);
        object.GetTransform().SetPosition(at);
        return object.AddComponent<Watcher>(&log, name, def);
    }
    std::vector<std::string> Frame() {
        log.clear();
        runtime.StepFrame();
        return log;
    }
    static Proximity::WatchDef Radius(float radius) {
        Proximity::WatchDef def;
        def.radius = radius;
        return def;
    }

    Scene scene;
    Runtime runtime{scene};
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(ProximityTest, CallsBackOnEachCrossingBeforeTheFrameTicks) {
    Add("a", {0.0f, 0.0f, 10.0f}, Radius(5.0f));
    // Tested in the frame of its first frame hook, after it: beyond, as it started.
    EXPECT_EQ(Frame(), (Log{"a:tick"}));
    g_point = {0.0f, 0.0f, 6.0f};
    EXPECT_EQ(Frame(), (Log{"a:in", "a:tick"}));
    g_point = {0.0f, 0.0f, 7.0f};
    EXPECT_EQ(Frame(), (Log{"a:tick"}));  // still within: no call
    g_point = {0.0f, 0.0f, -1.0f};
    EXPECT_EQ(Frame(), (Log{"a:out", "a:tick"}));
    g_point = {0.0f, 0.0f, 9.0f};
    EXPECT_EQ(Frame(), (Log{"a:in", "a:tick"}));
    g_hasPoint = false;  // no point: everything is infinitely far
    EXPECT_EQ(Frame(), (Log{"a:out", "a:tick"}));
}

TEST_F(ProximityTest, BoundaryAndStartingSide) {
    struct Case {
        const char* name;
        float distance;
        bool radiusIsWithin;
        Proximity::Side start;
        Log first;
    };
    const Case cases[] = {
        {"on the radius counts as beyond", 5.0f, false, Proximity::Side::Beyond, {}},
        {"on the radius counts as within", 5.0f, true, Proximity::Side::Beyond, {"w:in"}},
        {"inside from the start", 4.0f, false, Proximity::Side::Beyond, {"w:in"}},
        {"unknown start reports beyond", 6.0f, false, Proximity::Side::Unknown, {"w:out"}},
        {"unknown start reports within", 4.0f, true, Proximity::Side::Unknown, {"w:in"}},
        {"starting within, found beyond", 6.0f, false, Proximity::Side::Within, {"w:out"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene local;
        Runtime frames(local);
        std::vector<std::string> seen;
        Proximity::WatchDef def = Radius(5.0f);
        def.radiusIsWithin = c.radiusIsWithin;
        def.start = c.start;
        GameObject& object = local.CreateObject("w");
        object.GetTransform().SetPosition({c.distance, 0.0f, 0.0f});
        object.AddComponent<Watcher>(&seen, "w", def);
        frames.StepFrame();
        std::erase(seen, "w:tick");
        EXPECT_EQ(seen, c.first);
    }
}

TEST_F(ProximityTest, SwitchedOffObjectsAreToldOnceSwitchedOnAgain) {
    Watcher& a = Add("a", {0.0f, 0.0f, 10.0f}, Radius(5.0f));
    Frame();
    a.Object().SetActive(false);
    g_point = {0.0f, 0.0f, 10.0f};
    EXPECT_EQ(Frame(), Log{});
    a.Object().SetActive(true);
    EXPECT_EQ(Frame(), (Log{"a:in", "a:tick"}));
}

TEST_F(ProximityTest, WatchedObjectCountsUntilItIsGoneThenTheOwnersOwn) {
    GameObject& anchor = scene.CreateObject("anchor");
    anchor.GetTransform().SetPosition({0.0f, 0.0f, 100.0f});
    Proximity::WatchDef def = Radius(5.0f);
    def.at = anchor.Id();
    Add("a", {0.0f, 0.0f, 0.0f}, def);  // its own object stands on the point
    EXPECT_EQ(Frame(), (Log{"a:tick"}));
    anchor.GetTransform().SetPosition({0.0f, 0.0f, 2.0f});  // the anchor moves within
    EXPECT_EQ(Frame(), (Log{"a:in", "a:tick"}));
    anchor.GetTransform().SetPosition({0.0f, 0.0f, 50.0f});
    EXPECT_EQ(Frame(), (Log{"a:out", "a:tick"}));
    scene.Destroy(anchor);
    Frame();  // destroyed at the end of this frame
    EXPECT_EQ(Frame(), (Log{"a:in", "a:tick"}));
}

TEST_F(ProximityTest, MovesOfTheObjectOrOfAnAncestorAreSeen) {
    GameObject& parent = scene.CreateObject("parent");
    GameObject& object = scene.CreateObject("a", &parent.GetTransform());
    object.GetTransform().SetLocalPosition({0.0f, 0.0f, 10.0f});
    Watcher& a = object.AddComponent<Watcher>(&log, "a", Radius(5.0f));
    EXPECT_EQ(Frame(), (Log{"a:tick"}));
    parent.GetTransform().SetPosition({0.0f, 0.0f, -8.0f});  // a now at z = 2
    EXPECT_EQ(Frame(), (Log{"a:in", "a:tick"}));
    a.GetTransform().SetLocalPosition({0.0f, 0.0f, 20.0f});
    EXPECT_EQ(Frame(), (Log{"a:out", "a:tick"}));
    // Reparenting keeps the world position: no crossing.
    a.GetTransform().SetParent(nullptr, true);
    EXPECT_EQ(Frame(), (Log{"a:tick"}));
    parent.GetTransform().SetPosition({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(Frame(), (Log{"a:tick"}));
}

TEST_F(ProximityTest, CallbacksMayEndWatchesAndDestroyObjects) {
    Watcher& a = Add("a", {0.0f, 0.0f, 10.0f}, Radius(5.0f));
    Watcher& b = Add("b", {0.0f, 0.0f, 10.0f}, Radius(5.0f));
    Watcher& c = Add("c", {0.0f, 0.0f, 10.0f}, Radius(5.0f));
    Frame();
    Proximity& proximity = scene.GetProximity();
    EXPECT_EQ(proximity.Count(), 3u);
    // a ends its own watch; b destroys c, whose watch still runs this frame (c's object works
    // until the frame ends), then ends with it.
    a.then = [](Watcher& self) { self.GetScene().GetProximity().Unwatch(self); };
    b.then = [](Watcher& self) {
        self.GetScene().Destroy(*self.GetScene().FindByPath("c"));
        self.then = nullptr;
    };
    (void)c;
    g_point = {0.0f, 0.0f, 10.0f};
    EXPECT_EQ(Frame(), (Log{"a:in", "b:in", "c:in", "a:tick", "b:tick", "c:tick"}));
    EXPECT_FALSE(proximity.IsWatching(a));
    EXPECT_EQ(proximity.Count(), 1u);
    g_point = {0.0f, 0.0f, 100.0f};
    EXPECT_EQ(Frame(), (Log{"b:out", "a:tick", "b:tick"}));
}

TEST_F(ProximityTest, AWatchMadeDuringThePassIsTestedFromTheNext) {
    Watcher& a = Add("a", {0.0f, 0.0f, 10.0f}, Radius(5.0f));
    Watcher& b = Add("b", {0.0f, 0.0f, 0.0f}, Radius(5.0f));
    Frame();  // b: in
    a.then = nullptr;
    b.then = [](Watcher& self) {
        // Restarts b's own watch from within its callback: a new watch, starting beyond.
        Proximity::WatchDef def;
        def.radius = 5.0f;
        def.changed = [](Component& owner, bool within) {
            (void)owner;
            EXPECT_TRUE(within);
            g_point = {0.0f, 0.0f, 1000.0f};  // marks the call
        };
        self.GetScene().GetProximity().Watch(self, def);
        self.then = nullptr;
    };
    g_point = {0.0f, 0.0f, 100.0f};
    EXPECT_EQ(Frame(), (Log{"b:out", "a:tick", "b:tick"}));
    g_point = {0.0f, 0.0f, 1.0f};
    Frame();
    EXPECT_EQ(g_point.z, 1000.0f);
}

// A watch that keeps its side for a while is not tested again each pass; whatever path the point
// takes, every crossing is still told in the pass it happens, as a test of every watch in every
// pass would tell it.
TEST_F(ProximityTest, EveryCrossingIsToldInItsPassHoweverThePointTravels) {
    struct Watched {
        Vec3 at;
        float radius;
        bool radiusIsWithin;
    };
    const Watched watched[] = {
        {{0.0f, 0.0f, 10.0f}, 5.0f, false}, {{0.0f, 0.0f, 10.0f}, 5.0f, true},
        {{3.0f, 0.0f, 40.0f}, 0.5f, false}, {{-2.0f, 1.0f, 25.0f}, 12.0f, true},
        {{0.0f, 0.0f, 60.0f}, 0.0f, true},  {{1.0f, 0.0f, 5.0f}, 1e-3f, false},
    };
    const std::string names[] = {"w0", "w1", "w2", "w3", "w4", "w5"};
    static_assert(std::size(names) == std::size(watched));
    for (std::size_t i = 0; i < std::size(watched); ++i) {
        Proximity::WatchDef def = Radius(watched[i].radius);
        def.radiusIsWithin = watched[i].radiusIsWithin;
        Add(names[i], watched[i].at, def);
    }
    std::vector<bool> within(std::size(watched), false);
    auto expected = [&] {
        Log calls;
        for (std::size_t i = 0; i < std::size(watched); ++i) {
            const float distance = g_hasPoint ? Distance(g_point, watched[i].at)
                                              : std::numeric_limits<float>::infinity();
            const bool now = watched[i].radiusIsWithin ? !(distance > watched[i].radius)
                                                       : distance < watched[i].radius;
            if (now != within[i])
                calls.push_back(names[i] + (now ? ":in" : ":out"));
            within[i] = now;
        }
        for (const std::string& name : names)
            calls.push_back(name + ":tick");
        return calls;
    };
    // Creeps along the track in steps from a hundred-thousandth of a unit to a few units, now
    // and then jumps back or loses the point, and lands exactly on some radii.
    std::uint32_t random = 12345u;
    auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return random >> 8;
    };
    const Vec3 exactly[] = {{0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 59.999f}, {1.0f, 0.0f, 5.001f}};
    for (int pass = 0; pass < 6000; ++pass) {
        const std::uint32_t pick = next() % 100;
        if (pick < 2) {
            g_hasPoint = !g_hasPoint;
        } else if (pick < 4) {
            g_point = exactly[next() % std::size(exactly)];
        } else if (pick < 6) {
            g_point = {0.0f, 0.0f, static_cast<float>(next() % 70)};
        } else {
            const float scales[] = {1e-5f, 1e-3f, 0.05f, 3.0f};
            const float step = scales[next() % 4] * static_cast<float>(next() % 1000) / 1000.0f;
            const float side = (static_cast<float>(next() % 200) - 100.0f) * 1e-4f;
            g_point += Vec3{side, 0.0f, pass % 500 < 400 ? step : -step};
        }
        SCOPED_TRACE(pass);
        ASSERT_EQ(Frame(), expected());
    }
}

TEST(ProximityLimit, SquaredLimitDecidesAsTheSquareRootDoes) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> radii = {0.0f,   -0.0f,   -3.0f, 0.1f,      0.7f,
                                1e-20f, 3.4e18f, 1e30f, kInfinity, nan};
    for (int r = 1; r <= 3000; ++r)
        radii.push_back(static_cast<float>(r));
    for (const float radius : radii) {
        for (const bool radiusIsWithin : {false, true}) {
            const float limit = Proximity::SquaredLimit(radius, radiusIsWithin);
            std::vector<float> squares = {0.0f, kInfinity, nan, 1e-45f};
            // Every float within 8 steps of radius * radius on either side.
            float below = radius * radius;
            float above = below;
            for (int step = 0; step < 8; ++step) {
                below = std::nextafter(below, 0.0f);
                above = std::nextafter(above, kInfinity);
                squares.push_back(below);
                squares.push_back(above);
            }
            squares.push_back(radius * radius);
            for (const float squared : squares) {
                const float distance = std::sqrt(squared);
                const bool expected = radiusIsWithin ? !(distance > radius) : distance < radius;
                const bool got = radiusIsWithin ? !(squared > limit) : squared < limit;
                ASSERT_EQ(got, expected) << "radius " << radius << " squared " << squared
                                         << (radiusIsWithin ? " (radius within)" : "");
            }
        }
    }
}

}  // namespace
}  // namespace platform
