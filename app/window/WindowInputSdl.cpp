// The SDL window's events as WindowInput's fingers; the rest of WindowInput has no SDL in it,
// so the browser build shares it.
#include <SDL.h>

#include "app/window/WindowInput.h"

bool WindowInput::OnEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Touches come as touch events too; SDL's mouse copies of them are left out.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                return false;
            MouseDown(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            return true;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID)
                return false;
            MouseMove(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            return true;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                return false;
            MouseUp(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            return true;
        case SDL_FINGERDOWN:
            TouchDown(static_cast<std::int64_t>(event.tfinger.fingerId), event.tfinger.x,
                      event.tfinger.y);
            return true;
        case SDL_FINGERMOTION:
            TouchMove(static_cast<std::int64_t>(event.tfinger.fingerId), event.tfinger.x,
                      event.tfinger.y);
            return true;
        case SDL_FINGERUP:
            TouchUp(static_cast<std::int64_t>(event.tfinger.fingerId), event.tfinger.x,
                    event.tfinger.y);
            return true;
        default:
            return false;
    }
}
