/*
 * Joins window input, the play session and the renderer into one frame step. Play turns the
 * pending size, a press on the ad card and the queued finger steps into one list for the session.
 * Draw then fetches the ads on screen, paints the picture and sets where later presses are routed.
 * The ad list kept from Draw is what the next Play tests a card press against, so a press is
 * judged by what was last drawn.
 */
#include "app/window/WindowFrame.h"

#include "app/window/AdCard.h"
#include "platform/engine/Engine.h"
#include "platform/render/SceneRenderer.h"

namespace {

// The bot plays with finger 0; a person's fingers beside it count from here.
constexpr int kFirstFingerBesideTheBot = 100;

}  // namespace

WindowFrame::WindowFrame(PlaySession& session, platform::SceneRenderer& renderer)
    : session_(session), renderer_(&renderer) {
    if (session.Options().bot)
        input_.SetFirstFinger(kFirstFingerBesideTheBot);
}

void WindowFrame::SetSizes(platform::WindowExtent pixels, platform::WindowExtent points) {
    // Passed on before the early return, because the point size can change while the pixel size
    // stays the same.
    input_.SetSizes(pixels.width, pixels.height, points.width, points.height);
    if (pixels.width == pixels_.width && pixels.height == pixels_.height)
        return;
    pixels_ = pixels;
    // Only the latest size matters. If the session is at 800 x 600 and the window goes to 1000 x
    // 600 and back before the next frame, the first step is dropped here and none replaces it.
    pendingScreen_.clear();
    if (pixels.width < 1 || pixels.height < 1 ||
        (pixels.width == static_cast<int>(session_.ScreenWidth()) &&
         pixels.height == static_cast<int>(session_.ScreenHeight()))) {
        return;
    }
    pendingScreen_.push_back({RunScript::Step::Kind::Screen,
                              static_cast<float>(pixels.width),
                              static_cast<float>(pixels.height),
                              {}});
}

PlaySession::FrameResult WindowFrame::Play() {
    // The screen step leads the list, so the session receives the new size ahead of finger steps;
    // the ad's close step comes between them.
    std::vector<RunScript::Step> steps = pendingScreen_;
    pendingScreen_.clear();
    // A press on the card as it was drawn: the close button once its time is over.
    const WindowInput::Press cardPress = input_.TakeCardPress();
    // A press elsewhere on the card has already been taken out of the input, so it is simply
    // dropped.
    if (cardPress.happened &&
        AdCard::PressCloses(ads_, cardPress.x, cardPress.y, static_cast<float>(pixels_.width),
                            static_cast<float>(pixels_.height))) {
        steps.push_back({RunScript::Step::Kind::CloseAd, 0.0f, 0.0f, {}});
    }
    for (RunScript::Step& step : input_.Take())
        steps.push_back(std::move(step));
    return session_.Frame(steps);
}

void WindowFrame::Draw() {
    // What is drawn now decides where the next presses go.
    platform::LocalAdNetwork* network = session_.Ads();
    ads_ = network != nullptr ? network->AdsOnScreen() : std::vector<platform::AdOnScreen>{};
    // Set before the Drawable() test, so press routing stays current even when nothing is painted.
    input_.SetPressesGoToCard(!ads_.empty());
    if (!Drawable())
        return;
    renderer_->Draw(session_.GetEngine().GetScene(), pixels_.width, pixels_.height);
    const auto width = static_cast<float>(pixels_.width);
    const auto height = static_cast<float>(pixels_.height);
    platform::Immediate2D& draw = renderer_->Immediate();
    // Queued after the scene is drawn, with the pause band queued after the card; FlushImmediate
    // comes last, once everything is queued.
    AdCard::Draw(ads_, draw, width, height);
    if (paused_) {
        draw.FillRect({0.0f, height * 0.44f, width, height * 0.12f}, {0.0f, 0.0f, 0.0f, 0.6f});
        draw.Text("Paused", width / 2.0f, height / 2.0f, height * 0.06f, {1.0f, 1.0f, 1.0f, 1.0f});
    }
    renderer_->FlushImmediate(pixels_.width, pixels_.height);
}
