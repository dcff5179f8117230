// The codecs' reading interface (windows, byte order, keys), the process-wide file-access lock around disk
// reads from other threads than the owning system's, the IMA ADPCM block decoders and the tag list, on
// bytes the tests lay out themselves; sound files that are missing or no regular files (a named pipe, a
// folder) refused by both openers without waiting; a sound named in UTF-16 opening the file of that name.

#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/ImaAdpcm.h"
#include "support/HangGuards.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vireo {
namespace {

// Feeds the engine's file readers, ADPCM decoders, size arithmetic and tag list with data whose
// right answers can be worked out by hand. Byte i of the patterned sources holds uint8_t(i), so a
// value read back tells which offset it came from. The in-memory tests hand a block to the file,
// initialise it, open it, and only then change its window or flags. The lock tests put a real disk
// file behind a running system, because the lock is process-wide state and whether a read takes it
// depends on the calling thread.
struct MemoryFileFixture {
    std::vector<uint8_t> bytes;
    AudioMemoryFile file;
    explicit MemoryFileFixture(size_t size) : bytes(size) {
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i);
        // The vector is not resized after this, so the address handed over stays valid. It is
        // declared before file and is therefore destroyed after it.
        file.setBlock(bytes.data(), uint32_t(bytes.size()));
        file.initialize(nullptr, 0);
    }
};

TEST(AudioEngineFile, AWindowInsideTheSourceSeeksTellsAndClipsReads) {
    MemoryFileFixture f(8000);
    ASSERT_EQ(f.file.open(nullptr, 5000, false, nullptr, 0), kAudioResultOk);
    // The window begins 1000 bytes into the source and positions count from there, so seeking to 0
    // lands on source byte 1000, whose value is 1000 mod 256 = 232.
    f.file.setWindow(1000);
    ASSERT_EQ(f.file.seek(0, kAudioSeekStart), kAudioResultOk);
    // A value tell cannot return here, so the check proves that tell wrote its result.
    uint32_t at = 99;
    f.file.tell(&at);
    EXPECT_EQ(at, 0u);
    std::vector<uint8_t> out(6000);
    uint32_t got = 0;
    // The window ends at 1000 + 5000 = 6000 while the block goes on to 8000, so it is the window
    // that cuts this read. A short read still delivers what there is and reports the end of file
    // along with the count.
    EXPECT_EQ(f.file.read(out.data(), 1, 6000, &got), kAudioResultEndOfFile);
    EXPECT_EQ(got, 5000u);
    EXPECT_EQ(out[0], uint8_t(1000));
    // At the end of the window even one byte fails, and the count must be overwritten with 0
    // rather than keep the earlier 5000.
    EXPECT_EQ(f.file.read(out.data(), 1, 1, &got), kAudioResultEndOfFile);
    EXPECT_EQ(got, 0u);
}

TEST(AudioEngineFile, BigEndianModeSwapsWholeElements) {
    MemoryFileFixture f(16);
    ASSERT_EQ(f.file.open(nullptr, 0, false, nullptr, 0), kAudioResultOk);
    f.file.flags |= kAudioFileBigEndian;
    uint16_t shortValue = 0;
    uint32_t intValue = 0;
    // Elements are swapped by their own size: bytes 0 and 1 form 0x0001, then bytes 2 to 5 form
    // 0x02030405.
    ASSERT_EQ(f.file.readShort(&shortValue), kAudioResultOk);
    ASSERT_EQ(f.file.readInt(&intValue), kAudioResultOk);
    EXPECT_EQ(shortValue, 0x0001);
    EXPECT_EQ(intValue, 0x02030405u);
    // Elements of one byte have nothing to swap, so these come in file order and the first is byte
    // 6, right after the short and the int.
    uint8_t bytes[3];
    ASSERT_EQ(f.file.read(bytes, 1, 3, nullptr), kAudioResultOk);
    EXPECT_EQ(bytes[0], 6);
}

