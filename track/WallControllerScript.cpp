#include "track/WallControllerScript.h"

void WallControllerScript::Created() {}
void WallControllerScript::FirstFrame() {}
void WallControllerScript::Tick(float) {}
void WallControllerScript::TriggerEnter(platform::Collider&) {}
