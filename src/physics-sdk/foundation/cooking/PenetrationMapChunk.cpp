// The PMAP chunk: tag, version and resolution, then bit-packed groups of grid points per closest
// triangle (each group a Morton-ordered cell list of 5-bit step codes with explicit coordinates where a
// step is too long), an end marker and one side bit per point. The reader takes every count, key and
// coordinate as outside data: a count must fit in the bits left, a key must name a triangle of the mesh
// and every decoded coordinate must stay inside the grid before a word is written.
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"
#include "physics-sdk/foundation/cooking/PenetrationMap.h"
#include "physics-sdk/foundation/cooking/RadixSorter.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

constexpr uint32_t kPmapBufferFirstBlock = 4096;
// Five bits give exactly the 32 values the code space uses: 0 to 25 for steps, 26 to 31 for
// explicit coordinates. The reader can therefore index usage with any code it reads.
constexpr uint32_t kPmapCodeBits = 5;
constexpr uint32_t kPmapKeyBits = 32;
constexpr uint32_t kPmapFirstExplicitCode = 26;
constexpr uint32_t kPmapCodeXGiven = 26;
constexpr uint32_t kPmapCodeYGiven = 27;
constexpr uint32_t kPmapCodeZGiven = 28;
constexpr uint32_t kPmapCodeXYGiven = 29;
constexpr uint32_t kPmapCodeXZGiven = 30;
// Also serves a change in y and z alone, which has no code of its own; x is then written although
// it did not change.
constexpr uint32_t kPmapCodeXYZGiven = 31;
constexpr uint32_t kPmapCodeCount = 32;

// The steps of the neighbour codes 0 to 25, as (x, y, z) changes.
constexpr int8_t kPmapSteps[kPmapFirstExplicitCode][3] = {
    {-1, 0, 0},  {1, 0, 0},   {0, -1, 0}, {0, 1, 0},   {0, 0, -1},   {0, 0, 1},  {-1, -1, 0},
    {1, 1, 0},   {-1, 1, 0},  {1, -1, 0}, {0, -1, -1}, {0, 1, 1},    {0, -1, 1}, {0, 1, -1},
    {-1, 0, -1}, {1, 0, 1},   {-1, 0, 1}, {1, 0, -1},  {-1, -1, -1}, {1, 1, 1},  {-1, -1, 1},
    {1, 1, -1},  {1, -1, -1}, {-1, 1, 1}, {1, -1, 1},  {-1, 1, -1}};

// The previous point's coordinates, carried from one cell list to the next, and how often each code was
// used.
struct PmapCoder {
    // Minus one on every axis lies just outside the grid, so every axis changes at the first point
    // written: (0, 0, 0) becomes step (1, 1, 1), code 19, and a first point farther away gets all
    // three coordinates.
    int32_t previous[3] = {-1, -1, -1};
    uint32_t usage[kPmapCodeCount] = {};
};

// Writer and reader must start from the same state, since every step is relative to the point
// before it. Both call this once per chunk and not per group, so a group's first point is coded
// against the last point of the group before.
void resetPmapCoordinates(PmapCoder& coder) {
    coder = PmapCoder{};
}

// Highest bit first, the order pmapReadBits rebuilds: 6 in 5 bits goes out as 0, 0, 1, 1, 0. Bits
// of value above the width are dropped, so the caller picks a width that holds it.
void pmapWriteBits(CookingBuffer& buffer, uint32_t value, uint32_t bits) {
    for (uint32_t b = bits; b-- > 0;) {
        buffer.writeBit(((value >> b) & 1) != 0);
    }
}

// Returns a value even when the data runs out; callers must check readFailed before they rely on
// it.
uint32_t pmapReadBits(CookingBuffer& buffer, uint32_t bits) {
    uint32_t value = 0;
    for (uint32_t b = 0; b < bits; ++b) {
        value = value * 2 + (buffer.readBit() ? 1u : 0u);
    }
    return value;
}

