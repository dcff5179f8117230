// Sounds over HTTP from a loopback server the test starts: plain, redirected, chunked and with in-band
// stream metadata, each decoding to the samples of the same file opened from disk; a streamed response
// refuses seeks away from its start; failures map to their result codes.

#include "AudioCodecSupport.h"
#include "AudioEngineTestSystem.h"
#include "support/LoopbackHttpServer.h"
#include "support/OutsideAudioMedia.h"

#include "audio-engine/AudioSoundStream.h"
#include "audio-engine/NetStreamFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace vireo::test {
namespace {

// Opens sounds through the engine by disk path and by loopback URL and compares the decoded
// samples or the result codes. A test sets routes on the server, then samplesOf creates the sound,
// reads it and releases it, unless the caller takes it over through keep to look into the stream.
// SetUp has made the WAV and started the server before a test body runs, so both are ready there.
// The head test needs neither: it hands NetStreamFile one end of a socket pair and writes the
// response itself.
class NetStreamFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // One second at 22050 Hz, two channels and 2 bytes a sample gives 22050 x 4 = 88200 bytes
        // of sample data, enough for many chunks and metadata intervals. Left and right carry
        // different tones, so swapped channels would show in the comparisons.
        ASSERT_TRUE(
            media.run("sox -n -r 22050 -c 2 -b 16 -e signed f.wav synth 1 sine 440 sine 550 vol 0.5"));
        std::vector<uint8_t> bytes = media.bytes("f.wav");
        wav.assign(bytes.begin(), bytes.end());
        ASSERT_TRUE(server.start());
        ASSERT_EQ(test.initResult, kAudioResultOk);
    }

    // The sound's samples, or the creation's result code through result.
    std::vector<uint8_t> samplesOf(const std::string& name, uint32_t mode, AudioEngineResult* result,
                                   AudioEngineSound** keep = nullptr) {
        AudioSoundCreateInfo info;
        // Starts null: when the creation sets no sound, the returned samples are empty and keep
        // receives null.
        AudioEngineSound* sound = nullptr;
        *result = AudioEngineSystem::createSound(test.system, name.c_str(), mode, &info, &sound);
        std::vector<uint8_t> out = sound ? soundBytes(sound) : std::vector<uint8_t>{};
        // With keep the caller owns the sound and must release it; without it the sound is
        // released here, after its bytes have been collected in out.
        if (keep)
            *keep = sound;
        else if (sound)
            AudioEngineSound::release(sound);
        return out;
    }

    // Members are destroyed in reverse order, so the engine goes first, while the server and the
    // media its sounds came from still exist.
    OutsideAudioMedia media;
    std::string wav;
    LoopbackHttpServer server;
    AudioTestSystem test;
};

TEST_F(NetStreamFixture, PlainRedirectedAndChunkedResponsesDecodeLikeTheFileOnDisk) {
    AudioEngineResult result = 0;
    std::vector<uint8_t> local = samplesOf(media.path("f.wav"), 0, &result);
    ASSERT_EQ(result, kAudioResultOk);
    LoopbackHttpRoute plain;
    plain.body = wav;
    server.setRoute("/a.wav", plain);
    LoopbackHttpRoute chunked;
    chunked.sendLength = false;
    chunked.headerLines = {"Transfer-Encoding: chunked"};
    // A chunk is its size in hexadecimal, the bytes and a line end: a full piece of 1000 bytes
    // starts with 3E8. The last piece may be shorter, which is why the size comes from
    // piece.size().
    for (size_t at = 0; at < wav.size(); at += 1000) {
        std::string piece = wav.substr(at, 1000);
        char size[16];
        std::snprintf(size, sizeof size, "%zX\r\n", piece.size());
        chunked.body += size + piece + "\r\n";
    }
    // The chunk of size zero ends the body.
    chunked.body += "0\r\n\r\n";
    server.setRoute("/chunked.wav", chunked);
    LoopbackHttpRoute redirect;
    redirect.statusLine = "HTTP/1.0 302 Found";
    redirect.headerLines = {"Location: " + server.url("/second")};
    server.setRoute("/first", redirect);
    // /first leads to /second and that to /a.wav, so opening /first follows two redirects before
    // the WAV arrives.
    redirect.headerLines = {"Location: " + server.url("/a.wav")};
    server.setRoute("/second", redirect);
    for (const char* path : {"/a.wav", "/chunked.wav", "/first"}) {
        std::vector<uint8_t> remote = samplesOf(server.url(path), 0, &result);
        EXPECT_EQ(result, kAudioResultOk) << path;
        EXPECT_TRUE(remote == local) << path;
    }
    // The scheme is matched without regard to case.
    std::string upper = server.url("/a.wav");
    upper.replace(0, 4, "HTTP");
    samplesOf(upper, 0, &result);
    EXPECT_EQ(result, kAudioResultOk);
}

