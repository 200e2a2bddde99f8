#include "flow/LevelControllerScript.h"

#include <cstdio>
#include <limits>

#include "flow/GameEvents.h"
#include "flow/LevelDescriptionControllerScript.h"
#include "flow/LevelListOverride.h"
#include "flow/SavedKeys.h"
#include "flow/TopBarController.h"
#include "platform/assets/AssetLoader.h"
#include "platform/assets/AssetPath.h"
#include "platform/log/Log.h"
#include "platform/loop/Runtime.h"
#include "platform/math/Saturating.h"
#include "platform/routine/RoutineScheduler.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/store/SettingsStore.h"
#include "player/CameraFollow.h"
#include "player/CameraUpToHealth.h"
#include "player/PlayerController.h"

namespace {

constexpr const char* kLevelRootType = "LevelDescriptionControllerScript";

// The loader's errors, one per line, without the last line break.
std::string ErrorLines(const platform::AssetResult& result) {
    std::string text = result.ErrorText();
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

int ClampToInt(std::int64_t value) {
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace

// The type name is what the loaded asset records, so this needs no instance.
bool LevelControllerScript::IsLevelAsset(const platform::Prefab& prefab) {
    if (prefab.objects.empty())
        return false;
    for (const platform::PrefabComponent& component : prefab.objects.front().components) {
        if (component.type == kLevelRootType)
            return true;
    }
    return false;
}

LevelControllerScript::LevelName LevelControllerScript::NameFor(std::int64_t level) const {
    const std::int64_t n = level < 0 ? 0 : level;
    const auto a = static_cast<std::int64_t>(noRepeatLevelsPrefabs.size());
    const auto b = static_cast<std::int64_t>(levelsPrefabs.size());
    LevelName result;
    if (a > 0 && n < a) {
        result.list = &noRepeatLevelsPrefabs;
        result.position = static_cast<int>(n);
    } else if (b > 0) {
        result.list = &levelsPrefabs;
        result.position = static_cast<int>((n - a) % b);
    } else {
        return result;
    }
    result.name = (*result.list)[static_cast<std::size_t>(result.position)];
    result.found = true;
    return result;
}

void LevelControllerScript::Created() {
    // As with every manager, a duplicate destroys its own object and still runs the rest.
    RegisterInstance();

    platform::ServiceRegistry& services = GetScene().Services();
    assets_ = &services.Get<platform::AssetLoader>();
    store_ = &services.Get<platform::SettingsStore>();
    events_ = services.Find<GameEvents>();
    if (const LevelListOverride* override = services.Find<LevelListOverride>()) {
        noRepeatLevelsPrefabs.clear();
        levelsPrefabs = override->levelPaths;
        levelsPath.clear();
    }
    CheckLevelLists();

    if (restart)
        SavedKeys::Write(*store_, SavedKeys::CurrentLevel, 0);
    const int stored = SavedKeys::Read(*store_, SavedKeys::CurrentLevel);
    const std::int64_t level = stored < 0 ? 0 : stored;

    loadingLevel_ = static_cast<int>(level);
    const LevelName name = NameFor(level);
    if (name.found) {
        SpawnLevel(name.position, *name.list);
    } else {
        ReportDataError(Where() + ": level " + std::to_string(level) + " has no name to play");
    }
    StartPreload(level + 1);
}

void LevelControllerScript::FirstFrame() {
    RefreshLevel();
}

void LevelControllerScript::LoadLevel(int level) {
    const std::int64_t played = level < 0 ? 0 : level;
    loadingLevel_ = static_cast<int>(played);
    const LevelName name = NameFor(played);
    if (name.found) {
        SpawnLevel(name.position, *name.list);
    } else {
        ReportDataError(Where() + ": level " + std::to_string(played) + " has no name to play");
    }
    StartPreload(played + 1);
    RefreshLevel();
}

void LevelControllerScript::SpawnLevel(int index, const std::vector<std::string>& names) {
    // A counter that nothing reads: at the top of its range it stays there.
    SavedKeys::Write(*store_, SavedKeys::PlayedLevels,
                     platform::SaturatingAdd(SavedKeys::Read(*store_, SavedKeys::PlayedLevels), 1));

    const std::string& name = names[static_cast<std::size_t>(index)];
    const std::string path = levelsPath + name;
    platform::PrefabPtr chosen;
    bool blocking = false;
    if (!preloadedLevel) {
        blocking = true;
    } else if (index != lastLevelIndex || &names != lastLevelList_) {
        // The preloaded asset is the one of the level after the previous load; a load that
        // comes before that preload has completed (or asks for another level) must not
        // instance it, so it loads its own level blocking.
        if (preloadedPath_ == path) {
            chosen = preloadedLevel;
        } else {
            blocking = true;
        }
    } else if (lastLevelAsset) {
        chosen = lastLevelAsset;  // the same level again, after a loss
    } else {
        blocking = true;  // the previous load of this name found nothing
    }
    if (blocking)
        chosen = LoadLevelAsset(path);
    if (!chosen)
        return;  // reported by the load; the level now playing stays

    // Destruction takes effect at the end of the frame: old and new level coexist until then.
    if (currentLevel)
        GetScene().Destroy(currentLevel->Object());

    lastLevelAsset = chosen;
    lastLevelIndex = index;
    lastLevelList_ = &names;

    platform::GameObject& root = GetScene().Instantiate(*chosen);
    currentLevel = root.GetComponent<LevelDescriptionControllerScript>();
    if (events_ != nullptr)
        events_->LevelLoaded(loadingLevel_, name, blocking);
}

void LevelControllerScript::StartPreload(std::int64_t level) {
    const LevelName name = NameFor(level);
    // A list with no name for this level was reported on creation.
    if (!name.found)
        return;
    platform::StartRoutine(*this, PreloadLevel(levelsPath + name.name));
}

platform::Routine LevelControllerScript::PreloadLevel(std::string path) {
    platform::Runtime& runtime = GetScene().Services().Get<platform::Runtime>();
    const platform::AssetRequest request = assets_->LoadAsync(path, runtime.MainQueue());
    co_await request;

    const platform::AssetResult& result = request.Result();
    if (result.Ok() && IsLevelAsset(*result.prefab)) {
        preloadedLevel = result.prefab;
    } else {
        preloadedLevel = nullptr;
        ReportDataError(Where() + ": preload of \"" + path + "\" gave no level asset" +
                        (result.Ok() ? std::string(": its root has no ") + kLevelRootType
                                     : ":\n" + ErrorLines(result)));
    }
    preloadedPath_ = path;
    if (events_ != nullptr)
        events_->LevelPreloaded(path, preloadedLevel != nullptr);
}

void LevelControllerScript::RefreshLevel() {
    if (TopBarController* topBar = TopBarController::Instance()) {
        LevelDescriptionControllerScript* level = currentLevel.Get();
        topBar->lengthStart = level != nullptr ? level->startLength : platform::ObjectRef();
        topBar->lengthEnd = level != nullptr ? level->endLength : platform::ObjectRef();
        // Shown counting from 1; a negative stored number plays level 0 and shows 1.
        const int stored = SavedKeys::Read(*store_, SavedKeys::CurrentLevel);
        topBar->UpdateLevelTxt(ClampToInt(static_cast<std::int64_t>(stored < 0 ? 0 : stored) + 1));
        // The player reset kills every tween, the one that would hide a streak message too.
        if (topBar->IsMessageShowing())
            topBar->HideMessage();
    }
    if (PlayerController* player = PlayerController::Instance())
        player->ResetPlayer();
    if (CameraFollow* follow = CameraFollow::Instance())
        follow->ReloadPosition();
    if (CameraUpToHealth* up = CameraUpToHealth::Instance())
        up->ReloadPosition();
}

void LevelControllerScript::CheckLevelLists() const {
    if (levelsPrefabs.empty()) {
        ReportDataError(Where() + ": LevelControllerScript.levelsPrefabs is empty, so levels " +
                        std::to_string(noRepeatLevelsPrefabs.size()) +
                        " and on have no level to play; it needs at least one name");
    }
    CheckNames(noRepeatLevelsPrefabs, "noRepeatLevelsPrefabs");
    CheckNames(levelsPrefabs, "levelsPrefabs");
}

void LevelControllerScript::CheckNames(const std::vector<std::string>& names,
                                       const char* field) const {
    for (std::size_t i = 0; i < names.size(); ++i) {
        const platform::AssetPath resolved =
            platform::AssetPath::Resolve(assets_->Folder(), levelsPath + names[i]);
        if (!resolved.Ok()) {
            ReportDataError(Where() + ": LevelControllerScript." + field + "[" + std::to_string(i) +
                            "] names level \"" + names[i] +
                            "\" with no asset: " + resolved.message);
        }
    }
}

platform::PrefabPtr LevelControllerScript::LoadLevelAsset(const std::string& path) const {
    const platform::AssetResult result = assets_->LoadBlocking(path);
    if (!result.Ok()) {
        ReportDataError(Where() + ": level \"" + path + "\" could not be loaded:\n" +
                        ErrorLines(result));
        return nullptr;
    }
    if (!IsLevelAsset(*result.prefab)) {
        ReportDataError(Where() + ": \"" + path + "\" is no level asset: its root has no " +
                        kLevelRootType);
        return nullptr;
    }
    return result.prefab;
}

void LevelControllerScript::ReportDataError(const std::string& message) const {
    if (events_ != nullptr) {
        events_->DataError(message);
    } else {
        // Without a watcher the message still goes somewhere a developer looks.
        platform::Log::WriteText(platform::LogLevel::Error, message);
    }
}

std::string LevelControllerScript::Where() const {
    return "scene object \"" + platform::Scene::PathOf(Object()) + "\"";
}
