#pragma once
// The peer library's reference-counted text for diagnostics and address patterns. Handles point at pooled
// nodes (taken 128 at a time from one process-wide free list) or at the shared empty node, which is never
// counted or freed. Texts of up to 112 bytes with their terminator live inside the node; longer ones in a
// heap block of twice their size. Counts change under each node's own lock, so handles to one text may
// live on several threads.
#include <cstdint>

namespace vireo {

class BitStream;
struct SharedStringNode;

class SharedString {
public:
    static constexpr uint32_t kInlineBytes = 112;

    SharedString();
    SharedString(const SharedString& other);
    SharedString& operator=(const SharedString& other);
    ~SharedString() { release(); }

    // Null or empty text gives the empty node.
    void assign(const char* text);
    // printf-style into a buffer of 8096 characters (always terminated), then assign.
    void format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Shares the other's node (the empty node when it has none).
    void copyFrom(const SharedString& other);
    // One count less; at zero the node goes back to the pool. The handle becomes empty.
    void release();
    // A 16-bit typed length, then that many bytes at the next byte boundary. False when the stream holds
    // too few; the handle is then empty.
    bool transferIn(BitStream& stream);

    const char* c_str() const;
    bool isEmpty() const;
    // The node's capacity in bytes (0 for the empty node) and its count, for tests and diagnostics.
    uint32_t capacity() const;
    int32_t references() const;

private:
    void takeNode(uint32_t bytes);

    SharedStringNode* m_node;
};

} // namespace vireo
