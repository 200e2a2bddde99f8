#include "track/TrapControllerScript.h"

void TrapControllerScript::Created() {}
void TrapControllerScript::FirstFrame() {}
void TrapControllerScript::Tick(float) {}
void TrapControllerScript::TriggerEnter(platform::Collider&) {}
