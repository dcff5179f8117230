/*
 * Lists the machine's ALSA PCM devices and moves interleaved frames to or from one of them.
 * Counting, describing and opening share one walk, sound card devices first and configured PCMs
 * after them, so an index means the same device in each as long as the set of devices does not
 * change in between. An open turns the index into an ALSA name, sets the format and wraps the
 * handle in a stream, which the caller passes to write or read and finally to close.
 */
#include "host/AudioPcmDevice.h"

#include <alsa/asoundlib.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vireo::host {

struct AudioPcmStream {
    snd_pcm_t* pcm;
    // Bytes of one frame over all channels, used to turn frame counts into byte offsets: stereo
    // float is 2 * 4 = 8.
    uint32_t frameBytes;
    bool capture = false;
    // The device's buffer: no single read asks for more (some plugins fail such a read outright).
    uint32_t bufferFrames = 0;
};

namespace {

snd_pcm_stream_t pcmStreamOf(AudioPcmDirection direction) {
    return direction == AudioPcmDirection::Playback ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
}

// Calls visit(openName, displayName) for every hardware PCM device of the direction; true when visit
// stopped the walk by returning true.
template <typename Visit> bool pcmForEachCardDevice(AudioPcmDirection direction, Visit visit) {
    // ALSA starts both walks from -1 and sets the number back to -1 after the last card or device,
    // which ends the loop.
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        char name[32];
        std::snprintf(name, sizeof name, "hw:%d", card);
        snd_ctl_t* control = nullptr;
        if (snd_ctl_open(&control, name, 0) < 0)
            continue;
        int device = -1;
        bool stop = false;
        while (!stop && snd_ctl_pcm_next_device(control, &device) == 0 && device >= 0) {
            snd_pcm_info_t* info;
            snd_pcm_info_alloca(&info);
            snd_pcm_info_set_device(info, unsigned(device));
            snd_pcm_info_set_subdevice(info, 0);
            snd_pcm_info_set_stream(info, pcmStreamOf(direction));
            // The query fails for a device without a stream in this direction, so such a device
            // gets no index.
            if (snd_ctl_pcm_info(control, info) >= 0) {
                char openName[48];
                // The plughw name lets ALSA convert format, rate and channels, where plain hw
                // would take only what the hardware runs natively.
                std::snprintf(openName, sizeof openName, "plughw:%d,%d", card, device);
                stop = visit(openName, snd_pcm_info_get_name(info));
            }
        }
        snd_ctl_close(control);
        if (stop)
            return true;
    }
    return false;
}

// A configured PCM counts when it opens for the direction and is not of the null type.
bool pcmConfiguredDeviceWorks(const char* name, AudioPcmDirection direction) {
    snd_pcm_t* pcm = nullptr;
    // Opened without blocking, so a PCM in use fails at once instead of holding up the walk.
    if (snd_pcm_open(&pcm, name, pcmStreamOf(direction), SND_PCM_NONBLOCK) < 0)
        return false;
    const bool works = snd_pcm_type(pcm) != SND_PCM_TYPE_NULL;
    snd_pcm_close(pcm);
    return works;
}

// Calls visit(openName, displayName) for every PCM the configuration's name hints show for the direction
// (those bound to a card are the card devices above, and are skipped).
template <typename Visit> bool pcmForEachConfiguredDevice(AudioPcmDirection direction, Visit visit) {
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints)
        return false;
    // A hint without IOID serves both directions, so just the opposite one is turned away: for
    // playback, Input is skipped while Output and a missing IOID pass.
    const char* unwanted = direction == AudioPcmDirection::Playback ? "Input" : "Output";
    bool stop = false;
    for (void** hint = hints; *hint && !stop; ++hint) {
        char* name = snd_device_name_get_hint(*hint, "NAME");
        char* description = snd_device_name_get_hint(*hint, "DESC");
        char* ioid = snd_device_name_get_hint(*hint, "IOID");
        if (name && !std::strstr(name, "CARD=") && !(ioid && std::strcmp(ioid, unwanted) == 0) &&
            pcmConfiguredDeviceWorks(name, direction))
            stop = visit(name, description ? description : name);
        // Each hint string is a separate allocation that is freed here, so visit must copy a name
        // it wants to keep.
        std::free(name);
        std::free(description);
        std::free(ioid);
    }
    snd_device_name_free_hint(hints);
    return stop;
}

