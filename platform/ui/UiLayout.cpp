#include "platform/ui/UiLayout.h"

#include "platform/ui/UiRect.h"

namespace platform {

ScreenRect UiLayout::Place(const UiRect& rect, float screenWidth, float screenHeight) {
    const float scale = Scale(rect, screenWidth, screenHeight);
    return ScreenRect{rect.x * scale, rect.y * scale, rect.width * scale, rect.height * scale};
}

float UiLayout::Scale(const UiRect& /*rect*/, float screenWidth, float screenHeight) {
    if (!(screenWidth > 0.0f) || !(screenHeight > 0.0f))
        return 1.0f;
    const float byWidth = screenWidth / kReferenceWidth;
    const float byHeight = screenHeight / kReferenceHeight;
    return byWidth < byHeight ? byWidth : byHeight;
}

}  // namespace platform