TEST(AudioEngineFile, KeyBytesFollowTheDataPositionAcrossSeeks) {
    MemoryFileFixture f(8);
    // Three key bytes against four data bytes make the key wrap within the first read.
    const uint8_t key[3] = {0x11, 0x22, 0x33};
    ASSERT_EQ(f.file.open(nullptr, 0, false, key, 3), kAudioResultOk);
    // Reverses the bit order of a byte: bit i moves to bit 7 - i, so 0x01 becomes 0x80 and 0x04
    // becomes 0x20.
    auto mirror = [](uint8_t v) {
        uint8_t r = 0;
        for (int i = 0; i < 8; ++i)
            r = uint8_t(r | ((v >> i) & 1) << (7 - i));
        return r;
    };
    uint8_t out[4];
    // Each byte is mirrored first and then XORed with the key byte at its position modulo 3.
    // Position 1 holds 1, giving 0x80 ^ 0x22 = 0xA2; position 3 is back at key[0].
    ASSERT_EQ(f.file.read(out, 1, 4, nullptr), kAudioResultOk);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], uint8_t(mirror(uint8_t(i)) ^ key[i % 3])) << i;
    // The key index has to come from the position, not from the number of bytes since the seek:
    // position 4 uses key[1], giving 0x20 ^ 0x22 = 0x02. A key restarted by the seek would give
    // 0x20 ^ 0x11 = 0x31.
    ASSERT_EQ(f.file.seek(4, kAudioSeekStart), kAudioResultOk);
    ASSERT_EQ(f.file.read(out, 1, 1, nullptr), kAudioResultOk);
    EXPECT_EQ(out[0], uint8_t(mirror(4) ^ key[1]));
}

TEST(AudioEngineFile, ASourceThatCannotSeekReplaysItsFirstBytesAndSkipsForward) {
    MemoryFileFixture f(70000);
    ASSERT_EQ(f.file.open(nullptr, 0, false, nullptr, 0), kAudioResultOk);
    // Clearing the flag on the opened file makes the memory block behave like a source that can
    // only be read forwards.
    f.file.flags &= ~kAudioFileCanSeek;
    uint8_t byte = 0;
    // A forward seek is still possible, by reading and dropping the bytes in between.
    ASSERT_EQ(f.file.seek(10, kAudioSeekStart), kAudioResultOk);
    ASSERT_EQ(f.file.readByte(&byte), kAudioResultOk);
    EXPECT_EQ(byte, 10);
    // The source already stands at 11, so byte 3 can only come from the first bytes the file kept.
    ASSERT_EQ(f.file.seek(3, kAudioSeekStart), kAudioResultOk);
    ASSERT_EQ(f.file.readByte(&byte), kAudioResultOk);
    EXPECT_EQ(byte, 3);
    // Position 4 plus 69996 bytes is exactly the end at 70000. The read starts among the replayed
    // bytes and must carry on into the source without a gap or a repeat; the last value is 69999
    // mod 256 = 111.
    std::vector<uint8_t> rest(69996);
    ASSERT_EQ(f.file.read(rest.data(), 1, uint32_t(rest.size()), nullptr), kAudioResultOk);
    EXPECT_EQ(rest.back(), uint8_t(69999));
    // Bytes past the kept first ones are gone once read.
    EXPECT_EQ(f.file.seek(int32_t(AudioEngineFile::kReplayBytes) + 100, kAudioSeekStart),
              kAudioResultCannotSeek);
    // The last kept byte is still reachable, which pins the limit to kReplayBytes exactly, even
    // with the source at its end.
    ASSERT_EQ(f.file.seek(int32_t(AudioEngineFile::kReplayBytes) - 1, kAudioSeekStart), kAudioResultOk);
    ASSERT_EQ(f.file.readByte(&byte), kAudioResultOk);
    EXPECT_EQ(byte, uint8_t(AudioEngineFile::kReplayBytes - 1));
    // 7 is no seek origin, and is refused as a bad parameter rather than as a source that cannot
    // seek.
    EXPECT_EQ(f.file.seek(0, 7), kAudioResultInvalidParameter);
}

