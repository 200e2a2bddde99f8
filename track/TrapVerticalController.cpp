#include "track/TrapVerticalController.h"

void TrapVerticalController::Created() {}
void TrapVerticalController::FirstFrame() {}
void TrapVerticalController::Tick(float) {}
