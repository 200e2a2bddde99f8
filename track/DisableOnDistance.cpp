#include "track/DisableOnDistance.h"

void DisableOnDistance::FirstFrame() {}
void DisableOnDistance::Tick(float) {}
