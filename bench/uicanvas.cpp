// UI canvas: 1,000 one-quad UI geometry renderers of two textures on a screen-overlay canvas with every
// colour changed, against Dear ImGui building its draw list for the same 1,000 quads in the same colours
// with the same two textures (one draw-list channel per texture, merged: two draw commands, as our two
// batches), in the same loop. Ours in two ways: the full rebuild (the colours set, the pending changes
// applied, the batching invalidated as a moved element does: the batch depths assigned, the batches and
// their chunk mesh built) - counter "ratio" = ImGui seconds / ours, the aim at least 1 / 1.5 - and the
// colour change alone, which keeps the batching and writes the batches again in place - counter
// "colourRatio" = ImGui seconds / ours; a frame of the colours with one element moved by a pixel, whose
// own change builds the batches anew - counter "movedRatio" = ImGui seconds / ours; and a frame with no
// change against the full rebuild - counter "noChange" = no-change seconds / rebuild seconds, the aim at
// most 0.05. The quads do not overlap (a
// grid), so each texture is one batch. A second case lays the quads on top of each other (the batch-depth
// search's worst case: 1,000 batches), against ImGui's draw list of the quads in their order (1,000
// commands). Each aim is printed beside its ratio (counters "aim_at_least" and "noChange_aim_at_most").
// Before timing, both sides' draws are checked equal: the same textures, and in each draw the same quads in
// the same order with the same positions, texture coordinates, colour bytes and triangles (our vertices
// carry more: the z value, normal, tangent and second coordinates that a UI vertex holds).
#include "ui/canvas/UiCanvas.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/threads/ThreadId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Sprite.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureClasses.h"
#include "render/Camera.h"
#include "support/EntityTestWorld.h"
#include "support/ShaderSourceCompile.h"
#include "ui/SpriteComponent.h"
#include "ui/UiAnchoredRect.h"
#include "ui/canvas/UiGeometryRenderer.h"
#include "ui/canvas/UiModule.h"
#include "world/entities/Entity.h"

#if VIREO_BENCH_IMGUI
#include <imgui.h>
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

