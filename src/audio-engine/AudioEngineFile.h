#pragma once
// The one reading interface every codec uses: a window (start offset and length) over a source of one of
// several kinds (disk file, memory block, network stream), reads of whole elements with optional byte
// swapping for big-endian data, single-value readers, seeks inside the window, and decryption of data
// stored with a key. Reads are a plain pass-through to the kind: codecs call them very often.

#include "audio-engine/AudioEngineTypes.h"

#include <cstdint>

namespace vireo {

class AudioEngineSystem;
class AudioTagList;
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
    bool cancelled = false;
    uint32_t flags = kAudioFileCanSeek | kAudioFileKeepName;
    AudioEngineSystem* system = nullptr;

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

private:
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

} // namespace vireo
