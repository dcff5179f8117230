#pragma once
// Sounds streamed over HTTP from web and internet radio servers: one GET request (redirects followed),
// response headers as tags, chunked transfer decoded, and the in-band stream metadata blocks of internet
// radio stripped from the audio (their stream title becomes tags). The source cannot seek; the file base
// keeps its first bytes so the codecs can probe it.

#include "audio-engine/AudioEngineFile.h"

#include <cstdint>

namespace vireo {

constexpr AudioEngineResult kAudioResultHttpFailed = 26;
constexpr AudioEngineResult kAudioResultHttpAccessRefused = 27;
constexpr AudioEngineResult kAudioResultHttpProxyAuthentication = 28;
constexpr AudioEngineResult kAudioResultHttpServerError = 29;
constexpr AudioEngineResult kAudioResultHttpTimeout = 30;
constexpr AudioEngineResult kAudioResultMetadataMissing = 51;
constexpr int32_t kNetStreamMostRedirects = 16;
constexpr uint32_t kNetStreamMetadataBytes = 255 * 16 + 1;
// A response head of more lines than this, or one still arriving after the time limit, is refused: a
// server that trickles header lines must not keep the opener for ever.
constexpr int32_t kNetStreamMostHeadLines = 100;
constexpr uint32_t kNetStreamHeadTimeLimitMs = 10000;

// Whether the name starts with one of the network schemes (without regard to case).
bool audioIsNetworkName(const char* name);

class NetStreamFile final : public AudioEngineFile {
public:
    NetStreamFile();
    ~NetStreamFile() override;
    AudioEngineResult takeTags(AudioTagList** out) override;
    // Reads a response head from the connected socket into the record, line (capacity bytes) holding each
    // line in turn. Status 200 or 206: the header lines give the length (*sizeOut, 0xFFFFFFFF when none),
    // the chunked flag, the metadata interval (its buffer is made) and the stream headers' tags; ok. A
    // redirect: ok with *redirected set and the location header's line in line (26 when there is none).
    // Any other status: its result.
    AudioEngineResult receiveResponseHead(char* line, uint32_t capacity, uint32_t* sizeOut, bool* redirected);

    int socket = -1;
    int32_t statusCode = 0;
    uint32_t bytesRead = 0;
    uint32_t metadataInterval = 0;
    uint32_t metadataCountdown = 0;
    char* metadataBuffer = nullptr;
    bool chunked = false;
    uint32_t chunkRemaining = 0;
    AudioTagList* tags = nullptr;
    // Guards tags: the file's service thread reads (and adds tags) while the codec takes them.
    struct AudioCriticalSection* tagLock = nullptr;
    // The time a response head may take in full (each redirect's head its own).
    uint32_t headTimeLimitMs = kNetStreamHeadTimeLimitMs;

protected:
    AudioEngineResult openKind(const char* source, uint32_t* sizeOut) override;
    AudioEngineResult closeKind() override;
    AudioEngineResult readAt(uint32_t offset, void* buffer, uint32_t size, uint32_t* done) override;
    void cancelKind() override;
    // A stalled connection holds up only its own service thread.
    bool ownServiceThread() const override { return true; }
    // The record and the in-band metadata buffer once it exists.
    void reportKindMemory(AudioMemoryUsage* report) const override;

private:
    AudioEngineResult request(const char* host, int port, const char* path, const char* credentials,
                              uint32_t* sizeOut);
    AudioEngineResult receiveLine(char* line, uint32_t capacity);
    // The next line of the response head: 26 past the head's line bound, 30 past its time limit (the
    // socket's wait is shortened to the time left).
    AudioEngineResult receiveHeadLine(char* line, uint32_t capacity);
    // Body bytes, at most size: the chunks of a chunked response decoded and the content length kept
    // (the stream metadata blocks are body bytes too); 22 at the body's end.
    AudioEngineResult receiveBody(void* buffer, uint32_t size, uint32_t* got);
    AudioEngineResult receiveBodyAll(void* buffer, uint32_t size);
    AudioEngineResult receiveSome(void* buffer, uint32_t size, uint32_t* got);
    AudioEngineResult receiveAll(void* buffer, uint32_t size);
    AudioEngineResult readMetadataBlock();
    AudioEngineResult addTag(const char* name, const char* value, uint32_t length);
    uint32_t contentLength = 0xFFFFFFFF;
    // Body bytes received (the metadata blocks included), against the content length.
    uint32_t bodyBytes = 0;
    uint32_t headStart = 0;
    int32_t headLines = 0;
};

} // namespace vireo
