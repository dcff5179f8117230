// Text: a cache miss of the prepared-text cache (a 1,000-character paragraph wrapped at 400 px in a 16 px
// DejaVu Sans face, every glyph already in the atlas: the layout engine, the text's mesh and its record)
// against Dear ImGui's wrapped text layout of the same text (its ImFont over the same face at the same
// size, glyphs baked beforehand, rendered into a draw list) - counter "ratio" = ImGui seconds / ours, the
// aim at least 1 / 1.5; and the cold path, 95 ASCII glyphs rasterised and packed into a fresh atlas,
// against FreeType's own load-and-render loop of the same glyphs on the same face at the same size with the
// same load flags, each bitmap placed on shelves of an atlas of the same size and its rows copied in, as a
// user's own loop would (the bitmaps and boxes of both atlases checked equal before timing) - counter
// "ratio" = FreeType seconds / ours, the aim at least 1 / 1.2. Both sides of each run in the same
// loop, ours timed by the benchmark and the reference beside it; each aim is printed beside its ratio
// (counter "aim_at_least").
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureClasses.h"
#include "support/EntityTestWorld.h"
#include "ui/fonts/FontAsset.h"
#include "ui/fonts/FontFaces.h"
#include "ui/gui/Utf16Text.h"
#include "ui/text/PreparedText.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#if VIREO_BENCH_IMGUI
#include <imgui.h>
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vireo {
namespace {

constexpr char kTextBenchFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int32_t kTextBenchSize = 16;
constexpr float kTextBenchWrap = 400.0f;
constexpr int32_t kTextBenchCharacters = 1000;

std::vector<uint8_t> textBenchFaceBytes() {
    std::ifstream file(kTextBenchFace, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Words of printable ASCII of two to nine letters, one space between them, 1,000 characters in all.
std::string textBenchParagraph() {
    std::string text;
    uint32_t seed = 12345;
    while (text.size() < kTextBenchCharacters) {
        seed = seed * 1664525u + 1013904223u;
        const int letters = 2 + static_cast<int>((seed >> 24) % 8);
        for (int i = 0; i < letters && text.size() < kTextBenchCharacters; ++i) {
            seed = seed * 1664525u + 1013904223u;
            text.push_back(static_cast<char>('a' + (seed >> 24) % 26));
        }
        if (text.size() < kTextBenchCharacters) {
            text.push_back(' ');
        }
    }
    return text;
}

std::string textBenchAscii() {
    std::string text;
    for (char c = 32; c < 127; ++c) {
        text.push_back(c);
    }
    return text;
}

void textBenchRegisterClasses() {
    registerTextureClasses();
    registerMeshClass();
    registerFontAssetClass();
}

// The engine's side: the object world, the font library and a dynamic font over the face's bytes.
struct TextBenchWorld {
    TextBenchWorld() {
        startEntityTestWorld(textBenchRegisterClasses, nullptr);
        getGraphicsCaps().maxTextureSize = 4096;
        initializeFontLibrary();
        font = static_cast<FontAsset*>(
            produceObject(FontAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        font->reset();
        font->codeMapping = kCodeMappingDynamic;
        font->fontSize = kTextBenchSize;
        font->faceNames.pushBack(String("DejaVu Sans"));
        const std::vector<uint8_t> bytes = textBenchFaceBytes();
        font->faceData.resize(bytes.size(), 0);
        std::copy(bytes.begin(), bytes.end(), font->faceData.begin());
        FT_Library library = nullptr;
        FT_Face face = nullptr;
        FT_Init_FreeType(&library);
        FT_New_Face(library, kTextBenchFace, 0, &face);
        FT_Set_Char_Size(face, 0, kTextBenchSize * 64, 72, 72);
        font->ascent = static_cast<float>(face->size->metrics.ascender) / 64.0f;
        font->lineSpacing = static_cast<float>(face->size->metrics.height) / 64.0f;
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        auto* atlas = static_cast<Texture2D*>(
            produceObject(Texture2D::kClassId, 0, kMemLabelObject, kCreateRegistered));
        font->atlasTexture.instanceId = atlas->getInstanceId();
        font->awake(kAwakeFieldsCopied);
    }
    ~TextBenchWorld() {
        clearPreparedTextCache();
        stopEntityTestWorld();
        shutdownFontLibrary();
    }
    // The glyphs of the text rasterised into the atlas.
    void requestGlyphs(const std::u16string& text) {
        font->prepareGlyphs(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()),
                            0, 0, nullptr, 0);
    }
    FontAsset* font = nullptr;
};

std::u16string textBenchWide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

using TextBenchClock = std::chrono::steady_clock;

#if VIREO_BENCH_IMGUI
// Dear ImGui's side: a context whose atlas holds the face at the same size, baked; a frame begun so that
// its draw-list data is set up.
struct ImGuiTextBench {
    ImGuiTextBench() {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // No settings file is read or written.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1024.0f, 1024.0f);
        io.DeltaTime = 1.0f / 60.0f;
        font = io.Fonts->AddFontFromFileTTF(kTextBenchFace, static_cast<float>(kTextBenchSize));
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
        ImGui::NewFrame();
        list = new ImDrawList(ImGui::GetDrawListSharedData());
    }
    ~ImGuiTextBench() {
        delete list;
        ImGui::EndFrame();
        ImGui::DestroyContext(context);
    }
    size_t layOut(const std::string& text) {
        list->_ResetForNewFrame();
        list->PushClipRectFullScreen();
        font->RenderText(list, static_cast<float>(kTextBenchSize), ImVec2(0.0f, 0.0f), 0xffffffffu,
                         ImVec4(0.0f, 0.0f, 4096.0f, 4096.0f), text.data(), text.data() + text.size(),
                         kTextBenchWrap, false);
        return static_cast<size_t>(list->VtxBuffer.Size);
    }
    ImGuiContext* context = nullptr;
    ImFont* font = nullptr;
    ImDrawList* list = nullptr;
};
#endif

void BM_PreparedTextCacheMiss(benchmark::State& state) {
    TextBenchWorld world;
    const std::string paragraph = textBenchParagraph();
    const std::u16string wide = textBenchWide(paragraph);
    world.requestGlyphs(wide);
    const Utf16Text record{reinterpret_cast<const uint16_t*>(wide.data()), static_cast<int32_t>(wide.size()),
                           0};
#if VIREO_BENCH_IMGUI
    ImGuiTextBench imgui;
    double referenceSeconds = 0.0;
#endif
    size_t vertices = 0;
    double ourSeconds = 0.0;
    for (auto _ : state) {
        const auto ours = TextBenchClock::now();
        PreparedText* prepared = acquirePreparedText(record, world.font, 0, 0, kTextBenchWrap, 4.0f, 1.0f,
                                                     false, false, 0xffffffffu, 0, 0);
        benchmark::DoNotOptimize(prepared);
        ourSeconds += std::chrono::duration<double>(TextBenchClock::now() - ours).count();
        state.PauseTiming();
        vertices =
            prepared != nullptr && prepared->getMesh() != nullptr ? prepared->getMesh()->getVertexCount() : 0;
        // The next look-up misses again.
        clearPreparedTextCache();
#if VIREO_BENCH_IMGUI
        const auto start = TextBenchClock::now();
        benchmark::DoNotOptimize(imgui.layOut(paragraph));
        referenceSeconds += std::chrono::duration<double>(TextBenchClock::now() - start).count();
#endif
        state.ResumeTiming();
    }
    state.counters["vertices"] = static_cast<double>(vertices);
#if VIREO_BENCH_IMGUI
    state.counters["ratio"] = ourSeconds > 0.0 ? referenceSeconds / ourSeconds : 0.0;
    // The least ImGui's time over ours aims at.
    state.counters["aim_at_least"] = 1.0 / 1.5;
    state.SetLabel("reference: Dear ImGui's wrapped text into a draw list");
#else
    benchmark::DoNotOptimize(ourSeconds);
#endif
}

// The reference's own atlas, as a user's loop over FreeType would keep one: the atlas of the engine's size
// and spacing, filled on shelves (each bitmap right of the last on the current shelf, a new shelf below the
// tallest bitmap of the last when it no longer fits), each bitmap's rows copied in and its place, box and
// advance recorded.
struct ShelfAtlas {
    struct Glyph {
        int32_t x, y, width, rows, left, top;
        float advance;
    };
    explicit ShelfAtlas(int32_t atlasSide, int32_t glyphSpacing)
        : side(atlasSide), spacing(glyphSpacing), pixels(static_cast<size_t>(atlasSide) * atlasSide, 0) {
        glyphs.reserve(128);
    }
    // Outside the timing, as the engine's atlas is cleared outside it.
    void clear() {
        std::fill(pixels.begin(), pixels.end(), uint8_t{0});
        glyphs.clear();
        penX = 0;
        shelfY = 0;
        shelfHeight = 0;
    }
    bool place(const FT_GlyphSlotRec& slot) {
        const FT_Bitmap& bitmap = slot.bitmap;
        const int32_t w = static_cast<int32_t>(bitmap.width);
        const int32_t h = static_cast<int32_t>(bitmap.rows);
        if (penX + w + spacing > side) {
            penX = 0;
            shelfY += shelfHeight;
            shelfHeight = 0;
        }
        if (shelfY + h + spacing > side) {
            return false;
        }
        uint8_t* out = pixels.data() + static_cast<size_t>(shelfY) * side + penX;
        for (int32_t y = 0; y < h; ++y) {
            std::memcpy(out + static_cast<size_t>(y) * side,
                        bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch, static_cast<size_t>(w));
        }
        glyphs.push_back(Glyph{penX, shelfY, w, h, slot.bitmap_left, slot.bitmap_top,
                               static_cast<float>(slot.metrics.horiAdvance) / 64.0f});
        penX += w + spacing;
        shelfHeight = std::max(shelfHeight, h + spacing);
        return true;
    }
    int32_t side;
    int32_t spacing;
    std::vector<uint8_t> pixels;
    std::vector<Glyph> glyphs;
    int32_t penX = 0;
    int32_t shelfY = 0;
    int32_t shelfHeight = 0;
};

// FreeType's load and render of every character of the text, each bitmap placed in the shelf atlas.
bool textBenchShelfLoop(FT_Face face, const std::u16string& codes, ShelfAtlas& atlas) {
    bool placed = true;
    for (char16_t code : codes) {
        if (FT_Load_Char(face, code, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0) {
            return false;
        }
        placed = atlas.place(*face->glyph) && placed;
    }
    return placed;
}

// Whether the engine's atlas holds, for every character, the bitmap the reference placed (the engine's
// rotated glyphs turned back), with the same box.
bool textBenchSameBitmaps(const FontAsset& font, const std::u16string& codes, const ShelfAtlas& atlas) {
    const Texture2D* texture = font.getAtlasTexture();
    if (texture == nullptr || texture->getPixelData() == nullptr || atlas.glyphs.size() != codes.size()) {
        return false;
    }
    const uint8_t* ours = texture->getImageData(0);
    const auto W = static_cast<int32_t>(font.atlasWidth);
    const auto H = static_cast<int32_t>(font.atlasHeight);
    for (size_t i = 0; i < codes.size(); ++i) {
        const ShelfAtlas::Glyph& theirs = atlas.glyphs[i];
        const GlyphRecord& record = font.directGlyphs[codes[i] - static_cast<uint32_t>(font.firstCodeOffset)];
        if (record.vertex.width != static_cast<float>(theirs.width) ||
            record.vertex.height != -static_cast<float>(theirs.rows) ||
            record.vertex.x != static_cast<float>(theirs.left) ||
            record.vertex.y != static_cast<float>(theirs.top) - font.ascent) {
            return false;
        }
        const int32_t x0 = static_cast<int32_t>(std::lround(record.uv.x * static_cast<float>(W)));
        const int32_t y0 =
            static_cast<int32_t>(std::lround((record.uv.y + record.uv.height) * static_cast<float>(H)));
        for (int32_t y = 0; y < theirs.rows; ++y) {
            for (int32_t x = 0; x < theirs.width; ++x) {
                // A rotated glyph keeps (x, y) at (rows - 1 - y, width - 1 - x) of a bitmap rows wide.
                const int32_t sx = record.flipped != 0 ? theirs.rows - 1 - y : x;
                const int32_t sy = record.flipped != 0 ? theirs.width - 1 - x : y;
                if (ours[(y0 + sy) * W + x0 + sx] !=
                    atlas.pixels[static_cast<size_t>(theirs.y + y) * atlas.side + theirs.x + x]) {
                    return false;
                }
            }
        }
    }
    return true;
}

void BM_ColdGlyphsRasterisedAndPacked(benchmark::State& state) {
    TextBenchWorld world;
    const std::u16string ascii = textBenchWide(textBenchAscii());
    // The reference: FreeType's load-and-render of the same 95 glyphs on its own face at the same size, each
    // bitmap placed and copied into an atlas of the same size.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    FT_New_Face(library, kTextBenchFace, 0, &face);
    FT_Set_Char_Size(face, 0, kTextBenchSize * 64, 72, 72);
    ShelfAtlas atlas(static_cast<int32_t>(world.font->atlasWidth), world.font->glyphSpacing);
    world.font->resetAtlas();
    world.requestGlyphs(ascii);
    if (world.font->glyphRecords.size() != ascii.size() || world.font->glyphPadding != 0 ||
        world.font->atlasWidth != world.font->atlasHeight || !textBenchShelfLoop(face, ascii, atlas) ||
        !textBenchSameBitmaps(*world.font, ascii, atlas)) {
        state.SkipWithError("the engine's atlas and the reference's differ");
    }
    double referenceSeconds = 0.0;
    double ourSeconds = 0.0;
    for (auto _ : state) {
        // Each side's atlas is cleared just before it runs, so that both start from the same state of the
        // caches.
        state.PauseTiming();
        world.font->resetAtlas();
        state.ResumeTiming();
        const auto ours = TextBenchClock::now();
        world.requestGlyphs(ascii);
        ourSeconds += std::chrono::duration<double>(TextBenchClock::now() - ours).count();
        state.PauseTiming();
        atlas.clear();
        const auto start = TextBenchClock::now();
        benchmark::DoNotOptimize(textBenchShelfLoop(face, ascii, atlas));
        referenceSeconds += std::chrono::duration<double>(TextBenchClock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["glyphs"] = static_cast<double>(world.font->glyphRecords.size());
    state.counters["ratio"] = ourSeconds > 0.0 ? referenceSeconds / ourSeconds : 0.0;
    // The least FreeType's time over ours aims at.
    state.counters["aim_at_least"] = 1.0 / 1.2;
    state.SetLabel("reference: FreeType's load-and-render loop of the same glyphs into a shelf atlas");
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// A frame of 1,000 distinct labels looked up again: each hit finds its record through the hash in front of
// the comparison rather than comparing every cached text.
void BM_PreparedTextThousandLabelHits(benchmark::State& state) {
    TextBenchWorld world;
    std::vector<std::u16string> labels;
    for (int i = 0; i < 1000; ++i) {
        labels.push_back(textBenchWide("label number " + std::to_string(i)));
    }
    world.requestGlyphs(textBenchWide(textBenchAscii()));
    for (const std::u16string& label : labels) {
        const Utf16Text record{reinterpret_cast<const uint16_t*>(label.data()),
                               static_cast<int32_t>(label.size()), 0};
        acquirePreparedText(record, world.font, 0, 0, 0.0f, 4.0f, 1.0f, false, false, 0xffffffffu, 0, 0);
    }
    for (auto _ : state) {
        for (const std::u16string& label : labels) {
            const Utf16Text record{reinterpret_cast<const uint16_t*>(label.data()),
                                   static_cast<int32_t>(label.size()), 0};
            benchmark::DoNotOptimize(acquirePreparedText(record, world.font, 0, 0, 0.0f, 4.0f, 1.0f, false,
                                                         false, 0xffffffffu, 0, 0));
        }
    }
    state.counters["labels_per_s"] =
        benchmark::Counter(1000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PreparedTextCacheMiss)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColdGlyphsRasterisedAndPacked)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreparedTextThousandLabelHits)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vireo

// The main thread's allocators are set up as the program's start-up sets them up, so that the engine's
// side allocates as it does in the program.
int main(int argc, char** argv) {
    vireo::setMainThreadId(vireo::currentThreadId());
    vireo::initializeThreadAllocators();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
