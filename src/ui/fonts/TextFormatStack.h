#pragma once
// The format state stack of rich text: while a text is walked, markup runs (TextFormatRun, made by the
// markup parser) push and pop formatting, and the top entry formats the current character. The base entry
// always stays: a closing run with only the base left does nothing, so the walker keeps the text's own
// formatting however the runs are nested.

#include "core/containers/DynamicArray.h"
#include "math/Rect.h"

#include <cstdint>

namespace vireo {

// TextFormatRun flags.
inline constexpr int32_t kRunFlagBold = 1;
inline constexpr int32_t kRunFlagItalic = 2;
inline constexpr int32_t kRunFlagColor = 4;
inline constexpr int32_t kRunFlagSize = 8;
inline constexpr int32_t kRunFlagMaterial = 16;
inline constexpr int32_t kRunFlagQuad = 32;
inline constexpr int32_t kRunFlagClosing = 0x8000;
// A colour of -1: the text's own colour (white in a run).
inline constexpr uint32_t kRunDefaultColor = 0xFFFFFFFFu;

// One markup tag as the parser found it: 11 words.
struct TextFormatRun {
    // Index of the tag's '<' and the tag's length in code units (0 for the implicit end of a quad).
    int32_t start = 0;
    int32_t length = 0;
    int32_t reserved = 0;
    uint32_t color = kRunDefaultColor;
    int32_t size = 0;
    int32_t material = 0;
    float quadX = 0.0f;
    float quadY = 0.0f;
    float quadWidth = 1.0f;
    float quadHeight = 1.0f;
    int32_t flags = 0;
};
static_assert(sizeof(TextFormatRun) == 44, "a run has 11 words");

struct TextFormatState {
    int32_t style = 0;
    uint32_t color = kRunDefaultColor;
    int32_t size = 0;
    int32_t material = 0;
    Rect rectangle{0.0f, 0.0f, 1.0f, 1.0f};
};

class TextFormatStack {
public:
    // One base entry with the given colour, size and style, material 0 and rectangle (0, 0, 1, 1).
    TextFormatStack(uint32_t color, int32_t size, int32_t style);

    // A closing run pops the top (never the base entry); an opening run pushes a copy of the top with the
    // run's bits added and its colour, size and material replaced as its flags say.
    void applyRun(const TextFormatRun& run);

    const TextFormatState& top() const { return entries.back(); }
    size_t depth() const { return entries.size(); }

private:
    DynamicArray<TextFormatState> entries;
};

} // namespace vireo
