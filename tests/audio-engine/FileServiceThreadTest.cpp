// Buffered files and their service threads: small reads served from the read-ahead ring in whole blocks,
// reads across blocks, seeks, windows and the source's end giving the source's bytes with and without a
// service thread; local files sharing one service thread while a network stream gets its own, released
// with its file; sounds read through the host's file callbacks (with and without a seek callback, as a
// sample and as a stream on a service thread) decoding like the file on disk, the open callback's failure
// passed on; the system's callbacks for every sound without its own set (standing in for what a
// sound's own set lacks, refused incomplete, ignored when a sound says so); asynchronous reads the host
// completes from its own thread, also for a stream's service thread, and a pending request cancelled; and
// a stalled network stream that holds up neither another stream's refills nor the
// host's calls (processor usage, a seek, the stalled sound's release).

#include "AudioCodecSupport.h"
#include "AudioEngineTestSystem.h"
#include "LoopbackPeer.h"
#include "support/OutsideAudioMedia.h"

#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioFileThread.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioSoundStream.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vireo {
namespace {

// A source of known bytes that counts the reads that reach it; own marks a kind that wants a service
// thread of its own (as network streams do).
class CountingFile final : public AudioEngineFile {
public:
    explicit CountingFile(size_t size, bool ownThread = false) : bytes(size), own(ownThread) {
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i * 7 + i / 251);
        initialize(nullptr, 0);
    }
    ~CountingFile() override { close(); }
    std::vector<uint8_t> bytes;
    std::atomic<int32_t> sourceReads{0};
    bool own = false;

protected:
    AudioEngineResult openKind(const char*, uint32_t* sizeOut) override {
        *sizeOut = uint32_t(bytes.size());
        return kAudioResultOk;
    }
    AudioEngineResult closeKind() override { return kAudioResultOk; }
    AudioEngineResult readAt(uint32_t offset, void* buffer, uint32_t size, uint32_t* done) override {
        sourceReads.fetch_add(1);
        const uint32_t available = offset < bytes.size() ? uint32_t(bytes.size()) - offset : 0;
        *done = std::min(size, available);
        std::memcpy(buffer, bytes.data() + std::min<size_t>(offset, bytes.size()), *done);
        return *done < size ? kAudioResultEndOfFile : kAudioResultOk;
    }
    bool ownServiceThread() const override { return own; }
};

int32_t fileThreadCount() {
    AudioLockScope scope(audioEngineGlobals().fileThreadLock);
    int32_t count = 0;
    for (AudioEngineListNode* node = audioEngineGlobals().fileThreads.next;
         node != &audioEngineGlobals().fileThreads; node = node->next)
        ++count;
    return count;
}

TEST(FileReadBuffer, SmallReadsComeFromTheRingInWholeBlocks) {
    CountingFile file(64 * 1024);
    ASSERT_EQ(file.open("counting", 0, false, nullptr, 0), kAudioResultOk);
    ASSERT_EQ(file.useReadBuffer(4096), kAudioResultOk);
    std::vector<uint8_t> read;
    uint32_t value = 0;
    AudioEngineResult result = kAudioResultOk;
    while ((result = file.readInt(&value)) == kAudioResultOk)
        for (int i = 0; i < 4; ++i)
            read.push_back(uint8_t(value >> (8 * i)));
    EXPECT_EQ(result, kAudioResultEndOfFile);
    EXPECT_TRUE(read == file.bytes);
    // 16384 four-byte reads reached the source once a block (and once more to find its end).
    EXPECT_LE(file.sourceReads.load(), 17);
}

struct RingReadCase {
    const char* name;
    uint32_t windowStart;
    int32_t windowLength;
    bool serviceThread;
};

class FileReadBufferCases : public testing::TestWithParam<RingReadCase> {};

