#pragma once
// An ALSA configuration of the test's own, in force while the object lives (ALSA_CONFIG_PATH): capture
// PCMs that read the bytes of a file of the test's samples (ALSA's file plugin over the null plugin, which
// delivers the file's bytes as captured frames and silence after them, as fast as they are read). Every
// PCM shows the same description, so two of them list as two devices of one name.

#include "support/OutsideAudioMedia.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace vireo::test {

class TestAlsaCapture {
public:
    static constexpr const char* kDeviceName = "Vireo test capture";

    // stereoOnly puts the file's PCM behind a two-channel multi plugin, which refuses any other count;
    // copies PCMs of the same description read the same file.
    explicit TestAlsaCapture(const std::vector<uint8_t>& captured, bool stereoOnly = false, int copies = 1) {
        media.write("captured.raw", captured);
        const std::string filePcm = "{ type file slave.pcm { type null } file \"" + media.path("played.raw") +
                                    "\" infile \"" + media.path("captured.raw") + "\" format \"raw\" }";
        const std::string body =
            stereoOnly
                ? "    type multi\n    slaves.a.pcm " + filePcm +
                      "\n    slaves.a.channels 2\n"
                      "    bindings.0 { slave a channel 0 }\n    bindings.1 { slave a channel 1 }\n"
                : "    type file\n    slave.pcm { type null }\n    file \"" + media.path("played.raw") +
                      "\"\n    infile \"" + media.path("captured.raw") + "\"\n    format \"raw\"\n";
        std::string config;
        for (int copy = 0; copy < copies; ++copy)
            config += "pcm.vireo_test_capture" + (copy ? std::to_string(copy) : std::string()) + " {\n" +
                      body + "    hint { show on description \"" + kDeviceName + "\" }\n}\n";
        media.write("asound.conf", std::vector<uint8_t>(config.begin(), config.end()));
        if (const char* old = std::getenv("ALSA_CONFIG_PATH"))
            previous = old, hadPrevious = true;
        setenv("ALSA_CONFIG_PATH", media.path("asound.conf").c_str(), 1);
    }
    ~TestAlsaCapture() {
        if (hadPrevious)
            setenv("ALSA_CONFIG_PATH", previous.c_str(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
    }
    TestAlsaCapture(const TestAlsaCapture&) = delete;
    TestAlsaCapture& operator=(const TestAlsaCapture&) = delete;

private:
    OutsideAudioMedia media;
    std::string previous;
    bool hadPrevious = false;
};

} // namespace vireo::test