// Entries of this process's descriptor table.
int openDescriptorCount() {
    int count = 0;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        // The count includes the dot entries and the descriptor opendir itself holds. These are
        // the same in every call, so only the difference between two counts means anything.
        while (::readdir(folder) != nullptr)
            ++count;
        ::closedir(folder);
    }
    return count;
}

TEST(AudioEngineFile, ADiskFileDestroyedWithoutACloseGivesItsDescriptorBack) {
    const std::string path = ::testing::TempDir() + "audio-disk-file-" + std::to_string(getpid()) + ".bin";
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        const uint8_t bytes[4] = {1, 2, 3, 4};
        ASSERT_EQ(std::fwrite(bytes, 1, sizeof(bytes), out), sizeof(bytes));
        std::fclose(out);
    }
    // Taken after the writing stream is closed, so its descriptor is not part of the baseline.
    const int before = openDescriptorCount();
    {
        // The scope ends this file's life with no close call, which leaves the destructor alone to
        // free the descriptor.
        AudioDiskFile file;
        file.initialize(nullptr, 0);
        ASSERT_EQ(file.open(path.c_str(), 0, false, nullptr, 0), kAudioResultOk);
        uint8_t byte = 0;
        ASSERT_EQ(file.readByte(&byte), kAudioResultOk);
        EXPECT_EQ(byte, 1);
        // Shows that the open file really holds a descriptor; without this the equal counts
        // afterwards would prove nothing.
        EXPECT_EQ(openDescriptorCount(), before + 1);
    }
    EXPECT_EQ(openDescriptorCount(), before);
    std::remove(path.c_str());
}

// A named pipe or a folder in a sound file's place is refused as a file that cannot be opened, by the disk
// file and by the platform's opener alike, without waiting for a writer; a missing file keeps its own code.
TEST(AudioEngineFile, SoundFilesThatAreNoRegularFilesAreRefusedWithoutWaiting) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char folderTemplate[] = "/tmp/vireo-audio-kinds-XXXXXX";
    ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    const std::string pipe = folder + "/pipe.wav";
    const std::string subfolder = folder + "/folder.wav";
    // Nobody opens this pipe for writing, so a plain blocking open for reading would wait without
    // end.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(subfolder.c_str(), 0700), 0);
    // A sparse file past what a 32-bit size holds: its size would be read as the 16 bytes past the cut.
    const std::string huge = folder + "/huge.wav";
    {
        const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // The cast comes before the shift because shifting a 32-bit int by 32 is undefined. Cut to
        // 32 bits, the size would be 16 and look like a small valid file.
        ASSERT_EQ(::ftruncate(fd, (off_t(1) << 32) + 16), 0);
        ::close(fd);
    }
    struct Case {
        std::string path;
        AudioEngineResult expected;
    };
    const Case cases[] = {
        {pipe, kAudioResultFileError},
        {subfolder, kAudioResultFileError},
        {folder + "/missing.wav", kAudioResultFileNotFound},
        {huge, kAudioResultFileError},
    };
    // Set up before the loop so that it covers every attempt on the pipe; finish is asked once all
    // the cases have run.
    NamedPipeWatch watch(pipe);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new file for each case, so no state of a refused open reaches the next.
        AudioDiskFile file;
        file.initialize(nullptr, 0);
        EXPECT_EQ(file.open(c.path.c_str(), 0, false, nullptr, 0), c.expected);
        intptr_t handle = AudioPlatform::kInvalidFile;
        uint32_t size = 0;
        EXPECT_EQ(AudioPlatform::openFile(c.path.c_str(), &size, &handle), c.expected);
        // A refusal must leave the handle invalid, so the caller has nothing to close.
        EXPECT_EQ(handle, AudioPlatform::kInvalidFile);
    }
    EXPECT_FALSE(watch.finish()) << "an opener waited on the named pipe";
    ::unlink(pipe.c_str());
    ::unlink(huge.c_str());
    ::rmdir(subfolder.c_str());
    ::rmdir(folder.c_str());
}

