#pragma once
// The one reading interface every codec uses: a window (start offset and length) over a source of one of
// several kinds (disk file, memory block, host callbacks, network stream), reads of whole elements with
// optional byte swapping for big-endian data, single-value readers, seeks inside the window, and
// decryption of data stored with a key. Without a read buffer, reads are a plain pass-through to the kind.
// With one, the file keeps a read-ahead ring of two blocks: small codec reads are served from it, and once
// a file service thread is attached (AudioFileThread.h) that thread reads the block after the one being
// read, so the reader finds it there; reads of a block or more go straight to the source.

#include "audio-engine/AudioEngineListNode.h"
#include "audio-engine/AudioEngineTypes.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class AudioEngineSystem;
class AudioFileThread;
class AudioTagList;
struct AudioCriticalSection;
struct AudioMemoryUsage;

// File flags.
constexpr uint32_t kAudioFileCanSeek = 0x1;
constexpr uint32_t kAudioFileKeepName = 0x2;
constexpr uint32_t kAudioFileWideName = 0x4;
constexpr uint32_t kAudioFileBigEndian = 0x8;
constexpr uint32_t kAudioFileKeyBeforeReverse = 0x400;
// Seek origins.
constexpr int32_t kAudioSeekStart = 0;
constexpr int32_t kAudioSeekCurrent = 1;
constexpr int32_t kAudioSeekEnd = 2;
// The file's tag query when the kind collects none.
constexpr AudioEngineResult kAudioResultNoTags = 76;
constexpr int32_t kAudioFileKeyCapacity = 32;
constexpr int32_t kAudioFileNameCapacity = 256;
// The smallest read-ahead block.
constexpr uint32_t kAudioFileMinimumBlock = 2048;

// The host's file callbacks: open (name as the host gave it, wide flag, out size, out handle, out user
// value), close, read (into buffer, size bytes, out bytes read; 22 for a short read) and seek (to a byte
// offset from the start). Each answers an engine result.
using AudioFileOpenCallback = AudioEngineResult (*)(const char* name, int32_t wide, uint32_t* fileSize,
                                                    void** handle, void** userData);
using AudioFileCloseCallback = AudioEngineResult (*)(void* handle, void* userData);
using AudioFileReadCallback = AudioEngineResult (*)(void* handle, void* buffer, uint32_t size,
                                                    uint32_t* bytesRead, void* userData);
using AudioFileSeekCallback = AudioEngineResult (*)(void* handle, uint32_t position, void* userData);

// One block asked of the host's asynchronous read: size bytes at a byte offset of the source into buffer.
// The engine sets result to 54 (pending) before it asks; the host stores bytesDone and then result (0, or
// 22 for a short block, or a failure) when the block is there, from any thread, and does so also for a
// request it was told to cancel. The engine waits for that and touches nothing of the request before.
struct AudioFileAsyncRequest {
    void* handle = nullptr;   // the host's handle of the file (from its open callback)
    void* userData = nullptr; // the host's value of the file (from its open callback)
    uint32_t offset = 0;
    uint32_t size = 0;
    // 0-100: how soon the block is needed (100 for the block a seek waits for).
    int32_t priority = 50;
    void* buffer = nullptr;
    std::atomic<uint32_t> bytesDone{0};
    std::atomic<AudioEngineResult> result{0};
};
// Asks the host for the request's block (a result other than 0 refuses it at once); cancel tells the host
// that a pending request is no longer wanted (it may complete the request there, but never waits for the
// reading thread).
using AudioFileAsyncReadCallback = AudioEngineResult (*)(AudioFileAsyncRequest* request, void* userData);
using AudioFileAsyncCancelCallback = AudioEngineResult (*)(AudioFileAsyncRequest* request, void* userData);

// The host's file callbacks as one set: a sound's own (from its create info) or its system's. A set is
// usable with an open callback and a read of either kind; with an asynchronous read the seek callback is
// not used (every request carries its offset).
struct AudioFileCallbacks {
    AudioFileOpenCallback open = nullptr;
    AudioFileCloseCallback close = nullptr;
    AudioFileReadCallback read = nullptr;
    AudioFileSeekCallback seek = nullptr;
    AudioFileAsyncReadCallback asyncRead = nullptr;
    AudioFileAsyncCancelCallback asyncCancel = nullptr;
    bool usable() const { return open && (read || asyncRead); }
};

