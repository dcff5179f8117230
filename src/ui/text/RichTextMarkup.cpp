/*
 * Finds the markup tags in a UTF-16 text and turns them into a list of format runs, each giving a
 * tag's place, its flags and its value. The main loop tries a tag at each unit, and the helpers
 * share one cursor, passed by reference, which each moves past what it has consumed. One word
 * table serves both tags and the attributes of a quad. At the end the runs must pair up like
 * brackets; if they do not, the whole list is dropped and the caller gets false.
 */
#include "ui/text/RichTextMarkup.h"

#include <cstdlib>
#include <cstring>

namespace vireo {

namespace {

// The position of a word here is the number the parsers return, and it also indexes
// kMarkupWordFlags, so the two tables and the kMarkupWord constants must keep the same order. The
// words must be lower case, because only the text's side of the comparison is folded.
constexpr const char* kMarkupWords[kMarkupWordCount] = {"b",    "i", "color", "size",  "material",
                                                        "quad", "x", "y",     "width", "height"};
// The run flag of each word as a tag.
constexpr int32_t kMarkupWordFlags[kMarkupWordCount] = {
    kRunFlagBold, kRunFlagItalic,  kRunFlagColor,   kRunFlagSize,    kRunFlagMaterial,
    kRunFlagQuad, kRunFlagClosing, kRunFlagClosing, kRunFlagClosing, kRunFlagClosing};

struct MarkupColourName {
    const char* name;
    uint32_t rgba; // bytes R, G, B, A in memory order (R in the low byte)
};
// Red goes into the low byte and alpha is always full. Orange, 255, 165, 0, becomes 0xFF00A5FF.
constexpr uint32_t markupRgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | (g << 8) | (b << 16) | (0xFFu << 24);
}
// Names are compared exactly, so "Red" is not found. Several colours appear under two names, such
// as cyan and aqua.
constexpr MarkupColourName kMarkupColourNames[22] = {
    {"black", markupRgb(0, 0, 0)},      {"white", markupRgb(255, 255, 255)},
    {"red", markupRgb(255, 0, 0)},      {"green", markupRgb(0, 128, 0)},
    {"blue", markupRgb(0, 0, 255)},     {"yellow", markupRgb(255, 255, 0)},
    {"cyan", markupRgb(0, 255, 255)},   {"magenta", markupRgb(255, 0, 255)},
    {"grey", markupRgb(128, 128, 128)}, {"gray", markupRgb(128, 128, 128)},
    {"orange", markupRgb(255, 165, 0)}, {"purple", markupRgb(128, 0, 128)},
    {"brown", markupRgb(165, 42, 42)},  {"pink", markupRgb(255, 192, 203)},
    {"lime", markupRgb(0, 255, 0)},     {"navy", markupRgb(0, 0, 128)},
    {"teal", markupRgb(0, 128, 128)},   {"olive", markupRgb(128, 128, 0)},
    {"maroon", markupRgb(128, 0, 0)},   {"silver", markupRgb(192, 192, 192)},
    {"aqua", markupRgb(0, 255, 255)},   {"fuchsia", markupRgb(255, 0, 255)},
};
// Sizes and material numbers of markup are kept within these bounds, so that no later product of them
// (four times a size in the atlas, a size times a scale in the layout) can overflow 32 bits.
constexpr int32_t kMarkupMaxSize = 1000;
constexpr int32_t kMarkupMaxMaterial = 255;

// Works on the low byte of the unit and sets bit 0x20 for A to Z, which turns 'B', 0x42, into 'b',
// 0x62.
uint8_t markupFoldedLow(uint16_t unit) {
    uint8_t low = static_cast<uint8_t>(unit & 0xFFu);
    if (low >= 'A' && low <= 'Z') {
        low = static_cast<uint8_t>(low | 0x20u);
    }
    return low;
}

// True when word matches at position (the units after it not looked at).
bool markupWordAt(MarkupText text, int32_t position, const char* word) {
    const int32_t length = static_cast<int32_t>(std::strlen(word));
    // Tested before any unit is read, so a word cut off by the end of the text is simply no match.
    if (position < 0 || position + length > text.length) {
        return false;
    }
    for (int32_t k = 0; k < length; ++k) {
        if (markupFoldedLow(text.units[position + k]) != static_cast<uint8_t>(word[k])) {
            return false;
        }
    }
    return true;
}

// A decimal integer with an optional sign, saturated to [low, high]; text that is not a number gives 0.
int32_t markupParseInteger(const String& value, int32_t low, int32_t high) {
    const char* p = value.c_str();
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    int64_t result = 0;
    // Stops at the first non-digit, so "12px" gives 12. Holding the result at high + 1 after each
    // digit keeps any number of digits from overflowing: with a high of 1000, "99999" stays at
    // 1001 and returns 1000. The same cap applies before the sign is put on, so low must not lie
    // below -(high + 1).
    while (*p >= '0' && *p <= '9') {
        result = result * 10 + (*p - '0');
        if (result > high + 1ll) {
            result = high + 1ll;
        }
        ++p;
    }
    if (negative) {
        result = -result;
    }
    if (result < low) {
        return low;
    }
    return result > high ? high : static_cast<int32_t>(result);
}

float markupParseFloat(const String& value) {
    // strtof reads the leading number and ignores what follows, so "1.5px" gives 1.5; text without
    // a number gives 0.
    const float parsed = std::strtof(value.c_str(), nullptr);
    // Not-a-number and infinities would poison every vertex of the quad.
    return parsed == parsed && parsed < 1e30f && parsed > -1e30f ? parsed : 0.0f;
}

// A character that is no hex digit counts as 0 instead of spoiling the whole colour: "#gg0000" has
// a red of 0.
int markupHexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 0;
}

} // namespace

