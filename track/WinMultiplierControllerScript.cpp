#include "track/WinMultiplierControllerScript.h"

void WinMultiplierControllerScript::Created() {}
void WinMultiplierControllerScript::TriggerEnter(platform::Collider&) {}
void WinMultiplierControllerScript::TriggerExit(platform::Collider&) {}