// A sound named in UTF-16 (mode bit kSoundModeWideName) opens the file whose UTF-8 name that is; a name
// with an unpaired surrogate is refused.
TEST(AudioEngineFile, ASoundNamedInUtf16OpensTheFileOfThatName) {
    char folderTemplate[] = "/tmp/vireo-audio-wide-XXXXXX";
    ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    // The two escaped bytes are the UTF-8 form of U+00F6. The n after them is no hex digit, so it
    // ends the second escape.
    const std::string path = folder + "/t\xC3\xB6n.raw";
    {
        std::vector<uint8_t> samples(64, 0);
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(samples.data(), 1, samples.size(), out);
        std::fclose(out);
    }
    std::u16string wide;
    // Widening byte by byte is valid UTF-16 only because the folder name is plain ASCII; the one
    // character beyond ASCII is appended separately below.
    for (unsigned char c : folder) {
        wide.push_back(char16_t(c));
    }
    wide += u"/t\u00F6n.raw";
    test::AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    // Raw data has no header, so channel count, rate and format must all come from here.
    AudioSoundCreateInfo info;
    info.channels = 1;
    info.defaultFrequency = 8000;
    info.format = kSampleFormatPcm16;
    const uint32_t mode = kSoundModeRawData | kSoundModeDecodeToSample | kSoundModeWideName;
    AudioEngineSound* sound = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(test.system, wide.c_str(), mode, &info, &sound), kAudioResultOk);
    uint32_t frames = 0;
    EXPECT_EQ(AudioEngineSound::getLength(sound, &frames, kPositionUnitSamples), kAudioResultOk);
    // 64 bytes of mono 16-bit samples are 64 / 2 = 32 frames, which also shows that the file
    // written above was the one opened.
    EXPECT_EQ(frames, 32u);
    AudioEngineSound::release(sound);
    // 0xD800 is a high surrogate and needs a low one, 0xDC00 to 0xDFFF, right after it; the letter
    // b is not one.
    const char16_t unpaired[] = {u'a', char16_t(0xD800), u'b', 0};
    // Cleared because it still holds the released sound, which would make the null check below
    // meaningless.
    sound = nullptr;
    EXPECT_EQ(AudioEngineSystem::createSound(test.system, unpaired, mode, &info, &sound),
              kAudioResultInvalidParameter);
    EXPECT_EQ(sound, nullptr);
    ::unlink(path.c_str());
    ::rmdir(folder.c_str());
}

// ---- the file-access lock ----

// A disk file of bytes 0..255 opened for a running system.
struct FileAccessFixture : ::testing::Test {
    // Declared before file, so the system outlives the file that was initialised with it.
    test::AudioTestSystem engine;
    // One file per process: the cases run as processes of their own, side by side.
    std::string path = ::testing::TempDir() + "audio-file-access-" + std::to_string(getpid()) + ".bin";
    AudioDiskFile file;