// An index outside the table, such as the -1 of a failed match, gives an empty string.
const char* markupWord(int32_t index) {
    return index >= 0 && index < kMarkupWordCount ? kMarkupWords[index] : "";
}

// Returns the word's index and moves position to the unit just after the word, or returns -1 and
// leaves position alone. closing may be set even when no tag is found, so it means something only
// with a valid index.
int32_t parseRichTextTag(MarkupText text, int32_t& position, bool& closing) {
    closing = false;
    // A '<' as the last unit is refused here, which makes reading the unit after it below valid.
    if (position < 0 || position >= text.length - 1 || text.units[position] != '<') {
        return -1;
    }
    closing = text.units[position + 1] == '/';
    const int32_t wordStart = position + (closing ? 2 : 1);
    for (int32_t word = 0; word < kMarkupWordCount; ++word) {
        if (!markupWordAt(text, wordStart, kMarkupWords[word])) {
            continue;
        }
        const int32_t after = wordStart + static_cast<int32_t>(std::strlen(kMarkupWords[word]));
        if (after >= text.length) {
            continue;
        }
        const uint16_t next = text.units[after];
        // The unit after the word decides whether this is a tag. In "<big>" the word b matches but
        // is followed by 'i', so the search goes on and ends at -1. '=' is accepted only in an
        // opening tag, and a space only after quad, whose attributes follow it.
        if (next == '>' || (!closing && next == '=') || (word == kMarkupWordQuad && next == ' ')) {
            position = after;
            return word;
        }
    }
    return -1;
}

// Unlike parseRichTextTag this does not look at what follows the word. On a match position moves
// past it, normally on to the '=' that parseRichTextValue expects; otherwise it stays where it is.
int32_t matchRichTextAttribute(MarkupText text, int32_t& position) {
    for (int32_t word = 0; word < kMarkupWordCount; ++word) {
        if (markupWordAt(text, position, kMarkupWords[word])) {
            position += static_cast<int32_t>(std::strlen(kMarkupWords[word]));
            return word;
        }
    }
    return -1;
}

// Without an '=' at position the value is empty and nothing is consumed. Otherwise position ends
// on the '>' or space that stopped the scan, or at the end of the text; the stopping unit is left
// for the caller.
String parseRichTextValue(MarkupText text, int32_t& position, bool stopAtSpace) {
    String value;
    if (position >= text.length || text.units[position] != '=') {
        return value;
    }
    ++position;
    while (position < text.length) {
        const uint16_t unit = text.units[position];
        if (unit == '>' || (stopAtSpace && unit == ' ')) {
            break;
        }
        value.push_back(static_cast<char>(unit & 0xFFu));
        ++position;
    }
    const size_t n = value.size();
    // Strips one matching pair of quotes, and only when something stands between them: a quoted
    // red of 5 characters becomes the 3 inside. The scan above has already ended, so quotes do not
    // hold a '>' or a space inside the value.
    if (n > 2 && (value.c_str()[0] == '"' || value.c_str()[0] == '\'') &&
        value.c_str()[n - 1] == value.c_str()[0]) {
        value = String(std::string_view(value.c_str() + 1, n - 2));
    }
    return value;
}

uint32_t parseRichTextColour(const String& value) {
    // An empty value takes the name path too, matches nothing and gives the default colour.
    if (value.empty() || value.c_str()[0] != '#') {
        for (const MarkupColourName& entry : kMarkupColourNames) {
            if (std::strcmp(value.c_str(), entry.name) == 0) {
                return entry.rgba;
            }
        }
        return kRunDefaultColor;
    }
    String digits(std::string_view(value.c_str() + 1, value.size() - 1));
    // The short form doubles each digit: "f80" becomes "ff8800", and a fourth digit becomes the
    // alpha pair.
    if (digits.size() == 3 || digits.size() == 4) {
        String doubled;
        for (size_t i = 0; i < digits.size(); ++i) {
            doubled.push_back(digits.c_str()[i]);
            doubled.push_back(digits.c_str()[i]);
        }
        digits = doubled;
    }
    if (digits.size() != 6 && digits.size() != 8) {
        return kRunDefaultColor;
    }
    uint32_t colour = kRunDefaultColor;
    // Pair number n replaces byte n, counted from the low end, which matches the layout of
    // markupRgb. "#ff8000" writes 255, 128 and 0 into the lower three bytes, and the top byte
    // keeps the alpha of the default colour. Eight digits replace that as well.
    for (size_t byte = 0; byte * 2 < digits.size(); ++byte) {
        const uint32_t v = static_cast<uint32_t>(markupHexDigit(digits.c_str()[byte * 2]) * 16 +
                                                 markupHexDigit(digits.c_str()[byte * 2 + 1]));
        colour = (colour & ~(0xFFu << (8 * byte))) | (v << (8 * byte));
    }
    return colour;
}

