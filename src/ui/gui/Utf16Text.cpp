/*
 * Converts, copies and frees the UTF-16 records that carry text. A record has no destructor and
 * plain assignment copies the pointer, so of several copies of an owned record exactly one may be
 * released. Functions that fill a record return the empty one when there is nothing to hold, which
 * makes release() harmless on their result.
 */
#include "ui/gui/Utf16Text.h"

#include "core/memory/MemoryManager.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptRuntimeSupport.h"
#include "system/UnicodeConversion.h"
#include "ui/fonts/FontAsset.h"

#include <cstring>

namespace vireo {

Utf16Text Utf16Text::fromUtf8(const char* text) {
    Utf16Text result;
    const size_t bytes = text != nullptr ? std::strlen(text) : 0;
    // The record's length is an int32: longer texts are cut where the count still fits.
    if (bytes == 0 || bytes > 0x3FFFFFFFu) {
        return result;
    }
    // One unit per input byte is always enough: a 2-byte character becomes 1 unit and a 4-byte
    // character becomes 2.
    auto* buffer = static_cast<uint16_t*>(VIREO_MALLOC(kMemLabelFont, bytes * sizeof(uint16_t)));
    if (buffer == nullptr) {
        return result;
    }
    size_t count = 0;
    if (!utf8ToUtf16Buffer(text, bytes, reinterpret_cast<char16_t*>(buffer), &count) || count == 0) {
        VIREO_FREE(kMemLabelFont, buffer);
        return result;
    }
    result.units = buffer;
    result.length = static_cast<int32_t>(count);
    result.owned = 1;
    return result;
}

Utf16Text Utf16Text::copyFrom(const uint16_t* source, int32_t count) {
    Utf16Text result;
    if (source == nullptr || count <= 0) {
        return result;
    }
    auto* buffer = static_cast<uint16_t*>(VIREO_MALLOC(kMemLabelFont, static_cast<size_t>(count) * 2));
    if (buffer == nullptr) {
        return result;
    }
    std::memcpy(buffer, source, static_cast<size_t>(count) * 2);
    result.units = buffer;
    result.length = count;
    result.owned = 1;
    return result;
}

void Utf16Text::release() {
    if (owned != 0) {
        VIREO_FREE(kMemLabelFont, const_cast<uint16_t*>(units));
    }
    units = nullptr;
    length = 0;
    owned = 0;
}

void Utf16Text::assign(const uint16_t* source, int32_t count) {
    // The copy is made before the old buffer is freed, so source may point into this record's own
    // text.
    Utf16Text copy = copyFrom(source, count);
    release();
    *this = copy;
}

bool Utf16Text::equals(const uint16_t* other, int32_t count) const {
    // The count test comes first because two empty records may both hold null units, which memcmp
    // must not receive.
    return length == count && (count == 0 || std::memcmp(units, other, static_cast<size_t>(count) * 2) == 0);
}

void Utf16Text::borrowManaged(const ManagedString* text) {
    release();
    if (text != nullptr && text->length > 0) {
        units = text->characters();
        length = text->length;
    }
}

ManagedString* Utf16Text::toManagedString() const {
    if (units == nullptr || length <= 0) {
        return nullptr;
    }
    const size_t count = static_cast<size_t>(length);
    // The units carry no terminator and only a pointer is passed on, so a zero-ended copy is made
    // for the call and freed after it.
    auto* terminated = static_cast<uint16_t*>(VIREO_MALLOC(kMemLabelFont, (count + 1) * sizeof(uint16_t)));
    std::memcpy(terminated, units, count * sizeof(uint16_t));
    terminated[count] = 0;
    ManagedString* result = newManagedStringFromSlot61(terminated);
    VIREO_FREE(kMemLabelFont, terminated);
    return result;
}

} // namespace vireo
