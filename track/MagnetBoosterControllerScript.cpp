#include "track/MagnetBoosterControllerScript.h"

void MagnetBoosterControllerScript::Created() {}
void MagnetBoosterControllerScript::TriggerEnter(platform::Collider&) {}
