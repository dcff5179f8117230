#include "scripting/bindings/ScriptNames.h"

#include "core/containers/String.h"
#include "scripting/ManagedObjects.h"

namespace vireo {

namespace {

// Strings up to this many units are tried without the runtime.
constexpr int32_t kScriptNameFastUnits = 255;

} // namespace

NameId nameIdFromManagedString(const ManagedString* text) {
    if (text == nullptr || text->length <= 0) {
        return NameId();
    }
    if (text->length <= kScriptNameFastUnits) {
        char buffer[kScriptNameFastUnits + 1];
        const uint16_t* units = text->characters();
        int32_t i = 0;
        while (i < text->length && units[i] != 0 && units[i] < 128) {
            buffer[i] = static_cast<char>(units[i]);
            ++i;
        }
        if (i == text->length) {
            buffer[i] = '\0';
            return NameId(buffer);
        }
    }
    String converted;
    managedStringToString(converted, text);
    return NameId(converted.c_str());
}

} // namespace vireo