class AudioEngineFile {
public:
    AudioEngineFile() = default;
    // Frees the replay bytes also of a file that was never closed.
    virtual ~AudioEngineFile();
    AudioEngineFile(const AudioEngineFile&) = delete;
    AudioEngineFile& operator=(const AudioEngineFile&) = delete;

    void initialize(AudioEngineSystem* owner, int32_t windowLength);
    // Opens the kind on name (a path, or what the kind takes); a length of 0 takes the whole source.
    // At most 32 key bytes are used.
    AudioEngineResult open(const char* name, int32_t windowLength, bool wide, const uint8_t* keyBytes,
                           int32_t keyBytesLength);
    AudioEngineResult close();
    void cancel();

    // count elements of elementSize bytes at the position; 22 when fewer came (the window's end
    // included), 19 when the position already lies past the window's end.
    AudioEngineResult read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* elementsRead);
    AudioEngineResult readByte(uint8_t* out);
    AudioEngineResult readByteAsShort(uint16_t* out);
    AudioEngineResult readByteAsInt(uint32_t* out);
    AudioEngineResult readSignedByteAsInt(int32_t* out);
    AudioEngineResult readShort(uint16_t* out);
    AudioEngineResult readShortAsU32(uint32_t* out);
    AudioEngineResult readShortAsInt(int32_t* out);
    AudioEngineResult readInt(uint32_t* out);
    // 20 when the source cannot reach the place, 37 for an unknown origin.
    AudioEngineResult seek(int32_t offset, int32_t origin);
    AudioEngineResult tell(uint32_t* out);
    void setWindow(uint32_t start);
    AudioEngineResult getWindowStart(uint32_t* out) const;
    AudioEngineResult setName(const char* text);
    // The readable bytes of the window (the source's size for a whole file); a network stream of unknown
    // length answers 0xFFFFFFFF.
    virtual AudioEngineResult getSize(uint32_t* out);
    // Tags that arrived with the data since the last call (network streams); 76 when the kind collects
    // none. The list moves to the caller.
    virtual AudioEngineResult takeTags(AudioTagList** out);
    // The kind's record and buffers, then the base's read buffer (the replay bytes of a source that
    // cannot seek), under category 0x100; once per report pass (the owners of a shared file count it once).
    AudioEngineResult reportMemory(AudioMemoryUsage* report);

    // Gives the file a read-ahead ring of two blocks of max(size, 2048) bytes (an unbuffered file first
    // gets one) and attaches it to a file service thread, which fills the block after the one the reader
    // is in; then makes sure the ring holds the data at the position. keepData keeps what the ring holds
    // when its block size stays. 43 without memory, the thread's start failure, the first fill's failure
    // (22 at the source's end is none).
    AudioEngineResult setReadBufferSize(uint32_t size, bool keepData);
    // The ring alone, without a service thread (a file read once from its opener's thread): small reads
    // come from it, a missing block is read at once. 43 without memory.
    AudioEngineResult useReadBuffer(uint32_t size);
    // Whether a read of up to need bytes at the position is served without waiting for the source: true
    // for an unbuffered file (its reads always go to the source), when the ring holds need bytes from the
    // position on, or the source's end or failure lies before them. Otherwise the block that is missing is
    // asked of the service thread (when none is being read) and the answer is false.
    bool bufferedAhead(uint32_t need);
    // How far ahead of the position the ring is filled, 0 to 100 (0 for an unbuffered file).
    int32_t bufferedPercent() const;
    // Whether the service thread is reading a block for this file.
    bool fillPending() const { return pendingFills.load(std::memory_order_acquire) != 0; }
    // The service thread's part: reads the block the reader asked for (nothing when none is asked).
    void serviceFill();
    // The service thread is gone (stopped): a block asked of it is forgotten, the reader reads its own.
    void abandonServiceThread();

    bool canSeek() const { return (flags & kAudioFileCanSeek) != 0; }
    // Reads at most size bytes from the position, stopping at the offset end: 22 once the read reaches end
    // (or nothing lies before it), the file's failures as they come.
    AudioEngineResult readBefore(uint64_t end, void* buffer, uint32_t size, uint32_t* bytesRead);
    // A source that cannot seek keeps its first bytes, so the codecs probing a file may go back over them.
    static constexpr uint32_t kReplayBytes = 65536;

    int32_t length = -1;
    int32_t openedLength = -1;
    int32_t fileSize = 0;
    char name[kAudioFileNameCapacity] = {};
    uint8_t key[kAudioFileKeyCapacity] = {};
    int32_t keyLength = 0;
    int32_t keyPosition = 0;
    uint32_t position = 0;
    uint32_t startOffset = 0;
    int32_t lastResult = 0;
    // Set by cancel: waits for the service thread end, and the thread reads nothing more for the file.
    std::atomic<bool> cancelled{false};
    uint32_t flags = kAudioFileCanSeek | kAudioFileKeepName;
    AudioEngineSystem* system = nullptr;
    // The read-ahead ring: two blocks of blockSize bytes (ringSize in all), or none; and the service thread
    // that fills it, with the file's place in that thread's list.
    uint32_t blockSize = 0;
    uint32_t ringSize = 0;
    uint8_t* ring = nullptr;
    AudioFileThread* serviceThread = nullptr;
    AudioEngineListNode threadNode;

