/*
 * Builds captured command lists from finished captures and keeps the property values inside their
 * bytes current from one call to the next. A patch set pairs bytes with tables that say where such
 * values lie, and forEachPatchValue is the one walk over those tables: writing the values into a
 * stream, reading them back and updating bytes in place all go through it, so they agree on order
 * and sizes. The fog record is kept in a second patch set, because a call must also leave its fog
 * in the device object itself. Records and lists hold nested lists by reference count, and those
 * references move from the record to the list made from it.
 */
#include "gfx/device/CapturedCommandList.h"

#include "core/log/Log.h"
#include "gfx/device/CapturePropertySource.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/ThreadedGraphicsDevice.h"

#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

// Null until a source is installed; the look-ups below test it and fall back to their defaults.
CapturePropertySource* gCapturePropertySource = nullptr;

constexpr float kIdentityMatrix[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

// The current values of the patches, by kind; the cached source when the entry has one, else the global
// sheet's value, else the fixed default.
float currentFloat(const PatchEntry& entry) {
    // A cached address wins over the look-up by id. It is read again at every call, so the memory
    // behind it has to stay readable for as long as a list holds the entry.
    if (entry.cachedValue != nullptr) {
        return *static_cast<const float*>(entry.cachedValue);
    }
    // A look-up that returns false ends in the default at the bottom, whatever it may have left in
    // value.
    float value = kMissingPropertyFloat;
    if (gCapturePropertySource != nullptr &&
        gCapturePropertySource->globalFloat(static_cast<int32_t>(entry.nameId), value)) {
        return value;
    }
    return kMissingPropertyFloat;
}

ColorRGBA currentVector(const PatchEntry& entry) {
    if (entry.cachedValue != nullptr) {
        return *static_cast<const ColorRGBA*>(entry.cachedValue);
    }
    ColorRGBA value{};
    if (gCapturePropertySource != nullptr &&
        gCapturePropertySource->globalVector(static_cast<int32_t>(entry.nameId), value)) {
        return value;
    }
    return ColorRGBA{};
}

void currentMatrix(const PatchEntry& entry, float out[16]) {
    const float* source = static_cast<const float*>(entry.cachedValue);
    // The count starts at 16 because a cached address carries no length; only the global look-up
    // overwrites it. A global property of 4 floats therefore fails the test below and the identity
    // is copied, instead of 12 floats beyond its end.
    int32_t count = 16;
    if (source == nullptr && gCapturePropertySource != nullptr) {
        source = gCapturePropertySource->globalMatrix(static_cast<int32_t>(entry.nameId), count);
    }
    // A matrix of fewer than 16 floats is no matrix: the default stands in.
    std::memcpy(out, source != nullptr && count >= 16 ? source : kIdentityMatrix, 16 * sizeof(float));
}

int32_t currentInteger(const PatchEntry& entry) {
    if (entry.cachedValue != nullptr) {
        return *static_cast<const int32_t*>(entry.cachedValue);
    }
    int32_t value = kMissingPropertyInteger;
    if (gCapturePropertySource != nullptr &&
        gCapturePropertySource->globalInteger(static_cast<int32_t>(entry.nameId), value)) {
        return value;
    }
    return kMissingPropertyInteger;
}

void currentTextureRecord(const TexturePatchEntry& entry, uint8_t out[16]) {
    // Zeroed first, so that the record has defined bytes when no source is installed.
    std::memset(out, 0, 16);
    if (gCapturePropertySource != nullptr) {
        gCapturePropertySource->writeTextureRecord(entry.binding, entry.recordWord, out);
    }
}

void currentTextureMatrix(const TexturePatchEntry& entry, float out[16]) {
    // The source writes over the identity, so without a source the patch puts an identity matrix
    // into the bytes.
    std::memcpy(out, kIdentityMatrix, sizeof(kIdentityMatrix));
    if (gCapturePropertySource != nullptr) {
        gCapturePropertySource->writeTextureMatrix(entry.binding, entry.matrixId, out);
    }
}

// Visits every value of a set in the order the stream carries them: floats, vectors, matrices, textures
// (record, then matrix), integers. visit(bytes of the current value, size, offset in the set's bytes,
// texture entry or null, patch entry or null, table kind).
enum class PatchKind : uint8_t { kFloat, kVector, kMatrix, kTextureRecord, kTextureMatrix, kInteger };

// Each value is computed into a local right before its visit, so the pointer handed to visit is
// valid only during that call. A visitor that returns false ends the walk, and the walk then
// returns false. The order depends on nothing but the tables, which is why the values can travel
// through a stream without tags: a set with one float and one texture of both kinds gives visits
// of 4, 16 and 64 bytes on either side.
template <typename Visit> bool forEachPatchValue(const PatchSet& set, Visit&& visit) {
    for (const PatchEntry& e : set.floats) {
        const float v = currentFloat(e);
        if (!visit(&v, 4u, e.offset, PatchKind::kFloat, &e, nullptr)) {
            return false;
        }
    }
    for (const PatchEntry& e : set.vectors) {
        const ColorRGBA v = currentVector(e);
        if (!visit(&v, 16u, e.offset, PatchKind::kVector, &e, nullptr)) {
            return false;
        }
    }
    for (const PatchEntry& e : set.matrices) {
        float m[16];
        currentMatrix(e, m);
        if (!visit(m, 64u, e.offset, PatchKind::kMatrix, &e, nullptr)) {
            return false;
        }
    }
    for (const TexturePatchEntry& e : set.textures) {
        // The flags decide whether an entry gets one visit or two. With both bits set and an
        // offset of 100, the record is visited at 100 and the matrix at 116.
        if ((e.flags & kTexturePatchRecord) != 0) {
            uint8_t record[16];
            currentTextureRecord(e, record);
            if (!visit(record, 16u, e.offset, PatchKind::kTextureRecord, nullptr, &e)) {
                return false;
            }
        }
        if ((e.flags & kTexturePatchMatrix) != 0) {
            float m[16];
            currentTextureMatrix(e, m);
            if (!visit(m, 64u, e.offset + 16u, PatchKind::kTextureMatrix, nullptr, &e)) {
                return false;
            }
        }
    }
    for (const PatchEntry& e : set.integers) {
        const int32_t v = currentInteger(e);
        if (!visit(&v, 4u, e.offset, PatchKind::kInteger, &e, nullptr)) {
            return false;
        }
    }
    return true;
}

// The sum is formed in 64 bits so that a large offset cannot wrap round and pass: offset
// 0xFFFFFFFC with size 16 gives 0x10000000C here, but would give 12 in 32 bits.
bool patchFits(const PatchSet& set, uint32_t offset, uint32_t size) {
    return static_cast<uint64_t>(offset) + size <= set.bytes.size();
}

void reportPatchOutside(uint32_t offset, uint32_t size, uint32_t total) {
    char text[160];
    std::snprintf(
        text, sizeof(text),
        "A captured list's patch of %u bytes at offset %u lies outside its %u bytes; it is not applied", size,
        offset, total);
    VIREO_REPORT_ERROR(text);
}

// Copies a texture record over the one in the bytes, keeping the device's bit of its fourth word.
void copyTextureRecord(uint8_t* target, const void* source) {
    // The words are copied out and back with memcpy because the target may lie at any byte offset.
    // With a new fourth word of 0x205 and an old one of 0x100, the result is 0x305: the new bits
    // plus the kept one.
    uint32_t words[4];
    std::memcpy(words, source, 16);
    uint32_t oldFourth;
    std::memcpy(&oldFourth, target + 12, 4);
    words[3] = (words[3] & ~kTextureRecordKeptBit) | (oldFourth & kTextureRecordKeptBit);
    std::memcpy(target, words, 16);
}

void applyValue(PatchSet& set, const void* value, uint32_t size, uint32_t offset, PatchKind kind) {
    // A value that does not fit is reported and skipped; the caller's walk goes on with the next
    // one.
    if (!patchFits(set, offset, size)) {
        reportPatchOutside(offset, size, static_cast<uint32_t>(set.bytes.size()));
        return;
    }
    if (kind == PatchKind::kTextureRecord) {
        copyTextureRecord(set.bytes.data() + offset, value);
    } else {
        std::memcpy(set.bytes.data() + offset, value, size);
    }
}

} // namespace

