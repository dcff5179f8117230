/*
 * Merges equal vertices in one pass over the positions, using a hash table with chained buckets.
 * Kept vertices are packed to the front of the same array while remap records where each original
 * went, and the indices are rewritten only after the whole pass.
 */
#include "platform/VertexWelding.h"

#include "core/log/Log.h"

#include <cstring>

namespace vireo {

namespace {

constexpr int32_t kWeldingNoVertex = -1;

uint32_t weldingBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

uint32_t weldingBucket(const Vector3& position, uint32_t tableSize) {
    // Clearing the top bit drops the sign's effect: a flipped sign adds 0x80000000, and an odd
    // factor leaves that unchanged modulo 2^32. So 0.0 and -0.0 share a bucket. The final mask
    // needs tableSize to be a power of two.
    uint32_t h = (weldingBits(position.y) * 11u + weldingBits(position.x) - weldingBits(position.z) * 17u) &
                 0x7FFFFFFFu;
    h = ((((h >> 10) ^ h) >> 12) ^ h) & (tableSize - 1);
    return h;
}

} // namespace

bool weldVertexPositions(DynamicArray<Vector3>& positions, DynamicArray<uint16_t>& indices,
                         DynamicArray<uint16_t>& remap) {
    const size_t count = positions.size();
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] >= count) {
            VIREO_REPORT_ERROR("Vertex welding: an index names a vertex the mesh does not have");
            return false;
        }
    }
    uint32_t tableSize = 1;
    while (tableSize < count) {
        tableSize <<= 1;
    }
    // The bucket heads, then one chain link per kept vertex.
    DynamicArray<int32_t> block;
    block.resize(tableSize + count, kWeldingNoVertex);
    int32_t* heads = block.data();
    int32_t* next = block.data() + tableSize;
    remap.resize(count);
    uint32_t kept = 0;
    for (size_t j = 0; j < count; ++j) {
        const Vector3 position = positions[j];
        const uint32_t bucket = weldingBucket(position, tableSize);
        int32_t match = kWeldingNoVertex;
        for (int32_t t = heads[bucket]; t != kWeldingNoVertex; t = next[t]) {
            const Vector3& candidate = positions[static_cast<size_t>(t)];
            if (candidate.x == position.x && candidate.y == position.y && candidate.z == position.z) {
                match = t;
                break;
            }
        }
        if (match != kWeldingNoVertex) {
            remap[j] = static_cast<uint16_t>(match);
            continue;
        }
        remap[j] = static_cast<uint16_t>(kept);
        // kept never exceeds j, so this overwrites no position still to be read. With nothing
        // merged so far, it writes the vertex onto itself.
        positions[kept] = position;
        next[kept] = heads[bucket];
        heads[bucket] = static_cast<int32_t>(kept);
        ++kept;
    }
    if (kept == count) {
        return false;
    }
    positions.resize(kept);
    for (size_t i = 0; i < indices.size(); ++i) {
        indices[i] = remap[indices[i]];
    }
    return true;
}

} // namespace vireo
