#pragma once
// Byte-order reversal of stream values.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vireo {

inline uint16_t byteSwap16(uint16_t v) {
    return __builtin_bswap16(v);
}
inline uint32_t byteSwap32(uint32_t v) {
    return __builtin_bswap32(v);
}
inline uint64_t byteSwap64(uint64_t v) {
    return __builtin_bswap64(v);
}

// Reverses the bytes of a value of 1, 2, 4 or 8 bytes in place (1-byte values are left as they are).
template <typename T> inline void byteSwapValue(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (sizeof(T) == 2) {
        uint16_t w;
        std::memcpy(&w, &value, 2);
        w = byteSwap16(w);
        std::memcpy(&value, &w, 2);
    } else if constexpr (sizeof(T) == 4) {
        uint32_t w;
        std::memcpy(&w, &value, 4);
        w = byteSwap32(w);
        std::memcpy(&value, &w, 4);
    } else if constexpr (sizeof(T) == 8) {
        uint64_t w;
        std::memcpy(&w, &value, 8);
        w = byteSwap64(w);
        std::memcpy(&value, &w, 8);
    } else {
        static_assert(sizeof(T) == 1, "stream values are 1, 2, 4 or 8 bytes");
    }
}

// Reverses the bytes of every unit-sized value in a block of byteCount bytes, in place: unit 2, 4 or 8 (any
// other unit leaves the block as it is); a tail shorter than a unit is left as it is.
inline void byteSwapUnits(void* bytes, size_t byteCount, uint32_t unit) {
    auto swapEach = [&](auto word) {
        uint8_t* p = static_cast<uint8_t*>(bytes);
        for (size_t i = 0; i + sizeof(word) <= byteCount; i += sizeof(word)) {
            std::memcpy(&word, p + i, sizeof(word));
            byteSwapValue(word);
            std::memcpy(p + i, &word, sizeof(word));
        }
    };
    switch (unit) {
    case 2:
        swapEach(uint16_t{});
        break;
    case 4:
        swapEach(uint32_t{});
        break;
    case 8:
        swapEach(uint64_t{});
        break;
    default:
        break;
    }
}

// Whether an array of T is stored exactly as it lies in memory (apart from byte order), so that its
// elements can be copied in one block: numbers of 1, 2, 4 or 8 bytes. Booleans are excluded (any stored
// byte other than 0 reads as true) and so are enumerations (read through their own type).
template <typename T>
inline constexpr bool kStreamArrayIsBulk =
    std::is_arithmetic_v<T> && !std::is_same_v<T, bool> &&
    (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);

} // namespace vireo