// Calls visit(openName, displayName) for every device of the direction in index order; stops when visit
// returns true.
template <typename Visit> void pcmForEachDevice(AudioPcmDirection direction, Visit visit) {
    if (!pcmForEachCardDevice(direction, visit))
        pcmForEachConfiguredDevice(direction, visit);
}

// The name to open device index by, or false for a bad index.
bool pcmDeviceOpenName(AudioPcmDirection direction, int32_t index, char* out, size_t length) {
    int32_t seen = 0;
    bool found = false;
    pcmForEachDevice(direction, [&](const char* openName, const char*) {
        // For index 2 the first two calls go on and the third copies its name. A negative index
        // never matches and leaves found false.
        if (seen++ != index)
            return false;
        // openName lives only during this call, in a local buffer of the walk or in a hint freed
        // right after it, so it is copied here.
        std::snprintf(out, length, "%s", openName);
        found = true;
        return true;
    });
    return found;
}

} // namespace

int32_t countAudioPcmDevices(AudioPcmDirection direction) {
    int32_t count = 0;
    pcmForEachDevice(direction, [&](const char*, const char*) {
        ++count;
        return false;
    });
    return count;
}

bool describeAudioPcmDevice(AudioPcmDirection direction, int32_t index, char* name, size_t length) {
    int32_t seen = 0;
    bool found = false;
    pcmForEachDevice(direction, [&](const char*, const char* deviceName) {
        if (seen++ != index)
            return false;
        if (name && length) {
            std::strncpy(name, deviceName ? deviceName : "", length - 1);
            name[length - 1] = 0;
        }
        found = true;
        return true;
    });
    return found;
}

AudioPcmStream* openAudioPcmPlayback(int32_t index, bool floatSamples, uint32_t* rate, uint32_t* channels,
                                     uint32_t periodFrames, uint32_t periodCount) {
    char deviceName[256] = {};
    if (!pcmDeviceOpenName(AudioPcmDirection::Playback, index, deviceName, sizeof deviceName))
        return nullptr;
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, deviceName, SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return nullptr;
    snd_pcm_format_t format = floatSamples ? SND_PCM_FORMAT_FLOAT_LE : SND_PCM_FORMAT_S16_LE;
    // The whole buffer as microseconds: 4 periods of 2048 frames at 48000 Hz give 8192000000 /
    // 48000 = 170666. That product does not fit 32 bits, hence the 64-bit step.
    unsigned int latency =
        unsigned(uint64_t(periodFrames) * periodCount * 1000000u / (*rate ? *rate : 48000));
    if (snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, *channels, *rate, 1, latency) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    AudioPcmStream* stream = new (std::nothrow) AudioPcmStream{pcm, *channels * (floatSamples ? 4u : 2u)};
    // The stream would have owned the handle; without one it is closed here and null goes back.
    if (!stream)
        snd_pcm_close(pcm);
    return stream;
}

bool writeAudioPcm(AudioPcmStream* stream, const void* frames, uint32_t frameCount) {
    const char* bytes = static_cast<const char*>(frames);
    while (frameCount > 0) {
        snd_pcm_sframes_t written = snd_pcm_writei(stream->pcm, bytes, frameCount);
        // Recovery prepares the PCM again after an underrun or a suspend. The loop then offers the
        // same frames once more, since neither bytes nor frameCount has moved.
        if (written < 0) {
            if (snd_pcm_recover(stream->pcm, int(written), 1) < 0)
                return false;
            continue;
        }
        // A write may take fewer frames than offered: 100 of 480 stereo 16-bit frames move the
        // pointer 400 bytes and leave 380 to write.
        bytes += size_t(written) * stream->frameBytes;
        frameCount -= uint32_t(written);
    }
    return true;
}

