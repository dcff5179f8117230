// Covers one package holding a node of every kind 0 to 37 (the grey and the colour form of every node type:
// blends, transforms, grayscale, channel merge, patterns, polygon drawings, uniform colours, warps, slope
// lightings, angle warps, blurs, directional blurs, directional warps, sharpen, HSL, levels, image imports of
// raw pixels and of a JPEG stream with restart markers, normal maps and gradient maps), the filters reading
// polygon drawings so that their pictures are not flat, rendered through the real runtime, evaluators and
// kernels: every output comes out (but the grey forms of the colour-only channel merge and normal map and the
// colour form of the grey-only grayscale), the same bytes on one worker, on four and on seven, and every
// allocation is freed when the package and the instance go.
#include "core/memory/MemoryManager.h"
#include "proctex/eval/TexgenEvaluation.h"
#include "proctex/eval/TexgenExpression.h"
#include "proctex/eval/TexgenImageImport.h"
#include "proctex/eval/TexgenNodeDecoders.h"
#include "proctex/kernels/BandRasterKernels.h"
#include "proctex/kernels/BlendKernels.h"
#include "proctex/runtime/TexgenApi.h"
#include "proctex/runtime/TexgenInstance.h"
#include "support/ProctexPackageWriter.h"
#include "support/TexgenJpegStreams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

namespace vireo {
namespace {

std::atomic<int64_t> g_allKindsOutstanding{0};

void* allKindsAllocate(size_t size, size_t alignment) {
    ++g_allKindsOutstanding;
    return VIREO_MALLOC_ALIGNED(kMemLabelProceduralTexture, size, alignment < 16 ? 16 : alignment);
}

void allKindsFree(void* block) {
    --g_allKindsOutstanding;
    VIREO_FREE(kMemLabelProceduralTexture, block);
}

uint32_t akBits(float value) {
    uint32_t word = 0;
    std::memcpy(&word, &value, 4);
    return word;
}

// ---- polygon drawings ----

void akColourCommand(std::vector<uint32_t>* words, uint32_t bits8to31) {
    words->push_back(2u | bits8to31 << 8);
}

void akPolygon(std::vector<uint32_t>* words, const std::vector<std::pair<float, float>>& points) {
    words->push_back(3u);
    words->push_back(static_cast<uint32_t>(points.size()));
    for (const auto& p : points) {
        words->push_back(akBits(p.first));
        words->push_back(akBits(p.second));
    }
}

// ---- pattern trees ----

// A quad node whose parameters are all constant (extents (0, 0), so the box comes from scale and
// rotation), drawing a square of the given colour; children are set by the caller.
size_t akAddQuad(std::vector<uint32_t>& t, uint32_t base, bool colour, const float rgba[4], float scale,
                 float rotation) {
    const size_t node = t.size();
    const uint8_t byte0 = 0x10 | 1 << 2 | 1;
    const uint8_t byte1 = 1 << 6 | 1 << 4 | 1 << 2 | 1;
    t.push_back(uint32_t(byte0) | uint32_t(byte1) << 8 | 1u << 16 | uint32_t(kShapeSquare) << 24);
    t.push_back(0);
    for (int k = 0; k < 4; ++k) {
        t.push_back(0);
    }
    t[node + 1] = base + 4 * static_cast<uint32_t>(t.size());
    t.push_back(akBits(0.0f));
    t.push_back(akBits(0.0f));
    if (colour) {
        for (int c = 0; c < 4; ++c) {
            t.push_back(akBits(rgba[c]));
        }
    } else {
        t.push_back(akBits(rgba[3]));
    }
    for (float v : {0.0f, 0.0f, 0.0f, 0.0f, scale, scale, rotation, 0.0f}) {
        t.push_back(akBits(v));
    }
    return node;
}

// A pattern node's words: constant window and clip window, level factor 0.5, then a tree of a large square
// with a turned smaller square in each of two quadrants, laid out at `base` in the blob.
std::vector<uint32_t> akPatternWords(bool colour, uint32_t base) {
    std::vector<uint32_t> head = {1u << 5 | 1u << 3, 0};
    for (int c = 0; c < (colour ? 4 : 1); ++c) {
        head.push_back(0);
    }
    head.push_back(akBits(0.5f));
    head.push_back(akBits(1.0f));
    for (float v : {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}) {
        head.push_back(akBits(v));
    }
    const uint32_t treeBase = base + 4 + 4 * static_cast<uint32_t>(head.size());
    std::vector<uint32_t> tree;
    const float big[4] = {0.9f, 0.3f, 0.2f, 0.8f};
    const float small[4] = {0.1f, 0.7f, 0.9f, 0.6f};
    const size_t root = akAddQuad(tree, treeBase, colour, big, 0.45f, 0.0f);
    const size_t child = akAddQuad(tree, treeBase, colour, small, 0.3f, 0.125f);
    tree[root + 2] = treeBase + 4 * static_cast<uint32_t>(child);
    tree[root + 5] = treeBase + 4 * static_cast<uint32_t>(child);
    head[1] = treeBase + 4 * static_cast<uint32_t>(root);
    head.insert(head.end(), tree.begin(), tree.end());
    return head;
}

// ---- the package ----

std::vector<uint32_t> akGradientWords(uint32_t count, const std::vector<uint16_t>& halves) {
    std::vector<uint32_t> words = {count, 0};
    for (size_t i = 0; i < halves.size(); i += 2) {
        words.push_back(halves[i] | uint32_t(i + 1 < halves.size() ? halves[i + 1] : 0) << 16);
    }
    return words;
}

struct AllKindsNode {
    test::ProctexTestNode node;
    // Patches the node's code at its offset in the blob.
    std::function<void(test::ProctexTestBlob&, uint32_t)> patch;
    int embedded = -1; // index of the embedded block whose blob offset goes at +4
    bool pattern = false;
};

struct AllKindsPackage {
    std::vector<AllKindsNode> nodes;
    std::vector<std::vector<uint8_t>> embedded;

