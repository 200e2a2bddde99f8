#include "app/runner/AutoplayBot.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "flow/GameControllerScript.h"
#include "flow/LevelControllerScript.h"
#include "flow/LevelDescriptionControllerScript.h"
#include "flow/LevelPopupsControllerScript.h"
#include "flow/SavedKeys.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Camera.h"
#include "player/PlayerController.h"
#include "shop/ShopControllerScript.h"
#include "track/CrystalControllerScript.h"
#include "track/EnemyController.h"
#include "track/MagnetBoosterControllerScript.h"
#include "track/ReverseBoosterControllerScript.h"
#include "track/TrapControllerScript.h"

using platform::Vec3;

namespace {

// Where the finger goes down, as a share of the screen's width and height (on the 1080 x 1920
// reference: 540, 1500; both shares are exact in binary, so the reference gets those exactly).
constexpr float kFingerStartShareX = 0.5f;
constexpr float kFingerStartShareY = 0.78125f;
// A finger this close to a screen edge is lifted and put down in the middle again: 60 px on a
// screen 1080 px wide, in proportion on others (exactly 60 on the reference).
constexpr float kScreenMarginPixels = 60.0f;
constexpr float kReferenceScreenWidth = 1080.0f;
constexpr float kLaneUnits = 2.2f;
constexpr float kPlayerRadius = 0.4f;  // the character's capsule at size 1
// Track ahead that a decision looks at, and the extra room kept beside an object.
constexpr float kLookAheadUnits = 16.0f;
constexpr float kClearanceUnits = 0.2f;
// Track the character runs while it moves over by one lane.
constexpr float kUnitsPerLaneChange = 1.5f;
// A person's pauses on a screen before pressing, in game seconds.
constexpr double kMenuPauseSeconds = 0.5;
constexpr double kShopPauseSeconds = 0.4;
constexpr double kPopupPauseSeconds = 1.0;
// After asking for the rewarded advertisement, the time to wait before pressing again.
constexpr double kAdPatienceSeconds = 4.0;
constexpr float kDeathScore = -1.0e6f;

bool Shown(const platform::GameObject* object) {
    return object != nullptr && object->ActiveInHierarchy() && !object->IsBeingDestroyed();
}

// Half the width across the track and half the length along it of the object's trigger, in
// world units.
std::pair<float, float> HalfSizeOf(platform::GameObject& object) {
    for (platform::BoxCollider* box : object.GetComponentsInChildren<platform::BoxCollider>()) {
        if (box->IsTrigger()) {
            const Vec3 scale = box->Object().GetTransform().LossyScale();
            return {0.5f * box->Size().x * std::fabs(scale.x),
                    0.5f * box->Size().z * std::fabs(scale.z)};
        }
    }
    return {0.5f, 0.5f};
}

}  // namespace

AutoplayBot::AutoplayBot(platform::Scene& scene, platform::ScriptedInput& input,
                         platform::SettingsStore& store, std::uint64_t seed)
    : scene_(&scene), input_(&input), store_(&store), random_(seed) {}

// `path` leaves out the scene's root object, as the runner's scripts do.
platform::GameObject* AutoplayBot::FindButton(const std::string& path) const {
    for (platform::Transform* root : scene_->Roots()) {
        if (platform::GameObject* found = scene_->FindByPath(root->Owner().Name() + "/" + path))
            return found;
    }
    return nullptr;
}

void AutoplayBot::AdStep(const std::string& kind, const std::string& step) {
    (void)kind;
    if (step == "show") {
        adOnScreen_ = true;
    } else if (step == "close") {
        adOnScreen_ = false;
        adJustClosed_ = true;
    }
}

bool AutoplayBot::ClickIfShown(platform::GameObject* button) {
    if (!Shown(button))
        return false;
    input_->Click(*button);
    ++clicksQueued_;
    return true;
}

void AutoplayBot::LiftFinger() {
    if (fingerDown_)
        input_->Up();
    fingerDown_ = false;
}