// The source is borrowed: nothing here deletes it, so it has to outlive its use or be replaced by
// null first.
void setCapturePropertySource(CapturePropertySource* source) {
    gCapturePropertySource = source;
}

CapturePropertySource* getCapturePropertySource() {
    return gCapturePropertySource;
}

PatchSet::PatchSet()
    : bytes(kMemLabelGfxDynamicArrays), floats(kMemLabelGfxDynamicArrays), vectors(kMemLabelGfxDynamicArrays),
      matrices(kMemLabelGfxDynamicArrays), integers(kMemLabelGfxDynamicArrays),
      textures(kMemLabelGfxDynamicArrays) {}

// The bytes are left alone. A command record keeps its bytes in the ring and uses just these
// tables.
void PatchSet::clearTables() {
    floats.clear();
    vectors.clear();
    matrices.clear();
    integers.clear();
    textures.clear();
}

CommandRecord::CommandRecord() : calledLists(kMemLabelGfxDynamicArrays) {}

CommandRecord::~CommandRecord() {
    resetCapture();
}

// The references are given back before the array is cleared, since its raw pointers are the only
// trace of them. Once a list has been made from the record the array is empty already, so nothing
// is released twice.
void CommandRecord::resetCapture() {
    unresolved = false;
    programsSet = false;
    std::memset(stageBytes, 0, sizeof(stageBytes));
    fogRecordOffset = kFogOffsetUnchanged;
    ring.destroy();
    patches.clearTables();
    for (CapturedCommandList* list : calledLists) {
        list->release();
    }
    calledLists.clear();
}