// Reads of every size around the block size, with seeks back and forth, give exactly what an unbuffered
// file gives, whether the ring is read ahead by a service thread or filled by the reader.
TEST_P(FileReadBufferCases, ReadsAndSeeksGiveWhatAnUnbufferedFileGives) {
    const RingReadCase& c = GetParam();
    test::AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    CountingFile buffered(50000), plain(50000);
    for (CountingFile* file : {&buffered, &plain}) {
        file->system = engine.system;
        ASSERT_EQ(file->open("counting", c.windowLength, false, nullptr, 0), kAudioResultOk);
        file->setWindow(c.windowStart);
    }
    ASSERT_EQ(c.serviceThread ? buffered.setReadBufferSize(2048, false) : buffered.useReadBuffer(2048),
              kAudioResultOk);
    const uint32_t sizes[] = {1, 3, 2047, 2048, 2049, 4096, 5000, 9000, 40000};
    const int32_t seeks[] = {0, 100, 4095, 20000, 2, 48000, 7};
    for (int32_t seek : seeks)
        for (uint32_t size : sizes) {
            std::vector<uint8_t> a(size), b(size);
            uint32_t gotA = 0, gotB = 0;
            ASSERT_EQ(buffered.seek(seek, kAudioSeekStart), plain.seek(seek, kAudioSeekStart));
            EXPECT_EQ(buffered.read(a.data(), 1, size, &gotA), plain.read(b.data(), 1, size, &gotB))
                << seek << " " << size;
            ASSERT_EQ(gotA, gotB) << seek << " " << size;
            EXPECT_TRUE(std::equal(a.begin(), a.begin() + gotA, b.begin())) << seek << " " << size;
            uint32_t atA = 0, atB = 0;
            buffered.tell(&atA);
            plain.tell(&atB);
            EXPECT_EQ(atA, atB);
        }
}

INSTANTIATE_TEST_SUITE_P(Windows, FileReadBufferCases,
                         testing::Values(RingReadCase{"whole", 0, 0, false},
                                         RingReadCase{"window", 1000, 5000, false},
                                         RingReadCase{"wholeThreaded", 0, 0, true},
                                         RingReadCase{"windowThreaded", 1000, 30000, true}),
                         [](const testing::TestParamInfo<RingReadCase>& info) { return info.param.name; });

TEST(FileServiceThreads, LocalFilesShareOneThreadAndANetworkStreamHasItsOwn) {
    test::AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    const int32_t before = fileThreadCount();
    CountingFile first(40000), second(40000), network(40000, true);
    for (CountingFile* file : {&first, &second, &network}) {
        file->system = engine.system;
        ASSERT_EQ(file->open("counting", 0, false, nullptr, 0), kAudioResultOk);
        ASSERT_EQ(file->setReadBufferSize(4096, false), kAudioResultOk);
    }
    EXPECT_EQ(first.serviceThread, second.serviceThread);
    EXPECT_NE(network.serviceThread, first.serviceThread);
    EXPECT_EQ(first.serviceThread->kind, kAudioFileThreadShared);
    EXPECT_TRUE(network.serviceThread->dedicated);
    EXPECT_LE(fileThreadCount(), before + 2);
    const int32_t withNetwork = fileThreadCount();
    network.close();
    EXPECT_EQ(network.serviceThread, nullptr);
    EXPECT_EQ(fileThreadCount(), withNetwork - 1);
    // The shared thread stays for the next local file.
    first.close();
    second.close();
    EXPECT_EQ(fileThreadCount(), withNetwork - 1);
}

// The host's side of the file callbacks: a block of bytes behind a handle, and the calls it saw.
struct HostFile {
    std::vector<uint8_t> bytes;
    uint32_t position = 0;
    int32_t opens = 0;
    int32_t closes = 0;
    std::atomic<int32_t> reads{0};
    AudioEngineResult openResult = kAudioResultOk;
};
HostFile* g_hostFile = nullptr;

AudioEngineResult hostOpen(const char* name, int32_t, uint32_t* size, void** handle, void** userData) {
    if (std::string(name) != "host:clip" || g_hostFile->openResult != kAudioResultOk)
        return g_hostFile->openResult != kAudioResultOk ? g_hostFile->openResult : kAudioResultFileNotFound;
    ++g_hostFile->opens;
    g_hostFile->position = 0;
    *size = uint32_t(g_hostFile->bytes.size());
    *handle = g_hostFile;
    *userData = &g_hostFile->bytes;
    return kAudioResultOk;
}
AudioEngineResult hostClose(void* handle, void*) {
    ++static_cast<HostFile*>(handle)->closes;
    return kAudioResultOk;
}
AudioEngineResult hostRead(void* handle, void* buffer, uint32_t size, uint32_t* done, void* userData) {
    auto* file = static_cast<HostFile*>(handle);
    EXPECT_EQ(userData, &file->bytes);
    file->reads.fetch_add(1);
    const uint32_t available =
        uint32_t(file->bytes.size()) - std::min<uint32_t>(file->position, uint32_t(file->bytes.size()));
    *done = std::min(size, available);
    std::memcpy(buffer, file->bytes.data() + file->position, *done);
    file->position += *done;
    return *done < size ? kAudioResultEndOfFile : kAudioResultOk;
}
AudioEngineResult hostSeek(void* handle, uint32_t position, void*) {
    auto* file = static_cast<HostFile*>(handle);
    if (position > file->bytes.size())
        return kAudioResultCannotSeek;
    file->position = position;
    return kAudioResultOk;
}