protected:
    // The kind's operations: open stores the source's size (0xFFFFFFFF when unknown); readAt reads size
    // bytes at a source offset (a sequential kind ignores the offset) and stores the count.
    virtual AudioEngineResult openKind(const char* source, uint32_t* sizeOut) = 0;
    virtual AudioEngineResult closeKind() = 0;
    virtual AudioEngineResult readAt(uint32_t offset, void* buffer, uint32_t size, uint32_t* done) = 0;
    virtual AudioEngineResult seekKind(uint32_t offset) {
        (void)offset;
        return kAudioResultOk;
    }
    virtual void cancelKind() {}
    // The kind's own part of the report: its record (a kind with buffers adds them).
    virtual void reportKindMemory(AudioMemoryUsage* report) const;
    // Whether the file gets a service thread of its own (a network stream) instead of the shared one.
    virtual bool ownServiceThread() const { return false; }

private:
    // One block of the ring: the source bytes [offset, offset + fill) once ready, the source's answer to
    // its read (22 at the end), and who holds it: the reader, or the service thread while it is asked for.
    struct RingBlock {
        uint32_t offset = 0;
        uint32_t fill = 0;
        AudioEngineResult result = kAudioResultOk;
        std::atomic<int32_t> state{0};
    };
    // The bytes from the source: through the kind, or for a source that cannot seek through the replay.
    AudioEngineResult readSource(uint32_t offset, uint8_t* buffer, uint32_t size, uint32_t* done);
    AudioEngineResult allocateRing(uint32_t size, bool keepData);
    void freeRing();
    // Reads bytes at the position through the ring (the window already applied).
    AudioEngineResult readRing(uint8_t* buffer, uint32_t bytes, uint32_t* done);
    // Makes the ring hold the data at the position (reading the block now when it is missing and no fill
    // is under way); the block that holds it through out, or null with the source's answer at its end.
    AudioEngineResult updateRing(RingBlock** out);
    // Reads a block of the ring from the source at its offset (the reader's fill, or the thread's of an
    // asked block); the block is ready afterwards.
    AudioEngineResult fillBlock(RingBlock* block);
    // The ready block that ends at the offset with the source's end or a failure, or null.
    const RingBlock* blockEndingAt(uint32_t at) const;
    // Forgets what the ring holds, once the service thread is done with it.
    void resetRing();
    // Asks the service thread for the block after the one the reader is in (when the block before was
    // whole and the other block holds something else).
    void requestBlockAfter(const RingBlock* block);
    void waitForFills() const;
    uint8_t* blockData(const RingBlock* block) { return ring + (block == &blocks[0] ? 0 : blockSize); }
    RingBlock* blockHolding(uint32_t at);
    AudioEngineResult attachServiceThread();
    void detachServiceThread();
    void decrypt(uint8_t* bytes, uint32_t count);
    template <typename T> AudioEngineResult readValue(T* out);
    // Reads of a source that cannot seek: from the replay bytes, else on from the source (skipping
    // forward to the position first); 20 for bytes that are gone.
    AudioEngineResult readSequential(uint32_t offset, uint8_t* buffer, uint32_t size, uint32_t* done);
    bool opened = false;
    uint8_t* replay = nullptr;
    uint32_t replayFill = 0;
    uint32_t fetched = 0;
    bool reported = false;
    RingBlock blocks[2];
    std::atomic<int32_t> pendingFills{0};
};