void AutoplayBot::BeforeFrame(double gameSeconds) {
    PlayerController* player = PlayerController::Instance();
    LevelPopupsControllerScript* popups = LevelPopupsControllerScript::Instance();
    if (player == nullptr)
        return;
    if (adOnScreen_) {
        LiftFinger();
        return;
    }
    if (adJustClosed_) {
        // Back from the advertisement: a look at the screen before the next press.
        adJustClosed_ = false;
        if (popupSeenAt_ >= 0.0)
            popupSeenAt_ = gameSeconds;
        if (menuSeenAt_ >= 0.0)
            menuSeenAt_ = gameSeconds;
    }
    if (popups != nullptr && Shown(&popups->Object())) {
        LiftFinger();
        AnswerPopup(gameSeconds);
        return;
    }
    popupSeenAt_ = -1.0;
    popupAnswered_ = false;
    if (player->IsTutorial) {
        LiftFinger();
        AtMenu(*player, gameSeconds);
        return;
    }
    menuSeenAt_ = -1.0;
    shopVisited_ = false;
    if (joystickPhase_ == 1) {
        input_->SetJoystick(0.0f, 0.0f);
        joystickPhase_ = 2;
    }
    if (player->isFinishing || player->isDead || player->isStuck || player->isDancing) {
        LiftFinger();
        return;
    }
    Steer(*player, gameSeconds);
}

void AutoplayBot::AtMenu(PlayerController& player, double now) {
    (void)player;
    if (menuSeenAt_ < 0.0) {
        menuSeenAt_ = now;
        joystickPhase_ = 0;
    }
    // The shop's object stays inactive until it first opens, so it is reached through the game.
    ShopControllerScript* shop = nullptr;
    if (GameControllerScript* game = GameControllerScript::Instance())
        shop = game->shop.Get();
    if (shop != nullptr && Shown(&shop->Object())) {
        // In the shop: one purchase when the coins cover it, then out again.
        if (now - menuSeenAt_ < kShopPauseSeconds)
            return;
        menuSeenAt_ = now;
        const int coins =
            store_->GetInt(SavedKeys::UserCoins.name, SavedKeys::UserCoins.defaultValue);
        platform::GameObject* buy = shop->buyBtn.Get();
        if (!shopBought_ && coins >= shop->currentPrice && ClickIfShown(buy)) {
            shopBought_ = true;
            return;
        }
        ClickIfShown(FindButton("UI/Shop/CloseBtn"));
        return;
    }
    if (now - menuSeenAt_ < kMenuPauseSeconds)
        return;
    const int coins = store_->GetInt(SavedKeys::UserCoins.name, SavedKeys::UserCoins.defaultValue);
    if (!shopVisited_ && shop != nullptr && coins >= shop->currentPrice) {
        shopVisited_ = true;
        shopBought_ = false;
        if (ClickIfShown(FindButton("UI/Canvas/MainMenu/ShopBtn"))) {
            menuSeenAt_ = now;
            return;
        }
    }
    if (joystickPhase_ == 0) {
        input_->SetJoystick(0.0f, 1.0f);
        joystickPhase_ = 1;
    }
}

void AutoplayBot::AnswerPopup(double now) {
    if (popupSeenAt_ < 0.0) {
        popupSeenAt_ = now;
        if (!runs_.empty()) {
            // The popup shows the run's final multiplier and crystals.
            BotRun& run = runs_.back();
            if (const PlayerController* player = PlayerController::Instance()) {
                run.crystalsTaken = player->CrystalsCount;
                run.multiplier = player->Multiplier;
            }
            firstRunDone_ = true;
        }
    }
    if (now - popupSeenAt_ < kPopupPauseSeconds)
        return;
    LevelPopupsControllerScript& popups = *LevelPopupsControllerScript::Instance();
    // Double the payout by watching an advertisement when offered, once; else take the coins.
    if (!popupAnswered_ && ClickIfShown(popups.buyBtn.Get())) {
        popupAnswered_ = true;
        popupSeenAt_ = now + kAdPatienceSeconds - kPopupPauseSeconds;
        return;
    }
    popupSeenAt_ = now;
    if (!ClickIfShown(popups.okBtn.Get()))
        ClickIfShown(popups.okLoseBtn.Get());
}

void AutoplayBot::AfterFrame(double gameSeconds) {
    PlayerController* player = PlayerController::Instance();
    if (player == nullptr)
        return;
    if (!running_ && !player->IsTutorial && !player->isDead && !player->isStuck &&
        !player->isDancing) {
        running_ = true;
        BotRun run;
        run.startSeconds = gameSeconds;
        run.highestHealth = player->health;
        if (LevelControllerScript* levels = LevelControllerScript::Instance()) {
            if (LevelDescriptionControllerScript* level = levels->currentLevel.Get()) {
                run.level = level->Object().Name();
                CollectThings(level->Object(), *player);
                for (const Thing& thing : things_)
                    run.crystalsAvailable += thing.kind == Thing::Kind::Crystal ? 1 : 0;
            }
        }
        haveTarget_ = false;
        framesToDecision_ = 0;
        runs_.push_back(run);
    }
    if (!running_)
        return;
    BotRun& run = runs_.back();
    run.highestHealth = std::max(run.highestHealth, player->health);
    run.crystalsTaken = player->CrystalsCount;
    run.multiplier = player->Multiplier;
    const char* outcome = player->isDead      ? "death"
                          : player->isStuck   ? "stuck"
                          : player->isDancing ? "dance"
                                              : nullptr;
    if (outcome != nullptr || player->IsTutorial) {
        run.ended = outcome != nullptr;
        run.won = outcome != nullptr && !player->isDead;
        run.outcome = outcome != nullptr ? outcome : "";
        run.endSeconds = gameSeconds;
        running_ = false;
        // A death or a wall leaves nothing more to count; the dance ground sets its multiplier
        // as the dance ends, so that run is done when its popup opens.
        if (run.ended && run.outcome != "dance")
            firstRunDone_ = true;
    }
}