// Null is accepted. Draining a playback waits until the queued frames have played, so closing can
// take about as long as the buffer lasts.
void closeAudioPcm(AudioPcmStream* stream) {
    if (!stream)
        return;
    // A capture's pending frames are not wanted; a playback plays its last frames out.
    if (stream->capture)
        snd_pcm_drop(stream->pcm);
    else
        snd_pcm_drain(stream->pcm);
    snd_pcm_close(stream->pcm);
    delete stream;
}

AudioPcmStream* openAudioPcmCapture(int32_t index, AudioPcmSampleKind kind, uint32_t rate,
                                    uint32_t channels) {
    char deviceName[256] = {};
    if (!pcmDeviceOpenName(AudioPcmDirection::Capture, index, deviceName, sizeof deviceName))
        return nullptr;
    // This table and the next are indexed by AudioPcmSampleKind and must keep its order. Packed
    // 24-bit takes 3 bytes, so a stereo frame of it is 6.
    static const snd_pcm_format_t kFormats[] = {SND_PCM_FORMAT_S8, SND_PCM_FORMAT_S16_LE,
                                                SND_PCM_FORMAT_S24_3LE, SND_PCM_FORMAT_S32_LE,
                                                SND_PCM_FORMAT_FLOAT_LE};
    static const uint32_t kSampleBytes[] = {1, 2, 3, 4, 4};
    const size_t k = size_t(kind);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, deviceName, SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) {
        std::fprintf(stderr, "audio capture: cannot open %s\n", deviceName);
        return nullptr;
    }
    // Half a second of buffer: the engine takes the captured frames every mix block.
    if (snd_pcm_set_params(pcm, kFormats[k], SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1, 500000) < 0 ||
        snd_pcm_start(pcm) < 0) {
        std::fprintf(stderr, "audio capture: %s refuses the format\n", deviceName);
        snd_pcm_close(pcm);
        return nullptr;
    }
    snd_pcm_uframes_t bufferFrames = 0, periodFrames = 0;
    // The buffer size caps each later read, and 0 there would mean no cap, so a device that
    // reports none is refused.
    if (snd_pcm_get_params(pcm, &bufferFrames, &periodFrames) < 0 || bufferFrames == 0) {
        std::fprintf(stderr, "audio capture: %s reports no buffer\n", deviceName);
        snd_pcm_close(pcm);
        return nullptr;
    }
    AudioPcmStream* stream =
        new (std::nothrow) AudioPcmStream{pcm, channels * kSampleBytes[k], true, uint32_t(bufferFrames)};
    if (!stream)
        snd_pcm_close(pcm);
    return stream;
}

int32_t readAudioPcm(AudioPcmStream* stream, void* frames, uint32_t frameCount) {
    char* bytes = static_cast<char*>(frames);
    uint32_t done = 0;
    while (done < frameCount) {
        // With a buffer of 2000 frames, 5000 are asked for as 2000, 2000 and 1000, as long as
        // frames are ready.
        uint32_t asked = frameCount - done;
        if (stream->bufferFrames > 0 && asked > stream->bufferFrames)
            asked = stream->bufferFrames;
        snd_pcm_sframes_t got = snd_pcm_readi(stream->pcm, bytes + size_t(done) * stream->frameBytes, asked);
        // Nothing more is ready: the frames read so far are returned, possibly 0.
        if (got == -EAGAIN)
            break;
        if (got < 0) {
            // An overrun (or a suspend) restarts the capture; anything else ends it.
            if (snd_pcm_recover(stream->pcm, int(got), 1) < 0 || snd_pcm_start(stream->pcm) < 0)
                return -1;
            continue;
        }
        if (got == 0)
            break;
        done += uint32_t(got);
    }
    return int32_t(done);
}

} // namespace vireo::host