    // Runs on the thread that also created the system, so the test body is the owning thread and
    // only the threads it starts are foreign ones.
    void SetUp() override {
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        uint8_t bytes[256];
        for (int i = 0; i < 256; ++i)
            bytes[i] = uint8_t(i);
        ASSERT_EQ(std::fwrite(bytes, 1, sizeof bytes, out), sizeof bytes);
        std::fclose(out);
        file.initialize(engine.system, 0);
        ASSERT_EQ(file.open(path.c_str(), 0, false, nullptr, 0), kAudioResultOk);
    }
    void TearDown() override {
        file.close();
        std::remove(path.c_str());
    }
    // Reads 16 bytes at the offset; true when they are the file's.
    bool readsBack(uint32_t offset) {
        // The file has 256 bytes, so 240 is the largest offset with 16 bytes left. The outcome is
        // returned instead of asserted, so a worker thread can store it for the test to check
        // after the join.
        uint8_t bytes[16] = {};
        // The read starts where the seek left the file, so no other thread may use file between
        // the two calls.
        if (file.seek(int32_t(offset), kAudioSeekStart) != kAudioResultOk ||
            file.read(bytes, 1, 16, nullptr) != kAudioResultOk)
            return false;
        for (uint32_t i = 0; i < 16; ++i)
            if (bytes[i] != uint8_t(offset + i))
                return false;
        return true;
    }
};

TEST_F(FileAccessFixture, TakingTheLockMarksItHeldUntilItIsLeft) {
    AudioEngineGlobals& globals = audioEngineGlobals();
    ASSERT_NE(globals.fileAccessLock, nullptr);
    EXPECT_EQ(AudioPlatform::lockFileAccess(true), kAudioResultOk);
    // The held mark is 1 while the lock is taken and has to return to 0 with the release.
    EXPECT_EQ(globals.fileAccessHeld.load(), 1u);
    EXPECT_EQ(AudioPlatform::lockFileAccess(false), kAudioResultOk);
    EXPECT_EQ(globals.fileAccessHeld.load(), 0u);
}

TEST_F(FileAccessFixture, AReadFromAnotherThreadWaitsForTheLockAndLeavesItFree) {
    ASSERT_EQ(AudioPlatform::lockFileAccess(true), kAudioResultOk);
    std::atomic<bool> done{false};
    // A plain bool is enough, since it is written in the reader and looked at only after join,
    // which orders the two.
    bool matched = false;
    // This thread does not own the system, so its disk access has to go through the lock.
    std::thread reader([&] {
        matched = readsBack(32);
        done.store(true);
    });
    // While this thread holds the lock the reader cannot have reached the disk.
    EXPECT_FALSE(done.load());
    // The release must come before the join, or the reader would wait for the lock and this thread
    // for the reader.
    AudioPlatform::lockFileAccess(false);
    reader.join();
    EXPECT_TRUE(done.load());
    EXPECT_TRUE(matched);
    EXPECT_EQ(audioEngineGlobals().fileAccessHeld.load(), 0u);
    // The reader left the lock: another thread takes it at once.
    std::thread taker([] {
        AudioPlatform::lockFileAccess(true);
        AudioPlatform::lockFileAccess(false);
    });
    taker.join();
}

TEST_F(FileAccessFixture, TheOwningSystemsThreadReadsWhileAnotherThreadHoldsTheLock) {
    std::mutex mutex;
    std::condition_variable changed;
    // Both flags are guarded by mutex and tested in the wait predicates, so a notification sent
    // before the other side waits is not lost.
    bool holding = false;
    bool finished = false;
    std::thread holder([&] {
        AudioPlatform::lockFileAccess(true);
        {
            std::unique_lock<std::mutex> guard(mutex);
            holding = true;
            changed.notify_all();
            // Waiting gives up only mutex; the file-access lock stays held for the whole time the
            // owning thread reads.
            changed.wait(guard, [&] { return finished; });
        }
        AudioPlatform::lockFileAccess(false);
    });
    {
        // The read below proves something only once the holder really has the lock.
        std::unique_lock<std::mutex> guard(mutex);
        changed.wait(guard, [&] { return holding; });
    }
    // The system's own thread does not take the lock, so this read cannot wait for the holder.
    EXPECT_TRUE(readsBack(100));
    {
        // Reached only after the read has returned. If that read took the lock, finished would
        // never be set and the test would hang instead of failing.
        std::lock_guard<std::mutex> guard(mutex);
        finished = true;
    }
    changed.notify_all();
    holder.join();
}

// ---- IMA ADPCM ----

