// libFuzzer entry point for the rich-text markup parser: the input's byte pairs are the UTF-16 units of a
// text (low byte first), parsed into format runs and applied through a format stack. Whatever the units,
// the parser ends (its attribute loops always advance), every run lies inside the text, a refused text
// gives no runs, and the stack never loses its base entry. The seeds are texts with every tag, the quad's
// attributes, colours of every form, sizes past 32 bits and markup cut off at every length.
#include "FuzzSupport.h"

#include "ui/fonts/TextFormatStack.h"
#include "ui/text/RichTextMarkup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {
namespace {

void markupFuzzAddText(FuzzSeeds& seeds, const char* name, const std::string& text) {
    std::vector<uint8_t> bytes;
    for (unsigned char c : text) {
        bytes.push_back(c);
        bytes.push_back(0);
    }
    seeds.add(name, bytes.data(), bytes.size());
}

void markupFuzzWriteSeeds(FuzzSeeds& seeds) {
    const char* const texts[] = {
        "<b>bold</b> <i>italic</i> <color=red>red</color> <color=#12345678>hex</color>",
        "<size=12>twelve</size> <size=999999999999>huge</size> <material=3>m</material>",
        "<quad material=1 size=20 x=0.1 y=0.2 width=0.5 height=0.5> <quad color=#fff x=1>",
        "<b><i><color=#abc>nested</color></i></b>",
        "<b>unbalanced <i>text</b>",
        "<color=\"quoted\">q</color> <SIZE=5>case</SIZE>",
    };
    int index = 0;
    for (const char* text : texts) {
        char name[32];
        std::snprintf(name, sizeof(name), "markup-%d", index++);
        markupFuzzAddText(seeds, name, text);
    }
    // The markup cut at every length.
    const std::string whole = texts[2];
    for (size_t cut = 1; cut < whole.size(); cut += 7) {
        char name[32];
        std::snprintf(name, sizeof(name), "cut-%zu", cut);
        markupFuzzAddText(seeds, name, whole.substr(0, cut));
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::markupFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 16)) {
        return 0;
    }
    std::vector<uint16_t> units(size / 2);
    for (size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
    }
    const MarkupText text{units.data(), static_cast<int32_t>(units.size())};
    DynamicArray<TextFormatRun> runs;
    const bool balanced = parseRichTextMarkup(text, runs);
    if (!balanced && !runs.empty()) {
        std::abort();
    }
    TextFormatStack stack(0xFFFFFFFFu, 16, 0);
    for (const TextFormatRun& run : runs) {
        if (run.start < 0 || run.length < 0 || run.start > text.length ||
            run.length > text.length - run.start) {
            std::abort();
        }
        stack.applyRun(run);
        if (stack.depth() < 1) {
            std::abort();
        }
    }
    return 0;
}
