#pragma once
// The binary stream-write transfer kind: fields in transfer order, primitives in their natural width and
// the in-memory byte order, counts as 32-bit values before the elements, zero padding to a multiple of 4
// wherever a transfer aligns. Its interface to class transfers is the one described in StreamReader.h.

#include "core/containers/DynamicArray.h"

#include "serialize/ByteSwap.h"
#include "serialize/PagedStream.h"
#include "serialize/TransferFlags.h"

#include <cstdint>
#include <type_traits>

namespace vireo {

class StreamWriter {
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = true;
    static constexpr bool kSwapsBytes = false;

    // The caller opens cursor on a sink. targetPlatform -2 (kTargetPlatformRunning) means the running
    // platform; classes may write differently for particular targets. targetOptions is carried for them.
    explicit StreamWriter(uint32_t transferFlags = 0, int32_t target = kTargetPlatformRunning,
                          uint32_t options = 0)
        : flags(transferFlags), targetPlatform(target), targetOptions(options) {}
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    uint32_t getFlags() const { return flags; }
    bool hasFlag(uint32_t flag) const { return (flags & flag) != 0; }
    void setVersion(int32_t) {}

    // One primitive (taken by reference so that one class transfer serves every kind). Booleans are
    // written as one byte, 0 or 1.
    template <typename T> void transfer(T& value, const char* fieldName = nullptr, uint32_t metaFlags = 0) {
        (void)fieldName;
        (void)metaFlags;
        writeValue(static_cast<const T&>(value));
    }
    template <typename T> void writeValue(const T& value) {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "primitives only");
        if constexpr (std::is_same_v<T, bool>) {
            uint8_t byte = value ? 1 : 0;
            cursor.writeInline<1>(&byte);
        } else {
            cursor.writeInline<sizeof(T)>(&value);
        }
    }

    void align() { cursor.align(); }
    void writeRawBytes(const void* bytes, uint32_t count) { cursor.writeBlock(bytes, count); }
    void transferElementCount(uint32_t& count, uint32_t minElementBytes) {
        (void)minElementBytes;
        writeValue(count);
    }
    void transferDataBlockSize(uint32_t& count, const char* fieldName = nullptr, uint32_t metaFlags = 0) {
        (void)fieldName;
        (void)metaFlags;
        writeValue(count);
    }
    // The bytes, then alignment.
    void transferDataBlockBytes(uint32_t count, const void* buffer);
    // The element count, then the elements: numbers as one block, other primitives one by one.
    template <typename T>
    void transferArray(DynamicArray<T>& array, const char* fieldName = nullptr, uint32_t metaFlags = 0) {
        (void)fieldName;
        (void)metaFlags;
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "arrays of primitives only");
        uint32_t count = static_cast<uint32_t>(array.size());
        transferElementCount(count, sizeof(T));
        const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(T);
        if constexpr (kStreamArrayIsBulk<T>) {
            if (bytes <= 0xffffffffu) {
                if (count != 0) {
                    cursor.writeBlock(array.data(), static_cast<uint32_t>(bytes));
                }
                return;
            }
        }
        for (const T& element : array) {
            writeValue(element);
        }
    }

    uint32_t flags;
    StreamWriteCursor cursor;
    int32_t targetPlatform;
    uint32_t targetOptions;
};

// Three and four 32-bit words, inline: vectors and quaternions are most of what records hold.
inline void writeVector3(StreamWriter& writer, const void* words) {
    writer.cursor.writeInline<12>(words);
}
inline void writeVector4(StreamWriter& writer, const void* words) {
    writer.cursor.writeInline<16>(words);
}

inline void transferVector3(StreamWriter& writer, void* words) {
    writeVector3(writer, words);
}
inline void transferVector4(StreamWriter& writer, void* words) {
    writeVector4(writer, words);
}

} // namespace vireo
