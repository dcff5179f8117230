#include "host/AudioPcmDevice.h"

#include <alsa/asoundlib.h>
#include <cstdio>
#include <cstring>
#include <new>

namespace vireo::host {

struct AudioPcmStream {
    snd_pcm_t* pcm;
    uint32_t frameBytes;
};

namespace {

// Calls visit(card, device) for every hardware PCM device of the direction; stops when visit returns true.
template <typename Visit> void pcmForEachDevice(AudioPcmDirection direction, Visit visit) {
    snd_pcm_stream_t stream =
        direction == AudioPcmDirection::Playback ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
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
            snd_pcm_info_set_stream(info, stream);
            if (snd_ctl_pcm_info(control, info) >= 0)
                stop = visit(card, device, snd_pcm_info_get_name(info));
        }
        snd_ctl_close(control);
        if (stop)
            break;
    }
}

} // namespace

int32_t countAudioPcmDevices(AudioPcmDirection direction) {
    int32_t count = 0;
    pcmForEachDevice(direction, [&](int, int, const char*) {
        ++count;
        return false;
    });
    return count;
}

bool describeAudioPcmDevice(AudioPcmDirection direction, int32_t index, char* name, size_t length) {
    int32_t seen = 0;
    bool found = false;
    pcmForEachDevice(direction, [&](int, int, const char* deviceName) {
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
    int32_t seen = 0;
    char deviceName[48] = {};
    pcmForEachDevice(AudioPcmDirection::Playback, [&](int card, int device, const char*) {
        if (seen++ != index)
            return false;
        std::snprintf(deviceName, sizeof deviceName, "plughw:%d,%d", card, device);
        return true;
    });
    if (!deviceName[0])
        return nullptr;
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, deviceName, SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return nullptr;
    snd_pcm_format_t format = floatSamples ? SND_PCM_FORMAT_FLOAT_LE : SND_PCM_FORMAT_S16_LE;
    unsigned int latency =
        unsigned(uint64_t(periodFrames) * periodCount * 1000000u / (*rate ? *rate : 48000));
    if (snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, *channels, *rate, 1, latency) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    AudioPcmStream* stream = new (std::nothrow) AudioPcmStream{pcm, *channels * (floatSamples ? 4u : 2u)};
    if (!stream)
        snd_pcm_close(pcm);
    return stream;
}

bool writeAudioPcm(AudioPcmStream* stream, const void* frames, uint32_t frameCount) {
    const char* bytes = static_cast<const char*>(frames);
    while (frameCount > 0) {
        snd_pcm_sframes_t written = snd_pcm_writei(stream->pcm, bytes, frameCount);
        if (written < 0) {
            if (snd_pcm_recover(stream->pcm, int(written), 1) < 0)
                return false;
            continue;
        }
        bytes += size_t(written) * stream->frameBytes;
        frameCount -= uint32_t(written);
    }
    return true;
}

void closeAudioPcm(AudioPcmStream* stream) {
    if (!stream)
        return;
    snd_pcm_drain(stream->pcm);
    snd_pcm_close(stream->pcm);
    delete stream;
}

} // namespace vireo::host
