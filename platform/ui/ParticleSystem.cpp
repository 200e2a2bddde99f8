/*
 * Runs a play/stop state whose frame tick is switched on and off together with it.
 */
#include "platform/ui/ParticleSystem.h"

namespace platform {

void ParticleSystem::Play() {
    ++playCount_;
    if (playing_)
        return;
    playing_ = true;
    elapsedSeconds_ = 0.0f;
    SetTickEnabled(true);
}

void ParticleSystem::Stop() {
    playing_ = false;
    elapsedSeconds_ = 0.0f;
    SetTickEnabled(false);
}

void ParticleSystem::Restart() {
    // Without the stop, Play() on a playing system would return early and keep its elapsed time.
    Stop();
    Play();
}

void ParticleSystem::Created() {
    if (playOnAwake)
        Play();
}

void ParticleSystem::Tick(float deltaSeconds) {
    if (!playing_)
        return;
    elapsedSeconds_ += deltaSeconds;
    if (!loop && elapsedSeconds_ >= duration)
        Stop();
}

}  // namespace platform
