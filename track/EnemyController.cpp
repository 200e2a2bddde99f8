#include "track/EnemyController.h"

void EnemyController::Created() {}
void EnemyController::FirstFrame() {}
void EnemyController::Tick(float) {}
void EnemyController::TriggerEnter(platform::Collider&) {}
void EnemyController::ReverseHealth() {}
void EnemyController::BoostUpHealth(bool) {}
