#include "culling/VisibilityRuntime.h"

#include <cstring>
#include <new>

namespace vireo {

namespace {

inline constexpr uint32_t kAreaEntryBytes = 20;
inline constexpr uint32_t kAreaPortalBytes = 16;
inline constexpr uint32_t kPolygonEntryBytes = 12;
inline constexpr uint32_t kObjectBoxBytes = 24;

template <typename T> T* runtimeAlignUp(void* at, uintptr_t alignment) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(at);
    return reinterpret_cast<T*>((value + alignment - 1) & ~(alignment - 1));
}

struct AreaEntryWords {
    uint32_t firstPortal;
    uint32_t portalCount;
    uint32_t firstObject;
    uint32_t objectCount;
    uint32_t boxEntry;
};

AreaEntryWords runtimeReadArea(const VisibilityData& data, uint32_t area) {
    const uint32_t at = data.word(kVisibilityHeaderAreas) + area * kAreaEntryBytes;
    return {data.word(at), data.word(at + 4), data.word(at + 8), data.word(at + 12), data.word(at + 16)};
}

float runtimeReadFloat(const VisibilityData& data, uint32_t offset) {
    const uint32_t bits = data.word(offset);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

Vector3 runtimeReadPoint(const VisibilityData& data, uint32_t offset) {
    return {runtimeReadFloat(data, offset), runtimeReadFloat(data, offset + 4),
            runtimeReadFloat(data, offset + 8)};
}

// Whether [offset, offset + count * size) lies inside the block (offset 0 only for an empty range).
bool runtimeRangeFits(uint32_t size, uint32_t offset, uint64_t count, uint32_t elementBytes) {
    if (count == 0) {
        return true;
    }
    return offset != 0 && (offset & 3u) == 0 && offset + count * elementBytes <= size;
}

bool runtimeAreaFits(const VisibilityData& data, uint32_t size, const AreaEntryWords& area) {
    const uint32_t portals = data.word(kVisibilityHeaderAreaPortals);
    if (!runtimeRangeFits(size, portals, uint64_t{area.firstPortal} + area.portalCount, kAreaPortalBytes) ||
        !runtimeRangeFits(size, data.word(kVisibilityHeaderAreaObjects),
                          uint64_t{area.firstObject} + area.objectCount, 4) ||
        !runtimeRangeFits(size, data.word(kVisibilityHeaderPolygons), uint64_t{area.boxEntry} + 2,
                          kPolygonEntryBytes)) {
        return false;
    }
    const uint32_t areaCount = data.word(kVisibilityHeaderAreaCount);
    for (uint32_t p = area.firstPortal; p < area.firstPortal + area.portalCount; ++p) {
        const uint32_t at = portals + p * kAreaPortalBytes;
        if ((data.word(at) & kAreaPortalTargetMask) >= areaCount) {
            return false;
        }
        const uint32_t gates = data.word(at + 8);
        const uint32_t first = gates >> 12;
        const uint32_t count = gates & 0xFFFu;
        if (!runtimeRangeFits(size, data.word(kVisibilityHeaderGates), uint64_t{first} + count, 4)) {
            return false;
        }
        for (uint32_t g = first; g < first + count; ++g) {
            const int32_t gate = static_cast<int32_t>(data.word(data.word(kVisibilityHeaderGates) + g * 4));
            if (gate >= static_cast<int32_t>(data.portalCount())) {
                return false;
            }
        }
    }
    return true;
}

// Every table the runtime and the area walk read lies inside the block, and every index they follow stays
// inside its table: a damaged block is never walked.
bool runtimeTablesFit(const VisibilityData& data) {
    const uint32_t size = data.word(kVisibilityHeaderTotalSize);
    if (size < kVisibilityHeaderBytes) {
        return false;
    }
    const uint32_t objects = data.objectCount();
    if (!runtimeRangeFits(size, data.word(kVisibilityHeaderObjectBoxes), objects, kObjectBoxBytes) ||
        (data.word(kVisibilityHeaderObjectsUnmapped) == 0 &&
         !runtimeRangeFits(size, data.word(kVisibilityHeaderObjectSlots), objects, 4)) ||
        !runtimeRangeFits(size, data.word(kVisibilityHeaderPortalSlots), data.portalCount(), 4)) {
        return false;
    }
    const uint32_t areaCount = data.word(kVisibilityHeaderAreaCount);
    if (!runtimeRangeFits(size, data.word(kVisibilityHeaderAreas), areaCount, kAreaEntryBytes)) {
        return false;
    }
    for (uint32_t a = 0; a < areaCount; ++a) {
        if (!runtimeAreaFits(data, size, runtimeReadArea(data, a))) {
            return false;
        }
    }
    return true;
}

// The first area whose box holds the point (boundaries included), or -1.
int32_t runtimeLocateArea(const VisibilityData& data, const Vector3& point) {
    const uint32_t areaCount = data.word(kVisibilityHeaderAreaCount);
    const uint32_t polygons = data.word(kVisibilityHeaderPolygons);
    for (uint32_t a = 0; a < areaCount; ++a) {
        const AreaEntryWords area = runtimeReadArea(data, a);
        const Vector3 low = runtimeReadPoint(data, polygons + area.boxEntry * kPolygonEntryBytes);
        const Vector3 high = runtimeReadPoint(data, polygons + (area.boxEntry + 1) * kPolygonEntryBytes);
        if (point.x >= low.x && point.x <= high.x && point.y >= low.y && point.y <= high.y &&
            point.z >= low.z && point.z <= high.z) {
            return static_cast<int32_t>(a);
        }
    }
    return -1;
}

// False when a gate of the portal is a portal of the data whose bit is clear (closed).
bool runtimeGatesOpen(const VisibilityRuntime& runtime, uint32_t portalAt) {
    const VisibilityData& data = *runtime.data;
    if (runtime.portalMask == nullptr) {
        return true;
    }
    const uint32_t gates = data.word(portalAt + 8);
    const uint32_t gateTable = data.word(kVisibilityHeaderGates);
    for (uint32_t g = gates >> 12; g < (gates >> 12) + (gates & 0xFFFu); ++g) {
        const int32_t gate = static_cast<int32_t>(data.word(gateTable + g * 4));
        if (gate >= 0 && (runtime.portalMask[gate >> 5] & (1u << (gate & 31))) == 0) {
            return false;
        }
    }
    return true;
}

struct AreaWalkScratch {
    uint32_t* visitedAreas;
    uint32_t* listedObjects;
    uint32_t* stack;
};

bool runtimeTakeScratch(const VisibilityRuntime& runtime, AreaWalkScratch& out) {
    const uint32_t areaWords = (runtime.data->word(kVisibilityHeaderAreaCount) + 31u) >> 5;
    const uint32_t objectWords = (runtime.data->objectCount() + 31u) >> 5;
    const uint64_t bytes =
        (uint64_t{areaWords} + objectWords + runtime.data->word(kVisibilityHeaderAreaCount)) * 4u;
    if (bytes > static_cast<uint64_t>(runtime.scratchEnd - runtime.scratchBegin)) {
        return false;
    }
    std::memset(runtime.scratchBegin, 0, static_cast<size_t>(bytes));
    auto* words = reinterpret_cast<uint32_t*>(runtime.scratchBegin);
    out = {words, words + areaWords, words + areaWords + objectWords};
    return true;
}

void runtimeListAreaObjects(const VisibilityData& data, const AreaEntryWords& area, const QueryView& view,
                            uint32_t* listed, ResultList& out) {
    const uint32_t table = data.word(kVisibilityHeaderAreaObjects);
    const uint32_t boxes = data.word(kVisibilityHeaderObjectBoxes);
    const uint32_t objectCount = data.objectCount();
    for (uint32_t i = area.firstObject; i < area.firstObject + area.objectCount; ++i) {
        const uint32_t object = data.word(table + i * 4);
        if (object >= objectCount || (listed[object >> 5] & (1u << (object & 31u))) != 0) {
            continue;
        }
        const Vector3 low = runtimeReadPoint(data, boxes + object * kObjectBoxBytes);
        const Vector3 high = runtimeReadPoint(data, boxes + object * kObjectBoxBytes + 12);
        const CenterExtentBox box{
            {(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f},
            {(high.x - low.x) * 0.5f, (high.y - low.y) * 0.5f, (high.z - low.z) * 0.5f}};
        if (view.planeCount > 0 && !boxInsidePlanesFast(box, view.planes, view.planeCount)) {
            continue;
        }
        listed[object >> 5] |= 1u << (object & 31u);
        out.append(static_cast<int32_t>(object));
    }
}

} // namespace

void BitSetView::attach(uint32_t* target, uint32_t byteCount, bool fill) {
    words = target;
    if (fill && target != nullptr) {
        std::memset(target, 0xFF, byteCount);
    }
}

void BitSetView::setBit(uint32_t index, bool value) {
    if (value) {
        words[index >> 5] |= 1u << (index & 31u);
    } else {
        words[index >> 5] &= ~(1u << (index & 31u));
    }
}

void QueryView::init() {
    cameraPosition = {0.0f, 0.0f, 0.0f};
    clipMatrix.setIdentity();
    planeCount = 0;
}

void VisibilityRuntime::bindData(const VisibilityData* block) {
    data = nullptr;
    if (block == nullptr || (block->word(0) & 0xFFFFu) != kVisibilityDataVersion ||
        !runtimeTablesFit(*block)) {
        return;
    }
    data = block;
}

void VisibilityRuntime::setPortalMask(void* runtime, const BitSetView& mask) {
    runtimeAlignUp<VisibilityRuntime>(runtime, alignof(VisibilityRuntime))->portalMask = mask.words;
}

VisibilityRuntime* createVisibilityRuntime(void* block, const VisibilityData* data) {
    auto* runtime = runtimeAlignUp<VisibilityRuntime>(block, alignof(VisibilityRuntime));
    new (runtime) VisibilityRuntime();
    runtime->scratchBegin = runtimeAlignUp<uint8_t>(reinterpret_cast<uint8_t*>(runtime) + 120, 16);
    runtime->scratchEnd = static_cast<uint8_t*>(block) + kVisibilityRuntimeBlockBytes;
    runtime->bindData(data);
    return runtime;
}

int32_t runVisibilityQuery(void* runtimeHandle, uint32_t flags, VisibilityResultSet& results,
                           const QueryView& view) {
    (void)flags;
    auto* runtime = runtimeAlignUp<VisibilityRuntime>(runtimeHandle, alignof(VisibilityRuntime));
    if (runtime->data == nullptr) {
        return kQueryErrorNoData;
    }
    const VisibilityData& data = *runtime->data;
    if (results.visibleList != nullptr) {
        results.visibleList->setCount(0);
    }
    if (results.areaList != nullptr) {
        results.areaList->setCount(0);
    }
    const int32_t start = runtimeLocateArea(data, view.cameraPosition);
    if (start < 0) {
        return kQueryErrorNoStartCell;
    }
    AreaWalkScratch scratch;
    if (!runtimeTakeScratch(*runtime, scratch)) {
        return kQueryErrorOutOfSpace;
    }
    uint32_t depth = 0;
    scratch.stack[depth++] = static_cast<uint32_t>(start);
    scratch.visitedAreas[start >> 5] |= 1u << (start & 31);
    const uint32_t portals = data.word(kVisibilityHeaderAreaPortals);
    while (depth > 0) {
        const uint32_t a = scratch.stack[--depth];
        const AreaEntryWords area = runtimeReadArea(data, a);
        if (results.areaList != nullptr) {
            results.areaList->append(static_cast<int32_t>(a));
        }
        if (results.visibleList != nullptr) {
            runtimeListAreaObjects(data, area, view, scratch.listedObjects, *results.visibleList);
        }
        for (uint32_t p = area.firstPortal; p < area.firstPortal + area.portalCount; ++p) {
            const uint32_t at = portals + p * kAreaPortalBytes;
            const uint32_t w = data.word(at);
            if ((w & kAreaPortalNeverPassed) != 0 ||
                ((w & kAreaPortalGated) != 0 && !runtimeGatesOpen(*runtime, at))) {
                continue;
            }
            const uint32_t target = w & kAreaPortalTargetMask;
            if ((scratch.visitedAreas[target >> 5] & (1u << (target & 31u))) == 0) {
                scratch.visitedAreas[target >> 5] |= 1u << (target & 31u);
                scratch.stack[depth++] = target;
            }
        }
    }
    const bool overflowed =
        (results.visibleList != nullptr && results.visibleList->count > results.visibleList->capacity) ||
        (results.areaList != nullptr && results.areaList->count > results.areaList->capacity);
    return overflowed ? kQueryErrorOutOfSpace : kQueryOk;
}

int32_t testVisibilityGuarded(const void* runtime, const Vector3& boxMin, const Vector3& boxMax) {
    (void)runtime;
    (void)boxMin;
    (void)boxMax;
    return 1;
}

} // namespace vireo