TEST(ImaAdpcmDecoder, BlockEdges) {
    // A mono block is a four-byte header, with a little-endian first sample and a step index, then
    // two samples per byte with the low half first. Five bytes therefore give 1 + 2 = 3 samples.
    // Stereo has two headers and then four bytes per channel in turn.
    struct Case {
        const char* label;
        std::vector<uint8_t> block;
        uint32_t samplesPerBlock;
        bool stereo;
        AudioEngineResult result;
        // Interleaved for stereo. In the last case the left codes are 1 and add 1 each at step 7,
        // giving 1, 2, 3, 4; the right codes are 2 and add 3, giving 2, 5, 8, 11. Only three of
        // the eight coded samples per channel are used.
        std::vector<int16_t> expected;
    } cases[] = {
        {"zero header and byte", {0, 0, 0, 0, 0}, 3, false, kAudioResultOk, {0, 0, 0}},
        {"step index 89", {0, 0, 89, 0, 0}, 3, false, kAudioResultFileError, {-1, -1, -1}},
        {"saturates high", {0xFF, 0x7F, 88, 0, 0x77}, 3, false, kAudioResultOk, {32767, 32767, 32767}},
        {"saturates low", {0x00, 0x80, 88, 0, 0xFF}, 3, false, kAudioResultOk, {-32768, -32768, -32768}},
        {"one sample per block", {5, 0, 0, 0}, 1, false, kAudioResultOk, {5}},
        {"stereo remainder of a group",
         {1, 0, 0, 0, 2, 0, 0, 0, 0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22},
         4,
         true,
         kAudioResultOk,
         {1, 2, 2, 5, 3, 8, 4, 11}},
    };
    for (const Case& c : cases) {
        // Filled with -1 so that a refused block, such as step index 89 where 88 is the highest,
        // can be seen to leave the output untouched.
        std::vector<int16_t> out(c.expected.size(), -1);
        AudioEngineResult result = c.stereo
                                       ? decodeImaAdpcmStereo(c.block.data(), out.data(), 1,
                                                              uint32_t(c.block.size()), c.samplesPerBlock)
                                       : decodeImaAdpcmMono(c.block.data(), out.data(), 1,
                                                            uint32_t(c.block.size()), c.samplesPerBlock, 1);
        EXPECT_EQ(result, c.result) << c.label;
        EXPECT_EQ(out, c.expected) << c.label;
    }
}

// The multi-channel layout interleaves one 32-bit word (8 samples) per channel after the headers; the
// stereo decoder is that layout's two-channel case.
TEST(ImaAdpcmDecoder, MultiChannelLayoutMatchesTheStereoDecoderForTwoChannels) {
    // Two headers of 4 bytes, then four groups with a 4-byte word for each of the two channels: 40
    // bytes in all.
    std::vector<uint8_t> block(8 + 4 * 2 * 4);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(i * 37 + 11);
    // Bytes 2 and 6 are the step indices. The pattern would put 6 * 37 + 11 = 233 in byte 6, above
    // the limit of 88, and the block would be refused. Different values also let swapped channels
    // show.
    block[2] = 20;
    block[6] = 40;
    uint32_t perBlock = imaAdpcmSamplesPerBlockLimit(uint32_t(block.size()), 2);
    // One sample from the header plus 4 words of 8 samples each per channel.
    ASSERT_EQ(perBlock, 33u);
    std::vector<int16_t> stereo(perBlock * 2);
    std::vector<int16_t> general(perBlock * 2);
    ASSERT_EQ(decodeImaAdpcmStereo(block.data(), stereo.data(), 1, uint32_t(block.size()), perBlock),
              kAudioResultOk);
    ASSERT_EQ(decodeImaAdpcmInterleaved(block.data(), general.data(), uint32_t(block.size()), perBlock, 2),
              kAudioResultOk);
    EXPECT_EQ(stereo, general);
    // 34 samples per channel are one more than the 40 bytes can hold, so the decoder must refuse
    // rather than read past the block.
    EXPECT_EQ(
        decodeImaAdpcmInterleaved(block.data(), general.data(), uint32_t(block.size()), perBlock + 1, 2),
        kAudioResultInvalidParameter);
}

