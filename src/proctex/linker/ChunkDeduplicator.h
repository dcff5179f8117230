#pragma once
// Merges identical chunks before the image is laid out, so that the image holds each distinct record
// once, and optionally merges node records whose chunks turn out identical into one node. A chunk's
// children are made canonical before it is hashed, so chunks that differ only in duplicate children
// compare equal. Both merges are chosen by bits 0 and 1 of the de-duplication option word.

#include "proctex/linker/ImageChunk.h"
#include "proctex/linker/LinkerTypes.h"

#include <boost/unordered_set.hpp>

namespace vireo {

struct OutputNodeRecord;

struct ChunkHash {
    size_t operator()(const ImageChunk* c) const { return hashChunk(*c); }
};
struct ChunkEqual {
    bool operator()(const ImageChunk* a, const ImageChunk* b) const { return chunksEqual(*a, *b); }
};
using ChunkSet = boost::unordered_set<ImageChunk*, ChunkHash, ChunkEqual, LinkAllocator<ImageChunk*>>;

class ChunkDeduplicator {
public:
    explicit ChunkDeduplicator(const LinkEnvironment& environment);

    bool mergeChunks() const { return m_mergeChunks; }
    bool mergeNodes() const { return m_mergeNodes; }
    ImageChunk* canonicalChunk(ImageChunk* chunk);
    void canonicaliseReference(ImageRelocation& relocation);
    void mergeNodeTable(LinkVector<OutputNodeRecord>& nodes);
    LinkVector<uint32_t> takeRemap() { return std::move(m_remap); }

private:
    struct ChunkFrame {
        ImageChunk* chunk;
        size_t next;
    };

    ChunkSet m_chunks;
    LinkVector<ChunkFrame> m_stack;
    LinkVector<uint32_t> m_remap;
    bool m_mergeChunks = false;
    bool m_mergeNodes = false;
};

} // namespace vireo