// The neighbour code of a step of at most one on every axis, or kPmapCodeCount for none.
uint32_t pmapNeighbourCode(const int32_t* step) {
    for (uint32_t code = 0; code < kPmapFirstExplicitCode; ++code) {
        if (kPmapSteps[code][0] == step[0] && kPmapSteps[code][1] == step[1] &&
            kPmapSteps[code][2] == step[2]) {
            return code;
        }
    }
    // A zero step also ends here, because the table has no entry for staying in place.
    return kPmapCodeCount;
}

// Names the axes that changed, so only those need coordinates. A combination without its own code
// falls through to the one that gives all three, which is always correct, only longer.
uint32_t pmapExplicitCode(const int32_t* step) {
    const bool x = step[0] != 0;
    const bool y = step[1] != 0;
    const bool z = step[2] != 0;
    if (x && !y && !z) {
        return kPmapCodeXGiven;
    }
    if (!x && y && !z) {
        return kPmapCodeYGiven;
    }
    if (!x && !y && z) {
        return kPmapCodeZGiven;
    }
    if (x && y && !z) {
        return kPmapCodeXYGiven;
    }
    if (x && !y && z) {
        return kPmapCodeXZGiven;
    }
    return kPmapCodeXYZGiven;
}

// The axes whose coordinates follow an explicit code, in the order they follow.
void pmapExplicitAxes(uint32_t code, bool* given) {
    given[0] = code == kPmapCodeXGiven || code == kPmapCodeXYGiven || code == kPmapCodeXZGiven ||
               code == kPmapCodeXYZGiven;
    given[1] = code == kPmapCodeYGiven || code == kPmapCodeXYGiven || code == kPmapCodeXYZGiven;
    given[2] = code == kPmapCodeZGiven || code == kPmapCodeXZGiven || code == kPmapCodeXYZGiven;
}

// Writes the point as a step code if it touches the previous one, else as a code and the changed
// coordinates. From (3, 4, 5), the point (4, 4, 4) is step (1, 0, -1), code 17, in 5 bits; (9, 4,
// 5) is code 26 followed by the x value 9. The values given are absolute positions, not
// differences, so they fit the coordinate width and need no sign.
void pmapWritePoint(CookingBuffer& buffer, PmapCoder& coder, const int32_t* point, uint32_t bits) {
    int32_t step[3];
    bool near = true;
    for (int a = 0; a < 3; ++a) {
        step[a] = point[a] - coder.previous[a];
        near = near && step[a] >= -1 && step[a] <= 1;
    }
    uint32_t code = near ? pmapNeighbourCode(step) : kPmapCodeCount;
    if (code == kPmapCodeCount) {
        code = pmapExplicitCode(step);
    }
    ++coder.usage[code];
    pmapWriteBits(buffer, code, kPmapCodeBits);
    if (code >= kPmapFirstExplicitCode) {
        bool given[3];
        pmapExplicitAxes(code, given);
        for (int a = 0; a < 3; ++a) {
            if (given[a]) {
                pmapWriteBits(buffer, static_cast<uint32_t>(point[a]), bits);
            }
        }
    }
    // The next step is measured from here; the reader updates its own copy in the same way, and
    // the two must stay equal point for point.
    std::memcpy(coder.previous, point, sizeof(coder.previous));
}