TEST(HostFileCallbacks, SoundsReadThroughTheHostsCallbacksDecodeLikeTheFileOnDisk) {
    test::OutsideAudioMedia media;
    ASSERT_TRUE(media.run("sox -n -r 22050 -c 2 -b 16 -e signed f.wav synth 1 sine 440 sine 660 vol 0.5"));
    HostFile host;
    host.bytes = media.bytes("f.wav");
    g_hostFile = &host;
    test::AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioSoundCreateInfo plain;
    AudioEngineSound* local = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(engine.system, media.path("f.wav").c_str(), 0, &plain, &local),
              kAudioResultOk);
    for (bool seekable : {true, false}) {
        AudioSoundCreateInfo info;
        info.fileOpen = hostOpen;
        info.fileClose = hostClose;
        info.fileRead = hostRead;
        info.fileSeek = seekable ? hostSeek : nullptr;
        AudioEngineSound* sound = nullptr;
        ASSERT_EQ(AudioEngineSystem::createSound(engine.system, "host:clip", 0, &info, &sound),
                  kAudioResultOk)
            << seekable;
        EXPECT_TRUE(test::soundBytes(sound) == test::soundBytes(local)) << seekable;
        // The host's name is not taken for the sound's.
        char name[32] = "junk";
        AudioEngineSound::getName(sound, name, sizeof name);
        EXPECT_STREQ(name, "");
        AudioEngineSound::release(sound);
        // As a stream, the service thread reads the host's file ahead.
        ASSERT_EQ(AudioEngineSystem::createSound(engine.system, "host:clip", kSoundModeStream, &info, &sound),
                  kAudioResultOk);
        AudioEngineFile* file = static_cast<AudioSoundStream*>(sound->stream)->codec->file;
        EXPECT_NE(file->serviceThread, nullptr);
        EXPECT_EQ(sound->lengthFrames, local->lengthFrames);
        AudioEngineSound::release(sound);
    }
    EXPECT_EQ(host.opens, 4);
    EXPECT_EQ(host.closes, 4);
    // The open callback's failure is the creation's.
    host.openResult = kAudioResultFileNotFound;
    AudioSoundCreateInfo info;
    info.fileOpen = hostOpen;
    info.fileClose = hostClose;
    info.fileRead = hostRead;
    AudioEngineSound* refused = nullptr;
    EXPECT_EQ(AudioEngineSystem::createSound(engine.system, "host:clip", 0, &info, &refused),
              kAudioResultFileNotFound);
    EXPECT_EQ(refused, nullptr);
    AudioEngineSound::release(local);
    g_hostFile = nullptr;
}

