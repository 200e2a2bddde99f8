#include "track/ReverseBoosterControllerScript.h"

void ReverseBoosterControllerScript::Created() {}
void ReverseBoosterControllerScript::TriggerEnter(platform::Collider&) {}