// One group's points (linear indices, in increasing order) as a cell list in Morton order.
bool writePmapCellList(CookingBuffer& buffer, PmapCoder& coder, const uint32_t* points, uint32_t count,
                       uint32_t n, uint32_t bits) {
    // The count goes first, at full width, because the list has no end mark. If the scratch
    // allocation below fails, it is already in the buffer with no points after it.
    pmapWriteBits(buffer, count, kPmapKeyBits);
    if (count == 0) {
        return true;
    }
    auto* codes = static_cast<uint32_t*>(allocateScratch(sizeof(uint32_t) * count, kScratchFlagsCallScratch));
    if (codes == nullptr) {
        return false;
    }
    for (uint32_t p = 0; p < count; ++p) {
        const uint32_t index = points[p];
        const uint32_t x = index % n;
        const uint32_t y = (index / n) % n;
        const uint32_t z = index / (n * n);
        if (z >= n) {
            reportInvalidOperation("a penetration map point lies beyond the grid", __FILE__, __LINE__);
        }
        // Morton order tends to put grid neighbours next to each other in the list, which lets
        // more points use the short step codes.
        codes[p] = pmapMortonCode(x, y, z, bits);
    }
    RadixSorter sorter;
    // Codes have at most 24 bits (3 x 8), so none is negative as a signed value and the signed
    // sort gives the same order as an unsigned one.
    sorter.sortIntegers(codes, count, kRadixSortSigned);
    const uint32_t* ranks = sorter.getRanks();
    for (uint32_t p = 0; p < count; ++p) {
        // Without ranks the points go out in the order given. The list still decodes, since each
        // code depends only on the point before it.
        const uint32_t index = points[ranks != nullptr ? ranks[p] : p];
        const int32_t point[3] = {int32_t(index % n), int32_t((index / n) % n), int32_t(index / (n * n))};
        pmapWritePoint(buffer, coder, point, bits);
    }
    freeScratch(codes);
    return true;
}

// Callers return this result directly as their failure. They pass their own line, so the report
// points at the check that failed.
bool pmapDamaged(PhysicsOutputStream* stream, int32_t line, const char* message) {
    if (stream != nullptr) {
        stream->report(kPhysicsErrorInternal, message, __FILE__, line);
        return false;
    }
    return reportPhysicsError(kPhysicsErrorInternal, __FILE__, line, nullptr, "%s", message);
}

// The bits a reader may still take (an upper bound: the byte being read counts whole).
uint64_t pmapBitsLeft(const CookingBuffer& buffer) {
    // Counting the current byte whole means a count that passes may still run out of data by a few
    // bits; the readFailed checks catch that.
    return buffer.bytesLeft() * 8 + 8;
}

} // namespace

// The width must hold n - 1: at n = 32 the largest coordinate is 31 and fits 5 bits, at n = 33 it
// is 32 and needs 6.
uint32_t pmapCoordinateBits(uint32_t n) {
    if (n <= 32) {
        return 5;
    }
    if (n <= 64) {
        return 6;
    }
    if (n <= 128) {
        return 7;
    }
    return n <= 256 ? 8 : 0;
}

// Example: x = 3, y = 1, z = 2 gives 6 from the lowest bits (y 2, x 4) and 40 from the next (z 8,
// x 32), so 46. Coordinate bits at or above the given width are ignored.
uint32_t pmapMortonCode(uint32_t x, uint32_t y, uint32_t z, uint32_t bits) {
    uint32_t code = 0;
    for (uint32_t i = 0; i < bits; ++i) {
        code |= ((z >> i) & 1) << (3 * i);
        code |= ((y >> i) & 1) << (3 * i + 1);
        code |= ((x >> i) & 1) << (3 * i + 2);
    }
    return code;
}