// A file on disk (opened read-only by path).
class AudioDiskFile final : public AudioEngineFile {
public:
    AudioDiskFile() = default;
    // Closes the descriptor also of a file that was never closed.
    ~AudioDiskFile() override;

protected:
    AudioEngineResult openKind(const char* source, uint32_t* sizeOut) override;
    AudioEngineResult closeKind() override;
    AudioEngineResult readAt(uint32_t offset, void* buffer, uint32_t size, uint32_t* done) override;
    void reportKindMemory(AudioMemoryUsage* report) const override;

private:
    AudioEngineResult readDescriptor(uint32_t offset, void* buffer, uint32_t size, uint32_t* done);

    int descriptor = -1;
};

// A block of the caller's memory: open takes the block's address as the name and the window length as its
// size (the data stays the caller's).
class AudioMemoryFile final : public AudioEngineFile {
public:
    void setBlock(const void* block, uint32_t size) {
        data = static_cast<const uint8_t*>(block);
        dataSize = size;
    }

protected:
    AudioEngineResult openKind(const char* source, uint32_t* sizeOut) override;
    AudioEngineResult closeKind() override { return kAudioResultOk; }
    AudioEngineResult readAt(uint32_t offset, void* buffer, uint32_t size, uint32_t* done) override;
    void reportKindMemory(AudioMemoryUsage* report) const override;

private:
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
};

// A source reached through the host's callbacks: open hands the callbacks the name as the host gave it
// (never read by the engine, so the file keeps no name); a read at another place than the last one ends
// seeks there first. Without a seek callback (and without an asynchronous read) the source is read
// straight on (the base keeps its first bytes for the codecs' probing). Every callback the file's own set
// lacks is taken from the fallback set (the system's), when one is given. With an asynchronous read each
// block is a request the host completes, which the reading thread waits for.
class AudioCallbackFile final : public AudioEngineFile {
public:
    AudioCallbackFile(const AudioFileCallbacks& own, const AudioFileCallbacks* fallback);
    ~AudioCallbackFile() override;
    // The last answer of the read callback.
    AudioEngineResult lastReadResult = kAudioResultOk;

protected:
    AudioEngineResult openKind(const char* source, uint32_t* sizeOut) override;
    AudioEngineResult closeKind() override;
    AudioEngineResult readAt(uint32_t offset, void* buffer, uint32_t size, uint32_t* done) override;
    void cancelKind() override;
    void reportKindMemory(AudioMemoryUsage* report) const override;

private:
    // A block through the host's asynchronous read: asked, then waited for.
    AudioEngineResult readAsync(uint32_t offset, void* buffer, uint32_t size, uint32_t* done);

    AudioFileCallbacks m_callbacks;
    void* m_handle = nullptr;
    void* m_userData = nullptr;
    bool m_isOpen = false;
    uint32_t m_sourcePosition = 0;
    // The request the host holds now (for its cancel), or null, under m_pendingLock: a cancel never hands
    // the host a request its reader has let go of.
    AudioFileAsyncRequest* m_pending = nullptr;
    AudioCriticalSection* m_pendingLock = nullptr;
};

} // namespace vireo
