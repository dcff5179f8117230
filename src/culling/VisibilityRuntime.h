#pragma once
// VisibilityRuntime: the record every visibility query runs against. It binds one VisibilityData block,
// owns the scratch arena from which every query takes its working memory, and holds the engine state the
// queries read: the open or closed bit of each portal of the data and an optional DiagnosticsSink. The
// runtime allocates nothing: the caller hands it one block of kVisibilityRuntimeBlockBytes and the record
// and its arena are laid out inside it. The engine's renderer scene creates one runtime per loaded scene
// data and keeps it for the data's lifetime.
//
// A block is bound only when it is version 18 and its whole layout (every section, count, offset, index
// and child reference the queries follow) lies inside it (checkVisibilityLayout); otherwise the runtime
// stays unbound and every query answers kQueryErrorNoData.

#include "culling/QueryContext.h"
#include "culling/VisibilityData.h"

#include <cstdint>

namespace vireo {

inline constexpr size_t kVisibilityRuntimeBlockBytes = 102400;
// The arena starts at the first 16-byte boundary at least this far past the record (or past its end).
inline constexpr size_t kVisibilityRuntimeRecordBytes = 120;

// The debugging interface an owner may install; the runtime only stores it.
class DiagnosticsSink {
public:
    virtual ~DiagnosticsSink() = default;
    virtual void drawLine(const float* from, const float* to, const float* colour) = 0;
    virtual void reserved() {}
    virtual void drawBox(const float* minimum, const float* maximum, const float* colour) = 0;
    virtual void drawQuad(const float* p0, const float* p1, const float* p2, const float* p3,
                          const float* colour) = 0;
    virtual void reportStatistic(const char* name, int32_t value) = 0;
};

// A bitset over caller-owned 32-bit words.
struct BitSetView {
    // Points the view at the words; with fill, every byte becomes 0xFF.
    void attach(uint32_t* target, uint32_t byteCount, bool fill);
    // Sets the bit when value is non-zero, clears it otherwise.
    void setBit(uint32_t index, bool value);
    bool getBit(uint32_t index) const { return (words[index >> 5] & (1u << (index & 31u))) != 0; }

    uint32_t* words = nullptr;
};

// A typed window on a section, carved from an arena; it holds an id from an id record.
struct RuntimeArrayView {
    ScratchArena* arena;
    const uint8_t* data;
    int32_t* idRecord;
    int32_t id;
    uint32_t elementSize;
    uint32_t count;
};

// The tile a zone belongs to: its record, data base and the remap words (the untiled default: tile 0, no
// record, the bound data as base and header, zero remap words).
struct TileView {
    int32_t tile;
    const uint8_t* tileRecord;
    const VisibilityData* tileData;
    const VisibilityData* header;
    uint32_t areaBase;
    uint32_t remapStart;
    uint32_t remapCount;
};

// What lookUpZone answers: the tile, the zone record (null: the node has no zone) and the zone's tile
// extension record (null without one). tile.tile is -1 when there is no zone.
struct ZoneView {
    TileView tile;
    const uint8_t* zone;
    const uint8_t* extension;
};

struct VisibilityRuntime {
    const VisibilityData* data;
    const uint8_t* source;
    RuntimeArrayView* topTreeView;
    uint32_t* portalMask;
    uint32_t clearedWord;
    uint32_t keptWord;
    RuntimeArrayView* zonePathView;
    uint32_t zonePathWidth;
    DiagnosticsSink* sink;
    ScratchArena arena;
    uint32_t clearedWords[5];
    ScratchArena* arenaLink;
    // {1, next id, 1}.
    int32_t idRecord[3];
    TileView tileCursor;

    void init(uint8_t* arenaBegin, size_t arenaSize);
    // Binds the data (or the data of the source record's third word) when it is a version-18 block whose
    // layout checks out; otherwise leaves the runtime unbound. Binding through a tile source record is not
    // supported: the runtime stays unbound.
    void bindData(const VisibilityData* block, const uint8_t* sourceRecord = nullptr);
    static void setDiagnosticsSink(void* runtime, DiagnosticsSink* sink);
    static void setPortalMask(void* runtime, const BitSetView& mask);

    bool portalOpen(int32_t portal) const {
        return portalMask == nullptr || portal < 0 || (portalMask[portal >> 5] & (1u << (portal & 31))) != 0;
    }
};

// The runtime record at the handle rounded up to 4 (null stays null).
VisibilityRuntime* visibilityRuntimeAt(const void* handle);

// Lays the runtime record out in the block (kVisibilityRuntimeBlockBytes, not null) and binds the data.
VisibilityRuntime* createVisibilityRuntime(void* block, const VisibilityData* data);

// The zone of a top-tree node (also cached in the runtime's tile cursor).
ZoneView lookUpZone(VisibilityRuntime& runtime, uint32_t node);
TileView selectTile(VisibilityRuntime& runtime, int32_t tile);

} // namespace vireo