TEST_F(NetStreamFixture, StreamMetadataIsStrippedAndBecomesTags) {
    AudioEngineResult result = 0;
    std::vector<uint8_t> local = samplesOf(media.path("f.wav"), 0, &result);
    constexpr size_t kInterval = 8192;
    std::string block = "StreamTitle='Ringer - Bells';StreamUrl='http://example.invalid/';";
    // The length byte in front of a block counts units of 16 bytes, so the text is padded with
    // zeros. Its 65 characters give (65 + 15) / 16 = 5 units: the block grows to 80 bytes and its
    // length byte is 5.
    block.resize((block.size() + 15) / 16 * 16, '\0');
    LoopbackHttpRoute radio;
    radio.headerLines = {"icy-metaint: " + std::to_string(kInterval), "icy-name: Test radio"};
    for (size_t at = 0; at < wav.size(); at += kInterval) {
        radio.body += wav.substr(at, kInterval);
        // A block stands only between two pieces. The last piece falls short of a whole interval,
        // so a block after it would be taken for audio.
        if (at + kInterval < wav.size()) {
            radio.body += char(block.size() / 16);
            radio.body += block;
        }
    }
    server.setRoute("/radio", radio);
    std::vector<uint8_t> remote = samplesOf(server.url("/radio"), 0, &result);
    ASSERT_EQ(result, kAudioResultOk);
    EXPECT_TRUE(remote == local);

    AudioEngineSound* sound = nullptr;
    // Opened again as a stream, because the tags are read from the codec behind the sound; keep
    // holds the sound while they are looked at. The cast to AudioSoundStream below relies on the
    // stream mode given here.
    samplesOf(server.url("/radio"), kSoundModeStream, &result, &sound);
    ASSERT_EQ(result, kAudioResultOk);
    ASSERT_NE(sound, nullptr);
    CodecInstance* codec = static_cast<AudioSoundStream*>(sound->stream)->codec;
    ASSERT_NE(codec->tags, nullptr);
    AudioTagView view{};
    // The stream title is split at its dash into ARTIST and TITLE, while NAME comes from the
    // icy-name header.
    ASSERT_EQ(codec->tags->get("ARTIST", 0, &view), kAudioResultOk);
    EXPECT_STREQ(static_cast<const char*>(view.data), "Ringer");
    ASSERT_EQ(codec->tags->get("TITLE", 0, &view), kAudioResultOk);
    EXPECT_STREQ(static_cast<const char*>(view.data), "Bells");
    ASSERT_EQ(codec->tags->get("NAME", 0, &view), kAudioResultOk);
    EXPECT_STREQ(static_cast<const char*>(view.data), "Test radio");
    AudioEngineSound::release(sound);
}

TEST_F(NetStreamFixture, AStreamedResponseStaysAtItsStartButCannotSeekElsewhere) {
    LoopbackHttpRoute plain;
    plain.body = wav;
    server.setRoute("/a.wav", plain);
    AudioEngineResult result = 0;
    AudioEngineSound* sound = nullptr;
    samplesOf(server.url("/a.wav"), kSoundModeStream, &result, &sound);
    ASSERT_EQ(result, kAudioResultOk);
    ASSERT_NE(sound, nullptr);
    AudioEngineChannelHandle handle = 0;
    ASSERT_EQ(AudioEngineSystem::launchSound(test.system, -1, sound, false, &handle), kAudioResultOk);
    // Before the first update the play is still at its start, so a seek to 0 asks for nothing that
    // has gone by. After the four updates below the same call is refused.
    EXPECT_EQ(AudioEngineChannel::seek(handle, 0, kPositionUnitSamples), kAudioResultOk);
    test.updates(4);
    EXPECT_EQ(AudioEngineChannel::seek(handle, 0, kPositionUnitSamples), kAudioResultCannotSeek);
    EXPECT_EQ(AudioEngineChannel::seek(handle, 100, kPositionUnitMilliseconds), kAudioResultCannotSeek);
    // The play goes on where it was.
    uint32_t frame = 0;
    // A refused seek must leave the position alone: 0 here would mean that the play had been put
    // back to its start.
    ASSERT_EQ(AudioEngineChannel::tell(handle, &frame, kPositionUnitSamples), kAudioResultOk);
    EXPECT_GT(frame, 0u);
    uint8_t playing = 0;
    EXPECT_EQ(AudioEngineChannel::isPlaying(handle, &playing), kAudioResultOk);
    EXPECT_EQ(playing, 1);
    AudioEngineSound::release(sound);
}