    AllKindsPackage() {
        const auto b = akBits;
        const uint32_t kColour = 0, kGrey = 1, kGreyDrawing = 2, kColourDrawing = 3;
        // Sources: a colour and a grey, a grey and a colour polygon drawing.
        add({13, 0x55, 0, 3, {}, {0xC0804020u}});
        add({12, 0x55, 0, 1, {}, {b(0.25f)}});
        const uint8_t kConstant = 1u << 5;
        for (const bool colour : {false, true}) {
            std::vector<uint32_t> words = {0};
            if (colour) {
                for (float v : {0.1f, 0.2f, 0.5f, 1.0f}) {
                    words.push_back(b(v));
                }
            } else {
                words.push_back(b(0.2f));
            }
            const size_t list = words.size();
            akColourCommand(&words, colour ? 0x2080E0u : 0xFFu);
            akPolygon(&words,
                      {{0.5f, 0.05f}, {0.76f, 0.86f}, {0.07f, 0.36f}, {0.93f, 0.36f}, {0.24f, 0.86f}});
            akColourCommand(&words, colour ? 0xF0C010u : 0x60u);
            akPolygon(&words, {{0.05f, 0.6f}, {0.45f, 0.95f}, {0.1f, 0.98f}});
            words.push_back(4u);
            add({static_cast<uint8_t>(colour ? 11 : 10), 0x55, 0, kConstant, {}, words},
                [list](test::ProctexTestBlob& blob, uint32_t code) {
                    blob.put32(code + 4, code + 4 + 4 * static_cast<uint32_t>(list));
                });
        }
        // Every other kind, grey form then colour form, each reading the drawing of its own format.
        for (uint8_t colourBit : {uint8_t(0), uint8_t(1)}) {
            const uint32_t drawing = colourBit != 0 ? kColourDrawing : kGreyDrawing;
            const auto k = [colourBit](uint8_t pairKind) {
                return static_cast<uint8_t>(pairKind | colourBit);
            };
            add({k(0),
                 0x55,
                 0,
                 static_cast<uint8_t>(1u << 6 | kBlendMultiply << 2),
                 {drawing, colourBit != 0 ? kColour : kGrey},
                 {b(0.75f)}});
            add({k(2), 0x55, 0xA0, kTransformFiltering, {drawing}, {0x3E800000u, 0}},
                [](test::ProctexTestBlob& blob, uint32_t code) {
                    blob.put8(code + 4, 1u << 5); // a constant offset
                    blob.put8(code + 6, 0xFF);
                });
            add({k(4), 0x55, 0, 0x50, {kColourDrawing}, {b(0.25f), b(0.5f), b(1.0f), b(0.0f), b(0.0f)}});
            add({k(6), 0x55, 0, 1, {kColourDrawing, kGreyDrawing}, {b(0.5f), 0x07020500u}});
            add({k(8), 0x55, 0x20, 1 << 4 | 1 << 6 | 1 << 2, {}, akPatternWords(colourBit != 0, 0)}, nullptr,
                -1, true);
            add({k(14), 0x55, 0x20, 1, {drawing, kGreyDrawing}, {b(0.5f)}});
            add({k(16), 0x55, 0, 0, {drawing, kGreyDrawing}, {b(2.0f), b(0.3f), b(0.8f), b(0.25f)}},
                [](test::ProctexTestBlob& blob, uint32_t code) { blob.put8(code + 4, 0x55); });
            const std::vector<uint32_t> angled = {b(0.5f), b(2.0f), b(0.75f), b(0.125f)};
            add({k(18), 0x55, 0x01, (1u << 3) | (1u << 1), {drawing, kGreyDrawing}, angled});
            add({k(20), 0x55, 0x81, 1u << 3, {drawing}, {b(1.5f), b(0.75f), b(8.0f)}});
            const float angle = static_cast<float>(std::atan2(2.0, 1.0) / (2.0 * 3.14159265358979323846));
            add({k(22),
                 0x55,
                 0x21,
                 (1u << 4) | (1u << 2),
                 {drawing},
                 {b(1.0f), b(1.0f), b(1024.0f), b(angle)}});
            const std::vector<uint32_t> directional = {b(1.0f), b(0.5f), b(0.25f), b(0.3f)};
            add({k(24), 0x55, 0xA1, (1u << 3) | (1u << 1), {drawing, kGreyDrawing}, directional});
            add({k(26), 0x55, 0, (1u << 5) | (1u << 1), {drawing}, {b(0.5f), b(0.25f), b(0.75f)}});
            add({k(28), 0x55, 0, 0x2A, {drawing}, {b(0.75f), b(1.0f), b(0.25f)}});
            std::vector<uint32_t> levels;
            for (float v : {0.25f, 0.75f, 0.7f, 0.0f, 1.0f}) {
                for (int c = 0; c < 4; ++c) {
                    levels.push_back(b(v));
                }
            }
            add({k(30), 0x55, 0, 0x2A, {drawing}, levels});
            add({k(34), 0x55, 0x20, (1u << 4) | (1u << 2) | 1u, {kGreyDrawing}, {b(0.5f), b(1.0f), b(2.0f)}});
            add({k(36),
                 0x55,
                 0,
                 static_cast<uint8_t>(colourBit != 0 ? 0 : 1u << 5),
                 {kGreyDrawing},
                 akGradientWords(3, {0, 0, 0, 0x8000, 0x4080, 0xFF20, 65535, 0xFFFF, 0xFFFF})},
                [](test::ProctexTestBlob& blob, uint32_t code) { blob.put32(code + 12, code + 16); });
        }
        // Image imports: raw embedded pixels into both forms, and a 4:2:0 JPEG stream with restart markers.
        std::vector<uint8_t> raw(32 * 32 * 4);
        for (size_t i = 0; i < raw.size(); ++i) {
            raw[i] = static_cast<uint8_t>(i * 7 + 3 + (i >> 9));
        }
        embedded.push_back(raw);
        const std::vector<uint8_t> picture = testJpegPicture(64, 64, 3);
        TestJpegForm form;
        form.lumaH = form.lumaV = 2;
        form.restartMcus = 1;
        const std::vector<uint8_t> stream = encodeTestJpeg(picture.data(), 64, 64, form);
        std::vector<uint8_t> streams(4);
        const auto length = static_cast<uint32_t>(stream.size());
        std::memcpy(streams.data(), &length, 4);
        streams.insert(streams.end(), stream.begin(), stream.end());
        embedded.push_back(streams);
        add({32, 0x55, 0, static_cast<uint8_t>(kImportEmbeddedRaw), {}, {0}}, nullptr, 0);
        add({33, 0x55, 0, static_cast<uint8_t>(kImportEmbeddedRaw), {}, {0}}, nullptr, 0);
        add({33, 0x66, 0, static_cast<uint8_t>(kImportEmbeddedCompressed), {}, {0}}, nullptr, 1);
    }

