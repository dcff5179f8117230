#include "ui/fonts/TextFormatStack.h"

#include "ui/fonts/FontAsset.h"

namespace vireo {

TextFormatStack::TextFormatStack(uint32_t color, int32_t size, int32_t style) : entries(kMemLabelFont) {
    TextFormatState base;
    base.style = style;
    base.color = color;
    base.size = size;
    entries.pushBack(base);
}

void TextFormatStack::applyRun(const TextFormatRun& run) {
    if ((run.flags & kRunFlagClosing) != 0) {
        // The base entry stays so that the walker always has the text's own formatting.
        if (entries.size() > 1) {
            entries.popBack();
        }
        return;
    }
    // A copy, so that growing the array cannot invalidate it.
    TextFormatState next = entries.back();
    if ((run.flags & kRunFlagBold) != 0) {
        next.style |= kGlyphStyleBold;
    }
    if ((run.flags & kRunFlagItalic) != 0) {
        next.style |= kGlyphStyleItalic;
    }
    if ((run.flags & kRunFlagColor) != 0) {
        next.color = run.color;
    }
    if ((run.flags & kRunFlagSize) != 0) {
        next.size = run.size;
    }
    if ((run.flags & kRunFlagMaterial) != 0) {
        next.material = run.material;
    }
    entries.pushBack(next);
}

} // namespace vireo
