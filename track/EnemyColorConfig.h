#pragma once

#include "platform/math/Color.h"

// The three colours of an enemy figure's toon material for one kind (green or red).
struct EnemyColorConfig {
    platform::Color MainColor;    // written to "_Color"
    platform::Color ShadedColor;  // written to "_ColorDim", "_ColorDimSteps", "_ColorDimCurve"
    platform::Color RimColor;     // written to "_FlatRimColor"

    template <class D>
    static void Describe(D& d) {
        d.Field("MainColor", &EnemyColorConfig::MainColor);
        d.Field("ShadedColor", &EnemyColorConfig::ShadedColor);
        d.Field("RimColor", &EnemyColorConfig::RimColor);
    }
};