    void add(const test::ProctexTestNode& node,
             std::function<void(test::ProctexTestBlob&, uint32_t)> patch = nullptr, int embeddedBlock = -1,
             bool pattern = false) {
        nodes.push_back({node, std::move(patch), embeddedBlock, pattern});
    }

    test::ProctexTestPackage description() const {
        test::ProctexTestPackage package;
        for (uint32_t i = 0; i < nodes.size(); ++i) {
            package.nodes.push_back(nodes[i].node);
            const bool colour = (nodes[i].node.kind & 1) != 0;
            package.outputs.push_back({i + 1, static_cast<uint16_t>(colour ? 0x041 : 0x081), 0, i});
        }
        return package;
    }

    // The blob: pattern trees laid out where their nodes' code lands (the code's length does not depend on
    // it), the patches applied and the embedded blocks appended.
    test::ProctexTestBlob write() const {
        test::ProctexTestPackage package = description();
        const test::ProctexTestBlob first = test::writeProctexPackage(package);
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].pattern) {
                package.nodes[i].extraWords =
                    akPatternWords((nodes[i].node.kind & 1) != 0, first.nodeCodeOffsets[i]);
            }
        }
        test::ProctexTestBlob blob = test::writeProctexPackage(package);
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].patch) {
                nodes[i].patch(blob, blob.nodeCodeOffsets[i]);
            }
        }
        std::vector<uint32_t> offsets;
        for (const std::vector<uint8_t>& block : embedded) {
            offsets.push_back(blob.size());
            std::vector<uint8_t> bytes = block;
            bytes.resize((bytes.size() + 3) / 4 * 4, 0);
            const uint32_t at = blob.size();
            blob.words.resize(blob.words.size() + bytes.size() / 4);
            std::memcpy(blob.bytes() + at, bytes.data(), bytes.size());
        }
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].embedded >= 0) {
                blob.put32(blob.nodeCodeOffsets[i] + 4, offsets[size_t(nodes[i].embedded)]);
            }
        }
        return blob;
    }
};

