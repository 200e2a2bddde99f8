#include "track/CrystalControllerScript.h"

void CrystalControllerScript::Created() {}
void CrystalControllerScript::FirstFrame() {}
void CrystalControllerScript::Tick(float) {}
void CrystalControllerScript::TriggerEnter(platform::Collider&) {}
