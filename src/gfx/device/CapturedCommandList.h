#pragma once
// CapturedCommandList: a command sequence recorded between GraphicsDevice::beginCommandCapture and
// endCommandCapture, kept as a private copy of its bytes (which end with the return command) to be replayed
// later as often as wanted. A list lives while references exist: its creator's, one per call that the
// render thread has not yet returned from, and one per enclosing list that calls it.
//
// Values that came from shader properties are not frozen: a patch notes where such a value lies in the
// bytes and which property it stands for, and every call re-reads the properties and writes them into the
// bytes before they are replayed.

#include "core/containers/DynamicArray.h"
#include "core/threads/ThreadedStreamBuffer.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class GraphicsDevice;

// A value taken from a property: its id, the address its current value is read from (null: looked up by
// id at every call) and the byte offset of the value in the recorded bytes.
struct PatchEntry {
    uint32_t nameId = 0;
    const void* cachedValue = nullptr;
    uint32_t offset = 0;
};

inline constexpr uint8_t kTexturePatchRecord = 1;
inline constexpr uint8_t kTexturePatchMatrix = 2;
// Bit 8 of a texture record's fourth word is the device's own: a patched record keeps the bit it held.
inline constexpr uint32_t kTextureRecordKeptBit = 0x100;

// A texture parameter: the word for the unit record, the matrix property id, the binding, and the offset
// of the 16-byte record (flag bit 0) and of the 64-byte matrix at offset + 16 (flag bit 1).
struct TexturePatchEntry {
    uint32_t recordWord = 0;
    uint32_t matrixId = 0;
    const void* binding = nullptr;
    uint32_t unused = 0;
    uint32_t offset = 0;
    uint8_t flags = 0;
    uint8_t padding[3] = {};
};

// The bytes of a command sequence and the tables of the values in them that come from properties.
struct PatchSet {
    PatchSet();
    DynamicArray<uint8_t> bytes;
    DynamicArray<PatchEntry> floats;
    DynamicArray<PatchEntry> vectors;
    DynamicArray<PatchEntry> matrices;
    DynamicArray<PatchEntry> integers;
    DynamicArray<TexturePatchEntry> textures;

    void clearTables();
    bool hasPatches() const {
        return !floats.empty() || !vectors.empty() || !matrices.empty() || !integers.empty() ||
               !textures.empty();
    }
};

class CapturedCommandList;

// One command record of the front end: the stream that records go to and, for a capture, the patch tables
// of its bytes and the state the capture leaves behind.
struct CommandRecord {
    CommandRecord();
    ~CommandRecord();
    CommandRecord(const CommandRecord&) = delete;
    CommandRecord& operator=(const CommandRecord&) = delete;

    // The record is ready for the next capture: an empty stream and tables, no state; the lists it held
    // for its calls are released.
    void resetCapture();

    ThreadedStreamBuffer ring;
    // Only the tables are used here; the bytes are the ring's.
    PatchSet patches;
    bool unresolved = false;
    bool programsSet = false;
    uint8_t stageBytes[6] = {};
    // -1: no fog command; -2: fog was switched off last; else the position of the last fog record.
    int32_t fogRecordOffset = -1;
    // The lists called inside the capture: the list made from it holds them for as long as it lives.
    DynamicArray<CapturedCommandList*> calledLists;
};

inline constexpr int32_t kFogOffsetUnchanged = -1;
inline constexpr int32_t kFogOffsetDisabled = -2;

// Writes the current values of a set's patches straight into its bytes.
void applyPatchesDirectly(PatchSet& set);

class CapturedCommandList {
public:
    // A list of the bytes with no patches (the bytes must end with the return command to be replayed).
    CapturedCommandList(const void* bytes, uint32_t size);
    // The list of a finished capture: its bytes, patch tables, fog record and stage state.
    CapturedCommandList(const void* bytes, uint32_t size, CommandRecord& record);
    CapturedCommandList(const CapturedCommandList&) = delete;
    CapturedCommandList& operator=(const CapturedCommandList&) = delete;

    // Replays the list through the installed device: recorded for the render thread, with the current
    // property values, when the device records; else patched and run at once. A device that cannot
    // capture reports the call.
    void call();

    void retain() { references.fetch_add(1, std::memory_order_relaxed); }
    // Drops a reference; the last one destroys the list.
    void release();
    int32_t referenceCount() const { return references.load(std::memory_order_acquire); }

    const uint8_t* data() const { return mainSet.bytes.data(); }
    uint32_t size() const { return static_cast<uint32_t>(mainSet.bytes.size()); }
    const PatchSet& getMainSet() const { return mainSet; }
    const PatchSet& getFogSet() const { return fogSet; }
    int32_t getFogOffset() const { return fogOffset; }
    bool hasStageState() const { return stageState; }
    const uint8_t* getStageBytes() const { return stageBytes; }

    // Appends bytes [offset, offset + length) of the main set to the fog set, with the patches that lie in
    // them; returns where they start in the fog set.
    uint32_t extractRange(uint32_t offset, uint32_t length);
    // Reads the main set's patch values from a command stream into its bytes (the render thread's side of a
    // call); false after a report when the stream runs out or a patch lies outside the bytes.
    bool readPatchValues(ThreadedStreamBuffer& ring);
    // Writes the current values straight into the main set's bytes (a call that runs at once).
    void applyPatches() { applyPatchesDirectly(mainSet); }
    // What a call leaves in the device besides the commands: the fog record and the stage state.
    void applyCallState(GraphicsDevice& device, CommandRecord* currentRecord);

private:
    ~CapturedCommandList();

    PatchSet mainSet;
    PatchSet fogSet;
    bool stageState = false;
    uint8_t stageBytes[6] = {};
    int32_t fogOffset = kFogOffsetUnchanged;
    DynamicArray<CapturedCommandList*> calledLists;
    std::atomic<int32_t> references{1};
};

// Writes the current values of a set's patches into a command stream, each as one aligned item. When
// record is given (the stream is an open capture), each value written gets a patch of that record in turn,
// so an enclosing list re-reads the same properties. False when the stream refuses an item.
bool writePatchValues(const PatchSet& set, ThreadedStreamBuffer& ring, CommandRecord* record);
} // namespace vireo
