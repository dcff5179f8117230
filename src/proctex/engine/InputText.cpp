// The text form of a procedural material's inputs: the writer, the line and attribute readers, the applying
// of a text, and the look-up of an output texture by name.
#include "proctex/engine/InputText.h"

#include "core/containers/NumericHelpers.h"
#include "core/objects/StoredReference.h"
#include "proctex/engine/ProceduralMaterial.h"
#include "proctex/engine/ProceduralTextureAsset.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vireo {

namespace {

// Writes a material's inputs out as one line of quoted attributes each, and reads such a text back
// into a material. Reading runs in layers: takeTextLine cuts a line off the text,
// readTextAttribute cuts the quoted values out of that line, and inputTextApplyLine checks them
// against the material's own input before setting anything. The cut pieces are views into the
// caller's text, so that text must outlive the call. A refused line costs only its own input,
// while a missing header refuses the whole text.
constexpr int32_t kInputTextImageType = 5;
constexpr size_t kInputTextMaxComponents = 4;

// A component count of zero or less writes nothing, which leaves the value attribute empty.
void inputTextAppendValue(String& text, const ProceduralInputDesc& input) {
    const int32_t count = proceduralInputComponentCount(input.valueType);
    for (int32_t i = 0; i < count; ++i) {
        char number[32];
        if (proceduralInputIsInteger(input.valueType)) {
            std::snprintf(number, sizeof(number), "%d", truncateToInt(input.value[i]));
        } else {
            // Nine significant digits give every float back exactly.
            std::snprintf(number, sizeof(number), "%.9g", static_cast<double>(input.value[i]));
        }
        // The separator goes only between components: three components give two separators, which
        // readTextAttribute counts back as three parts.
        if (i != 0) {
            text += kInputTextComponentSeparator;
        }
        text += number;
    }
}

// The whole text as a decimal integer, or false.
bool inputTextReadInteger(std::string_view text, int64_t& out) {
    // Twenty characters is the length of the longest plain 64-bit value, -9223372036854775808.
    if (text.empty() || text.size() > 20) {
        return false;
    }
    // strtoll needs a terminating zero, which a view into a longer line does not have.
    const std::string copy(text);
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an older error would otherwise refuse
    // a good number.
    errno = 0;
    const long long value = std::strtoll(copy.c_str(), &end, 10);
    // The end test refuses trailing characters: "12x" stops at the x, one short of the end.
    if (errno != 0 || end != copy.c_str() + copy.size()) {
        return false;
    }
    out = value;
    return true;
}

// The whole text as a finite float, or false.
bool inputTextReadFloat(std::string_view text, float& out) {
    if (text.empty() || text.size() > 64) {
        return false;
    }
    const std::string copy(text);
    char* end = nullptr;
    const float value = std::strtof(copy.c_str(), &end);
    // strtof accepts "inf" and "nan" and turns "1e50" into infinity; the finite test refuses all
    // three.
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) {
        return false;
    }
    out = value;
    return true;
}

// One input line's checks and value; false leaves the material as it is.
bool inputTextApplyLine(ProceduralMaterial& material, std::string_view line) {
    std::string_view names[2];
    // Exactly one part is required, so a name containing the component separator is refused.
    if (readTextAttribute(line, kInputTextNameKey, names, 2) != 1) {
        return false;
    }
    // Compared whole: a name holding a zero byte names no input.
    const std::string_view name = names[0];
    ProceduralInputDesc* input = material.findInput(name);
    if (input == nullptr || name == kInputTextSkippedInput || name == kProceduralRelinkInputSize) {
        return false;
    }
    std::string_view types[1];
    int64_t type = 0;
    // The type in the text only has to confirm the input's own type; it never changes it. Image
    // inputs are refused here because their lines carry no value.
    if (readTextAttribute(line, kInputTextTypeKey, types, 1) < 1 || !inputTextReadInteger(types[0], type) ||
        type != input->valueType || type == kInputTextImageType) {
        return false;
    }
    const int32_t count = proceduralInputComponentCount(input->valueType);
    std::string_view parts[kInputTextMaxComponents];
    // The reader returns the full number of parts even beyond the array, so five values for a
    // four-component input are refused, not cut short. Testing count < 1 first keeps a negative
    // count out of the cast to size_t.
    if (count < 1 || readTextAttribute(line, kInputTextValueKey, parts, kInputTextMaxComponents) !=
                         static_cast<size_t>(count)) {
        return false;
    }
    // Every part is parsed into this array before the material is touched, so a bad third
    // component cannot leave the first two applied. Unused components stay 0.
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < count; ++i) {
        if (!inputTextReadFloat(parts[i], values[i])) {
            return false;
        }
    }
    material.setInputVector(name, values);
    return true;
}

} // namespace

