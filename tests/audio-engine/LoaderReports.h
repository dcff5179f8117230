#pragma once
// What the background loaders told a sound's non-blocking callback, for the tests that wait on it (the
// callback runs on a loader thread): every report of a sound is counted, so a test can wait for a creation
// and then for each deferred seek of the same stream.

#include "audio-engine/AudioEngineSound.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace vireo::test {

struct LoaderReports {
    struct Seen {
        int32_t count = 0;
        AudioEngineResult last = kAudioResultOk;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::map<AudioEngineSound*, Seen> seen;

    static LoaderReports& get() {
        static LoaderReports reports;
        return reports;
    }
    // The non-blocking callback to give the create info.
    static AudioEngineResult record(AudioEngineSound* sound, AudioEngineResult result) {
        LoaderReports& reports = get();
        {
            std::lock_guard<std::mutex> guard(reports.mutex);
            Seen& entry = reports.seen[sound];
            ++entry.count;
            entry.last = result;
        }
        reports.changed.notify_all();
        return kAudioResultOk;
    }
    // The result of the sound's report number count (from 1), once it has come.
    AudioEngineResult waitFor(AudioEngineSound* sound, int32_t count = 1) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return seen[sound].count >= count; });
        return seen[sound].last;
    }
    // Called once the sound is released: a later sound at the same address starts with no reports.
    void forget(AudioEngineSound* sound) {
        std::lock_guard<std::mutex> guard(mutex);
        seen.erase(sound);
    }
};

} // namespace vireo::test
