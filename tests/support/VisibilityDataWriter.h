#pragma once
// VisibilityDataWriter: writes the bytes of a precomputed visibility data block (culling/VisibilityData.h)
// from a plain description of areas, objects and portals -- the exact inverse of what the loader and the
// area walk read. Tests and benchmarks describe rooms joined by doors and get the block that a scene's
// VisibilitySceneData stores.

#include "culling/VisibilityRuntime.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace vireo {

struct VisibilityAreaPortalDescription {
    uint32_t targetArea = 0;
    // Portal indices of the data that must all be open for the walk to pass (none: always passed).
    std::vector<int32_t> gates;
    bool neverPassed = false;
};

struct VisibilityAreaDescription {
    Vector3 boxMin{0.0f, 0.0f, 0.0f};
    Vector3 boxMax{0.0f, 0.0f, 0.0f};
    std::vector<uint32_t> objects;
    std::vector<VisibilityAreaPortalDescription> portals;
};

struct VisibilityDataDescription {
    uint32_t version = kVisibilityDataVersion;
    // Per data object: its box and its slot in the holder's combined list (renderers, then portals).
    std::vector<Vector3> objectMin;
    std::vector<Vector3> objectMax;
    std::vector<int32_t> objectSlots;
    bool objectsUnmapped = false;
    // Per portal of the data: its slot in the combined list.
    std::vector<int32_t> portalSlots;
    std::vector<VisibilityAreaDescription> areas;

    // An object with its box, mapped to slot index; returns the object's index.
    uint32_t addObject(const Vector3& low, const Vector3& high, int32_t slot) {
        objectMin.push_back(low);
        objectMax.push_back(high);
        objectSlots.push_back(slot);
        return static_cast<uint32_t>(objectMin.size() - 1);
    }
};

namespace visibility_writer_detail {

inline void put(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}
inline void putFloat(std::vector<uint8_t>& bytes, uint32_t offset, float value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}
inline void putPoint(std::vector<uint8_t>& bytes, uint32_t offset, const Vector3& p) {
    putFloat(bytes, offset, p.x);
    putFloat(bytes, offset + 4, p.y);
    putFloat(bytes, offset + 8, p.z);
}
// Reserves a section of count x size bytes and stores its offset in the header word (0 when empty).
inline uint32_t section(std::vector<uint8_t>& bytes, uint32_t headerOffset, size_t count, uint32_t size) {
    if (count == 0) {
        return 0;
    }
    const uint32_t at = static_cast<uint32_t>(bytes.size());
    bytes.resize(bytes.size() + count * size, 0);
    put(bytes, headerOffset, at);
    return at;
}

} // namespace visibility_writer_detail

// The block's bytes in native order, or with every word reversed.
inline std::vector<uint8_t> writeVisibilityData(const VisibilityDataDescription& d, bool swapped = false) {
    using namespace visibility_writer_detail;
    std::vector<uint8_t> bytes(0xc0, 0);
    put(bytes, 0, (kVisibilityDataMagic << 16) | d.version);
    put(bytes, kVisibilityHeaderObjectCount, static_cast<uint32_t>(d.objectMin.size()));
    put(bytes, kVisibilityHeaderObjectsUnmapped, d.objectsUnmapped ? 1u : 0u);
    put(bytes, kVisibilityHeaderPortalCount, static_cast<uint32_t>(d.portalSlots.size()));
    put(bytes, kVisibilityHeaderAreaCount, static_cast<uint32_t>(d.areas.size()));
    uint32_t at = section(bytes, kVisibilityHeaderObjectBoxes, d.objectMin.size(), 24);
    for (size_t i = 0; i < d.objectMin.size(); ++i) {
        putPoint(bytes, at + static_cast<uint32_t>(i) * 24, d.objectMin[i]);
        putPoint(bytes, at + static_cast<uint32_t>(i) * 24 + 12, d.objectMax[i]);
    }
    at = section(bytes, kVisibilityHeaderObjectSlots, d.objectSlots.size(), 4);
    for (size_t i = 0; i < d.objectSlots.size(); ++i) {
        put(bytes, at + static_cast<uint32_t>(i) * 4, static_cast<uint32_t>(d.objectSlots[i]));
    }
    at = section(bytes, kVisibilityHeaderPortalSlots, d.portalSlots.size(), 4);
    for (size_t i = 0; i < d.portalSlots.size(); ++i) {
        put(bytes, at + static_cast<uint32_t>(i) * 4, static_cast<uint32_t>(d.portalSlots[i]));
    }
    size_t portalTotal = 0, objectTotal = 0, gateTotal = 0;
    for (const VisibilityAreaDescription& area : d.areas) {
        portalTotal += area.portals.size();
        objectTotal += area.objects.size();
        for (const VisibilityAreaPortalDescription& portal : area.portals) {
            gateTotal += portal.gates.size();
        }
    }
    const uint32_t areas = section(bytes, kVisibilityHeaderAreas, d.areas.size(), 20);
    const uint32_t polygons = section(bytes, kVisibilityHeaderPolygons, d.areas.size() * 2, 12);
    const uint32_t portals = section(bytes, kVisibilityHeaderAreaPortals, portalTotal, 16);
    const uint32_t objects = section(bytes, kVisibilityHeaderAreaObjects, objectTotal, 4);
    const uint32_t gates = section(bytes, kVisibilityHeaderGates, gateTotal, 4);
    uint32_t portal = 0, object = 0, gate = 0;
    for (size_t a = 0; a < d.areas.size(); ++a) {
        const VisibilityAreaDescription& area = d.areas[a];
        const uint32_t entry = areas + static_cast<uint32_t>(a) * 20;
        put(bytes, entry, portal);
        put(bytes, entry + 4, static_cast<uint32_t>(area.portals.size()));
        put(bytes, entry + 8, object);
        put(bytes, entry + 12, static_cast<uint32_t>(area.objects.size()));
        put(bytes, entry + 16, static_cast<uint32_t>(a * 2));
        putPoint(bytes, polygons + static_cast<uint32_t>(a) * 24, area.boxMin);
        putPoint(bytes, polygons + static_cast<uint32_t>(a) * 24 + 12, area.boxMax);
        for (uint32_t index : area.objects) {
            put(bytes, objects + object++ * 4, index);
        }
        for (const VisibilityAreaPortalDescription& p : area.portals) {
            uint32_t w = p.targetArea & kAreaPortalTargetMask;
            w |= p.gates.empty() ? 0u : kAreaPortalGated;
            w |= p.neverPassed ? kAreaPortalNeverPassed : 0u;
            put(bytes, portals + portal * 16, w);
            put(bytes, portals + portal * 16 + 8, (gate << 12) | static_cast<uint32_t>(p.gates.size()));
            for (int32_t g : p.gates) {
                put(bytes, gates + gate++ * 4, static_cast<uint32_t>(g));
            }
            ++portal;
        }
    }
    put(bytes, kVisibilityHeaderTotalSize, static_cast<uint32_t>(bytes.size()));
    if (swapped) {
        swapVisibilityDataWords(bytes.data(), bytes.size());
    }
    return bytes;
}

} // namespace vireo