namespace vireo {
namespace {

constexpr int32_t kUiBenchElements = 1000;
constexpr int32_t kUiBenchColumns = 40;
constexpr float kUiBenchSpacing = 30.0f;
constexpr float kUiBenchSize = 20.0f;
constexpr char kUiBenchShader[] = "shader \"UiBench\" { alternative { pass { } } }\n";

using UiBenchClock = std::chrono::steady_clock;

ParsedShader* g_uiBenchParsed = nullptr;

ParsedShader* uiBenchParsedForm(const Shader&) {
    return g_uiBenchParsed;
}

void uiBenchRegisterClasses() {
    registerShaderClass();
    registerMaterialClass();
    registerEnableableComponentClass();
    registerTextureClasses();
    registerMeshClass();
    registerSpriteAndMarkerClasses();
    registerSpriteComponentClass();
    registerCameraClass();
    registerUiModule(nullptr);
}

// The corner of quad i: a grid with gaps, or every quad at the origin when they overlap.
void uiBenchCorner(int32_t i, bool overlapping, float& x, float& y) {
    x = overlapping ? 0.0f : static_cast<float>(i % kUiBenchColumns) * kUiBenchSpacing;
    y = overlapping ? 0.0f : static_cast<float>(i / kUiBenchColumns) * kUiBenchSpacing;
}

// The colour of quad i in frame f, changing every frame.
ColorRGBA uiBenchColor(int32_t i, int64_t f) {
    const uint32_t v = static_cast<uint32_t>(i * 2654435761u + static_cast<uint32_t>(f) * 40503u);
    return ColorRGBA{static_cast<float>(v & 255u) / 255.0f, static_cast<float>((v >> 8) & 255u) / 255.0f,
                     static_cast<float>((v >> 16) & 255u) / 255.0f, 1.0f};
}

// The object world with the UI module, a null device with a 1280 x 720 screen, a screen-overlay canvas
// and 1,000 one-quad renderers under it, alternating two textures over one material.
struct UiBenchWorld {
    explicit UiBenchWorld(bool overlapping) : compile(kUiBenchShader) {
        if (compile.parsed == nullptr) {
            std::fprintf(stderr, "the benchmark's shader did not compile: %s\n",
                         compile.describeMessages().c_str());
            std::abort();
        }
        getGraphicsCaps().reset();
        device = createNullGraphicsDevice();
        setGraphicsDevice(device);
        device->setCurrentScreenSize(1280, 720);
        startEntityTestWorld(&uiBenchRegisterClasses, &runClassInitCallbacks);
        initializeShaderSystem();
        g_uiBenchParsed = compile.parsed;
        setShaderParsedFormSource(uiBenchParsedForm);
        auto* shader = make<Shader>(Shader::kClassId);
        material = Material::createForShader(shader, 0);
        textures[0] = make<Texture2D>(Texture2D::kClassId);
        textures[1] = make<Texture2D>(Texture2D::kClassId);
        Entity* root = makeEntity(nullptr);
        canvas = make<UiCanvas>(UiCanvas::kClassId);
        root->attachComponent(canvas);
        canvas->spaceMode = kScreenOverlay;
        root->activate();
        getUiCanvasManager()->refitCanvases();
        for (int32_t i = 0; i < kUiBenchElements; ++i) {
            Entity* element = makeEntity(root);
            auto* renderer = make<UiGeometryRenderer>(UiGeometryRenderer::kClassId);
            element->attachComponent(renderer);
            element->activate();
            float x = 0.0f;
            float y = 0.0f;
            uiBenchCorner(i, overlapping, x, y);
            UiVertex quad[4];
            makeQuad(quad, x, y);
            renderer->setVertices(quad, 4);
            renderer->setMaterial(material, textures[i % 2]);
            renderers.push_back(renderer);
        }
        canvas->prepareForDrawing();
    }
    ~UiBenchWorld() {
        stopEntityTestWorld(&runClassCleanupCallbacks);
        destroyUiCanvasManager();
        setShaderParsedFormSource(nullptr);
        setGraphicsDevice(nullptr);
        delete device;
        getGraphicsCaps().reset();
    }
    template <typename T> static T* make(int32_t classId) {
        auto* object = static_cast<T*>(produceObject(classId, 0, kMemLabelObject, kCreateRegistered));
        object->reset();
        return object;
    }
    Entity* makeEntity(Entity* parent) {
        auto* entity = make<Entity>(Entity::kClassId);
        auto* rect = make<UiAnchoredRect>(UiAnchoredRect::kClassId);
        entity->attachComponent(rect);
        if (parent != nullptr) {
            rect->setParent(static_cast<Transform*>(parent->getTransform()));
        }
        return entity;
    }
    static void makeQuad(UiVertex out[4], float x, float y) {
        const float corners[4][2] = {
            {x, y}, {x, y + kUiBenchSize}, {x + kUiBenchSize, y + kUiBenchSize}, {x + kUiBenchSize, y}};
        for (int i = 0; i < 4; ++i) {
            out[i] = UiVertex{};
            out[i].position = Vector3{corners[i][0], corners[i][1], 0.0f};
            out[i].normal = Vector3{0.0f, 0.0f, -1.0f};
            for (uint8_t& c : out[i].color) {
                c = 255;
            }
            out[i].uv0 = Vector2{i >= 2 ? 1.0f : 0.0f, (i == 1 || i == 2) ? 1.0f : 0.0f};
            out[i].tangent = Vector4{1.0f, 0.0f, 0.0f, -1.0f};
        }
    }
    // Every renderer's colour changed and the canvas made ready to draw, its batches built anew when full
    // (as when an element moved) or else written again in place: returns the batch count.
    int32_t rebuild(int64_t frame, bool full) {
        for (int32_t i = 0; i < kUiBenchElements; ++i) {
            renderers[static_cast<size_t>(i)]->setColor(uiBenchColor(i, frame));
        }
        if (full) {
            canvas->batchList.entriesDirty = 1;
        }
        int32_t batches = 0;
        canvas->prepareForDrawing(&batches);
        return batches;
    }
    // Every renderer's colour changed and one element moved by a pixel (there and back in turn), which
    // builds the batches anew through that element's own change: returns the batch count.
    int32_t rebuildWithOneMoved(int64_t frame, bool overlapping) {
        for (int32_t i = 0; i < kUiBenchElements; ++i) {
            renderers[static_cast<size_t>(i)]->setColor(uiBenchColor(i, frame));
        }
        const auto moved = static_cast<size_t>(frame % kUiBenchElements);
        float x = 0.0f;
        float y = 0.0f;
        uiBenchCorner(static_cast<int32_t>(moved), overlapping, x, y);
        shifted.resize(renderers.size(), 0);
        shifted[moved] = shifted[moved] != 0 ? 0 : 1;
        UiVertex quad[4];
        makeQuad(quad, x + static_cast<float>(shifted[moved]), y);
        renderers[moved]->setVertices(quad, 4);
        int32_t batches = 0;
        canvas->prepareForDrawing(&batches);
        return batches;
    }

