#pragma once

#include "platform/scene/Component.h"

namespace platform {

// An effect that plays and stops. The logic only starts and stops it and asks whether it plays;
// the particles themselves are drawn later from ElapsedSeconds().
class ParticleSystem : public Component {
  public:
    // Starts playing when the component is created (once, not on every re-activation).
    bool playOnAwake = true;
    // A looping system plays until Stop(); otherwise it stops by itself after `duration`.
    bool loop = true;
    float duration = 5.0f;  // seconds of game time

    template <class D>
    static void Describe(D& d) {
        d.Field("playOnAwake", &ParticleSystem::playOnAwake);
        d.Field("loop", &ParticleSystem::loop);
        d.Field("duration", &ParticleSystem::duration);
    }

    // Stopped, a system has no frame tick: a level of stopped effects costs the frame nothing.
    ParticleSystem() { SetTickEnabled(false); }

    // Starts playing from the beginning; while already playing it goes on undisturbed.
    void Play();
    void Stop();
    // Stop, then Play: always starts again from the beginning.
    void Restart();
    bool IsPlaying() const { return playing_; }
    // Seconds since playing started; 0 when stopped.
    float ElapsedSeconds() const { return elapsedSeconds_; }
    // Every request to play counts (Play, Restart, play on awake), also while already playing.
    int PlayCount() const { return playCount_; }

    void Created() override;
    void Tick(float deltaSeconds) override;

  private:
    bool playing_ = false;
    float elapsedSeconds_ = 0.0f;
    int playCount_ = 0;
};

}  // namespace platform