// Sorts the points by closest triangle, writes one group per triangle in rising key order, then
// the end key and the side bits. On failure a given buffer may already hold part of a chunk, so
// the caller must not use its contents after false.
bool PenetrationMap::save(const char* path, CookingBuffer* given) const {
    if (words == nullptr) {
        return false;
    }
    PmapCoder coder;
    resetPmapCoordinates(coder);
    // At most 256^3 = 16,777,216 points, so the narrowing loses nothing.
    const auto count = static_cast<uint32_t>(nCubed);
    auto* keys = static_cast<uint32_t*>(allocateScratch(sizeof(uint32_t) * count, kScratchFlagsCallScratch));
    auto* run = static_cast<uint32_t*>(allocateScratch(sizeof(uint32_t) * count, kScratchFlagsCallScratch));
    if (keys == nullptr || run == nullptr) {
        freeScratch(keys);
        freeScratch(run);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // The mask drops the two state bits, so inside and outside points of one triangle share a
        // group. It also keeps every key below the end key.
        keys[i] = words[i] & kPmapTriangleMask;
    }
    RadixSorter sorter;
    sorter.sortIntegers(keys, count, kRadixSortUnsigned);
    const uint32_t* ranks = sorter.getRanks();
    CookingBuffer own;
    CookingBuffer& buffer = given != nullptr ? *given : own;
    if (given == nullptr) {
        own.appendBlock(nullptr, kPmapBufferFirstBlock);
    }
    buffer.writeBytes("PMAP", 4);
    buffer.writeDword(kPmapVersion);
    buffer.writeDword(n);
    const uint32_t bits = pmapCoordinateBits(n);
    uint32_t expected = 0;
    bool anyGroup = false;
    bool written = ranks != nullptr;
    // The inner loop advances r past the whole run of equal keys, so this loop has no step of its
    // own.
    for (uint32_t r = 0; written && r < count;) {
        const uint32_t key = keys[ranks[r]];
        uint32_t size = 0;
        for (; r < count && keys[ranks[r]] == key; ++r) {
            run[size++] = ranks[r];
        }
        // Points without a triangle are left out; the reader fills the grid with fresh words
        // first, so they come back with no triangle.
        if (key == kPmapNoTriangle) {
            continue;
        }
        anyGroup = true;
        // A set bit means the key is one above the previous group's and is not written, saving 32
        // bits. Keys 0, 1, 5 go out as 1, 1, then 0 and the value 5.
        buffer.writeBit(key == expected);
        if (key != expected) {
            pmapWriteBits(buffer, key, kPmapKeyBits);
        }
        expected = key + 1;
        written = writePmapCellList(buffer, coder, run, size, n, bits);
    }
    // A map with no triangles still gets one group, empty and under the no-triangle key. The
    // reader accepts it because it checks a key against the mesh only when the group has cells.
    if (!anyGroup) {
        buffer.writeBit(false);
        pmapWriteBits(buffer, kPmapNoTriangle, kPmapKeyBits);
        pmapWriteBits(buffer, 0, kPmapKeyBits);
    }
    buffer.writeBit(false);
    pmapWriteBits(buffer, kPmapEndKey, kPmapKeyBits);
    for (uint32_t i = 0; i < count; ++i) {
        // One means inside. Bit 30 is not stored.
        buffer.writeBit((words[i] & kPmapOutsideBit) == 0);
    }
    // The bits need not end on a byte boundary, so this must come before the buffer is saved.
    buffer.flushBits();
    freeScratch(keys);
    freeScratch(run);
    if (written && path != nullptr) {
        written = buffer.saveToFile(path, "wb");
    }
    // Write errors are checked once here, for everything written above.
    return written && !buffer.writeFailed();
}

// Needs init first: the words must exist, and n must be the resolution of the chunk, since it sets
// the coordinate width and the number of side bits. A missing file or wrong header leaves the
// words as they were.
bool PenetrationMap::load(const char* path, CookingBuffer* given, PhysicsOutputStream* errorStream) {
    if (words == nullptr) {
        return false;
    }
    CookingBuffer own;
    if (given == nullptr) {
        if (path == nullptr || path[0] == '\0' || !own.openFile(path)) {
            return false;
        }
        char tag[4];
        for (char& c : tag) {
            c = static_cast<char>(own.readByte());
        }
        const uint32_t version = own.readDword();
        const uint32_t resolution = own.readDword();
        if (std::memcmp(tag, "PMAP", 4) != 0 || version != kPmapVersion || resolution != n ||
            own.readFailed()) {
            return pmapDamaged(errorStream, __LINE__, "the penetration map file's header does not match");
        }
    }
    CookingBuffer& buffer = given != nullptr ? *given : own;
    if (!loadBody(buffer, errorStream)) {
        // Damage may be found after some words were written, so the whole grid goes back to fresh
        // rather than keep half a map.
        std::memset(words, 0xFF, sizeof(uint32_t) * nCubed);
        return false;
    }
    return true;
}

