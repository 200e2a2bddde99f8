#include "flow/GameControllerScript.h"

#include "flow/SavedKeys.h"
#include "flow/TopBarController.h"
#include "platform/loop/Runtime.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/services/Analytics.h"
#include "platform/services/Haptics.h"
#include "platform/store/SettingsStore.h"
#include "platform/text/NumberText.h"
#include "platform/tween/TweenEngine.h"
#include "platform/ui/Text.h"
#include "player/PlayerController.h"
#include "shop/ShopControllerScript.h"

namespace {

constexpr int kTargetFramesPerSecond = 60;
constexpr double kWarmUpMoveSeconds = 0.5;
constexpr double kWarmUpPauseSeconds = 0.5;
constexpr platform::Vec3 kBackPosition{0.0f, 0.0f, -1.0f};

}  // namespace

void GameControllerScript::Created() {
    // A duplicate destroys its own object but still configures the services below: they are
    // process-wide, and configuring them twice is harmless.
    RegisterInstance();

    platform::ServiceRegistry& services = GetScene().Services();
    services.Get<platform::Runtime>().SetTargetFrameRate(kTargetFramesPerSecond);
    services.Get<platform::Analytics>().Initialize();

    platform::TweenEngine& tweens = services.Get<platform::TweenEngine>();
    tweens.Init();
    // Warm-up: the first sequence of a run makes the tween engine do its first-use work now,
    // on a harmless target, rather than in the middle of play. The first level refresh kills
    // it before it has advanced.
    tweens.NewSequence()
        .Append(tweens.LocalMove(Object(), kBackPosition, kWarmUpMoveSeconds))
        .Join(tweens.LocalScale(Object(), platform::Vec3::Zero(), kWarmUpMoveSeconds))
        .AppendInterval(kWarmUpPauseSeconds)
        .AppendCallback([this] { MoveToBack(); });

    services.Get<platform::Haptics>().Play(platform::HapticType::Selection);
}

void GameControllerScript::FirstFrame() {
    if (mainMenu)
        mainMenu->SetActive(true);
    if (TopBarController* topBar = TopBarController::Instance()) {
        const auto& store = GetScene().Services().Get<platform::SettingsStore>();
        if (topBar->crystalsTxt) {
            topBar->crystalsTxt->text =
                platform::NumberText::Integer(SavedKeys::Read(store, SavedKeys::UserCoins));
        }
        if (topBar->timerContainer)
            topBar->timerContainer->SetActive(false);
    }
    ShowHat();
}

void GameControllerScript::ShowHat() {
    PlayerController* player = PlayerController::Instance();
    if (player == nullptr || !player->hatHolder)
        return;
    platform::Transform& holder = player->hatHolder->GetTransform();

    // Destroy only marks, so the children stay in place while they are walked; a hat put on
    // earlier in this frame is among them.
    for (platform::Transform* child : holder.Children())
        GetScene().Destroy(child->Owner());

    const auto& store = GetScene().Services().Get<platform::SettingsStore>();
    const int chosen = SavedKeys::Read(store, SavedKeys::ChoosenStoreItem);
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= itemsPrefabs.size())
        return;
    const platform::PrefabPtr& hat = itemsPrefabs[static_cast<std::size_t>(chosen)];
    if (!hat || hat->objects.empty())
        return;
    GetScene().Instantiate(*hat, &holder, false);
}

void GameControllerScript::ShowStore() {
    if (shop)
        shop->ShowStore();
}

void GameControllerScript::MoveToBack() {
    GetTransform().SetPosition(kBackPosition);
}
