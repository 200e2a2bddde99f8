/*
 * Gives the asset tests a throwaway folder to fill with JSON files and a set of component types to
 * load from them. The Describe functions hand member pointers to a visitor under the names the
 * test files use. A test writes files through TempAssets, fills a registry with
 * RegisterTestComponents and then loads with a loader rooted at that folder. Enemy has optional
 * fields of many kinds, while Follower and Stop carry the required ones.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/assets/ComponentRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/HandlerBinding.h"
#include "platform/scene/Ref.h"

namespace platform::assets_test {

// A fresh assets folder under the test binary folder, removed afterwards.
class TempAssets {
  public:
    // Must be called while a test is running, since current_test_info() is null outside one. The
    // folder name joins suite, test and a process-wide counter, so two TempAssets in one test
    // (X.Y.0 and X.Y.1) don't share files.
    TempAssets() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::path(RUNNER_TEST_BINARY_DIR) / "assets_tmp" /
                (std::string(info->test_suite_name()) + "." + info->name() + "." +
                 std::to_string(counter++));
        // The counter starts at 0 again in a new process, so a run that was cut short may have
        // left a folder of the same name.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    ~TempAssets() {
        // The error_code overload keeps a folder that can't be deleted from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // The destructor deletes the folder, so a copy would delete it under the original.
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    void Write(const std::string& path, const std::string& text) const {
        const auto file = root_ / path;
        std::filesystem::create_directories(file.parent_path());
        // Binary mode keeps line ends as given. The temporary stream closes at the end of the
        // statement, so a load right after it sees the whole text.
        std::ofstream(file, std::ios::binary) << text;
    }
    const std::filesystem::path& Root() const { return root_; }

  private:
    std::filesystem::path root_;
};

struct Stats {
    int hp = 1;
    float speed = 0.0f;
    template <class D>
    static void Describe(D& d) {
        d.Field("hp", &Stats::hp);
        d.Field("speed", &Stats::speed);
    }
};

class Label : public Component {
  public:
    std::string text;
    Color color;
    template <class D>
    static void Describe(D& d) {
        d.Field("text", &Label::text);
        d.Field("color", &Label::color);
    }
};

// Takes Label's fields through Label::Describe, and may fill a Ref<Label>.
class FancyLabel : public Label {
  public:
    float glow = 0.0f;
    template <class D>
    static void Describe(D& d) {
        Label::Describe(d);
        d.Field("glow", &FancyLabel::glow);
    }
};

class Image : public Component {};  // no designer fields at all

class Enemy : public Component {
  public:
    int health = 10;
    float speed = 1.0f;
    bool boss = false;
    std::string title;
    Vec3 offset;
    Quat turn;
    Color tint;
    ObjectRef home;
    Ref<Label> label;
    PrefabPtr drop;
    HandlerBinding onDefeat;
    Stats stats;
    std::vector<Vec3> waypoints;
    std::vector<Ref<Label>> labels;
    std::vector<Stats> phases;
    std::vector<bool> flags;

    // hits and healthAtCreated are absent from Describe, so they aren't fields an asset file can
    // set.
    int hits = 0;
    // -1 until Created() runs, then the health it saw, which shows whether the fields were filled
    // in before that call.
    int healthAtCreated = -1;

    void Created() override { healthAtCreated = health; }
    void Hit() { ++hits; }

    template <class D>
    static void Describe(D& d) {
        d.Field("health", &Enemy::health);
        d.Field("speed", &Enemy::speed);
        d.Field("boss", &Enemy::boss);
        d.Field("title", &Enemy::title);
        d.Field("offset", &Enemy::offset);
        d.Field("turn", &Enemy::turn);
        d.Field("tint", &Enemy::tint);
        d.Field("home", &Enemy::home);
        d.Field("label", &Enemy::label);
        d.Field("drop", &Enemy::drop);
        d.Field("onDefeat", &Enemy::onDefeat);
        d.Field("stats", &Enemy::stats);
        d.Field("waypoints", &Enemy::waypoints);
        d.Field("labels", &Enemy::labels);
        d.Field("phases", &Enemy::phases);
        d.Field("flags", &Enemy::flags);
        d.Handler("Hit", &Enemy::Hit);
    }
};

class Popups : public Component {
  public:
    int reloads = 0;
    void ReloadBtnClick() { ++reloads; }
    template <class D>
    static void Describe(D& d) {
        d.Handler("ReloadBtnClick", &Popups::ReloadBtnClick);
    }
};

// A stop on a Follower's route: the record member `at` is required wherever a Stop is held.
struct Stop {
    ObjectRef at;
    float wait = 0.0f;
    template <class D>
    static void Describe(D& d) {
        d.Field("at", &Stop::at, FieldUse::Required);
        d.Field("wait", &Stop::wait);
    }
};

// Every kind of reference, each one required.
class Follower : public Component {
  public:
    ObjectRef target;
    std::vector<Ref<Label>> labels;
    std::vector<Stop> route;
    HandlerBinding onArrive;
    PrefabPtr spawn;
    Stop last;
    template <class D>
    static void Describe(D& d) {
        d.Field("target", &Follower::target, FieldUse::Required);
        // On a list, Required is about the entries: a null second entry is reported as labels[1].
        d.Field("labels", &Follower::labels, FieldUse::Required);
        d.Field("route", &Follower::route, FieldUse::NonEmpty);
        d.Field("onArrive", &Follower::onArrive, FieldUse::Required);
        d.Field("spawn", &Follower::spawn, FieldUse::Required);
        // Not marked itself, yet leaving it out is an error: its Stop then has a null `at`,
        // reported as last.at.
        d.Field("last", &Follower::last);
    }
};

// The strings are what files write as "type" and in override keys.
inline void RegisterTestComponents(ComponentRegistry& registry) {
    registry.Register<Label>("Label");
    registry.Register<FancyLabel>("FancyLabel");
    registry.Register<Image>("Image");
    registry.Register<Enemy>("Enemy");
    registry.Register<Popups>("Popups");
    registry.Register<Follower>("Follower");
}

}  // namespace platform::assets_test
