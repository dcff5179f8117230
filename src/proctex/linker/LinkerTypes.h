#pragma once
// Shared types of the procedural package linker: the labelled containers it allocates through, the
// message list a link collects (delivered to the caller only when the result is written), the options
// words and the little helpers that read stored little-endian words.

#include "core/memory/LabeledAllocator.h"
#include "core/memory/MemoryLabel.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vireo {

// Everything the linker allocates: graphs, documents, chunks, the image.
inline constexpr MemoryLabel kMemLabelProceduralLinker = kMemLabelDefault;

template <typename T> using LinkAllocator = LabeledAllocator<T, kMemLabelProceduralLinker>;
template <typename T> using LinkVector = std::vector<T, LinkAllocator<T>>;
template <typename K> using LinkSet = std::set<K, std::less<K>, LinkAllocator<K>>;
template <typename K, typename V>
using LinkMap = std::map<K, V, std::less<K>, LinkAllocator<std::pair<const K, V>>>;
using LinkText = std::basic_string<char, std::char_traits<char>, LinkAllocator<char>>;
using LinkBytes = LinkVector<uint8_t>;

// Message codes a link collects (level 2 refuses the package, levels 0 and 1 only inform).
inline constexpr int32_t kLinkMessageShortData = 1001;  // data shorter than it claims, or out of its bounds
inline constexpr int32_t kLinkMessageNoMagic = 1002;    // the container does not start with its magic
inline constexpr int32_t kLinkMessageBadVersion = 1003; // major version 1 or above 3
inline constexpr int32_t kLinkMessageNoGraph = 2001;    // the container holds no graph entry
inline constexpr int32_t kLinkMessageBadGraph = 2002;   // a graph entry names bytes or nodes it does not have
inline constexpr int32_t kLinkMessageNoIdLeft = 2003;   // renumbering ran out of 32-bit ids
inline constexpr int32_t kLinkMessageNodeTooLarge = 12289;  // a node the size limit cannot reduce
inline constexpr int32_t kLinkMessageOutputRenamed = 12290; // an output id collided, no rename callback
inline constexpr int32_t kLinkMessageInputRenamed = 12291;  // an input id collided, no rename callback
inline constexpr int32_t kLinkMessageBadNodeData = 12292;   // node data that cannot be translated
inline constexpr int32_t kLinkMessageTooManySlots =
    12293; // the link needs more value slots than 16 bits hold

// Message levels.
inline constexpr int32_t kLinkLevelInfo = 0;
inline constexpr int32_t kLinkLevelWarning = 1;
inline constexpr int32_t kLinkLevelError = 2;

// Shared input ids that several packages may declare for one value.
inline constexpr uint32_t kSharedInputA = 0x80000000u;
inline constexpr uint32_t kSharedInputB = 0x80000001u;

// The four option words every context of a linker reads through a pointer.
struct LinkerOptions {
    uint32_t words[4] = {0, 255, 0, 255};
};
inline constexpr int kLinkerOptionDedupFlags = 1;   // bit 0 merge chunks, bit 1 merge nodes
inline constexpr int kLinkerOptionMaxImageSize = 2; // 0: no limit
inline constexpr int kLinkerOptionAliasFlags = 3;   // bit 0 kSharedInputA, bit 1 kSharedInputB
inline constexpr uint32_t kDedupMergeChunks = 1u;
inline constexpr uint32_t kDedupMergeNodes = 2u;

struct LinkMessage {
    int32_t level = 0;
    int32_t code = 0;
    LinkText text;
};

// Told of every id the context changes; the job forwards it to the caller's rename callback and returns
// false when there is none.
class LinkRenameSink {
public:
    virtual ~LinkRenameSink() = default;
    virtual bool forwardRename(int32_t kind, uint32_t oldId, uint32_t newId) = 0;
};

// The environment of one link: its messages, the target platform, the options and the job.
struct LinkEnvironment {
    LinkVector<LinkMessage> messages;
    int32_t platform = 0;
    const LinkerOptions* options = nullptr;
    LinkRenameSink* job = nullptr;
    // Set by the first error that makes the link's output unusable (damaged node data, too many slots);
    // the image is then not written.
    bool abandoned = false;

    void report(int32_t level, int32_t code, const char* text);
    // Reports once per link and abandons it.
    void abandon(int32_t code, const char* text);
    bool bigEndian() const { return platform == 5 || platform == 8; }
    uint32_t option(int word) const {
        return options != nullptr ? options->words[word] : LinkerOptions{}.words[word];
    }
};

inline uint32_t linkReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t linkReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline float linkBitsToFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline uint32_t linkFloatToBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

} // namespace vireo
