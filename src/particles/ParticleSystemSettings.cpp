#include "particles/ParticleSystemSettings.h"

#include "particles/ParticleSystemState.h"
#include "particles/ParticleTransfer.h"

#include <cmath>

namespace vireo {

namespace {

uint32_t g_particleAutomaticSeed = 0;

} // namespace

void ParticleSystemSettings::validate() {
    if (std::isnan(duration)) {
        duration = kParticleDefaultDuration;
    }
    if (duration < kParticleMinDuration) {
        duration = kParticleMinDuration;
    }
    if (duration > kParticleMaxDuration) {
        duration = kParticleMaxDuration;
    }
    if (!(startDelay >= 0.0f) || std::isinf(startDelay)) {
        startDelay = 0.0f;
    }
    if (!(simulationSpeed >= 0.0f) || std::isinf(simulationSpeed)) {
        simulationSpeed = 0.0f;
    }
}

template <typename Kind> void ParticleSystemSettings::transfer(Kind& kind) {
    kind.transfer(duration, "duration");
    kind.transfer(startDelay, "startDelay");
    kind.transfer(simulationSpeed, "simulationSpeed");
    kind.transfer(randomSeed, "randomSeed");
    kind.transfer(looping, "looping");
    kind.transfer(prewarm, "prewarm");
    kind.transfer(autoPlay, "autoPlay");
    kind.transfer(simulateInLocalSpace, "simulateInLocalSpace");
}

template void ParticleSystemSettings::transfer<TypeTreeBuilder>(TypeTreeBuilder&);
template void ParticleSystemSettings::transfer<StreamReader>(StreamReader&);
template void ParticleSystemSettings::transfer<SwappedStreamReader>(SwappedStreamReader&);
template void ParticleSystemSettings::transfer<StreamWriter>(StreamWriter&);
template void ParticleSystemSettings::transfer<ConvertingReader>(ConvertingReader&);
template void ParticleSystemSettings::transfer<ReferenceRemapper>(ReferenceRemapper&);

void advancePlaybackTime(ParticleSystemState& state, const ParticleSystemSettings& settings, float dt) {
    state.time += dt;
    state.ageSubEmitterRequests(dt);
    const float duration = settings.duration;
    if (!settings.looping) {
        if (state.time > duration) {
            state.time = duration;
        }
        return;
    }
    if (duration < state.time) {
        // Every whole cycle at once: removing one cycle per step would leave a time set far ahead to be
        // worked off over thousands of steps, each of them firing every burst.
        const double cycles = std::floor(static_cast<double>(state.time) / duration);
        double rest = static_cast<double>(state.time) - cycles * duration;
        if (rest < 0.0 || !(rest < duration)) {
            rest = 0.0;
        }
        state.time = static_cast<float>(rest);
        const int64_t loops =
            static_cast<int64_t>(state.loopCount) + static_cast<int64_t>(std::fmin(cycles, 2147483647.0));
        state.loopCount = loops > 2147483647 ? 2147483647 : static_cast<int32_t>(loops);
    }
}

void skipPlaybackTime(ParticleSystemState& state, const ParticleSystemSettings& settings, double dt) {
    const double duration = settings.duration;
    if (settings.looping && duration > 0.0 && dt > duration) {
        // The whole cycles in double precision: as one float, a stretch of 1e7 s is off by up to half a
        // second and puts the playback time anywhere in a short cycle.
        const double cycles = std::floor(dt / duration);
        dt -= cycles * duration;
        state.ageSubEmitterRequests(static_cast<float>(cycles * duration));
        const int64_t loops =
            static_cast<int64_t>(state.loopCount) + static_cast<int64_t>(std::fmin(cycles, 2147483647.0));
        state.loopCount = loops > 2147483647 ? 2147483647 : static_cast<int32_t>(loops);
    }
    advancePlaybackTime(state, settings, static_cast<float>(dt));
}

uint32_t nextAutomaticSeed() {
    return ++g_particleAutomaticSeed;
}

} // namespace vireo
