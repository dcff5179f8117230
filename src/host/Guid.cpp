#include "host/Guid.h"

#include "core/strings/StringUtilities.h"

#include <cstring>

namespace vireo::host {

bool coCreateGuid(Guid& guid) {
    uint32_t words[4];
    const bool made = createGuid(words);
    // The words hold the 16 bytes little-endian, in the field order of the record.
    guid.data1 = words[0];
    guid.data2 = static_cast<uint16_t>(words[1] & 0xFFFF);
    guid.data3 = static_cast<uint16_t>(words[1] >> 16);
    for (int i = 0; i < 8; ++i) {
        guid.data4[i] = static_cast<uint8_t>(words[2 + i / 4] >> (8 * (i % 4)));
    }
    return made;
}

int stringFromGuid(const Guid& guid, char16_t* buffer, int capacity) {
    if (buffer == nullptr || capacity < kGuidTextLength + 1) {
        return 0;
    }
    static const char kDigits[] = "0123456789ABCDEF";
    int n = 0;
    auto putHex = [&](uint32_t value, int digits) {
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
            buffer[n++] = static_cast<char16_t>(kDigits[(value >> shift) & 15]);
        }
    };
    buffer[n++] = u'{';
    putHex(guid.data1, 8);
    buffer[n++] = u'-';
    putHex(guid.data2, 4);
    buffer[n++] = u'-';
    putHex(guid.data3, 4);
    buffer[n++] = u'-';
    putHex(guid.data4[0], 2);
    putHex(guid.data4[1], 2);
    buffer[n++] = u'-';
    for (int i = 2; i < 8; ++i) {
        putHex(guid.data4[i], 2);
    }
    buffer[n++] = u'}';
    buffer[n++] = 0;
    return n;
}

} // namespace vireo::host