void AutoplayBot::CollectThings(platform::GameObject& level, PlayerController& player) {
    (void)player;
    things_.clear();
    auto add = [this](Thing::Kind kind, platform::GameObject& object) {
        Thing thing;
        thing.kind = kind;
        thing.object = platform::ObjectRef(object);
        const Vec3 position = object.GetTransform().Position();
        thing.x = position.x;
        thing.z = position.z;
        std::tie(thing.halfWidth, thing.halfDepth) = HalfSizeOf(object);
        things_.push_back(thing);
    };
    for (EnemyController* enemy : level.GetComponentsInChildren<EnemyController>())
        add(Thing::Kind::Enemy, enemy->Object());
    for (CrystalControllerScript* crystal :
         level.GetComponentsInChildren<CrystalControllerScript>())
        add(Thing::Kind::Crystal, crystal->Object());
    for (TrapControllerScript* trap : level.GetComponentsInChildren<TrapControllerScript>())
        add(Thing::Kind::Trap, trap->Object());
    for (MagnetBoosterControllerScript* magnet :
         level.GetComponentsInChildren<MagnetBoosterControllerScript>())
        add(Thing::Kind::Magnet, magnet->Object());
    for (ReverseBoosterControllerScript* reverse :
         level.GetComponentsInChildren<ReverseBoosterControllerScript>())
        add(Thing::Kind::Reverse, reverse->Object());
    std::stable_sort(things_.begin(), things_.end(),
                     [](const Thing& a, const Thing& b) { return a.z < b.z; });
    levelObject_ = platform::ObjectRef(level);
}

float AutoplayBot::ScoreLane(const PlayerController& player, float fromX, float laneX) const {
    const Vec3 position = player.GetTransform().Position();
    const float radius =
        kPlayerRadius * std::fabs(player.GetTransform().LossyScale().x) + kClearanceUnits;
    const float changeUnits = std::fabs(laneX - fromX) / kLaneUnits * kUnitsPerLaneChange;
    std::int64_t health = player.health;
    float bonus = 0.0f;
    bool reversed = false;
    for (std::size_t i = 0; i < things_.size(); ++i) {
        const Thing& thing = things_[i];
        const float along = thing.z - position.z;
        // The character overlaps the object along the track over this stretch of its run.
        const float reach = thing.halfDepth + radius;
        if (along + reach < 0.0f)
            continue;
        if (along - reach > kLookAheadUnits)
            break;
        platform::GameObject* object = thing.object.Get();
        if (object == nullptr || object->IsBeingDestroyed())
            continue;
        auto sideAt = [&](float units) {
            const float share =
                changeUnits > 0.0f ? std::clamp(units / changeUnits, 0.0f, 1.0f) : 1.0f;
            return fromX + (laneX - fromX) * share;
        };
        const float first = sideAt(std::max(0.0f, along - reach));
        const float last = sideAt(std::max(0.0f, along + reach));
        const float width = thing.halfWidth + radius;
        // Harm counts when the character may touch the object on its way, gain only when it
        // touches it for sure.
        if (thing.x <= std::min(first, last) - width || thing.x >= std::max(first, last) + width)
            continue;
        const bool sure = std::fabs(thing.x - first) < width && std::fabs(thing.x - last) < width;
        switch (thing.kind) {
            case Thing::Kind::Enemy: {
                const EnemyController* enemy = object->GetComponent<EnemyController>();
                if (enemy == nullptr || enemy->isConsumed || enemy->isTriggered)
                    break;
                const std::int64_t value = reversed ? -std::int64_t{enemy->health} : enemy->health;
                if (value >= 0) {
                    if (sure)
                        health += value;
                } else {
                    health += value;
                    if (health <= 0)
                        return kDeathScore + along;
                }
                break;
            }
            case Thing::Kind::Trap: {
                const TrapControllerScript* trap = object->GetComponent<TrapControllerScript>();
                if (trap == nullptr || trap->isTriggered)
                    break;
                health -= trap->health;
                bonus -= 0.5f;  // a hit is never worth it when there is a way round
                if (health <= 0)
                    return kDeathScore + along;
                break;
            }
            case Thing::Kind::Crystal:
                if (const auto* crystal = object->GetComponent<CrystalControllerScript>();
                    sure && crystal != nullptr && !crystal->isTriggered) {
                    bonus += 0.4f;
                }
                break;
            case Thing::Kind::Magnet:
                bonus += sure ? 1.0f : 0.0f;
                break;
            case Thing::Kind::Reverse: {
                if (!sure)
                    break;
                // Worth what flipping the figures still ahead of it gives: red ones turn green.
                float change = 0.0f;
                for (std::size_t j = i + 1; j < things_.size(); ++j) {
                    if (things_[j].kind != Thing::Kind::Enemy)
                        continue;
                    platform::GameObject* other = things_[j].object.Get();
                    const EnemyController* enemy =
                        other != nullptr ? other->GetComponent<EnemyController>() : nullptr;
                    if (enemy == nullptr || enemy->isConsumed || enemy->isTriggered)
                        continue;
                    const float value =
                        static_cast<float>(reversed ? -enemy->health : enemy->health);
                    change -= value;
                }
                // Only some of the figures are ever met: count a share of the change.
                bonus += 0.25f * change;
                reversed = !reversed;
                break;
            }
        }
    }
    return static_cast<float>(std::min<std::int64_t>(health, 1000000)) + bonus;
}