bool PenetrationMap::loadBody(CookingBuffer& buffer, PhysicsOutputStream* errorStream) {
    PmapCoder coder;
    resetPmapCoordinates(coder);
    std::memset(words, 0xFF, sizeof(uint32_t) * nCubed);
    const uint32_t bits = pmapCoordinateBits(n);
    // Without a mesh the limit is 0, so any group that has cells is refused.
    const uint32_t triangleLimit = mesh != nullptr ? mesh->triangleCount : 0;
    // Adding one wraps this to 0, which matches the writer's first expected key.
    uint32_t previousKey = kPmapEndKey;
    for (;;) {
        const bool inOrder = buffer.readBit();
        const uint32_t key = inOrder ? previousKey + 1 : pmapReadBits(buffer, kPmapKeyBits);
        if (buffer.readFailed()) {
            return pmapDamaged(errorStream, __LINE__, "the penetration map ends inside its groups");
        }
        if (key == kPmapEndKey) {
            break;
        }
        previousKey = key;
        const uint32_t cells = pmapReadBits(buffer, kPmapKeyBits);
        // Each cell takes at least 5 bits: with 100 bytes left the bound is 808 bits, so at most
        // 161 cells pass. The product is taken in 64 bits because a 32-bit count times 5 could
        // wrap and look small.
        if (buffer.readFailed() || uint64_t(cells) * kPmapCodeBits > pmapBitsLeft(buffer) || cells > nCubed) {
            return pmapDamaged(errorStream, __LINE__, "a penetration map cell count runs past the data");
        }
        if (cells != 0 && key >= triangleLimit) {
            return pmapDamaged(errorStream, __LINE__,
                               "a penetration map group names no triangle of the mesh");
        }
        for (uint32_t c = 0; c < cells; ++c) {
            const uint32_t code = pmapReadBits(buffer, kPmapCodeBits);
            ++coder.usage[code];
            if (code < kPmapFirstExplicitCode) {
                for (int a = 0; a < 3; ++a) {
                    // Signed coordinates let a step below 0 show up as a negative value in the
                    // check that follows.
                    coder.previous[a] += kPmapSteps[code][a];
                }
            } else {
                bool given[3];
                pmapExplicitAxes(code, given);
                for (int a = 0; a < 3; ++a) {
                    if (given[a]) {
                        coder.previous[a] = static_cast<int32_t>(pmapReadBits(buffer, bits));
                    }
                }
            }
            const int32_t* p = coder.previous;
            if (buffer.readFailed()) {
                return pmapDamaged(errorStream, __LINE__, "the penetration map ends inside a cell list");
            }
            if (p[0] < 0 || p[1] < 0 || p[2] < 0 || uint32_t(p[0]) >= n || uint32_t(p[1]) >= n ||
                uint32_t(p[2]) >= n) {
                return pmapDamaged(errorStream, __LINE__, "a penetration map step leaves the grid");
            }
            // Storing the bare key clears bits 30 and 31 of the fresh word; the side bits below
            // restore bit 31, while bit 30 has to come from markDeepOutside. If a point is listed
            // twice, the later group wins.
            words[uint32_t(p[0]) + n * uint32_t(p[1]) + nSquared * uint32_t(p[2])] = key;
        }
    }
    // Refuses short data before the loop; at n = 256 the side bits alone take 2,097,152 bytes.
    if (nCubed > pmapBitsLeft(buffer)) {
        return pmapDamaged(errorStream, __LINE__, "the penetration map's side bits run past the data");
    }
    for (uint64_t i = 0; i < nCubed; ++i) {
        if (!buffer.readBit()) {
            words[i] |= kPmapOutsideBit;
        }
    }
    if (buffer.readFailed()) {
        return pmapDamaged(errorStream, __LINE__, "the penetration map ends inside its side bits");
    }
    return true;
}

} // namespace vireo::physicssdk
