/*
 * Carves one caller-supplied block into chunks that are multiples of 8 bytes and hands out the
 * memory 8 bytes past a chunk's start. A request is rounded to a chunk size and tried against the
 * lists, tries, victim and top in an order that depends on its size. A release first checks the
 * pointer, then merges the chunk with free neighbours before binning it, so two free chunks never
 * touch, and the marking helpers rely on that. The bit maps, bins, victim and top are shared state
 * changed without a lock here, so calls must not overlap. Offset 0 stands for no chunk.
 */
#include "audio-engine/PoolAllocator.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <unistd.h>

namespace vireo {

// Chunks in the words of the design: the size of the chunk before (valid while that one is free), the
// size with the two in-use bits, and for free chunks the list links (and the trie links of large ones).
struct PoolAllocator::Chunk {
    // While the chunk before is in use, this word is the tail of that allocation's memory, which
    // is why an allocation costs four bytes and not eight.
    uint32_t previousFoot;
    uint32_t head;
    uint32_t next;
    uint32_t previous;
};

// The first four words match Chunk, so the same offset can be viewed either way. The 32 bytes fit
// because tries hold chunks of 256 bytes or more.
struct PoolAllocator::TreeChunk {
    uint32_t previousFoot;
    uint32_t head;
    uint32_t next;
    uint32_t previous;
    uint32_t child[2];
    // The node above, the offset of the bin word for a root, or 0 for a chunk that merely sits in
    // the ring of an equal-sized node.
    uint32_t parent;
    uint32_t index;
};

namespace {

// Bit 0 of a chunk's size word: the chunk before is in use; bit 1: this chunk is.
constexpr uint32_t kPoolPreviousInUse = 0x1;
constexpr uint32_t kPoolInUse = 0x2;
// Sizes are multiples of 8, so the low three bits of the size word are free for flags and must be
// masked off before the size is used.
constexpr uint32_t kPoolFlagBits = 0x7;
constexpr uint32_t kPoolAlignMask = 7;
constexpr uint32_t kPoolChunkOverhead = 4;
// From the chunk to the memory handed out: the two words before the links.
constexpr uint32_t kPoolChunkToMemory = 8;
// Two header words and two links: a smaller piece could not be put in a list once freed.
constexpr uint32_t kPoolMinimumChunk = 16;
constexpr uint32_t kPoolSmallBinShift = 3;
constexpr uint32_t kPoolTreeBinShift = 8;
constexpr uint32_t kPoolSmallBins = 32;
constexpr uint32_t kPoolTreeBins = 32;
constexpr uint32_t kPoolMaximumRequest = 0xFFFFFFC0u;
// After the last chunk: the fence and the segment record the design keeps there.
constexpr uint32_t kPoolTopFooter = 40;
constexpr uint32_t kPoolStateBytes = 464;
constexpr uint32_t kPoolDefaultMagic = 0x58585858;
constexpr uint32_t kPoolTrimThreshold = 0x200000;
constexpr uint32_t kPoolNonContiguous = 4;
constexpr uint32_t kPoolSegmentExternal = 8;

// Adds the size word and rounds up to 8: 100 bytes give 111 & ~7 = 104, while 0 to 12 bytes give
// the minimum of 16. The caller must refuse huge requests first, or the sum would wrap.
uint32_t poolChunkSizeOf(uint32_t bytes) {
    const uint32_t padded = (bytes + kPoolChunkOverhead + kPoolAlignMask) & ~kPoolAlignMask;
    return std::max(padded, kPoolMinimumChunk);
}

// Two bins per power of two, chosen by the bit below the highest: 512 to 767 go to bin 2 and 768
// to 1023 to bin 3. The last bin takes everything from 12 MB up.
uint32_t poolTreeIndex(uint32_t size) {
    const uint32_t x = size >> kPoolTreeBinShift;
    if (x == 0)
        return 0;
    if (x > 0xFFFF)
        return kPoolTreeBins - 1;
    const uint32_t k = 31u - uint32_t(__builtin_clz(x));
    return (k << 1) + ((size >> (k + (kPoolTreeBinShift - 1))) & 1);
}

// Left shift that brings the first size bit not already fixed by the bin to bit 31. Bin 3 fixes
// bits 9 and 8, so its shift is 24 and bit 7 decides the first branch.
uint32_t poolTreeShift(uint32_t index) {
    return index == kPoolTreeBins - 1 ? 0 : 31 - ((index >> 1) + kPoolTreeBinShift - 2);
}

// Mask of all bits above the given one: 0x8 gives 0xFFFFFFF0, and the top bit gives 0, meaning no
// larger bin exists.
uint32_t poolLeftBits(uint32_t bit) {
    return (bit << 1) | (0u - (bit << 1));
}

// The argument must not be zero, as the builtin has no defined result for it; callers test the map
// first.
uint32_t poolLowestIndex(uint32_t bits) {
    return uint32_t(__builtin_ctz(bits));
}

bool poolIsSmall(uint32_t size) {
    return (size >> kPoolSmallBinShift) < kPoolSmallBins;
}

} // namespace

// Nine words before the list heads, 66 for the lists, 32 trie roots and nine after make 116 words.
// The first chunk starts right behind them, so a new field means changing both numbers here.
static_assert(sizeof(uint32_t) * 116 == kPoolStateBytes, "the state's words");

// ---- offsets ----

PoolAllocator::Chunk* PoolAllocator::chunkAt(uint32_t offset) const {
    return reinterpret_cast<Chunk*>(reinterpret_cast<char*>(const_cast<PoolAllocator*>(this)) + offset);
}

PoolAllocator::TreeChunk* PoolAllocator::treeAt(uint32_t offset) const {
    return reinterpret_cast<TreeChunk*>(chunkAt(offset));
}

uint32_t PoolAllocator::offsetOf(const void* chunk) const {
    return uint32_t(static_cast<const char*>(chunk) - reinterpret_cast<const char*>(this));
}

uint32_t PoolAllocator::smallBinOffset(uint32_t index) const {
    return offsetOf(&m_smallBins[index << 1]);
}

// ---- creation ----

PoolAllocator* PoolAllocator::create(void* block, size_t size) {
    if (!block)
        return nullptr;
    const uintptr_t raw = reinterpret_cast<uintptr_t>(block);
    // Offsets are multiples of 8 from this start, so aligning it aligns all memory handed out. The
    // skipped bytes come off the size.
    const uintptr_t start = (raw + kPoolAlignMask) & ~uintptr_t{kPoolAlignMask};
    if (size < start - raw)
        return nullptr;
    size -= start - raw;
    const uint64_t page = uint64_t(std::max<long>(::sysconf(_SC_PAGESIZE), 1));
    // Keeps every offset in the block, and sums with a little slack, within 32 bits.
    const uint64_t limit = 0x100000000ull - (page + kPoolStateBytes + kPoolTopFooter);
    if (size < kPoolStateBytes + kPoolTopFooter + 1 || size >= limit)
        return nullptr;
    auto* heap = new (reinterpret_cast<void*>(start)) PoolAllocator();
    heap->m_magic = kPoolDefaultMagic;
    heap->m_trimCheck = kPoolTrimThreshold;
    heap->m_flags = kPoolNonContiguous;
    heap->m_footprint = heap->m_maxFootprint = uint32_t(size);
    heap->m_segmentBase = 0;
    heap->m_segmentSize = uint32_t(size);
    heap->m_segmentFlags = kPoolSegmentExternal;
    // An empty list is a head linked to itself, so inserting and unlinking need no null tests.
    for (uint32_t i = 0; i < kPoolSmallBins; ++i) {
        const uint32_t bin = heap->smallBinOffset(i);
        heap->chunkAt(bin)->next = heap->chunkAt(bin)->previous = bin;
    }
    // The rest of the block but the footer is the top chunk.
    const uint32_t end = (uint32_t(size) - kPoolTopFooter) & ~kPoolAlignMask;
    // A 4096-byte aligned block gives end 4056, so the top starts at 464 with 3592 bytes and the
    // fence goes to 4056.
    heap->m_leastAddress = kPoolStateBytes;
    heap->m_top = kPoolStateBytes;
    heap->m_topSize = end > kPoolStateBytes ? end - kPoolStateBytes : 0;
    heap->chunkAt(heap->m_top)->head = heap->m_topSize | kPoolPreviousInUse;
    // With an empty top the fence would land on the top's own size word and overwrite it.
    if (heap->m_topSize > 0)
        heap->chunkAt(heap->m_top + heap->m_topSize)->head = kPoolTopFooter;
    return heap;
}

// ---- bins ----

void PoolAllocator::insertSmall(uint32_t chunk, uint32_t size) {
    // New chunks go to the front, so the most recently freed one of a size is reused first. An
    // empty list uses the head itself as the first chunk.
    const uint32_t index = size >> kPoolSmallBinShift;
    const uint32_t bin = smallBinOffset(index);
    uint32_t first = bin;
    if (!(m_smallMap & (1u << index)))
        m_smallMap |= 1u << index;
    else
        first = chunkAt(bin)->next;
    chunkAt(bin)->next = chunk;
    chunkAt(first)->previous = chunk;
    chunkAt(chunk)->next = first;
    chunkAt(chunk)->previous = bin;
}

// The size must be the one the chunk was binned under, since it selects the map bit. Both links
// are equal just when the chunk is alone and both name the list head; then the bit is cleared.
void PoolAllocator::unlinkSmall(uint32_t chunk, uint32_t size) {
    const uint32_t index = size >> kPoolSmallBinShift;
    const uint32_t after = chunkAt(chunk)->next;
    const uint32_t before = chunkAt(chunk)->previous;
    if (after == before)
        m_smallMap &= ~(1u << index);
    chunkAt(after)->previous = before;
    chunkAt(before)->next = after;
}

// Descends by the size's bits until a child slot is empty or a node of equal size turns up. In bin
// 3, size 800 has bit 7 clear and goes left of a different-sized root, while 904 has it set and
// goes right. A node's own size is not ordered against its children, just its branch bits are
// shared with them.
void PoolAllocator::insertLarge(uint32_t chunk, uint32_t size) {
    const uint32_t index = poolTreeIndex(size);
    uint32_t* root = treeBinRoot(index);
    TreeChunk* x = treeAt(chunk);
    x->index = index;
    x->child[0] = x->child[1] = 0;
    if (!(m_treeMap & (1u << index))) {
        m_treeMap |= 1u << index;
        *root = chunk;
        // A root's parent is its bin (never read as a chunk: the root is known by the bin).
        x->parent = offsetOf(root);
        x->next = x->previous = chunk;
        return;
    }
    uint32_t at = *root;
    uint32_t bits = size << poolTreeShift(index);
    for (;;) {
        TreeChunk* t = treeAt(at);
        if ((t->head & ~kPoolFlagBits) != size) {
            uint32_t* child = &t->child[(bits >> 31) & 1];
            bits <<= 1;
            if (*child) {
                at = *child;
                continue;
            }
            *child = chunk;
            x->parent = at;
            x->next = x->previous = chunk;
            return;
        }
        // A chunk of the same size joins the ring of that node.
        const uint32_t after = t->next;
        t->next = chunk;
        treeAt(after)->previous = chunk;
        x->next = after;
        x->previous = at;
        // Zero tells unlinkLarge that no parent or child refers to this chunk, so leaving the ring
        // is enough.
        x->parent = 0;
        return;
    }
}

// Finds a replacement first, then rewires parent and children. An equal-sized ring neighbour is
// preferred; otherwise a leaf from below will do, because everything under a node shares the bits
// that led to it.
void PoolAllocator::unlinkLarge(uint32_t chunk) {
    TreeChunk* x = treeAt(chunk);
    const uint32_t parent = x->parent;
    uint32_t replacement = 0;
    if (x->previous != chunk) {
        const uint32_t after = x->next;
        replacement = x->previous;
        treeAt(after)->previous = replacement;
        treeAt(replacement)->next = after;
    } else {
        uint32_t* link = &x->child[1];
        replacement = *link;
        if (!replacement) {
            link = &x->child[0];
            replacement = *link;
        }
        if (replacement) {
            // The rightmost leaf below takes the node's place.
            for (;;) {
                uint32_t* down = &treeAt(replacement)->child[1];
                if (!*down)
                    down = &treeAt(replacement)->child[0];
                if (!*down)
                    break;
                link = down;
                replacement = *down;
            }
            *link = 0;
        }
    }
    // A ring member that is not the trie node is done once its neighbours are joined.
    if (!parent)
        return;
    uint32_t* root = treeBinRoot(x->index);
    if (*root == chunk) {
        *root = replacement;
        if (!replacement)
            m_treeMap &= ~(1u << x->index);
    } else {
        TreeChunk* up = treeAt(parent);
        if (up->child[0] == chunk)
            up->child[0] = replacement;
        else
            up->child[1] = replacement;
    }
    if (replacement) {
        TreeChunk* r = treeAt(replacement);
        r->parent = parent;
        // The leaf's old link was cleared above, so a replacement that was a direct child does not
        // become its own child.
        for (int side = 0; side < 2; ++side)
            if (const uint32_t child = x->child[side]) {
                r->child[side] = child;
                treeAt(child)->parent = replacement;
            }
    }
}

void PoolAllocator::insertChunk(uint32_t chunk, uint32_t size) {
    if (poolIsSmall(size))
        insertSmall(chunk, size);
    else
        insertLarge(chunk, size);
}

void PoolAllocator::unlinkChunk(uint32_t chunk, uint32_t size) {
    if (poolIsSmall(size))
        unlinkSmall(chunk, size);
    else
        unlinkLarge(chunk);
}

// A victim is in no bin, so the old one must be binned before it is overwritten or its bytes would
// be lost until a neighbour is freed. Size 0 means there is none.
void PoolAllocator::replaceVictim(uint32_t chunk, uint32_t size) {
    if (m_victimSize)
        insertChunk(m_victim, m_victimSize);
    m_victim = chunk;
    m_victimSize = size;
}

// ---- chunk marks ----

namespace {

// May set the previous-in-use bit without looking, since the chunk before a free chunk is in use.
// The following chunk must learn of the change too, or a later free would merge with this one.
template <typename C> void poolSetInUse(C* chunk, uint32_t size) {
    chunk->head = size | kPoolPreviousInUse | kPoolInUse;
    reinterpret_cast<C*>(reinterpret_cast<char*>(chunk) + size)->head |= kPoolPreviousInUse;
}

// Writes the size at both ends so the chunk after can find this start. It leaves that chunk's
// previous-in-use bit alone: a caller turning a used chunk free clears it first.
template <typename C> void poolSetFree(C* chunk, uint32_t size) {
    chunk->head = size | kPoolPreviousInUse;
    reinterpret_cast<C*>(reinterpret_cast<char*>(chunk) + size)->previousFoot = size;
}

} // namespace

void PoolAllocator::splitTaken(uint32_t chunk, uint32_t taken, uint32_t size, bool restIsVictim) {
    // Taking 256 from 264 leaves 8, too little for a chunk, so all 264 are handed out. Taking 24
    // from 48 leaves a free chunk of 24.
    const uint32_t rest = taken - size;
    if (rest < kPoolMinimumChunk) {
        poolSetInUse(chunkAt(chunk), taken);
        return;
    }
    chunkAt(chunk)->head = size | kPoolPreviousInUse | kPoolInUse;
    poolSetFree(chunkAt(chunk + size), rest);
    if (restIsVictim)
        replaceVictim(chunk + size, rest);
    else
        insertChunk(chunk + size, rest);
}

// ---- allocation ----

uint32_t PoolAllocator::takeSmallFromTrees(uint32_t size) {
    const uint32_t index = poolLowestIndex(m_treeMap);
    uint32_t best = m_treeBins[index];
    uint32_t bestRest = (treeAt(best)->head & ~kPoolFlagBits) - size;
    for (uint32_t at = best;;) {
        const TreeChunk* t = treeAt(at);
        at = t->child[0] ? t->child[0] : t->child[1];
        if (!at)
            break;
        const uint32_t rest = (treeAt(at)->head & ~kPoolFlagBits) - size;
        if (rest < bestRest) {
            bestRest = rest;
            best = at;
        }
    }
    unlinkLarge(best);
    splitTaken(best, bestRest + size, size, true);
    return best;
}

uint32_t PoolAllocator::takeLargeFromTrees(uint32_t size) {
    uint32_t best = 0;
    // The starting value makes chunks that are too small lose by wrapping: for size 1000 it is
    // 0xFFFFFC18, and a chunk of 904 gives 0xFFFFFFA0, which is not less.
    uint32_t bestRest = 0u - size;
    const uint32_t index = poolTreeIndex(size);
    uint32_t at = m_treeBins[index];
    if (at) {
        // Down the trie along the size's bits, keeping the best fit and the last right subtree passed.
        uint32_t bits = size << poolTreeShift(index);
        uint32_t rightSubtree = 0;
        for (;;) {
            const TreeChunk* t = treeAt(at);
            const uint32_t rest = (t->head & ~kPoolFlagBits) - size;
            if (rest < bestRest) {
                best = at;
                bestRest = rest;
                if (rest == 0)
                    break;
            }
            // A right branch not taken holds sizes above the request that share its longer prefix.
            // The last one passed is the tightest such group, so it is searched when the path
            // ends.
            const uint32_t right = t->child[1];
            at = t->child[(bits >> 31) & 1];
            if (right && right != at)
                rightSubtree = right;
            if (!at) {
                at = rightSubtree;
                break;
            }
            bits <<= 1;
        }
    }
    if (!at && !best) {
        // Nothing in this bin fits, but any chunk in a higher bin does, and the lowest used one
        // has the smallest.
        const uint32_t larger = poolLeftBits(1u << index) & m_treeMap;
        if (larger)
            at = m_treeBins[poolLowestIndex(larger)];
    }
    while (at) {
        const TreeChunk* t = treeAt(at);
        const uint32_t rest = (t->head & ~kPoolFlagBits) - size;
        if (rest < bestRest) {
            bestRest = rest;
            best = at;
        }
        at = t->child[0] ? t->child[0] : t->child[1];
    }
    // The designated victim serves when it fits at least as well.
    if (!best || bestRest >= m_victimSize - size)
        return 0;
    // The trie chunk is strictly tighter here. A victim smaller than the request wraps to a value
    // above any real remainder, so it does not block this. The new remainder is binned, leaving
    // the victim for small requests.
    unlinkLarge(best);
    splitTaken(best, bestRest + size, size, false);
    return best;
}

uint32_t PoolAllocator::allocateChunk(uint32_t size) {
    // Requests of at most 244 bytes have small chunks.
    if (poolIsSmall(size)) {
        // The low bits of the shifted map stand for this size and those above it. For 24 bytes the
        // index is 3, and a 32-byte chunk from list 4 is handed out whole.
        uint32_t index = size >> kPoolSmallBinShift;
        const uint32_t bits = m_smallMap >> index;
        if (bits & 0x3) {
            // This size's list, or the next one (a remainder of 8 bytes is no chunk).
            index += ~bits & 1;
            const uint32_t bin = smallBinOffset(index);
            const uint32_t chunk = chunkAt(bin)->next;
            unlinkSmall(chunk, index << kPoolSmallBinShift);
            poolSetInUse(chunkAt(chunk), index << kPoolSmallBinShift);
            return chunk;
        }
        // Other chunks are split just when the victim is too small, so small requests tend to be
        // cut from one place.
        if (size > m_victimSize) {
            if (bits) {
                // The lowest used list above gives the tightest fit. If 24 bytes find list 6, the
                // 48-byte chunk is split and its other 24 become the victim.
                const uint32_t larger = (bits << index) & poolLeftBits(1u << index);
                const uint32_t found = poolLowestIndex(larger);
                const uint32_t chunk = chunkAt(smallBinOffset(found))->next;
                const uint32_t taken = found << kPoolSmallBinShift;
                unlinkSmall(chunk, taken);
                splitTaken(chunk, taken, size, true);
                return chunk;
            }
            if (m_treeMap)
                return takeSmallFromTrees(size);
        }
    } else if (m_treeMap) {
        if (const uint32_t chunk = takeLargeFromTrees(size))
            return chunk;
    }
    if (size <= m_victimSize) {
        const uint32_t chunk = m_victim;
        // A victim of 40 serving 24 keeps 16 and moves up; serving 32 would leave 8, so the whole
        // chunk goes and the victim is cleared.
        const uint32_t rest = m_victimSize - size;
        if (rest >= kPoolMinimumChunk) {
            m_victim = chunk + size;
            m_victimSize = rest;
            poolSetFree(chunkAt(m_victim), rest);
            chunkAt(chunk)->head = size | kPoolPreviousInUse | kPoolInUse;
        } else {
            poolSetInUse(chunkAt(chunk), m_victimSize);
            m_victim = 0;
            m_victimSize = 0;
        }
        return chunk;
    }
    // Strictly less, so the top keeps at least 8 bytes and its size word stays in front of the
    // fence.
    if (size < m_topSize) {
        const uint32_t chunk = m_top;
        m_topSize -= size;
        m_top += size;
        chunkAt(m_top)->head = m_topSize | kPoolPreviousInUse;
        chunkAt(chunk)->head = size | kPoolPreviousInUse | kPoolInUse;
        return chunk;
    }
    return 0;
}

void* PoolAllocator::allocate(size_t bytes) {
    // Tested before narrowing to 32 bits, so a large size_t cannot be cut down to a small request.
    if (bytes >= kPoolMaximumRequest)
        return nullptr;
    const uint32_t chunk = allocateChunk(poolChunkSizeOf(uint32_t(bytes)));
    return chunk ? reinterpret_cast<char*>(chunkAt(chunk)) + kPoolChunkToMemory : nullptr;
}

// ---- release ----

uint32_t PoolAllocator::chunkOfPointer(const void* pointer) const {
    if (!pointer)
        return 0;
    const char* bytes = static_cast<const char*>(pointer);
    const char* base = reinterpret_cast<const char*>(this);
    if (bytes < base + m_leastAddress + kPoolChunkToMemory || bytes >= base + m_top)
        return 0;
    const uint32_t chunk = uint32_t(bytes - base) - kPoolChunkToMemory;
    if (chunk & kPoolAlignMask)
        return 0;
    const uint32_t head = chunkAt(chunk)->head;
    const uint32_t size = head & ~kPoolFlagBits;
    if (!(head & kPoolInUse) || size < kPoolMinimumChunk || uint64_t(chunk) + size > m_top)
        return 0;
    return chunk;
}

// Merges backward, then forward, and bins the result at the end unless it became part of the top
// or the victim. The chunk must be in use on entry.
void PoolAllocator::freeChunk(uint32_t chunk) {
    uint32_t size = chunkAt(chunk)->head & ~kPoolFlagBits;
    const uint32_t next = chunk + size;
    if (!(chunkAt(chunk)->head & kPoolPreviousInUse)) {
        // The size word before is valid as that chunk is free: at 1024 with 32 here, the merged
        // chunk starts at 992.
        const uint32_t before = chunkAt(chunk)->previousFoot;
        chunk -= before;
        size += before;
        if (chunk != m_victim) {
            // A neighbour leaves its bin under its old size, before merging: 128 and 136 bytes
            // come from lists, but their 264 belong in a trie.
            unlinkChunk(chunk, before);
        } else if ((chunkAt(next)->head & (kPoolInUse | kPoolPreviousInUse)) ==
                   (kPoolInUse | kPoolPreviousInUse)) {
            // The victim takes in the freed chunk and stays unbinned. If the chunk after is free
            // as well, the merge goes on below.
            m_victimSize = size;
            chunkAt(next)->head &= ~kPoolPreviousInUse;
            poolSetFree(chunkAt(chunk), size);
            return;
        }
    }
    if (!(chunkAt(next)->head & kPoolInUse)) {
        if (next == m_top) {
            m_topSize += size;
            m_top = chunk;
            chunkAt(chunk)->head = m_topSize | kPoolPreviousInUse;
            // The victim has become part of the top; keeping it would hand out the same bytes
            // twice.
            if (chunk == m_victim) {
                m_victim = 0;
                m_victimSize = 0;
            }
            // An external pool is never shrunk: the trim pass only re-arms its check.
            if (m_topSize > m_trimCheck)
                m_trimCheck = 0xFFFFFFFF;
            return;
        }
        if (next == m_victim) {
            m_victimSize += size;
            m_victim = chunk;
            poolSetFree(chunkAt(chunk), m_victimSize);
            return;
        }
        const uint32_t nextSize = chunkAt(next)->head & ~kPoolFlagBits;
        size += nextSize;
        unlinkChunk(next, nextSize);
        poolSetFree(chunkAt(chunk), size);
        if (chunk == m_victim) {
            m_victimSize = size;
            return;
        }
    } else {
        // The chunk after must see this one as free, or its own release would not merge back.
        chunkAt(next)->head &= ~kPoolPreviousInUse;
        poolSetFree(chunkAt(chunk), size);
    }
    insertChunk(chunk, size);
}

void PoolAllocator::free(void* pointer) {
    if (const uint32_t chunk = chunkOfPointer(pointer))
        freeChunk(chunk);
}

void* PoolAllocator::reallocate(void* pointer, size_t bytes) {
    if (!pointer)
        return allocate(bytes);
    if (bytes >= kPoolMaximumRequest)
        return nullptr;
    const uint32_t chunk = chunkOfPointer(pointer);
    if (!chunk)
        return nullptr;
    // A request of 0 bytes shrinks the chunk to the minimum of 16 and does not free it.
    const uint32_t size = poolChunkSizeOf(uint32_t(bytes));
    const uint32_t oldSize = chunkAt(chunk)->head & ~kPoolFlagBits;
    // The chunk before may be free, so its bit has to survive the rewriting of the size word.
    const uint32_t previousBit = chunkAt(chunk)->head & kPoolPreviousInUse;
    if (oldSize >= size) {
        // Shrinking: a remainder of a chunk or more is split off and freed.
        const uint32_t rest = oldSize - size;
        if (rest >= kPoolMinimumChunk) {
            chunkAt(chunk)->head = size | previousBit | kPoolInUse;
            // The remainder is dressed as an allocation of its own so that freeChunk can merge it
            // with what follows.
            poolSetInUse(chunkAt(chunk + size), rest);
            freeChunk(chunk + size);
        }
        return pointer;
    }
    if (chunk + oldSize == m_top && uint64_t(oldSize) + m_topSize > size) {
        // The top chunk follows: the allocation grows into it where it stands.
        const uint32_t total = oldSize + m_topSize;
        chunkAt(chunk)->head = size | previousBit | kPoolInUse;
        m_top = chunk + size;
        m_topSize = total - size;
        chunkAt(m_top)->head = m_topSize | kPoolPreviousInUse;
        return pointer;
    }
    // The old chunk stays in use until the copy is made, so the new one cannot overlap it and a
    // failure leaves it intact.
    void* moved = allocate(bytes);
    if (!moved)
        return nullptr;
    std::memcpy(moved, pointer, std::min<size_t>(oldSize - kPoolChunkOverhead, bytes));
    freeChunk(chunk);
    return moved;
}

// Counts the size word and any small remainder kept with the allocation; the usable memory is 4
// bytes less.
size_t PoolAllocator::chunkSize(const void* pointer) const {
    const uint32_t chunk = chunkOfPointer(pointer);
    return chunk ? chunkAt(chunk)->head & ~kPoolFlagBits : 0;
}

// Steps from chunk to chunk by size, so the cost grows with their number. The victim is counted on
// the way, as its in-use bit is clear; a size of 0 ends the walk, which could not advance.
size_t PoolAllocator::freeBytes() const {
    size_t total = m_topSize;
    for (uint32_t at = m_leastAddress; at < m_top;) {
        const uint32_t head = chunkAt(at)->head;
        const uint32_t size = head & ~kPoolFlagBits;
        if (!(head & kPoolInUse))
            total += size;
        if (size == 0)
            break;
        at += size;
    }
    return total;
}

} // namespace vireo
