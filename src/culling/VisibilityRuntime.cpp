/*
 * Lays a runtime record and its scratch arena out in a caller's block, binds scene data to it and
 * answers zone lookups. createVisibilityRuntime runs init before bindData, because binding reads
 * the arena bounds and the old view pointers. bindData carves two array views from the bottom of
 * the arena, and lookUpZone reads the first of them to turn a node into a zone record. Views are
 * taken and given back in stack order.
 */
#include "culling/VisibilityRuntime.h"

#include "culling/VisibilityLayout.h"

#include <cstring>
#include <new>

namespace vireo {

namespace {

inline constexpr size_t kRuntimeArrayViewBytes = 48;
static_assert(sizeof(RuntimeArrayView) <= kRuntimeArrayViewBytes, "a view is carved as a 48-byte block");

TileView runtimeUntiledView(const VisibilityData* data) {
    return {0, nullptr, data, data, 0, 0, 0};
}

// Takes the next id only once the allocation has succeeded, so a full arena returns null and
// leaves the id record as it was. The count is in 4-byte elements.
RuntimeArrayView* runtimeCarveView(VisibilityRuntime& runtime, uint32_t headerOffset, uint32_t count) {
    auto* view = static_cast<RuntimeArrayView*>(allocateAligned16(runtime.arena, kRuntimeArrayViewBytes));
    if (view == nullptr) {
        return nullptr;
    }
    view->arena = &runtime.arena;
    view->data = static_cast<const uint8_t*>(runtime.data->section(headerOffset));
    view->idRecord = runtime.idRecord;
    view->id = runtime.idRecord[1]++;
    view->elementSize = 4;
    view->count = count;
    return view;
}

// Moves both the next id and the arena top back to this view, which also drops whatever was carved
// after it. Views must therefore be released newest first.
void runtimeReleaseView(VisibilityRuntime& runtime, RuntimeArrayView* view) {
    if (view != nullptr) {
        view->idRecord[1] = view->id;
        runtime.arena.top = reinterpret_cast<uint8_t*>(view);
    }
}

} // namespace

void BitSetView::attach(uint32_t* target, uint32_t byteCount, bool fill) {
    words = target;
    if (fill && target != nullptr) {
        std::memset(target, 0xFF, byteCount);
    }
}

// The upper bits of the index choose the word and the low five the bit: index 37 is bit 5 of word
// 1.
void BitSetView::setBit(uint32_t index, bool value) {
    if (value) {
        words[index >> 5] |= 1u << (index & 31u);
    } else {
        words[index >> 5] &= ~(1u << (index & 31u));
    }
}

VisibilityRuntime* visibilityRuntimeAt(const void* handle) {
    // createVisibilityRuntime places the record through this same rounding, so the caller's
    // original block pointer works as a handle.
    return visibilityAlignHandle<VisibilityRuntime>(
        handle, 4 > alignof(VisibilityRuntime) ? 4 : alignof(VisibilityRuntime));
}

void VisibilityRuntime::init(uint8_t* arenaBegin, size_t arenaSize) {
    data = nullptr;
    source = nullptr;
    topTreeView = nullptr;
    portalMask = nullptr;
    clearedWord = 0;
    zonePathView = nullptr;
    zonePathWidth = 0;
    sink = nullptr;
    // The start is rounded up to 16 but the end is not moved, so the rounding costs up to 15
    // bytes: a start 8 bytes past a boundary with size 1000 leaves a capacity of 992.
    uint8_t* begin = visibilityAlignHandle<uint8_t>(arenaBegin, 16);
    arena.parent = nullptr;
    arena.begin = begin;
    arena.end = arenaBegin + arenaSize;
    arena.top = begin;
    arena.capacity = static_cast<size_t>(arena.end - begin);
    std::memset(clearedWords, 0, sizeof(clearedWords));
    arenaLink = &arena;
    idRecord[0] = idRecord[1] = idRecord[2] = 1;
    tileCursor.tile = -1;
    tileCursor.tileRecord = nullptr;
    tileCursor.tileData = nullptr;
    tileCursor.header = nullptr;
}

void VisibilityRuntime::bindData(const VisibilityData* block, const uint8_t* sourceRecord) {
    // The zone path view was carved last, so it goes first; the next id then returns to that of
    // the top tree view.
    runtimeReleaseView(*this, zonePathView);
    runtimeReleaseView(*this, topTreeView);
    arena.top = arena.begin;
    arena.capacity = static_cast<size_t>(arena.end - arena.begin);
    // The binding is cleared before the checks, so each early return below leaves data null.
    data = nullptr;
    source = nullptr;
    topTreeView = nullptr;
    zonePathView = nullptr;
    if (sourceRecord != nullptr) {
        // The engine never binds through a tile source record; tiled data is not walked here.
        return;
    }
    // Only the low 16 bits of the first word are compared as the version, and the layout is
    // checked only once that matches.
    if (block == nullptr || (block->word(0) & 0xFFFFu) != kVisibilityDataVersion ||
        !checkVisibilityLayout(*block)) {
        return;
    }
    data = block;
    // The low five bits of the header word are not part of the count: 0x65 gives 3 entries.
    topTreeView =
        runtimeCarveView(*this, kVisibilityHeaderZoneTable, block->word(kVisibilityHeaderTopTree) >> 5);
    // The product is taken in 64 bits because two 32-bit counts can overflow 32. Rounding up to
    // whole words, 10 slots of 7 bits make 70 bits and so 3 words.
    const uint64_t pathBits =
        uint64_t{block->word(kVisibilityHeaderZoneSlotCount)} * block->word(kVisibilityHeaderZonePathWidth);
    zonePathView =
        runtimeCarveView(*this, kVisibilityHeaderZonePaths, static_cast<uint32_t>((pathBits + 31u) >> 5));
    zonePathWidth = block->word(kVisibilityHeaderZonePathWidth);
    tileCursor = runtimeUntiledView(block);
}

void VisibilityRuntime::setDiagnosticsSink(void* runtime, DiagnosticsSink* diagnostics) {
    visibilityRuntimeAt(runtime)->sink = diagnostics;
}

void VisibilityRuntime::setPortalMask(void* runtime, const BitSetView& mask) {
    visibilityRuntimeAt(runtime)->portalMask = mask.words;
}

VisibilityRuntime* createVisibilityRuntime(void* block, const VisibilityData* data) {
    VisibilityRuntime* runtime = visibilityRuntimeAt(block);
    new (runtime) VisibilityRuntime();
    const size_t recordBytes = sizeof(VisibilityRuntime) > kVisibilityRuntimeRecordBytes
                                   ? sizeof(VisibilityRuntime)
                                   : kVisibilityRuntimeRecordBytes;
    uint8_t* arenaBegin = reinterpret_cast<uint8_t*>(runtime) + recordBytes;
    // The end is measured from the block as passed in, so bytes lost to aligning the record come
    // out of the arena and not from beyond the block.
    uint8_t* blockEnd = static_cast<uint8_t*>(block) + kVisibilityRuntimeBlockBytes;
    runtime->init(arenaBegin, static_cast<size_t>(blockEnd - arenaBegin));
    runtime->bindData(data);
    return runtime;
}

TileView selectTile(VisibilityRuntime& runtime, int32_t tile) {
    // Untiled data has the one tile 0.
    (void)tile;
    runtime.tileCursor = runtimeUntiledView(runtime.data);
    return runtime.tileCursor;
}

ZoneView lookUpZone(VisibilityRuntime& runtime, uint32_t node) {
    ZoneView view{};
    view.tile.tile = -1;
    const RuntimeArrayView* table = runtime.topTreeView;
    if (table == nullptr || table->data == nullptr || node >= table->count) {
        return view;
    }
    uint32_t offset;
    // The entry is copied out bytewise, which needs no alignment. It is an offset from the start
    // of the data, and 0 marks a node without a zone.
    std::memcpy(&offset, table->data + node * table->elementSize, sizeof(offset));
    if (offset == 0) {
        return view;
    }
    view.zone = runtime.data->bytes() + offset;
    view.extension = nullptr;
    // The runtime's tile cursor changes only when a zone is found; the early returns leave it
    // alone.
    view.tile = selectTile(runtime, 0);
    return view;
}

} // namespace vireo