    ShaderSourceCompile compile;
    GraphicsDevice* device = nullptr;
    Material* material = nullptr;
    Texture2D* textures[2] = {nullptr, nullptr};
    UiCanvas* canvas = nullptr;
    std::vector<UiGeometryRenderer*> renderers;
    // Whether each element lies a pixel right of its place.
    std::vector<uint8_t> shifted;
};

#if VIREO_BENCH_IMGUI
// ---- the same output on both sides ----

// A drawn quad as both sides hand it to the device, apart from the order of its vertices and of their
// corners within a triangle: its four vertices (position, texture coordinates, colour word in memory order)
// sorted, and its two triangles as sorted corner positions, sorted. The z values, normals, tangents and
// second coordinates only our vertices carry are not compared.
struct UiBenchVertex {
    float x, y, u, v;
    uint32_t color;
    auto tie() const { return std::tie(x, y, u, v, color); }
    bool operator<(const UiBenchVertex& o) const { return tie() < o.tie(); }
    bool operator==(const UiBenchVertex& o) const { return tie() == o.tie(); }
};
struct UiBenchQuad {
    std::array<UiBenchVertex, 4> vertices;
    std::array<std::array<std::pair<float, float>, 3>, 2> triangles;
    bool operator==(const UiBenchQuad& o) const { return vertices == o.vertices && triangles == o.triangles; }
};
// One draw call: the texture it binds (0 or 1) and its quads in draw order.
struct UiBenchDraw {
    int texture;
    std::vector<UiBenchQuad> quads;
    bool operator==(const UiBenchDraw& o) const { return texture == o.texture && quads == o.quads; }
};

// The quads of a run of six indices per quad, through vertexAt(index).
template <typename VertexAt>
std::vector<UiBenchQuad> uiBenchQuadsOf(const uint16_t* indices, uint32_t indexCount, VertexAt vertexAt) {
    std::vector<UiBenchQuad> quads;
    for (uint32_t q = 0; q + 6 <= indexCount; q += 6) {
        UiBenchQuad quad;
        std::vector<UiBenchVertex> corners;
        for (int t = 0; t < 2; ++t) {
            for (int k = 0; k < 3; ++k) {
                const UiBenchVertex v = vertexAt(indices[q + static_cast<uint32_t>(3 * t + k)]);
                quad.triangles[static_cast<size_t>(t)][static_cast<size_t>(k)] = {v.x, v.y};
                if (std::find(corners.begin(), corners.end(), v) == corners.end()) {
                    corners.push_back(v);
                }
            }
            std::sort(quad.triangles[static_cast<size_t>(t)].begin(),
                      quad.triangles[static_cast<size_t>(t)].end());
        }
        std::sort(quad.triangles.begin(), quad.triangles.end());
        if (corners.size() != 4) {
            return {};
        }
        std::sort(corners.begin(), corners.end());
        std::copy(corners.begin(), corners.end(), quad.vertices.begin());
        quads.push_back(quad);
    }
    return quads;
}

// Our canvas's draws: each batch of its one chunk mesh, with the texture of its entries.
std::vector<UiBenchDraw> uiBenchOurDraws(const UiBenchWorld& world) {
    std::vector<UiBenchDraw> draws;
    const auto found = world.canvas->chunkOutputs.find(0);
    if (found == world.canvas->chunkOutputs.end() || found->second.mesh == nullptr) {
        return draws;
    }
    const UiChunkOutput& chunk = found->second;
    const Mesh& mesh = *chunk.mesh;
    const auto* vertices = reinterpret_cast<const UiVertex*>(mesh.vertexData.data);
    const auto& entries = world.canvas->batchList.entries;
    for (int32_t b = 0; b < chunk.batchCount(); ++b) {
        const SubMesh& sub = mesh.subMeshes[static_cast<size_t>(b)];
        const int32_t firstEntry =
            chunk.batchEntries[static_cast<size_t>(chunk.batchEntryStart[static_cast<size_t>(b)])];
        const int32_t texture = entries[static_cast<size_t>(firstEntry)].texture;
        UiBenchDraw draw;
        draw.texture = texture == world.textures[0]->getInstanceId() ? 0 : 1;
        draw.quads = uiBenchQuadsOf(mesh.getSubMeshIndexData(b), sub.indexCount, [&](uint16_t i) {
            const UiVertex& v = vertices[i];
            UiBenchVertex out{v.position.x, v.position.y, v.uv0.x, v.uv0.y, 0};
            std::memcpy(&out.color, v.color, 4);
            return out;
        });
        draws.push_back(std::move(draw));
    }
    return draws;
}

// Dear ImGui's side: a context (its font atlas built, a frame begun so that its draw-list data is set up)
// and a draw list with a splitter of one channel per texture.
struct ImGuiUiBench {
    ImGuiUiBench() {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280.0f, 720.0f);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
        ImGui::NewFrame();
        list = new ImDrawList(ImGui::GetDrawListSharedData());
    }
    ~ImGuiUiBench() {
        splitter.ClearFreeMemory();
        delete list;
        ImGui::EndFrame();
        ImGui::DestroyContext(context);
    }
    // The 1,000 quads in frame f's colours: returns the draw command count.
    int build(bool overlapping, int64_t f) {
        list->_ResetForNewFrame();
        list->PushClipRectFullScreen();
        // Quads on top of each other draw in their order (a command at each change of texture); apart,
        // one channel per texture merges into two commands.
        if (!overlapping) {
            splitter.Split(list, 2);
        }
        for (int32_t i = 0; i < kUiBenchElements; ++i) {
            float x = 0.0f;
            float y = 0.0f;
            uiBenchCorner(i, overlapping, x, y);
            const ColorRGBA color = uiBenchColor(i, f);
            if (!overlapping) {
                splitter.SetCurrentChannel(list, i % 2);
            }
            list->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(i % 2 + 1)), ImVec2(x, y),
                           ImVec2(x + kUiBenchSize, y + kUiBenchSize), ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f),
                           ImGui::ColorConvertFloat4ToU32(ImVec4(color.r, color.g, color.b, color.a)));
        }
        if (!overlapping) {
            splitter.Merge(list);
        }
        return list->CmdBuffer.Size;
    }
    // The draw list's draws: each command with elements, with its texture (ids 1 and 2).
    std::vector<UiBenchDraw> draws() const {
        std::vector<UiBenchDraw> out;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.ElemCount == 0) {
                continue;
            }
            UiBenchDraw draw;
            draw.texture = static_cast<int>(reinterpret_cast<intptr_t>(cmd.TextureId)) - 1;
            draw.quads =
                uiBenchQuadsOf(list->IdxBuffer.Data + cmd.IdxOffset, cmd.ElemCount, [&](ImDrawIdx i) {
                    const ImDrawVert& v = list->VtxBuffer[static_cast<int>(cmd.VtxOffset + i)];
                    UiBenchVertex vertex{v.pos.x, v.pos.y, v.uv.x, v.uv.y, 0};
                    std::memcpy(&vertex.color, &v.col, 4);
                    return vertex;
                });
            out.push_back(std::move(draw));
        }
        return out;
    }
    ImGuiContext* context = nullptr;
    ImDrawList* list = nullptr;
    ImDrawListSplitter splitter;
};
#endif