// Renders every output on an instance of the given worker count; level 0 of each, in output order (empty
// when an output is not ready).
std::vector<std::vector<uint8_t>> allKindsRender(const AllKindsPackage& description, int32_t cores) {
    installTexgenEvaluation();
    texgenOverrideCoreCount(cores);
    TexgenInstance* instance = nullptr;
    EXPECT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
    texgenOverrideCoreCount(0);
    texgenSetCallback(instance, 5, reinterpret_cast<TexgenCallback>(&allKindsAllocate));
    texgenSetCallback(instance, 6, reinterpret_cast<TexgenCallback>(&allKindsFree));
    const test::ProctexTestBlob blob = description.write();
    TexgenPackage* package = nullptr;
    EXPECT_EQ(texgenCreatePackage(&package, instance, blob.data(), blob.size(), nullptr), kTexgenSuccess);
    std::vector<std::vector<uint8_t>> outputs;
    if (package != nullptr) {
        EXPECT_EQ(texgenQueueRender(package, 0, nullptr, 0, 1), kTexgenSuccess);
        EXPECT_EQ(texgenRun(package, 0), kTexgenSuccess);
        for (uint32_t i = 0; i < description.nodes.size(); ++i) {
            TexgenOutputData data{};
            std::vector<uint8_t> level;
            if (texgenFetchOutput(package, 0, i, 1, &data) == kTexgenSuccess && data.pixels != nullptr) {
                const auto* at = static_cast<const uint8_t*>(data.pixels);
                const size_t pixel = (description.nodes[i].node.kind & 1) != 0 ? 4 : 2;
                level.assign(at, at + size_t(data.width) * data.height * pixel);
                texgenFree(instance, data.pixels); // the fetch handed the chain over
            }
            outputs.push_back(level);
        }
        EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
    }
    EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
    return outputs;
}

TEST(AllKindsRenderTest, APackageOfEveryNodeKindRendersTheSameBytesOnOneFourAndSevenWorkersThreads) {
    const AllKindsPackage description;
    std::set<uint32_t> kinds;
    for (const AllKindsNode& node : description.nodes) {
        kinds.insert(node.node.kind);
    }
    ASSERT_EQ(kinds.size(), 38u);
    ASSERT_EQ(*kinds.rbegin(), 37u);
    const int64_t before = g_allKindsOutstanding;
    const std::vector<std::vector<uint8_t>> one = allKindsRender(description, 1);
    EXPECT_EQ(g_allKindsOutstanding, before);
    ASSERT_EQ(one.size(), description.nodes.size());
    // Every kind yields its output, the colour form of grayscale and the grey forms of channel merge and
    // the normal map (kinds 5, 6 and 34) among them.
    for (size_t i = 0; i < one.size(); ++i) {
        EXPECT_FALSE(one[i].empty()) << "output " << i << " kind " << int(description.nodes[i].node.kind);
    }
    for (int32_t cores : {4, 7}) {
        const std::vector<std::vector<uint8_t>> many = allKindsRender(description, cores);
        EXPECT_EQ(g_allKindsOutstanding, before);
        ASSERT_EQ(many.size(), one.size());
        for (size_t i = 0; i < one.size(); ++i) {
            EXPECT_EQ(one[i], many[i]) << "output " << i << " kind " << int(description.nodes[i].node.kind)
                                       << " on " << cores << " workers";
        }
    }
    // The drawings are not flat, so the filters over them show where workers would differ.
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_NE(std::set<uint8_t>(one[i].begin(), one[i].end()).size(), 1u) << "drawing " << i;
    }
}

} // namespace
} // namespace vireo