TEST(HostFileCallbacks, TheSystemsCallbacksReadEverySoundWithoutItsOwnUnlessItSaysToIgnoreThem) {
    test::OutsideAudioMedia media;
    ASSERT_TRUE(media.run("sox -n -r 22050 -c 1 -b 16 -e signed f.wav synth 0.5 sine 440 vol 0.5"));
    HostFile host;
    host.bytes = media.bytes("f.wav");
    g_hostFile = &host;
    test::AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioEngineSound* local = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(engine.system, media.path("f.wav").c_str(), 0, nullptr, &local),
              kAudioResultOk);
    AudioFileCallbacks incomplete;
    incomplete.open = hostOpen;
    EXPECT_EQ(AudioEngineSystem::setFileCallbacks(engine.system, &incomplete), kAudioResultInvalidParameter);
    AudioFileCallbacks callbacks;
    callbacks.open = hostOpen;
    callbacks.close = hostClose;
    callbacks.read = hostRead;
    callbacks.seek = hostSeek;
    ASSERT_EQ(AudioEngineSystem::setFileCallbacks(engine.system, &callbacks), kAudioResultOk);
    AudioEngineSound* sound = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(engine.system, "host:clip", 0, nullptr, &sound), kAudioResultOk);
    EXPECT_TRUE(test::soundBytes(sound) == test::soundBytes(local));
    AudioEngineSound::release(sound);
    EXPECT_EQ(host.opens, 1);
    // A sound's own set without a seek takes the system's: its stream can seek.
    AudioSoundCreateInfo own;
    own.fileOpen = hostOpen;
    own.fileClose = hostClose;
    own.fileRead = hostRead;
    ASSERT_EQ(AudioEngineSystem::createSound(engine.system, "host:clip", kSoundModeStream, &own, &sound),
              kAudioResultOk);
    EXPECT_TRUE(static_cast<AudioSoundStream*>(sound->stream)->codec->file->canSeek());
    AudioEngineSound::release(sound);
    own.ignoreSystemFileCallbacks = true;
    ASSERT_EQ(AudioEngineSystem::createSound(engine.system, "host:clip", kSoundModeStream, &own, &sound),
              kAudioResultOk);
    EXPECT_FALSE(static_cast<AudioSoundStream*>(sound->stream)->codec->file->canSeek());
    AudioEngineSound::release(sound);
    EXPECT_EQ(host.opens, 3);
    // A sound that ignores them is read from its disk file.
    AudioSoundCreateInfo ignoring;
    ignoring.ignoreSystemFileCallbacks = true;
    ASSERT_EQ(
        AudioEngineSystem::createSound(engine.system, media.path("f.wav").c_str(), 0, &ignoring, &sound),
        kAudioResultOk);
    AudioEngineSound::release(sound);
    EXPECT_EQ(host.opens, 3);
    // Taken away, the host's name is a path again (and there is no such file).
    ASSERT_EQ(AudioEngineSystem::setFileCallbacks(engine.system, nullptr), kAudioResultOk);
    EXPECT_EQ(AudioEngineSystem::createSound(engine.system, "host:clip", 0, nullptr, &sound),
              kAudioResultFileNotFound);
    EXPECT_EQ(host.closes, 3);
    AudioEngineSound::release(local);
    g_hostFile = nullptr;
}

// The host's side of asynchronous reads: the requests it was given, completed by a thread of its own
// from its bytes (or, holding them, only once they are cancelled).
struct AsyncHost {
    std::vector<uint8_t> bytes;
    bool holdUntilCancelled = false;
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<AudioFileAsyncRequest*> queue;
    std::atomic<int32_t> asked{0};
    std::atomic<int32_t> cancels{0};
    bool stop = false;
    std::thread worker{[this] { serve(); }};

    ~AsyncHost() {
        {
            std::lock_guard<std::mutex> hold(mutex);
            stop = true;
        }
        wake.notify_all();
        worker.join();
    }
    void serve() {
        std::unique_lock<std::mutex> hold(mutex);
        for (;;) {
            wake.wait(hold, [this] { return stop || (!queue.empty() && !holdUntilCancelled); });
            if (stop)
                return;
            AudioFileAsyncRequest* request = queue.front();
            queue.erase(queue.begin());
            complete(request);
        }
    }
    void complete(AudioFileAsyncRequest* request) {
        const uint32_t available =
            uint32_t(bytes.size()) - std::min<uint32_t>(request->offset, uint32_t(bytes.size()));
        const uint32_t count = std::min(request->size, available);
        std::memcpy(request->buffer, bytes.data() + request->offset, count);
        request->bytesDone.store(count);
        request->result.store(count < request->size ? kAudioResultEndOfFile : kAudioResultOk);
    }
};
AsyncHost* g_asyncHost = nullptr;

AudioEngineResult asyncOpen(const char*, int32_t, uint32_t* size, void** handle, void** userData) {
    *size = uint32_t(g_asyncHost->bytes.size());
    *handle = g_asyncHost;
    *userData = g_asyncHost;
    return kAudioResultOk;
}
AudioEngineResult asyncClose(void*, void*) {
    return kAudioResultOk;
}
AudioEngineResult asyncRead(AudioFileAsyncRequest* request, void* userData) {
    auto* host = static_cast<AsyncHost*>(userData);
    EXPECT_EQ(request->handle, host);
    EXPECT_EQ(request->result.load(), kAudioResultNotReady);
    {
        std::lock_guard<std::mutex> hold(host->mutex);
        host->queue.push_back(request);
    }
    host->asked.fetch_add(1);
    host->wake.notify_all();
    return kAudioResultOk;
}
AudioEngineResult asyncCancel(AudioFileAsyncRequest* request, void* userData) {
    auto* host = static_cast<AsyncHost*>(userData);
    std::lock_guard<std::mutex> hold(host->mutex);
    host->cancels.fetch_add(1);
    auto at = std::find(host->queue.begin(), host->queue.end(), request);
    if (at != host->queue.end()) {
        host->queue.erase(at);
        request->result.store(kAudioResultFileError);
    }
    return kAudioResultOk;
}