// With a size of 0 the data pointer is not read and may be null.
CapturedCommandList::CapturedCommandList(const void* data, uint32_t size) {
    mainSet.bytes.resizeUninitialized(size);
    if (size != 0) {
        std::memcpy(mainSet.bytes.data(), data, size);
    }
}

// The patch offsets are copied unchanged, so data has to be the same byte sequence that the
// record's patches were noted against.
CapturedCommandList::CapturedCommandList(const void* data, uint32_t size, CommandRecord& record)
    : CapturedCommandList(data, size) {
    mainSet.floats = record.patches.floats;
    mainSet.vectors = record.patches.vectors;
    mainSet.matrices = record.patches.matrices;
    mainSet.integers = record.patches.integers;
    mainSet.textures = record.patches.textures;
    stageState = record.programsSet;
    std::memcpy(stageBytes, record.stageBytes, sizeof(stageBytes));
    // The lists this one calls stay alive with it: the record's references pass to the list.
    calledLists = record.calledLists;
    // Without this clear the record and the list would both release the same references.
    record.calledLists.clear();
    fogOffset = record.fogRecordOffset;
    // Up to here the offset is a position in the main bytes. The fog set is still empty, so a
    // record found at 240 is copied to position 0 and fogOffset becomes 0. The negative markers
    // for unchanged and disabled pass by untouched.
    if (fogOffset >= 0) {
        fogOffset = static_cast<int32_t>(extractRange(static_cast<uint32_t>(fogOffset), sizeof(FogRecord)));
    }
}

CapturedCommandList::~CapturedCommandList() {
    for (CapturedCommandList* list : calledLists) {
        list->release();
    }
}