void uiBenchRebuild(benchmark::State& state, bool overlapping) {
    UiBenchWorld world(overlapping);
#if VIREO_BENCH_IMGUI
    ImGuiUiBench imgui;
    double referenceSeconds = 0.0;
    int commands = 0;
#endif
    double ourSeconds = 0.0;
    double colourSeconds = 0.0;
    double noChangeSeconds = 0.0;
    double movedSeconds = 0.0;
    int32_t batches = 0;
    int64_t frame = 0;
#if VIREO_BENCH_IMGUI
    // The same draws from both sides before timing: the same quads, vertices and triangles in the same
    // order under the same textures, for a full rebuild, a colour frame and a frame with one element moved
    // (there and back, so that the grid is whole again).
    for (int pass = 0; pass < 3; ++pass) {
        ++frame;
        if (pass < 2) {
            world.rebuild(frame, pass == 0);
        } else {
            world.rebuildWithOneMoved(frame, overlapping);
            // Both quads of the moved element back where ImGui draws them.
            world.rebuildWithOneMoved(frame + static_cast<int64_t>(kUiBenchElements), overlapping);
            frame += kUiBenchElements;
        }
        imgui.build(overlapping, frame);
        std::vector<UiBenchDraw> ours = uiBenchOurDraws(world);
        std::vector<UiBenchDraw> theirs = imgui.draws();
        // The grid's two batches do not overlap: the order of the two does not change the picture.
        if (!overlapping) {
            const auto byTexture = [](const UiBenchDraw& x, const UiBenchDraw& y) {
                return x.texture < y.texture;
            };
            std::sort(ours.begin(), ours.end(), byTexture);
            std::sort(theirs.begin(), theirs.end(), byTexture);
        }
        if (ours.empty() || ours != theirs) {
            state.SkipWithError("our draws differ from Dear ImGui's");
            return;
        }
    }
#endif
    for (auto _ : state) {
        ++frame;
        const auto ours = UiBenchClock::now();
        batches = world.rebuild(frame, true);
        ourSeconds += std::chrono::duration<double>(UiBenchClock::now() - ours).count();
        state.PauseTiming();
        // The next frame's colours alone: the batches written again in place.
        ++frame;
        const auto colour = UiBenchClock::now();
        benchmark::DoNotOptimize(world.rebuild(frame, false));
        colourSeconds += std::chrono::duration<double>(UiBenchClock::now() - colour).count();
        // A frame with no change.
        const auto still = UiBenchClock::now();
        benchmark::DoNotOptimize(world.canvas->prepareForDrawing());
        noChangeSeconds += std::chrono::duration<double>(UiBenchClock::now() - still).count();
        // The next frame's colours with one element moved.
        ++frame;
        const auto moved = UiBenchClock::now();
        benchmark::DoNotOptimize(world.rebuildWithOneMoved(frame, overlapping));
        movedSeconds += std::chrono::duration<double>(UiBenchClock::now() - moved).count();
#if VIREO_BENCH_IMGUI
        const auto start = UiBenchClock::now();
        commands = imgui.build(overlapping, frame);
        referenceSeconds += std::chrono::duration<double>(UiBenchClock::now() - start).count();
#endif
        state.ResumeTiming();
    }
    state.counters["batches"] = static_cast<double>(batches);
    state.counters["noChange"] = ourSeconds > 0.0 ? noChangeSeconds / ourSeconds : 0.0;
    // The most the no-change frame over the full rebuild aims at.
    state.counters["noChange_aim_at_most"] = 0.05;
#if VIREO_BENCH_IMGUI
    state.counters["imguiCommands"] = static_cast<double>(commands);
    state.counters["ratio"] = ourSeconds > 0.0 ? referenceSeconds / ourSeconds : 0.0;
    state.counters["colourRatio"] = colourSeconds > 0.0 ? referenceSeconds / colourSeconds : 0.0;
    state.counters["movedRatio"] = movedSeconds > 0.0 ? referenceSeconds / movedSeconds : 0.0;
    // The least ImGui's time over the full rebuild's aims at; the colour and moved frames carry no aim.
    state.counters["aim_at_least"] = 1.0 / 1.5;
    state.SetLabel("reference: Dear ImGui's draw list of the same quads; colourRatio and movedRatio no aim");
#endif
}

void BM_UiRebuildThousandQuadsOfTwoTextures(benchmark::State& state) {
    uiBenchRebuild(state, false);
}

// Every quad on top of the others: the batch-depth search's worst case (each quad's depth follows the one
// below it), against the same draw list of overlapping quads.
void BM_UiRebuildThousandOverlappingQuads(benchmark::State& state) {
    uiBenchRebuild(state, true);
}

} // namespace

BENCHMARK(BM_UiRebuildThousandQuadsOfTwoTextures)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiRebuildThousandOverlappingQuads)->Unit(benchmark::kMicrosecond);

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