// Reads attributes up to the '>' or the end of the text and leaves position there. Values stop at
// a space so that the next attribute can follow. Spaces and unknown characters match no word and
// are stepped over one unit at a time.
void parseQuadAttributes(MarkupText text, int32_t& position, TextFormatRun& run) {
    while (position < text.length && text.units[position] != '>') {
        const int32_t before = position;
        const int32_t word = matchRichTextAttribute(text, position);
        switch (word) {
        case kMarkupWordColor:
            // Colour, size and material also set their flag on the run, while the position and
            // extent attributes only store a number.
            run.flags |= kRunFlagColor;
            run.color = parseRichTextColour(parseRichTextValue(text, position, true));
            break;
        case kMarkupWordSize:
            run.flags |= kRunFlagSize;
            run.size = markupParseInteger(parseRichTextValue(text, position, true), 0, kMarkupMaxSize);
            break;
        case kMarkupWordMaterial:
            run.flags |= kRunFlagMaterial;
            run.material = markupParseInteger(parseRichTextValue(text, position, true), -kMarkupMaxMaterial,
                                              kMarkupMaxMaterial);
            break;
        case kMarkupWordX:
            run.quadX = markupParseFloat(parseRichTextValue(text, position, true));
            break;
        case kMarkupWordY:
            run.quadY = markupParseFloat(parseRichTextValue(text, position, true));
            break;
        case kMarkupWordWidth:
            run.quadWidth = markupParseFloat(parseRichTextValue(text, position, true));
            break;
        case kMarkupWordHeight:
            run.quadHeight = markupParseFloat(parseRichTextValue(text, position, true));
            break;
        default:
            break;
        }
        // Every pass moves on, whatever it matched, so the loop ends at the text's end.
        if (position <= before) {
            position = before + 1;
        }
    }
}

// Uses a stack of the flags of the tags still open. A closing run must equal the latest of them
// exactly, apart from the closing flag, so crossed tags such as "<b><i></b></i>" fail. An empty
// list is balanced.
bool isRichTextBalanced(const DynamicArray<TextFormatRun>& runs) {
    DynamicArray<int32_t> open(kMemLabelTemp);
    for (const TextFormatRun& run : runs) {
        if ((run.flags & kRunFlagClosing) == 0) {
            open.pushBack(run.flags);
            continue;
        }
        if (open.empty() || open.back() != (run.flags & ~kRunFlagClosing)) {
            return false;
        }
        open.popBack();
    }
    return open.empty();
}

// A text without tags returns true with no runs; false means that tags were found but did not pair
// up.
bool parseRichTextMarkup(MarkupText text, DynamicArray<TextFormatRun>& runs) {
    runs.clear();
    for (int32_t i = 0; i < text.length; ++i) {
        // The helpers move a copy, so a '<' that starts no tag costs one step and the scan goes on
        // at the next unit.
        int32_t position = i;
        bool closing = false;
        const int32_t word = parseRichTextTag(text, position, closing);
        if (word < 0) {
            continue;
        }
        TextFormatRun run;
        run.start = i;
        // x, y, width and height written as tags get the closing flag alone. No open tag equals
        // that, so they fail the balance check and the text's runs are dropped.
        run.flags = kMarkupWordFlags[word] | (closing ? kRunFlagClosing : 0);
        if (!closing) {
            if (word == kMarkupWordColor) {
                run.color = parseRichTextColour(parseRichTextValue(text, position, false));
            } else if (word == kMarkupWordSize) {
                run.size = markupParseInteger(parseRichTextValue(text, position, false), 0, kMarkupMaxSize);
            } else if (word == kMarkupWordMaterial) {
                run.material = markupParseInteger(parseRichTextValue(text, position, false),
                                                  -kMarkupMaxMaterial, kMarkupMaxMaterial);
            } else if (word == kMarkupWordQuad) {
                parseQuadAttributes(text, position, run);
            }
        }
        // A tag that runs to the end of the text ends there.
        if (position >= text.length) {
            position = text.length - 1;
        }
        // Counts the unit at position too, normally the '>'. In "a<b>c" the tag starts at 1 and
        // position is 3, so the length is 3.
        run.length = position - run.start + 1;
        runs.pushBack(run);
        if (word == kMarkupWordQuad && !closing) {
            // A quad stands alone, so it gets a closing run of length 0 at once. The copy is made
            // after the attributes have added their flags, because the balance check needs both
            // runs to carry the same ones.
            TextFormatRun end = run;
            end.flags |= kRunFlagClosing;
            end.length = 0;
            runs.pushBack(end);
        }
        // Together with the loop's own step this continues after the tag, so nothing inside a tag
        // is read as another one.
        i = position;
    }
    if (!isRichTextBalanced(runs)) {
        runs.clear();
        return false;
    }
    return true;
}

} // namespace vireo