TEST_F(NetStreamFixture, FailingResponsesGiveTheirResultCodes) {
    LoopbackHttpRoute loop;
    loop.statusLine = "HTTP/1.0 301 Moved Permanently";
    // The route points to itself, so each request is answered with another redirect until the
    // client's own limit ends the chain.
    loop.headerLines = {"Location: " + server.url("/loop")};
    server.setRoute("/loop", loop);
    LoopbackHttpRoute refused;
    refused.statusLine = "HTTP/1.0 401 Unauthorized";
    server.setRoute("/refused", refused);
    LoopbackHttpRoute broken;
    broken.statusLine = "HTTP/1.0 503 Service Unavailable";
    server.setRoute("/broken", broken);
    struct Case {
        std::string name;
        AudioEngineResult expected;
    } cases[] = {
        {server.url("/loop"), kAudioResultHttpFailed},
        {server.url("/missing"), kAudioResultFileNotFound},
        {server.url("/refused"), kAudioResultHttpAccessRefused},
        {server.url("/broken"), kAudioResultHttpServerError},
        {"mms://127.0.0.1/x", kAudioResultUnsupported},
    };
    // The request count checked after this loop is right only because this test's server has
    // answered nothing else; a new case that reaches the server must be added to it.
    for (const Case& c : cases) {
        AudioEngineResult result = 0;
        samplesOf(c.name, 0, &result);
        EXPECT_EQ(result, c.expected) << c.name;
    }
    // The redirect loop makes seventeen requests (the first and sixteen redirects); the three other
    // answers one each, and the unsupported scheme none.
    EXPECT_EQ(server.requestCount(), size_t(kNetStreamMostRedirects + 1) + 3);
}

TEST_F(NetStreamFixture, MetadataBlocksAcrossChunkBoundariesAreReadThroughTheChunks) {
    AudioEngineResult result = 0;
    std::vector<uint8_t> local = samplesOf(media.path("f.wav"), 0, &result);
    ASSERT_EQ(result, kAudioResultOk);
    constexpr size_t kInterval = 3000;
    std::string block = "StreamTitle='Ringer - Bells';";
    // 29 characters round up to 32, so the length byte is 2 and each block adds 33 bytes to the
    // body.
    block.resize((block.size() + 15) / 16 * 16, '\0');
    std::string body;
    for (size_t at = 0; at < wav.size(); at += kInterval) {
        body += wav.substr(at, kInterval);
        if (at + kInterval < wav.size()) {
            body += char(block.size() / 16);
            body += block;
        }
    }
    // Chunks of 1000 bytes: the metadata blocks straddle the chunks' boundaries and size lines.
    LoopbackHttpRoute radio;
    radio.sendLength = false;
    radio.headerLines = {"Transfer-Encoding: chunked", "icy-metaint: " + std::to_string(kInterval)};
    // The chunks are cut from the finished body, so the metadata interval counts body bytes and
    // not the size lines. The first length byte is at body offset 3000, the first byte of the
    // fourth chunk: a size line stands between it and the audio before it.
    for (size_t at = 0; at < body.size(); at += 1000) {
        std::string piece = body.substr(at, 1000);
        char size[16];
        std::snprintf(size, sizeof size, "%zX\r\n", piece.size());
        radio.body += size + piece + "\r\n";
    }
    radio.body += "0\r\n\r\n";
    server.setRoute("/chunked-radio", radio);
    std::vector<uint8_t> remote = samplesOf(server.url("/chunked-radio"), 0, &result);
    ASSERT_EQ(result, kAudioResultOk);
    EXPECT_TRUE(remote == local);
}