// For "ab\ncd" the first call returns "ab" and moves cursor to 3, the second returns "cd" and
// moves it to 5, the end. An empty line and the end of the text both return an empty view, so
// callers must test cursor to tell them apart.
std::string_view takeTextLine(std::string_view text, size_t& cursor) {
    if (cursor >= text.size()) {
        cursor = text.size();
        return std::string_view();
    }
    const size_t end = text.find('\n', cursor);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    const std::string_view line = text.substr(cursor, stop - cursor);
    cursor = end == std::string_view::npos ? text.size() : end + 1;
    return line;
}

// Returns how many parts the value has, which can exceed maxValues; only the first maxValues are
// stored. An empty value counts as one empty part, while 0 means the attribute is absent or its
// quote is never closed.
size_t readTextAttribute(std::string_view line, std::string_view key, std::string_view* values,
                         size_t maxValues) {
    if (key.empty()) {
        return 0;
    }
    // An occurrence of the key inside another attribute's value is not followed by =" and is passed over.
    size_t at = line.find(key);
    while (at != std::string_view::npos) {
        const size_t open = at + key.size();
        if (open + 1 < line.size() && line[open] == '=' && line[open + 1] == '"') {
            const size_t start = open + 2;
            const size_t close = line.find('"', start);
            if (close == std::string_view::npos) {
                return 0;
            }
            const std::string_view value = line.substr(start, close - start);
            size_t count = 0;
            size_t partStart = 0;
            while (true) {
                const size_t comma = value.find(kInputTextComponentSeparator, partStart);
                const size_t partEnd = comma == std::string_view::npos ? value.size() : comma;
                if (count < maxValues) {
                    values[count] = value.substr(partStart, partEnd - partStart);
                }
                ++count;
                if (comma == std::string_view::npos) {
                    return count;
                }
                partStart = comma + 1;
            }
        }
        // Moving on by one character, not by the key's length, also finds overlapping occurrences.
        at = line.find(key, at + 1);
    }
    return 0;
}

String ProceduralMaterial::getInputsAsText(const ProceduralMaterial& material) {
    String text = kInputTextHeader;
    text += kInputTextHeaderNote;
    for (const ProceduralInputDesc& input : material.inputs) {
        // Room for the longest 32-bit number, eleven characters with its sign, and the terminating
        // zero.
        char number[16];
        text += kInputTextLineStart;
        text += input.name.view();
        text += kInputTextBeforeUid;
        std::snprintf(number, sizeof(number), "%u", static_cast<unsigned>(input.uid));
        text += number;
        text += kInputTextBeforeType;
        std::snprintf(number, sizeof(number), "%d", input.valueType);
        text += number;
        text += kInputTextBeforeValue;
        if (input.valueType != kInputTextImageType) {
            inputTextAppendValue(text, input);
        }
        text += kInputTextLineEnd;
    }
    text += kInputTextClosing;
    text += kInputTextClosingEnd;
    return text;
}

// False means the header token was not in the first line, and the material is then untouched. True
// does not say that any input was applied.
bool ProceduralMaterial::setInputsFromText(ProceduralMaterial& material, std::string_view text) {
    size_t cursor = 0;
    if (takeTextLine(text, cursor).find(kInputTextHeaderToken) == std::string_view::npos) {
        return false;
    }
    while (cursor < text.size()) {
        const std::string_view line = takeTextLine(text, cursor);
        // Tested before the input token, so the closing line and everything after it are ignored.
        if (line.find(kInputTextClosingToken) != std::string_view::npos) {
            break;
        }
        if (line.find(kInputTextInputToken) != std::string_view::npos) {
            inputTextApplyLine(material, line);
        }
    }
    // Runs once after all lines, even when none of them was applied.
    material.rebuild();
    return true;
}

// The first match in the order of the output references wins; null when no output has the name.
// References that are null or resolve to nothing are passed over.
ProceduralTextureAsset* ProceduralMaterial::findOutputTexture(const ProceduralMaterial& material,
                                                              std::string_view name) {
    for (const ObjectReference& reference : material.outputReferences) {
        if (reference.isNull()) {
            continue;
        }
        ProceduralTextureAsset* texture =
            resolveStored<ProceduralTextureAsset>(reference, &material, "outputs");
        if (texture != nullptr && std::string_view(texture->getName()) == name) {
            return texture;
        }
    }
    return nullptr;
}

} // namespace vireo