TEST(AsyncHostFiles, SoundsReadThroughRequestsTheHostCompletesFromItsOwnThread) {
    test::OutsideAudioMedia media;
    ASSERT_TRUE(media.run("sox -n -r 22050 -c 2 -b 16 -e signed f.wav synth 1 sine 440 sine 660 vol 0.5"));
    AsyncHost host;
    host.bytes = media.bytes("f.wav");
    g_asyncHost = &host;
    test::AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioEngineSound* local = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(engine.system, media.path("f.wav").c_str(), 0, nullptr, &local),
              kAudioResultOk);
    AudioSoundCreateInfo info;
    info.fileOpen = asyncOpen;
    info.fileClose = asyncClose;
    info.fileAsyncRead = asyncRead;
    info.fileAsyncCancel = asyncCancel;
    AudioEngineSound* sound = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(engine.system, "host:async", 0, &info, &sound), kAudioResultOk);
    EXPECT_TRUE(test::soundBytes(sound) == test::soundBytes(local));
    EXPECT_GT(host.asked.load(), 0);
    AudioEngineSound::release(sound);
    // A stream's service thread reads ahead through requests too, and its seeks need no seek callback.
    ASSERT_EQ(AudioEngineSystem::createSound(engine.system, "host:async", kSoundModeStream, &info, &sound),
              kAudioResultOk);
    AudioEngineFile* file = static_cast<AudioSoundStream*>(sound->stream)->codec->file;
    EXPECT_NE(file->serviceThread, nullptr);
    EXPECT_TRUE(file->canSeek());
    EXPECT_EQ(sound->lengthFrames, local->lengthFrames);
    AudioEngineSound::release(sound);
    AudioEngineSound::release(local);
    g_asyncHost = nullptr;
}

TEST(AsyncHostFiles, ACancelledRequestEndsTheReadThatWaitsForIt) {
    AsyncHost host;
    host.bytes.assign(4096, 7);
    host.holdUntilCancelled = true;
    g_asyncHost = &host;
    AudioFileCallbacks callbacks;
    callbacks.open = asyncOpen;
    callbacks.close = asyncClose;
    callbacks.asyncRead = asyncRead;
    callbacks.asyncCancel = asyncCancel;
    auto* file = VIREO_AUDIO_NEW(AudioCallbackFile, callbacks, nullptr);
    file->initialize(nullptr, 0);
    ASSERT_EQ(file->open("host:held", 0, false, nullptr, 0), kAudioResultOk);
    std::atomic<AudioEngineResult> readResult{kAudioResultNotReady};
    std::thread reader([&] {
        uint8_t buffer[64];
        uint32_t got = 0;
        readResult.store(file->read(buffer, 1, sizeof buffer, &got));
    });
    while (host.asked.load() == 0)
        std::this_thread::yield();
    EXPECT_EQ(readResult.load(), kAudioResultNotReady);
    file->cancel();
    reader.join();
    EXPECT_EQ(host.cancels.load(), 1);
    EXPECT_EQ(readResult.load(), kAudioResultFileError);
    file->close();
    audioDelete(file);
    g_asyncHost = nullptr;
}

// A server that sends the head of a response and the first bytes of its body, then nothing more until
// it is let go (or the engine ends the connection).
class StallingServer {
public:
    StallingServer(std::string head, std::string firstBytes)
        : m_head(std::move(head)), m_first(std::move(firstBytes)), m_thread([this] { serve(); }) {}
    ~StallingServer() {
        letGo();
        m_thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_listener.port) + "/stall.wav"; }
    void letGo() {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }

private:
    void serve() {
        pollfd entry{m_listener.socket, POLLIN, 0};
        if (poll(&entry, 1, 30000) <= 0)
            return;
        test::LoopbackPeer peer(m_listener.accept());
        std::string request;
        while (request.find("\r\n\r\n") == std::string::npos) {
            std::vector<uint8_t> piece = peer.receive(1, 30000);
            if (piece.empty())
                return;
            request += char(piece[0]);
        }
        peer.send(m_head.data(), m_head.size());
        peer.send(m_first.data(), m_first.size());
        std::unique_lock<std::mutex> hold(m_mutex);
        m_wake.wait(hold, [this] { return m_released; });
    }

    test::LoopbackListener m_listener;
    std::string m_head;
    std::string m_first;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    std::thread m_thread;
};

// Lets the stalled server go after a bound shorter than the connection's own read time-out, so that a
// host call stuck behind the stalled read comes back after the bound: the test then sees the bound
// passed. A call that returns by itself never waits for it.
class StallWatch {
public:
    explicit StallWatch(StallingServer& server) : m_server(server), m_thread([this] { watch(); }) {}
    ~StallWatch() { finish(); }
    // Ends the watch; true when the bound passed first.
    bool finish() {
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            m_finished = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }
    bool fired() const { return m_fired.load(); }

private:
    static constexpr auto kBound = std::chrono::seconds(6);
    void watch() {
        std::unique_lock<std::mutex> hold(m_mutex);
        if (!m_wake.wait_for(hold, kBound, [this] { return m_finished; })) {
            m_fired = true;
            m_server.letGo();
        }
    }
    StallingServer& m_server;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_finished = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

uint64_t streamWritten(AudioEngineSystem* system, AudioEngineSound* sound) {
    AudioLockScope scope(system->streamUpdateLock);
    return static_cast<AudioSoundStream*>(sound->stream)->written;
}

TEST(FileServiceThreads, AStalledStreamHoldsUpNeitherAnotherStreamsRefillNorTheHost) {
    test::OutsideAudioMedia media;
    ASSERT_TRUE(media.run("sox -n -r 22050 -c 2 -b 16 -e signed f.wav synth 20 sine 440 vol 0.5"));
    std::vector<uint8_t> wav = media.bytes("f.wav");
    ASSERT_GT(wav.size(), 200000u);
    // The stalled stream gets its head and 64 KB of its data, enough to open and fill its first ring.
    StallingServer server("HTTP/1.0 200 OK\r\nContent-Type: audio/wav\r\n\r\n",
                          std::string(wav.begin(), wav.begin() + 65536));
    test::AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioSoundCreateInfo info;
    AudioEngineSound* stalled = nullptr;
    AudioEngineSound* healthy = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(engine.system, server.url().c_str(), kSoundModeStream, &info,
                                             &stalled),
              kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::createSound(engine.system, media.path("f.wav").c_str(), kSoundModeStream,
                                             &info, &healthy),
              kAudioResultOk);
    AudioEngineChannelHandle stalledPlay = 0, healthyPlay = 0;
    ASSERT_EQ(AudioEngineSystem::launchSound(engine.system, -1, stalled, false, &stalledPlay),
              kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::launchSound(engine.system, -1, healthy, false, &healthyPlay),
              kAudioResultOk);

    StallWatch watch(server);
    // The stalled stream plays past its 64 KB; meanwhile the healthy one is refilled many times over.
    const uint32_t ringFrames = static_cast<AudioSoundStream*>(healthy->stream)->ringFrames;
    const uint64_t start = streamWritten(engine.system, healthy);
    while (!watch.fired() && streamWritten(engine.system, healthy) < start + 8 * uint64_t(ringFrames)) {
        engine.updates(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(watch.fired()) << "the healthy stream waited for the stalled one";
    // Host calls that take the stream lock come back at once.
    float dsp = 0, stream = 0, update = 0, total = 0, spectrum = 0;
    EXPECT_EQ(AudioEngineSystem::getCpuUsage(engine.system, &dsp, &stream, &update, &total, &spectrum),
              kAudioResultOk);
    EXPECT_EQ(AudioEngineChannel::seek(healthyPlay, 1000, kPositionUnitMilliseconds), kAudioResultOk);
    EXPECT_EQ(AudioEngineSound::release(stalled), kAudioResultOk);
    EXPECT_FALSE(watch.finish()) << "a host call waited for the stalled read";
    EXPECT_EQ(AudioEngineSound::release(healthy), kAudioResultOk);
}

} // namespace
} // namespace vireo
