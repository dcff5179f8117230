// Chunk and node de-duplication over the output builder's node table.
#include "proctex/linker/ChunkDeduplicator.h"

#include "proctex/linker/LinkOutputBuilder.h"

namespace vireo {

// Replaces chunks of equal content by one canonical chunk and, if chosen, redirects nodes with
// equal records to the first of them. mergeNodeTable drives the work in node order; canonicalChunk
// walks each record's references through canonicaliseReference and m_stack, then looks the chunk
// up in m_chunks. m_remap grows along the way, so later records are compared with their node
// references already redirected.
ChunkDeduplicator::ChunkDeduplicator(const LinkEnvironment& environment) {
    uint32_t flags = environment.option(kLinkerOptionDedupFlags);
    m_mergeChunks = (flags & kDedupMergeChunks) != 0;
    m_mergeNodes = (flags & kDedupMergeNodes) != 0;
    m_chunks.max_load_factor(1.0f);
}

ImageChunk* ChunkDeduplicator::canonicalChunk(ImageChunk* chunk) {
    if (chunk->canonical != nullptr) {
        return chunk->canonical;
    }
    // Children first, without recursion: a chunk is hashed only once every chunk it references is
    // canonical. Each stack entry is a chunk whose relocations are being rewritten.
    LinkVector<ChunkFrame>& stack = m_stack;
    stack.clear();
    stack.push_back({chunk, 0});
    while (!stack.empty()) {
        ChunkFrame& frame = stack.back();
        ImageChunk* current = frame.chunk;
        if (frame.next < current->relocations.size()) {
            ImageRelocation& r = current->relocations[frame.next];
            if (r.kind == kRelocChunk && m_mergeChunks) {
                ImageChunk* child = r.chunk();
                if (child->canonical == nullptr) {
                    // Marks the child as in progress so that a reference cycle cannot loop.
                    child->canonical = child;
                    // The push can move the frames, so frame must not be used after it. next stays
                    // on this relocation, which is filled in when the child is popped.
                    stack.push_back({child, 0});
                    continue;
                }
                r.value = reinterpret_cast<uintptr_t>(child->canonical);
            } else {
                // This call never re-enters canonicalChunk, which would clear the stack in use:
                // chunk references arrive here only while m_mergeChunks is off.
                canonicaliseReference(r);
            }
            ++frame.next;
            continue;
        }
        // The set hashes by content, so a chunk must not change once it is inserted.
        auto [it, inserted] = m_chunks.insert(current);
        current->canonical = inserted ? current : *it;
        stack.pop_back();
        if (!stack.empty()) {
            ChunkFrame& parent = stack.back();
            parent.chunk->relocations[parent.next].value = reinterpret_cast<uintptr_t>(current->canonical);
            ++parent.next;
        }
    }
    return chunk->canonical;
}

void ChunkDeduplicator::canonicaliseReference(ImageRelocation& relocation) {
    if (relocation.kind == kRelocChunk && m_mergeChunks) {
        relocation.value = reinterpret_cast<uintptr_t>(canonicalChunk(relocation.chunk()));
    } else if (relocation.kind == kRelocNodeIndex && m_mergeNodes && relocation.value < m_remap.size()) {
        relocation.value = m_remap[static_cast<size_t>(relocation.value)];
    }
}

void ChunkDeduplicator::mergeNodeTable(LinkVector<OutputNodeRecord>& nodes) {
    m_chunks.clear();
    if (m_mergeNodes) {
        // Entries of nodes not yet reached are 0, so a node may refer only to earlier nodes; a
        // forward reference would be redirected to node 0.
        m_remap.assign(nodes.size(), 0);
    }
    bool merged = false;
    for (size_t i = 0; i < nodes.size(); ++i) {
        OutputNodeRecord& record = nodes[i];
        ImageChunk* canonical = canonicalChunk(record.recordChunk);
        // This has to follow canonicalChunk, whose walk sets canonical on the chunks that the
        // record references.
        if (record.secondChunk != nullptr && m_mergeChunks) {
            record.secondChunk =
                record.secondChunk->canonical != nullptr ? record.secondChunk->canonical : record.secondChunk;
        }
        if (m_mergeNodes) {
            m_remap[i] = static_cast<uint32_t>(i);
            // If nodes 0 and 1 are equal, m_remap[1] becomes 0. Nodes 2 and 3 that differ only in
            // naming 0 and 1 then compare equal too, and m_remap[3] becomes 2.
            if (canonical != record.recordChunk && canonical->ownerNode >= 0 &&
                static_cast<size_t>(canonical->ownerNode) < m_remap.size()) {
                m_remap[i] = static_cast<uint32_t>(canonical->ownerNode);
                merged = true;
            }
            for (uint32_t& d : record.dependencies) {
                if (d < m_remap.size()) {
                    d = m_remap[d];
                }
            }
            // Set before recordChunk is replaced, so that a duplicate does not overwrite the owner
            // of the canonical chunk.
            record.recordChunk->ownerNode = static_cast<int32_t>(i);
        }
        record.recordChunk = canonical;
    }
    // An empty remap from takeRemap means that no node index changed. Merged nodes keep their
    // place in the table.
    if (!merged) {
        m_remap.clear();
    }
}

} // namespace vireo