TEST_F(NetStreamFixture, AStreamOfUnknownLengthMayNotClaimAHugeFormatChunkAndADataChunkKeepsItsLength) {
    // A format chunk of 2 GB on a stream of unknown length: refused before anything is allocated for it.
    std::string hostile = wav.substr(0, 12) + "fmt " + std::string("\x00\xff\xff\x7f", 4) + wav.substr(20);
    // hostile keeps the first 12 bytes of the WAV, states 0x7FFFFF00 as the format chunk's size
    // and goes on at offset 20, just after the original size field. The size string needs its
    // explicit length of 4, since its first byte is zero.
    LoopbackHttpRoute huge;
    huge.sendLength = false;
    huge.body = hostile;
    server.setRoute("/huge.wav", huge);
    AudioEngineResult result = 0;
    samplesOf(server.url("/huge.wav"), 0, &result);
    EXPECT_EQ(result, kAudioResultFileError);
    // A data chunk stating twice the bytes sent so far: a stream still arriving keeps the stated length.
    std::string stated = wav;
    const size_t dataAt = stated.find("data");
    ASSERT_NE(dataAt, std::string::npos);
    // The 8 bytes taken off are the chunk's name and its size field. With 88200 bytes present,
    // claimed is 176400, or 0x2B110, which the loop stores lowest byte first as 10 B1 02 00.
    const uint32_t present = uint32_t(stated.size() - dataAt - 8);
    const uint32_t claimed = present * 2;
    for (int i = 0; i < 4; ++i)
        stated[dataAt + 4 + size_t(i)] = char((claimed >> (8 * i)) & 0xFF);
    LoopbackHttpRoute arriving;
    arriving.body = stated;
    server.setRoute("/arriving.wav", arriving);
    AudioEngineSound* sound = nullptr;
    samplesOf(server.url("/arriving.wav"), kSoundModeStream, &result, &sound);
    ASSERT_EQ(result, kAudioResultOk);
    ASSERT_NE(sound, nullptr);
    uint32_t bytes = 0;
    ASSERT_EQ(AudioEngineSound::getLength(sound, &bytes, kPositionUnitBytes), kAudioResultOk);
    EXPECT_EQ(bytes, claimed);
    AudioEngineSound::release(sound);
}

// A response head read from one end of a socket pair whose other end the test writes.
struct NetHeadPair {
    // ends[0] is the side the client reads, ends[1] the server's side. -1 marks an end this struct
    // does not own, which the destructor passes over.
    int ends[2] = {-1, -1};
    NetHeadPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0); }
    ~NetHeadPair() {
        for (int end : ends)
            if (end >= 0)
                ::close(end);
    }
    void write(const std::string& text) {
        // send may take only a part of the text. All of it is written before readHead runs on the
        // same thread, so it must fit in the socket's buffer, or send would block with nobody
        // reading.
        for (size_t done = 0; done < text.size();) {
            ssize_t n = ::send(ends[1], text.data() + done, text.size() - done, MSG_NOSIGNAL);
            ASSERT_GT(n, 0);
            done += size_t(n);
        }
    }
    AudioEngineResult readHead(NetStreamFile& file) {
        std::vector<char> line(8192);
        // The descriptor passes to the file, and ends[0] becomes -1 so that the destructor leaves
        // it alone. readHead therefore works once per pair.
        file.socket = ends[0];
        ends[0] = -1;
        uint32_t size = 0;
        bool redirected = false;
        return file.receiveResponseHead(line.data(), uint32_t(line.size()), &size, &redirected);
    }
};

TEST(NetStreamHeadTest, AHeadOfTooManyLinesOrOneThatStallsIsRefused) {
    std::string many = "HTTP/1.0 200 OK\r\n";
    for (int32_t i = 0; i < kNetStreamMostHeadLines * 10; ++i)
        many += "X-Filler: " + std::to_string(i) + "\r\n";
    {
        NetHeadPair pair;
        // The added empty line completes the head, so it is the number of lines that gets it
        // refused.
        pair.write(many + "\r\n");
        NetStreamFile file;
        EXPECT_EQ(pair.readHead(file), kAudioResultHttpFailed);
    }
    {
        // Every line arrives, but the head's time is up: it is refused after the line that passed it.
        NetHeadPair pair;
        pair.write("HTTP/1.0 200 OK\r\nicy-name: x\r\n\r\n");
        NetStreamFile file;
        file.headTimeLimitMs = 0;
        EXPECT_EQ(pair.readHead(file), kAudioResultHttpTimeout);
    }
    {
        // A server that sends its status line and then nothing: the wait ends at the head's limit.
        NetHeadPair pair;
        pair.write("HTTP/1.0 200 OK\r\nicy-name: x\r\n");
        NetStreamFile file;
        // The pair keeps its writing end open until the block ends, so the client meets silence
        // and not a closed connection.
        file.headTimeLimitMs = 50;
        EXPECT_EQ(pair.readHead(file), kAudioResultHttpTimeout);
    }
    {
        NetHeadPair pair;
        pair.write("HTTP/1.0 200 OK\r\nicy-name: x\r\n\r\n");
        NetStreamFile file;
        // The same bytes as in the case with a limit of 0, now under the file's default limit, are
        // accepted.
        EXPECT_EQ(pair.readHead(file), kAudioResultOk);
    }
}

} // namespace
} // namespace vireo::test