// ---- sizes and tags ----

TEST(SampleFormatSizes, FramesAndBytesFollowTheFormatTable) {
    // PCM rows are frames times channels times sample size, such as 1000 * 2 * 2 = 4000 and 10 * 1
    // * 3 = 30. The MPEG row passes its count through unchanged, whatever the channels.
    struct Case {
        int32_t format;
        uint64_t frames;
        int32_t channels;
        uint64_t bytes;
    } cases[] = {{kSampleFormatPcm16, 1000, 2, 4000},  {kSampleFormatPcm24, 10, 1, 30},
                 {kSampleFormatImaAdpcm, 100, 2, 144}, {kSampleFormatAdpcm14, 15, 1, 16},
                 {kSampleFormatAdpcm28, 28, 2, 32},    {kSampleFormatMpeg, 77, 2, 77}};
    for (const Case& c : cases) {
        uint64_t bytes = 0;
        ASSERT_TRUE(audioFramesToBytes(c.format, c.frames, c.channels, &bytes));
        EXPECT_EQ(bytes, c.bytes) << c.format;
    }
    uint64_t ignored = 0;
    // A format number without a size is reported by the return value.
    EXPECT_FALSE(audioFramesToBytes(13, 1, 1, &ignored));
    uint64_t frames = 0;
    // 0xC0000000 does not fit a signed 32-bit number, and counted in bits it would overflow 32
    // bits altogether. Divided by 4 bytes per frame it gives 0x30000000.
    ASSERT_TRUE(audioBytesToFrames(kSampleFormatPcm16, 0xC0000000u, 2, &frames));
    EXPECT_EQ(frames, 0x30000000u);
}

TEST(AudioTagList, AUniqueTagReceivedTwiceStaysOneAndReportsEachChange) {
    AudioTagList list;
    // The length 3 leaves out the terminator, yet the text is compared as a C string below, so the
    // list has to end it with a zero itself.
    ASSERT_EQ(list.add(2, "title", "one", 3, kTagDataText, true), kAudioResultOk);
    ASSERT_EQ(list.add(2, "title", "one", 3, kTagDataText, true), kAudioResultOk);
    int32_t total = 0;
    int32_t fresh = 0;
    list.count(&total, &fresh);
    EXPECT_EQ(total, 1);
    AudioTagView view{};
    // With no name and index -1, get hands out a tag not yet reported since its last change and
    // marks it as reported, which is why the same call then finds none.
    ASSERT_EQ(list.get(nullptr, -1, &view), kAudioResultOk);
    EXPECT_STREQ(static_cast<const char*>(view.data), "one");
    EXPECT_EQ(list.get(nullptr, -1, &view), kAudioResultNoTags);
    // New data under the same unique name replaces the old and makes the tag reportable again.
    ASSERT_EQ(list.add(2, "title", "two", 3, kTagDataText, true), kAudioResultOk);
    ASSERT_EQ(list.get("title", -1, &view), kAudioResultOk);
    EXPECT_STREQ(static_cast<const char*>(view.data), "two");
    AudioTagList other;
    other.add(2, "title", "three", 5, kTagDataText, true);
    other.add(2, "artist", "x", 1, kTagDataText, false);
    // The unique title replaces the one already here, while artist is new, so the total becomes 2
    // and not 3.
    list.merge(&other);
    list.count(&total, nullptr);
    EXPECT_EQ(total, 2);
    ASSERT_EQ(list.get("title", 0, &view), kAudioResultOk);
    EXPECT_STREQ(static_cast<const char*>(view.data), "three");
}

} // namespace
} // namespace vireo