float AutoplayBot::ChooseLaneX(const PlayerController& player, float centreX) {
    const float fromX = player.GetTransform().Position().x;
    float bestX = centreX;
    float bestScore = -1.0e9f;
    for (int lane = -1; lane <= 1; ++lane) {
        const float laneX = centreX + static_cast<float>(lane) * kLaneUnits;
        float score = ScoreLane(player, fromX, laneX);
        // Staying put costs nothing; a person changes lanes for a reason.
        if (haveTarget_ && std::fabs(laneX - (targetX_ - aimOffset_)) < 0.1f)
            score += 0.25f;
        if (score > bestScore) {
            bestScore = score;
            bestX = laneX;
        }
    }
    return bestX;
}

void AutoplayBot::Steer(PlayerController& player, double now) {
    (void)now;
    platform::Camera* camera = player.mainCamera.Get();
    platform::GameObject* level = levelObject_.Get();
    if (camera == nullptr || level == nullptr)
        return;
    if (--framesToDecision_ <= 0) {
        // A person's reaction: a decision every 4 to 9 frames, aiming a little off the middle.
        framesToDecision_ = random_.Range(4, 10);
        const float laneX = ChooseLaneX(player, level->GetTransform().Position().x);
        if (!haveTarget_ || std::fabs(laneX - (targetX_ - aimOffset_)) > 0.1f)
            aimOffset_ = static_cast<float>(random_.Range(-15, 16)) * 0.01f;
        targetX_ = laneX + aimOffset_;
        haveTarget_ = true;
    }
    const auto screenWidth = static_cast<float>(std::max(camera->screenWidth, 1));
    if (!fingerDown_) {
        const float startX = screenWidth * kFingerStartShareX;
        input_->Down(startX,
                     static_cast<float>(std::max(camera->screenHeight, 1)) * kFingerStartShareY);
        fingerDown_ = true;
        fingerX_ = startX;
        return;
    }
    if (!player.touchActive)
        return;
    // Drag so that the point the character heads for sits over the chosen lane.
    const Vec3 anchorScreen = player.touchScreenPoint;
    const Vec3 anchorWorld = camera->ScreenToWorld(anchorScreen);
    const Vec3 wanted = camera->WorldToScreen({targetX_, anchorWorld.y, anchorWorld.z});
    const float dx = (wanted.x - anchorScreen.x) / PlayerController::kTouchDeltaFactor;
    if (!std::isfinite(dx) || std::fabs(dx) < 0.5f)
        return;
    const float margin = kScreenMarginPixels * (screenWidth / kReferenceScreenWidth);
    if (fingerX_ + dx < margin || fingerX_ + dx > screenWidth - margin) {
        LiftFinger();  // put down again in the middle next frame, on the character
        return;
    }
    input_->Move(dx, 0.0f);
    fingerX_ += dx;
}