void CapturedCommandList::release() {
    // fetch_sub returns the count before the subtraction, so 1 means that this was the last
    // reference. The acquire and release order makes what other threads wrote before their own
    // release visible to the thread that deletes.
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

uint32_t CapturedCommandList::extractRange(uint32_t offset, uint32_t length) {
    const auto start = static_cast<uint32_t>(fogSet.bytes.size());
    // A range outside the bytes contributes what lies inside them.
    const uint64_t end64 = static_cast<uint64_t>(offset) + length;
    // With 100 bytes in the set, offset 90 and length 32 copy bytes 90 to 99. An offset beyond the
    // end copies nothing, as the loop below then starts past its limit.
    const uint32_t end = end64 > mainSet.bytes.size() ? static_cast<uint32_t>(mainSet.bytes.size())
                                                      : static_cast<uint32_t>(end64);
    for (uint32_t i = offset; i < end; ++i) {
        fogSet.bytes.pushBack(mainSet.bytes[i]);
    }
    // A patch is carried when its first byte lies in the range, and its offset is moved to the new
    // place: for a range from 240 that starts at 0 in the fog set, a patch at 252 becomes one at
    // 12.
    const auto carry = [&](const DynamicArray<PatchEntry>& from, DynamicArray<PatchEntry>& to) {
        for (const PatchEntry& e : from) {
            if (e.offset >= offset && static_cast<uint64_t>(e.offset) < end64) {
                to.pushBack(PatchEntry{e.nameId, e.cachedValue, start + (e.offset - offset)});
            }
        }
    };
    carry(mainSet.floats, fogSet.floats);
    carry(mainSet.vectors, fogSet.vectors);
    carry(mainSet.matrices, fogSet.matrices);
    carry(mainSet.integers, fogSet.integers);
    return start;
}

// The counterpart of writePatchValues. It takes the sizes and places from the list's own tables
// and ignores the values that the walk computes, because those in the stream are the ones that
// were current when the call was recorded.
bool CapturedCommandList::readPatchValues(ThreadedStreamBuffer& ring) {
    bool fits = true;
    const bool read =
        forEachPatchValue(mainSet, [&](const void*, uint32_t size, uint32_t offset, PatchKind kind,
                                       const PatchEntry*, const TexturePatchEntry*) {
            // An exhausted stream stops the walk, whereas a value that does not fit its place lets
            // it go on.
            const void* value = ring.reserveRead(size, 4);
            if (value == nullptr) {
                return false;
            }
            if (!patchFits(mainSet, offset, size)) {
                // The rest of the values are still read, so that the stream stays in step.
                if (fits) {
                    // Just the first misfit of a call is reported.
                    reportPatchOutside(offset, size, this->size());
                }
                fits = false;
                return true;
            }
            if (kind == PatchKind::kTextureRecord) {
                copyTextureRecord(mainSet.bytes.data() + offset, value);
            } else {
                std::memcpy(mainSet.bytes.data() + offset, value, size);
            }
            return true;
        });
    if (!read) {
        VIREO_REPORT_ERROR("A captured list's patch values reach past the end of the command stream");
        return false;
    }
    return fits;
}

bool writePatchValues(const PatchSet& set, ThreadedStreamBuffer& ring, CommandRecord* record) {
    return forEachPatchValue(set, [&](const void* value, uint32_t size, uint32_t, PatchKind kind,
                                      const PatchEntry* entry, const TexturePatchEntry* texture) {
        // When the stream refuses an item, the values written before it stay in the stream.
        auto* target = static_cast<uint8_t*>(ring.reserveWrite(size, 4));
        if (target == nullptr) {
            return false;
        }
        std::memcpy(target, value, size);
        if (record == nullptr) {
            return true;
        }
        // Kept as an offset from the start of the buffer, since the list made from this capture
        // has its own copy of the bytes at another address.
        const auto at = static_cast<uint32_t>(target - ring.getBuffer());
        PatchSet& own = record->patches;
        switch (kind) {
        case PatchKind::kFloat:
            own.floats.pushBack(PatchEntry{entry->nameId, entry->cachedValue, at});
            break;
        case PatchKind::kVector:
            own.vectors.pushBack(PatchEntry{entry->nameId, entry->cachedValue, at});
            break;
        case PatchKind::kMatrix:
            own.matrices.pushBack(PatchEntry{entry->nameId, entry->cachedValue, at});
            break;
        case PatchKind::kInteger:
            own.integers.pushBack(PatchEntry{entry->nameId, entry->cachedValue, at});
            break;
        case PatchKind::kTextureRecord:
        case PatchKind::kTextureMatrix: {
            // Each item gets an entry of its own; a matrix entry points 16 bytes before the matrix.
            TexturePatchEntry copy = *texture;
            // An entry with both flags turns into two. A record written at 400 gets offset 400,
            // and its matrix written at 416 gets 400 as well, because the walk adds 16 to the
            // offset of a matrix.
            copy.flags = kind == PatchKind::kTextureRecord ? kTexturePatchRecord : kTexturePatchMatrix;
            copy.offset = kind == PatchKind::kTextureRecord ? at : at - 16u;
            own.textures.pushBack(copy);
            break;
        }
        }
        return true;
    });
}

void applyPatchesDirectly(PatchSet& set) {
    // The visitor lets the walk run to its end, so there is no result to look at; misfits are
    // reported one by one.
    forEachPatchValue(set, [&](const void* value, uint32_t size, uint32_t offset, PatchKind kind,
                               const PatchEntry*, const TexturePatchEntry*) {
        applyValue(set, value, size, offset, kind);
        return true;
    });
}

void CapturedCommandList::applyCallState(GraphicsDevice& device, CommandRecord* currentRecord) {
    // The fog values are refreshed before the record is copied out below; the other way round the
    // device would get the values of the capture or of the previous call.
    if (!fogSet.bytes.empty()) {
        applyPatchesDirectly(fogSet);
    }
    // Switching fog off changes the mode alone; the other fields of the device's fog record keep
    // their values.
    if (fogOffset == kFogOffsetDisabled) {
        device.fog.mode = kFogDisabled;
    } else if (fogOffset >= 0 && patchFits(fogSet, static_cast<uint32_t>(fogOffset), sizeof(FogRecord))) {
        std::memcpy(&device.fog, fogSet.bytes.data() + fogOffset, sizeof(FogRecord));
    }
    // The stage bytes go to the record that is open now, so a list called inside another capture
    // passes its stage state on to that one.
    if (stageState && currentRecord != nullptr) {
        std::memcpy(currentRecord->stageBytes, stageBytes, sizeof(stageBytes));
    }
}

void CapturedCommandList::call() {
    // The cast also fails for a null device, so a call before any device is installed ends in the
    // same report.
    auto* device = dynamic_cast<ThreadedGraphicsDevice*>(getGraphicsDevice());
    if (device == nullptr) {
        VIREO_REPORT_ERROR("A captured command list can only be called on the threaded device front end");
        return;
    }
    device->callCapturedList(this);
}

} // namespace vireo
