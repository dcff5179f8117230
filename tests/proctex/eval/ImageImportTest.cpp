// Covers the image import node rendered from end to end: host images through callbacks 9 and 10 in every
// source layout (in place, misaligned, strided, swizzled, three and four channels, 16-bit channels, grey
// bytes and words, block-compressed) against the test's own repacking of the pixels; the working-format
// conversions (a grey node fed by colour weighs equal thirds of 32768, a colour node fed by grey); sides
// that are not powers of two resampled and resized to the node; the sources that give a cleared image
// (no callbacks, no input at the slot, a null record, zero sides, a side of 100,000, unknown codes); the
// descriptor the host is shown; callback 10 after every job (overwriting the host's pixels changes no
// output); compressed streams from the host (their length bounds the decoding) and embedded in the package
// (one and two streams) against libjpeg-turbo's decode; raw pixels embedded in the package; and a package
// importing a JPEG and a raw image that renders bit-equally on 1 and 4 workers.
#include "core/memory/MemoryManager.h"
#include "proctex/eval/TexgenEvaluation.h"
#include "proctex/eval/TexgenImageImport.h"
#include "proctex/runtime/TexgenApi.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenPackage.h"
#include "support/ProctexPackageWriter.h"
#include "support/TexgenJpegStreams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {
namespace {

// The requested alignment is raised to at least 16: a request for 4 gets 16, one for 128 passes
// through. Blocks carry the procedural texture label, which importFree has to repeat, so the two
// functions are installed as a pair and must change together.
void* importAllocate(size_t size, size_t alignment) {
    return VIREO_MALLOC_ALIGNED(kMemLabelProceduralTexture, size, alignment < 16 ? 16 : alignment);
}

void importFree(void* block) {
    VIREO_FREE(kMemLabelProceduralTexture, block);
}

// What the host's callbacks do and saw.
struct ImportHost {
    // importRender reads this flag and the next one while it sets up the instance, so a test has
    // to change them before it renders. Leaving a callback out is itself a case under test: with
    // neither installed the image is cleared, with the release alone the input value serves as the
    // record.
    bool installAsk = true;
    bool installRelease = true;
    void* replacement = nullptr; // callback 9 hands this record instead when set
    bool replaceWithNull = false;
    // Held by value, because the callback gets a pointer to a descriptor it does not own and the
    // tests look at the contents after the package and the instance are gone.
    HostImageDescriptor shown{}; // the descriptor callback 9 was given
    uintptr_t askValue = 0;
    // Starts at 99 so that a test expecting index 0 fails when the callback never ran.
    uint32_t askIndex = 99;
    int asks = 0;
    int releases = 0;
    void* released = nullptr;
    uint8_t* scribble = nullptr; // callback 10 overwrites these bytes
    size_t scribbleBytes = 0;
};
// The callback signatures have no room for a pointer to test state, so the callbacks and the tests
// meet in this global. The fixture resets it around a test; a test that renders several times and
// counts calls or checks what was shown resets it itself between renders.
ImportHost g_importHost;

// Counts the call and copies its arguments, then decides which record the host hands over. When
// neither override is set, *hostImage is left as it came in, and the layout tests show that the
// record given to texgenSetInput is then the one used and later released.
void importAsk(TexgenPackage*, uintptr_t value, uint32_t index, void** hostImage,
               HostImageDescriptor* descriptor) {
    ++g_importHost.asks;
    g_importHost.askValue = value;
    g_importHost.askIndex = index;
    g_importHost.shown = *descriptor;
    // The null override is tested first and so wins over a replacement record. It has to be a flag
    // of its own, since a null replacement already means that there is no override.
    if (g_importHost.replaceWithNull) {
        *hostImage = nullptr;
    } else if (g_importHost.replacement != nullptr) {
        *hostImage = g_importHost.replacement;
    }
}

void importRelease(TexgenPackage*, uintptr_t, uint32_t, void* hostImage) {
    ++g_importHost.releases;
    g_importHost.released = hostImage;
    // Destroys the host's pixels the moment the runtime gives them back. A job that still read
    // them after this call would carry 0xA5 bytes into the output, which the comparison with an
    // undisturbed render would show.
    if (g_importHost.scribble != nullptr) {
        std::memset(g_importHost.scribble, 0xA5, g_importHost.scribbleBytes);
    }
}

// The node's code bytes 2 and 3: the host flag, and the output class nibble in byte 3 bits 6-7.
constexpr uint8_t kHostNode = kImportHostBit;
// The slot that host nodes read by default and that the package's input is declared at by default.
// A test makes the two disagree by moving the input to slot 17, which leaves the node without a
// source.
constexpr uint16_t kImportSlot = 16;

// What importRender turns into a package. usesEmbedded runs parallel to nodes: it may be shorter,
// with the remaining nodes left unpatched, but must not be longer, because its index also picks
// the node's code offset.
struct ImportPackage {
    std::vector<test::ProctexTestNode> nodes;
    std::vector<uint8_t> embedded; // appended to the blob; each node's word names it when set
    std::vector<bool> usesEmbedded;
    bool hostInput = true;
    uint16_t inputSlot = kImportSlot;
};

// An import node of the kind and size reading the host input at the slot.
test::ProctexTestNode hostNode(uint8_t kind, uint8_t sizeByte, uint32_t slot = kImportSlot) {
    // The slot is the node's one code word, where an embedded node has its blob offset. The size
    // byte has the base-2 logarithm of the width in its high nibble and that of the height in its
    // low one, so 0x54 is 32 x 16.
    return {kind, sizeByte, kHostNode, 0, {}, {slot}};
}

// An embedded node; its word is patched to the blob offset of the package's embedded bytes.
test::ProctexTestNode embeddedNode(uint8_t kind, uint8_t sizeByte, uint8_t format, uint8_t form) {
    // The last two parameters are stored in the opposite order to the one they are passed in: form
    // becomes code byte 2 and format code byte 3. A caller may therefore combine the format with
    // the output class bits 6-7. The word stays 0 until importRender knows where the embedded
    // bytes land.
    return {kind, sizeByte, form, format, {}, {0}};
}

// Has one entry per node, in node order. An output that could not be fetched leaves an empty entry
// instead of shifting the later ones, which is why the tests assert a level's size before they
// index into it.
struct ImportRender {
    std::vector<std::vector<uint8_t>> levels; // level 0 of each output
};

// Renders every node as one output (colour for odd kinds, 16-bit grey for even ones), the host record as
// the value of input 0 when there is one.
ImportRender importRender(const ImportPackage& description, const void* record, int32_t cores = 1) {
    // Runs the whole life of an instance for one render: create, install callbacks, write and load
    // the package, set the input, queue, run, fetch, release, destroy. The API results are checked
    // with EXPECT, which does not leave the function, so a failed step is reported and the later
    // steps, teardown included, still run.
    installTexgenEvaluation();
    // The override surrounds the creation of the instance alone and goes back to 0 straight after
    // it, so the worker count asked for here does not carry over to instances that later tests
    // create.
    texgenOverrideCoreCount(cores);
    TexgenInstance* instance = nullptr;
    EXPECT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
    texgenOverrideCoreCount(0);
    texgenSetCallback(instance, kTexgenCallbackAllocate, reinterpret_cast<TexgenCallback>(&importAllocate));
    texgenSetCallback(instance, kTexgenCallbackFree, reinterpret_cast<TexgenCallback>(&importFree));
    if (g_importHost.installAsk) {
        texgenSetCallback(instance, kTexgenCallbackHostImage, reinterpret_cast<TexgenCallback>(&importAsk));
    }
    if (g_importHost.installRelease) {
        texgenSetCallback(instance, kTexgenCallbackHostImageRelease,
                          reinterpret_cast<TexgenCallback>(&importRelease));
    }
    test::ProctexTestPackage package;
    package.nodes = description.nodes;
    // Output i shows node i and has the id i + 1; the fetch loop below relies on this order,
    // because it fetches by position and not by id. The format follows the lowest bit of the kind,
    // the same test that later picks 4 or 2 bytes per pixel.
    for (uint32_t i = 0; i < description.nodes.size(); ++i) {
        const bool colour = (description.nodes[i].kind & 1) != 0;
        package.outputs.push_back({i + 1, static_cast<uint16_t>(colour ? 0x041 : 0x081), 0, i});
    }
    // Declares the one image input, which becomes input 0 for texgenSetInput. Its slot is what
    // nodes refer to; the id 7 is used nowhere else in these tests. Packages with embedded sources
    // alone switch this off and pass a null record.
    if (description.hostInput) {
        test::ProctexTestInput input;
        input.type = kTexgenValueImage;
        input.slot = description.inputSlot;
        input.id = 7;
        input.allNodes = true;
        package.inputs.push_back(input);
    }
    test::ProctexTestBlob blob = test::writeProctexPackage(package);
    if (!description.embedded.empty()) {
        // The offset has to be taken before the words grow: it is the old end of the blob and so
        // the place where the embedded bytes begin.
        const uint32_t at = blob.size();
        std::vector<uint8_t> bytes = description.embedded;
        // The blob is made of 32-bit words, so the bytes are padded with zeros to a multiple of
        // four: 1985 bytes become 1988. Nothing is appended after them, and the tests of sources
        // that run past the package depend on the embedded bytes being the last ones.
        bytes.resize((bytes.size() + 3) / 4 * 4, 0);
        blob.words.resize(blob.words.size() + bytes.size() / 4);
        std::memcpy(blob.bytes() + at, bytes.data(), bytes.size());
        for (size_t i = 0; i < description.usesEmbedded.size(); ++i) {
            if (description.usesEmbedded[i]) {
                // Offset 4 skips the four code bytes (kind, size, byte 2, byte 3) and reaches the
                // node's first word. Each flagged node gets the same offset, so several nodes read
                // the same embedded bytes.
                blob.put32(blob.nodeCodeOffsets[i] + 4, at);
            }
        }
    }
    TexgenPackage* loaded = nullptr;
    EXPECT_EQ(texgenCreatePackage(&loaded, instance, blob.data(), blob.size(), nullptr), kTexgenSuccess);
    if (description.hostInput) {
        EXPECT_EQ(texgenSetInput(loaded, 0, 0, kTexgenValueImage, record, 0), kTexgenSuccess);
    }
    EXPECT_EQ(texgenQueueRender(loaded, 0, nullptr, 0, 1), kTexgenSuccess);
    EXPECT_EQ(texgenRun(loaded, 0), kTexgenSuccess);
    ImportRender result;
    for (uint32_t i = 0; i < description.nodes.size(); ++i) {
        TexgenOutputData data{};
        std::vector<uint8_t> level;
        if (texgenFetchOutput(loaded, 0, i, 1, &data) == kTexgenSuccess && data.pixels != nullptr) {
            const auto* at = static_cast<const uint8_t*>(data.pixels);
            // The byte count comes from the size the runtime reports, not from the node's size
            // byte, so the size assertions in the tests also check the dimensions of the output.
            const size_t bytes =
                size_t(data.width) * data.height * ((description.nodes[i].kind & 1) != 0 ? 4 : 2);
            level.assign(at, at + bytes);
            // Has to happen while the instance still exists, since the block goes back through it;
            // the level was copied out just before.
            texgenFree(instance, data.pixels); // the fetch handed the chain over
        }
        result.levels.push_back(level);
    }
    // The package belongs to the instance, so it is released first and the instance destroyed
    // last.
    EXPECT_EQ(texgenReleasePackage(loaded), kTexgenSuccess);
    EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
    return result;
}

// Host pixels in a buffer aligned to 128 bytes, with an offset for misaligned ones.
struct HostPixels {
    // The 256 spare bytes pay for the alignment, at most 127 bytes, and for the offset, which may
    // therefore be up to 129. The vector starts out zeroed, so bytes a test does not write, such
    // as row padding, read as 0.
    explicit HostPixels(size_t bytes, size_t offset = 0) : storage(bytes + 256), offset(offset) {}
    uint8_t* data() {
        // Rounds the address up to the next multiple of 128 and then adds the offset: storage at
        // 4112 gives (4112 + 127) / 128 * 128 = 4224, and an offset of 4 makes it 4228. The result
        // is worked out from the current storage on each call, so a copy of the struct may place
        // its pixels at another distance from the start of its storage.
        auto at = reinterpret_cast<uintptr_t>(storage.data());
        return reinterpret_cast<uint8_t*>((at + 127) / 128 * 128) + offset;
    }
    std::vector<uint8_t> storage;
    size_t offset;
};

// Gives position and channel different weights, so that swapped channels, exchanged axes or a
// wrong row length change the bytes. The sum wraps at 256: x = 10, y = 20, c = 3 gives 70 + 260 +
// 183 + 4 * 17 = 581, stored as 69.
uint8_t importPattern(uint32_t x, uint32_t y, uint32_t c) {
    return static_cast<uint8_t>(x * 7 + y * 13 + c * 61 + ((x ^ y) & 5) * 17);
}

// Everything not named here stays zero, and the tests lean on that: swizzle 0 keeps the channel
// order, a zero row length means tightly packed rows, and a zero stream length makes a compressed
// source unusable.
HostImageDescriptor hostDescriptor(void* pixels, uint32_t width, uint32_t height, uint8_t format) {
    HostImageDescriptor descriptor{};
    descriptor.pixels = pixels;
    descriptor.width = width;
    descriptor.height = height;
    descriptor.format = format;
    return descriptor;
}

// The stream length takes layout bytes 0-3, and the row length below takes bytes 0-1 of the same
// field, so one descriptor can carry one or the other but not both. memcpy is used because the
// field is a byte array with no promised alignment.
void setStreamLength(HostImageDescriptor* descriptor, uint32_t length) {
    std::memcpy(descriptor->layout, &length, 4);
}

void setRowLength(HostImageDescriptor* descriptor, uint16_t pixels) {
    std::memcpy(descriptor->layout, &pixels, 2);
}

// Clears the shared host state on both sides of a test. The clearing afterwards also drops
// pointers to records and pixel buffers that lived on the finished test's stack.
class ImageImportTest : public ::testing::Test {
protected:
    void SetUp() override { g_importHost = ImportHost{}; }
    void TearDown() override { g_importHost = ImportHost{}; }
};

// ---- host layouts into a colour node ----

struct ColourLayoutCase {
    std::string name;
    uint8_t format;
    uint32_t bytesPerPixel; // of the format
    uint32_t rowPadding;    // pixels after each row
    // Bytes added to the 128-byte aligned start of the pixels; 0 leaves them aligned.
    size_t misalignment;
    // Two bits per colour channel, red in the lowest pair, naming the source channel to read; 0
    // stands for the unchanged order. For three-channel formats the selectors have to stay within
    // 0-2, since a fourth channel is never written to the host's bytes.
    uint8_t swizzle;
};

// The host's bytes of pixel (x, y) for a case, and the colour the test expects from them.
void colourCasePixel(const ColourLayoutCase& c, uint32_t x, uint32_t y, uint8_t* host, uint8_t* expected) {
    // Writes one pixel the way the host would store it and works out the expected colour from the
    // same channel values, independently of the runtime. The caller passes the addresses of both
    // pixels, so row padding and misalignment are its concern.
    uint8_t channels[4];
    for (uint32_t i = 0; i < 4; ++i) {
        channels[i] = importPattern(x, y, i);
    }
    const bool wide = c.format == kHostImageRgba16 || c.format == kHostImageRgb16;
    const uint32_t count = c.format == kHostImageRgb8 || c.format == kHostImageRgb16 ? 3 : 4;
    for (uint32_t i = 0; i < count; ++i) {
        if (wide) {
            // The wanted 8-bit value is the high byte; the low byte holds the pattern with x and y
            // exchanged. The expected colour keeps the high byte alone, so a conversion that took
            // the low byte or rounded up would be noticed.
            const uint16_t value = static_cast<uint16_t>(channels[i] << 8 | importPattern(y, x, i));
            std::memcpy(host + 2 * i, &value, 2);
        } else {
            host[i] = channels[i];
        }
    }
    // 0xE4 is 11 10 01 00 in binary, the identity. With 0x06, which is 00 00 01 10, red reads
    // channel 2, green channel 1 and blue channel 0, so red and blue trade places.
    const uint8_t swizzle = c.swizzle != 0 ? c.swizzle : 0xE4;
    for (uint32_t i = 0; i < 3; ++i) {
        expected[i] = channels[(swizzle >> (2 * i)) & 3];
    }
    // Alpha does not go through the swizzle: although the top two bits of 0x06 are 0, alpha is
    // still expected from channel 3. Formats without a fourth channel come out opaque.
    expected[3] = count == 4 ? channels[3] : 255;
}

class ImageImportColourLayoutTest : public ImageImportTest,
                                    public ::testing::WithParamInterface<ColourLayoutCase> {};

TEST_P(ImageImportColourLayoutTest, HostPixelsReachTheColourOutputThroughTheirLayout) {
    const ColourLayoutCase& c = GetParam();
    constexpr uint32_t kSide = 32;
    // The padding counts pixels, not bytes: the padded three-byte case has rows of (32 + 7) * 3 =
    // 117 bytes. The padding stays zero in the buffer, so a reader that ignored the row length
    // would run into zeros and shifted rows.
    const uint32_t rowBytes = (kSide + c.rowPadding) * c.bytesPerPixel;
    HostPixels pixels(size_t(rowBytes) * kSide, c.misalignment);
    std::vector<uint8_t> expected(kSide * kSide * 4);
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            colourCasePixel(c, x, y, pixels.data() + y * rowBytes + x * c.bytesPerPixel,
                            &expected[(y * kSide + x) * 4]);
        }
    }
    HostImageDescriptor record = hostDescriptor(pixels.data(), kSide, kSide, c.format);
    record.swizzle = c.swizzle;
    // As the engine fills its records: the row length in bytes 0-1 (here also when it is the width), its
    // own record's height and format in bytes 2-4, which the runtime does not read.
    setRowLength(&record, static_cast<uint16_t>(kSide + c.rowPadding));
    record.layout[2] = 0x5A;
    record.layout[3] = 0x5A;
    record.layout[4] = 0x5A;
    ImportPackage package;
    package.nodes.push_back(hostNode(33, 0x55));
    const ImportRender render = importRender(package, &record);
    ASSERT_EQ(render.levels[0].size(), expected.size());
    EXPECT_EQ(render.levels[0], expected);
    // One host node gives exactly one release, and the record handed back is the caller's own, not
    // a copy of it.
    EXPECT_EQ(g_importHost.releases, 1);
    EXPECT_EQ(g_importHost.released, &record);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ImageImportColourLayoutTest,
    ::testing::Values(ColourLayoutCase{"Rgba8InPlace", kHostImageRgba8, 4, 0, 0, 0},
                      ColourLayoutCase{"Rgba8Misaligned", kHostImageRgba8, 4, 0, 4, 0},
                      ColourLayoutCase{"Rgba8RowPadding", kHostImageRgba8, 4, 3, 0, 0},
                      ColourLayoutCase{"Rgba8Swizzled", kHostImageRgba8, 4, 0, 0, 0x06},
                      ColourLayoutCase{"Rgb8", kHostImageRgb8, 3, 0, 0, 0},
                      ColourLayoutCase{"Rgb8PaddedAndSwizzled", kHostImageRgb8, 3, 7, 1, 0x12},
                      ColourLayoutCase{"Rgba16", kHostImageRgba16, 8, 0, 0, 0},
                      ColourLayoutCase{"Rgb16Swizzled", kHostImageRgb16, 6, 2, 2, 0x09}),
    [](const ::testing::TestParamInfo<ColourLayoutCase>& info) { return info.param.name; });

// ---- grey sources and the working-format conversions ----

uint16_t greyAt(const std::vector<uint8_t>& level, size_t index) {
    // The index counts pixels, not bytes. The copy avoids reading a 16-bit value through a byte
    // pointer.
    uint16_t value = 0;
    std::memcpy(&value, level.data() + 2 * index, 2);
    return value;
}

TEST_F(ImageImportTest, GreyBytesAndWordsReachAGreyNodeAsFifteenBitValues) {
    constexpr uint32_t kSide = 32;
    HostPixels bytes(kSide * kSide);
    HostPixels words(kSide * kSide * 2);
    for (uint32_t i = 0; i < kSide * kSide; ++i) {
        bytes.data()[i] = importPattern(i % kSide, i / kSide, 0);
        // The largest value is 255 * 251 + 1023 = 65028, so the cast loses nothing, and adding the
        // pixel index yields both odd and even words. The odd ones matter, because the lowest bit
        // is the one the 15-bit form drops.
        const uint16_t word = static_cast<uint16_t>(importPattern(i % kSide, i / kSide, 1) * 251u + i);
        std::memcpy(words.data() + 2 * i, &word, 2);
    }
    for (const bool wide : {false, true}) {
        HostImageDescriptor record = hostDescriptor(wide ? words.data() : bytes.data(), kSide, kSide,
                                                    wide ? kHostImageGrey16 : kHostImageGrey8);
        ImportPackage package;
        package.nodes.push_back(hostNode(32, 0x55));
        const ImportRender render = importRender(package, &record);
        ASSERT_EQ(render.levels[0].size(), kSide * kSide * 2u);
        for (uint32_t i = 0; i < kSide * kSide; ++i) {
            uint16_t full = 0;
            if (wide) {
                std::memcpy(&full, words.data() + 2 * i, 2);
            } else {
                // Multiplying by 257 repeats the byte in both halves, so 0 and 255 map to 0 and
                // 65535. A byte of 127 becomes 32639 and is expected back as 32638, its lowest bit
                // gone.
                full = static_cast<uint16_t>(bytes.data()[i] * 257u);
            }
            // Full range in, 15 bits in the graph, full range out again.
            ASSERT_EQ(greyAt(render.levels[0], i), static_cast<uint16_t>((full >> 1) << 1))
                << wide << " " << i;
        }
    }
}

TEST_F(ImageImportTest, AGreyNodeFedByColourWeighsEqualThirds) {
    constexpr uint32_t kSide = 32;
    HostPixels pixels(kSide * kSide * 4);
    for (uint32_t i = 0; i < kSide * kSide * 4; ++i) {
        pixels.data()[i] = importPattern(i / 4 % kSide, i / 4 / kSide, i % 4);
    }
    HostImageDescriptor record = hostDescriptor(pixels.data(), kSide, kSide, kHostImageRgba8);
    ImportPackage package;
    package.nodes.push_back(hostNode(32, 0x55));
    const ImportRender render = importRender(package, &record);
    ASSERT_EQ(render.levels[0].size(), kSide * kSide * 2u);
    const uint32_t third = 32768 / 3; // 10922, with the remainder on red and green
    const uint32_t weights[3] = {third + 1, third + 1, third};
    for (uint32_t i = 0; i < kSide * kSide; ++i) {
        uint32_t grey = 0;
        for (uint32_t c = 0; c < 3; ++c) {
            // Each product is cut to its top 16 bits before the sum, and that order shows in the
            // exact comparison: white gives 10922 + 10922 + 10921 = 32765 and, doubled, 65530
            // rather than 65535. The largest product, 65535 * 10923, still fits 32 bits.
            grey += (pixels.data()[4 * i + c] * 257u * weights[c]) >> 16;
        }
        ASSERT_EQ(greyAt(render.levels[0], i), static_cast<uint16_t>(grey << 1)) << i;
    }
}

TEST_F(ImageImportTest, AColourNodeFedByGreyRepeatsTheGreyInEveryColour) {
    constexpr uint32_t kSide = 32;
    HostPixels words(kSide * kSide * 2);
    for (uint32_t i = 0; i < kSide * kSide; ++i) {
        const uint16_t word = static_cast<uint16_t>(i * 61u);
        std::memcpy(words.data() + 2 * i, &word, 2);
    }
    HostImageDescriptor record = hostDescriptor(words.data(), kSide, kSide, kHostImageGrey16);
    ImportPackage package;
    package.nodes.push_back(hostNode(33, 0x55));
    const ImportRender render = importRender(package, &record);
    ASSERT_EQ(render.levels[0].size(), kSide * kSide * 4u);
    for (uint32_t i = 0; i < kSide * kSide; ++i) {
        // The 16-bit grey reaches the colour channels as its top byte, without rounding: pixel 100
        // holds 6100, and 6100 >> 8 is 23.
        const uint8_t grey = static_cast<uint8_t>(((i * 61u) & 0xFFFF) >> 8);
        const uint8_t want[4] = {grey, grey, grey, 255};
        ASSERT_EQ(std::memcmp(render.levels[0].data() + 4 * i, want, 4), 0) << i;
    }
}

// ---- block-compressed sources ----

TEST_F(ImageImportTest, BlockCompressedHostImagesAreDecompressedInPlaceAndWhenMisaligned) {
    // Every BC1 block has equal endpoints of one 5:6:5 colour and index 0: the whole image is that colour.
    constexpr uint32_t kSide = 32;
    // The three fields are 5, 6 and 5 bits wide, and the expected bytes repeat each field's top
    // bits below it: 21 becomes 168 + 5 = 173, 45 becomes 180 + 2 = 182 and 9 becomes 72 + 2 = 74.
    const uint16_t colour = static_cast<uint16_t>(21 << 11 | 45 << 5 | 9);
    const uint8_t want[4] = {static_cast<uint8_t>(21 << 3 | 21 >> 2), static_cast<uint8_t>(45 << 2 | 45 >> 4),
                             static_cast<uint8_t>(9 << 3 | 9 >> 2), 255};
    for (const size_t offset : {size_t(0), size_t(8)}) {
        g_importHost = ImportHost{};
        HostPixels blocks((kSide / 4) * (kSide / 4) * 8, offset);
        // A BC1 block covers 4 x 4 pixels in 8 bytes: two 16-bit endpoints, then 32 bits of
        // indices. The 32 x 32 image thus takes 8 * 8 blocks, 512 bytes. Index 0 picks the first
        // endpoint in either of the format's modes, so equal endpoints raise no question about the
        // mode.
        for (uint32_t b = 0; b < (kSide / 4) * (kSide / 4); ++b) {
            std::memcpy(blocks.data() + 8 * b, &colour, 2);
            std::memcpy(blocks.data() + 8 * b + 2, &colour, 2);
            std::memset(blocks.data() + 8 * b + 4, 0, 4);
        }
        HostImageDescriptor record = hostDescriptor(blocks.data(), kSide, kSide, kHostImageBc1);
        ImportPackage package;
        package.nodes.push_back(hostNode(33, 0x55));
        const ImportRender render = importRender(package, &record);
        ASSERT_EQ(render.levels[0].size(), kSide * kSide * 4u);
        for (uint32_t i = 0; i < kSide * kSide; ++i) {
            ASSERT_EQ(std::memcmp(render.levels[0].data() + 4 * i, want, 4), 0) << offset << " " << i;
        }
    }
}

// ---- sizes ----

struct SizeCase {
    uint32_t width;
    uint32_t height;
    // The size of the node, encoded as in hostNode and independent of the host image's size.
    uint8_t sizeByte;
    uint32_t margin; // output pixels at the right and bottom edges that may mix with the cleared padding
};

class ImageImportSizeTest : public ImageImportTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ImageImportSizeTest, AUniformHostImageOfAnySizeBecomesTheNodeSizeAndStaysUniform) {
    const SizeCase& c = GetParam();
    const uint8_t colour[4] = {200, 100, 50, 255};
    // The offset of 4 keeps the pixels off the 128-byte boundary. A uniform colour lets one exact
    // comparison cover any chain of resampling, halving and doubling, since averaging equal pixels
    // must give them back unchanged.
    HostPixels pixels(size_t(c.width) * c.height * 4, 4);
    for (size_t i = 0; i < size_t(c.width) * c.height; ++i) {
        std::memcpy(pixels.data() + 4 * i, colour, 4);
    }
    HostImageDescriptor record = hostDescriptor(pixels.data(), c.width, c.height, kHostImageRgba8);
    ImportPackage package;
    package.nodes.push_back(hostNode(33, c.sizeByte));
    const ImportRender render = importRender(package, &record);
    const uint32_t w = 1u << (c.sizeByte >> 4);
    const uint32_t h = 1u << (c.sizeByte & 15);
    ASSERT_EQ(render.levels[0].size(), size_t(w) * h * 4);
    // The margin is added to the coordinate rather than subtracted from the side, so that the
    // unsigned values could not wrap if a margin exceeded the side. With a side of 128 and a
    // margin of 3, rows 0 to 124 are checked.
    for (uint32_t y = 0; y + c.margin < h; ++y) {
        for (uint32_t x = 0; x + c.margin < w; ++x) {
            ASSERT_EQ(std::memcmp(render.levels[0].data() + 4 * (size_t(y) * w + x), colour, 4), 0)
                << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ImageImportSizeTest,
                         ::testing::Values(SizeCase{100, 60, 0x55, 1},  // 128 x 64, resampled, halved
                                           SizeCase{100, 60, 0x77, 3},  // the same, doubled
                                           SizeCase{64, 64, 0x54, 0},   // halved to 32 x 16
                                           SizeCase{16, 16, 0x66, 0},   // doubled twice
                                           SizeCase{9, 5, 0x44, 2},     // below 16: a 16 x 16 image
                                           SizeCase{3000, 20, 0x54, 1}, // resized to 2^11 first
                                           SizeCase{4096, 16, 0x44, 0}));

// ---- sources that give a cleared image ----

struct ClearedCase {
    std::string name;
    uint32_t width;
    uint32_t height;
    uint8_t format;
    bool installAsk;
    bool installRelease;
    bool nullRecord;
    // The slot the package declares its input at. The node goes on reading slot 16, so 17 here
    // means that it finds no input.
    uint16_t inputSlot;
};

class ImageImportClearedTest : public ImageImportTest, public ::testing::WithParamInterface<ClearedCase> {};

TEST_P(ImageImportClearedTest, AnUnusableSourceGivesAClearedImage) {
    const ClearedCase& c = GetParam();
    g_importHost.installAsk = c.installAsk;
    g_importHost.installRelease = c.installRelease;
    g_importHost.replaceWithNull = c.nullRecord;
    // The buffer fits a 32 x 32 image whatever size the record claims. The case 100,000 pixels
    // wide would need 400,000 bytes, so its size has to be refused before the pixels are read. The
    // fill of 0x77 is not zero, so host pixels that reached the output could not pass for a
    // cleared image.
    HostPixels pixels(32 * 32 * 4);
    std::memset(pixels.data(), 0x77, 32 * 32 * 4);
    HostImageDescriptor record = hostDescriptor(pixels.data(), c.width, c.height, c.format);
    ImportPackage package;
    package.nodes.push_back(hostNode(33, 0x55));
    package.inputSlot = c.inputSlot;
    const ImportRender render = importRender(package, &record);
    ASSERT_EQ(render.levels[0].size(), 32u * 32u * 4u);
    // Cleared means zero in all four channels, alpha included, so an opaque black image would fail
    // here.
    EXPECT_EQ(render.levels[0], std::vector<uint8_t>(32 * 32 * 4, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ImageImportClearedTest,
    ::testing::Values(
        ClearedCase{"NoCallbacks", 32, 32, kHostImageRgba8, false, false, false, kImportSlot},
        ClearedCase{"NoInputAtTheSlot", 32, 32, kHostImageRgba8, true, true, false, 17},
        ClearedCase{"NullRecord", 32, 32, kHostImageRgba8, true, true, true, kImportSlot},
        ClearedCase{"ZeroWidth", 0, 32, kHostImageRgba8, true, true, false, kImportSlot},
        ClearedCase{"ZeroHeight", 32, 0, kHostImageRgba8, true, true, false, kImportSlot},
        ClearedCase{"WidthOf100000", 100000, 1, kHostImageRgba8, true, true, false, kImportSlot},
        ClearedCase{"HeightOf4097", 1, 4097, kHostImageGrey8, true, true, false, kImportSlot},
        ClearedCase{"UnknownFormatCode", 32, 32, 3, true, true, false, kImportSlot},
        ClearedCase{"StreamWithoutLength", 32, 32, kHostImageCompressed, true, true, false, kImportSlot}),
    [](const ::testing::TestParamInfo<ClearedCase>& info) { return info.param.name; });

// ---- the callbacks ----

TEST_F(ImageImportTest, TheHostIsShownTheNodeSizeAndDefaultFormatAndMayHandAnotherRecord) {
    HostPixels pixels(32 * 16 * 4);
    for (uint32_t i = 0; i < 32 * 16 * 4; ++i) {
        pixels.data()[i] = static_cast<uint8_t>(i * 3);
    }
    // The input's own record has no pixels and no size and could give nothing but a cleared image.
    // Matching pixels at the end therefore show that the record handed over by the callback was
    // the one read.
    HostImageDescriptor ignored = hostDescriptor(nullptr, 0, 0, 0);
    HostImageDescriptor other = hostDescriptor(pixels.data(), 32, 16, kHostImageRgba8);
    g_importHost.replacement = &other;
    ImportPackage package;
    package.nodes.push_back(hostNode(33, 0x54));
    const ImportRender render = importRender(package, &ignored);
    EXPECT_EQ(g_importHost.asks, 1);
    // The callback sees the pointer given to texgenSetInput, unchanged. The index it gets is 0,
    // which is neither the slot 16 nor the id 7 of the input.
    EXPECT_EQ(g_importHost.askValue, reinterpret_cast<uintptr_t>(&ignored));
    EXPECT_EQ(g_importHost.askIndex, 0u);
    EXPECT_EQ(g_importHost.shown.width, 32u);
    EXPECT_EQ(g_importHost.shown.height, 16u);
    // Entry 2 is the class of this node: kind 33 supplies the upper bit of the class and the empty
    // class bits in byte 3 the lower one.
    EXPECT_EQ(g_importHost.shown.format, kImportDefaultFormats[2]);
    EXPECT_EQ(g_importHost.shown.reserved1[0], kImportDescriptorFilled);
    EXPECT_EQ(g_importHost.released, &other);
    ASSERT_EQ(render.levels[0].size(), 32u * 16u * 4u);
    EXPECT_EQ(0, std::memcmp(render.levels[0].data(), pixels.data(), 32 * 16 * 4));
}

TEST_F(ImageImportTest, TheDefaultFormatFollowsTheOutputClass) {
    // The record is empty because the pixels do not matter here; what counts is the descriptor
    // shown to the host, and the rendered result is dropped.
    HostImageDescriptor record = hostDescriptor(nullptr, 0, 0, 0);
    for (uint32_t cls = 0; cls < 4; ++cls) {
        // Without this reset a callback that did not run would leave the previous class's
        // descriptor in place to be compared.
        g_importHost = ImportHost{};
        ImportPackage package;
        // Splits the class over two places: its upper bit picks kind 32 or 33, its lower bit goes
        // to bit 6 of byte 3. Class 3 thus becomes kind 33 with byte 3 equal to 0x40.
        test::ProctexTestNode node = hostNode(static_cast<uint8_t>(32 + cls / 2), 0x55);
        node.byte3 = static_cast<uint8_t>((cls % 2) << 6);
        package.nodes.push_back(node);
        importRender(package, &record);
        EXPECT_EQ(g_importHost.shown.format, kImportDefaultFormats[cls]) << cls;
    }
}

TEST_F(ImageImportTest, WithOnlyTheReleaseCallbackTheInputValueIsTheHostRecord) {
    g_importHost.installAsk = false;
    HostPixels pixels(32 * 32 * 4, 4);
    for (uint32_t i = 0; i < 32 * 32 * 4; ++i) {
        pixels.data()[i] = static_cast<uint8_t>(i * 5 + 1);
    }
    HostImageDescriptor record = hostDescriptor(pixels.data(), 32, 32, kHostImageRgba8);
    ImportPackage package;
    package.nodes.push_back(hostNode(33, 0x55));
    const ImportRender render = importRender(package, &record);
    // Zero calls confirm that the pixels were found through the input value itself; the release
    // still receives that same record.
    EXPECT_EQ(g_importHost.asks, 0);
    EXPECT_EQ(g_importHost.released, &record);
    ASSERT_EQ(render.levels[0].size(), 32u * 32u * 4u);
    EXPECT_EQ(0, std::memcmp(render.levels[0].data(), pixels.data(), 32 * 32 * 4));
}

TEST_F(ImageImportTest, OverwritingTheHostPixelsInTheReleaseCallbackChangesNoOutput) {
    // In place (aligned, 64 x 64 into a 32 x 32 node: the pixels are read by the import and halving jobs)
    // and from a stream; each output is rendered once with a release callback that scribbles over the
    // host's bytes and once without it.
    HostPixels pixels(64 * 64 * 4);
    const std::vector<uint8_t> picture = testJpegPicture(64, 64, 3);
    for (uint32_t i = 0; i < 64 * 64; ++i) {
        std::memcpy(pixels.data() + 4 * i, picture.data() + 3 * i, 3);
        pixels.data()[4 * i + 3] = 255;
    }
    // A separate copy is needed because the scribbling render destroys the buffer, which has to be
    // refilled before the next one.
    const std::vector<uint8_t> original(pixels.data(), pixels.data() + 64 * 64 * 4);
    const std::vector<uint8_t> stream = encodeTestJpeg(picture.data(), 64, 64, TestJpegForm{});
    for (const bool compressed : {false, true}) {
        std::vector<uint8_t> streamCopy = stream;
        // A stream is described as 1 x 1 pixels, yet the picture comes out whole: the size in the
        // record does not limit a compressed source, its length does.
        HostImageDescriptor record = compressed
                                         ? hostDescriptor(streamCopy.data(), 1, 1, kHostImageCompressed)
                                         : hostDescriptor(pixels.data(), 64, 64, kHostImageRgba8);
        if (compressed) {
            setStreamLength(&record, static_cast<uint32_t>(streamCopy.size()));
        }
        ImportPackage package;
        package.nodes.push_back(hostNode(33, 0x55));
        std::memcpy(pixels.data(), original.data(), original.size());
        g_importHost = ImportHost{};
        // The release callback is installed in this render too, but with no scribble target set it
        // merely counts. The two renders thus differ in nothing but the overwriting. Four workers
        // are used so that jobs can overlap, which gives a release that came too early a chance to
        // show.
        const ImportRender plain = importRender(package, &record, 4);
        std::memcpy(pixels.data(), original.data(), original.size());
        streamCopy = stream;
        // Assigning to the vector may move its storage, so the record takes the address again; the
        // scribble target below has to name the same bytes.
        record.pixels = compressed ? static_cast<void*>(streamCopy.data()) : pixels.data();
        g_importHost = ImportHost{};
        g_importHost.scribble = compressed ? streamCopy.data() : pixels.data();
        g_importHost.scribbleBytes = compressed ? streamCopy.size() : original.size();
        const ImportRender scribbled = importRender(package, &record, 4);
        EXPECT_EQ(g_importHost.releases, 1);
        ASSERT_EQ(plain.levels[0].size(), 32u * 32u * 4u);
        EXPECT_EQ(plain.levels[0], scribbled.levels[0]) << compressed;
    }
}

// ---- compressed streams ----

// The largest difference between a rendered colour level and libjpeg-turbo's decode (alpha apart).
int jpegDifference(const std::vector<uint8_t>& level, const std::vector<uint8_t>& reference) {
    // The loop runs over the rendered level and indexes the reference with the same position, so
    // the reference must be at least as long and also have four bytes per pixel. An empty level
    // would yield 0, so callers have to rule that out first.
    int worst = 0;
    for (size_t i = 0; i < level.size(); ++i) {
        if (i % 4 != 3) {
            const int d = std::abs(int(level[i]) - int(reference[i]));
            worst = d > worst ? d : worst;
        }
    }
    return worst;
}

TEST_F(ImageImportTest, AHostStreamDecodesCloseToLibjpegTurboAndItsLengthBoundsTheDecoding) {
    const std::vector<uint8_t> picture = testJpegPicture(64, 32, 3);
    const std::vector<uint8_t> stream = encodeTestJpeg(picture.data(), 64, 32, TestJpegForm{});
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> reference = referenceDecodeJpeg(stream, &width, &height);
    ASSERT_EQ(width, 64u);
    ASSERT_EQ(height, 32u);
    // The whole stream, in a buffer of exactly its length.
    std::vector<uint8_t> whole(stream);
    HostImageDescriptor record = hostDescriptor(whole.data(), 1, 1, kHostImageCompressed);
    setStreamLength(&record, static_cast<uint32_t>(whole.size()));
    ImportPackage package;
    package.nodes.push_back(hostNode(33, 0x65));
    const ImportRender render = importRender(package, &record);
    ASSERT_EQ(render.levels[0].size(), reference.size());
    // The node is 64 x 32 like the picture, so no resampling comes between the two decoders, and a
    // difference of up to 2 per channel is left for their rounding.
    EXPECT_LE(jpegDifference(render.levels[0], reference), 2);
    // Two thirds of it, in a block of the C allocator (which the address sanitizer guards) that ends
    // there: the decoding stops at the length (nothing reads past the block) and what the stream did not
    // reach stays cleared.
    const size_t cutBytes = stream.size() * 2 / 3;
    auto* cut = static_cast<uint8_t*>(std::malloc(cutBytes));
    ASSERT_NE(cut, nullptr);
    std::memcpy(cut, stream.data(), cutBytes);
    record = hostDescriptor(cut, 1, 1, kHostImageCompressed);
    setStreamLength(&record, static_cast<uint32_t>(cutBytes));
    const ImportRender truncated = importRender(package, &record);
    // Freed as soon as the render is over and before the next ASSERT, which would leave the test
    // and leak the block if it failed.
    std::free(cut);
    ASSERT_EQ(truncated.levels[0].size(), reference.size());
    // The first eight rows, 2048 bytes, must equal those of the full decode, and the last row of
    // 256 bytes must still be zero. The rows between are left unchecked, because where the cut
    // falls depends on how the picture was encoded.
    EXPECT_EQ(std::vector<uint8_t>(truncated.levels[0].begin(), truncated.levels[0].begin() + 64 * 8 * 4),
              std::vector<uint8_t>(render.levels[0].begin(), render.levels[0].begin() + 64 * 8 * 4));
    EXPECT_EQ(std::vector<uint8_t>(truncated.levels[0].end() - 64 * 4, truncated.levels[0].end()),
              std::vector<uint8_t>(64 * 4, 0));
}

// Lays out all the lengths first and then the streams back to back, with no padding between them.
// Streams of 700 and 500 bytes give 8 + 1200 = 1208 bytes, and the second stream starts at 708.
// The number of lengths has to agree with the form the node is given, one or two.
std::vector<uint8_t> embeddedStreams(const std::vector<std::vector<uint8_t>>& streams) {
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& stream : streams) {
        const uint32_t length = static_cast<uint32_t>(stream.size());
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&length),
                     reinterpret_cast<const uint8_t*>(&length) + 4);
    }
    for (const std::vector<uint8_t>& stream : streams) {
        bytes.insert(bytes.end(), stream.begin(), stream.end());
    }
    return bytes;
}

TEST_F(ImageImportTest, EmbeddedStreamsDecodeIntoTheNodeImageOneAfterTheOther) {
    const std::vector<uint8_t> first = testJpegPicture(32, 32, 3, 7);
    const std::vector<uint8_t> second = testJpegPicture(32, 32, 1, 11);
    const std::vector<uint8_t> a = encodeTestJpeg(first.data(), 32, 32, TestJpegForm{});
    TestJpegForm grey;
    grey.components = 1;
    const std::vector<uint8_t> b = encodeTestJpeg(second.data(), 32, 32, grey);
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> referenceA = referenceDecodeJpeg(a, &width, &height);
    const std::vector<uint8_t> referenceB = referenceDecodeJpeg(b, &width, &height);
    // With two streams the result must match the second picture alone, so the later stream
    // replaces what the first one left in the image. The second is a one-component stream, which
    // also checks that a grey stream overwrites all three colour channels.
    for (const bool two : {false, true}) {
        ImportPackage package;
        package.hostInput = false;
        package.nodes.push_back(
            embeddedNode(33, 0x55, kImportEmbeddedCompressed, two ? kImportTwoStreams : 0));
        package.usesEmbedded = {true};
        package.embedded = two ? embeddedStreams({a, b}) : embeddedStreams({a});
        const ImportRender render = importRender(package, nullptr);
        ASSERT_EQ(render.levels[0].size(), 32u * 32u * 4u);
        EXPECT_LE(jpegDifference(render.levels[0], two ? referenceB : referenceA), 2) << two;
    }
}

TEST_F(ImageImportTest, EmbeddedStreamsThatRunPastThePackageGiveAClearedImage) {
    const std::vector<uint8_t> picture = testJpegPicture(32, 32, 3);
    std::vector<uint8_t> embedded = embeddedStreams({encodeTestJpeg(picture.data(), 32, 32, TestJpegForm{})});
    // The size already includes the four length bytes, so the claimed stream would end 4 + 64 = 68
    // bytes after the embedded data. The padding to whole words adds at most 3 bytes, which leaves
    // the end at least 65 bytes beyond the package.
    const uint32_t tooLong = static_cast<uint32_t>(embedded.size()) + 64;
    std::memcpy(embedded.data(), &tooLong, 4);
    ImportPackage package;
    package.hostInput = false;
    package.nodes.push_back(embeddedNode(33, 0x55, kImportEmbeddedCompressed, 0));
    package.usesEmbedded = {true};
    package.embedded = embedded;
    const ImportRender render = importRender(package, nullptr);
    EXPECT_EQ(render.levels[0], std::vector<uint8_t>(32 * 32 * 4, 0));
}

// ---- raw embedded pixels ----

TEST_F(ImageImportTest, RawEmbeddedPixelsTakeTheDefaultLayoutOfTheOutputClass) {
    // Class 2 (colour) is four bytes per pixel, class 3 four 16-bit channels, class 0 (grey) one byte and
    // class 1 one full-range 16-bit word; all four nodes read the same bytes.
    constexpr uint32_t kPixels = 32 * 16;
    // Sized for class 3, the widest: 512 pixels of 8 bytes are 4096 bytes. The other classes read
    // a shorter stretch from the same start: 512, 1024 and 2048 bytes for classes 0, 1 and 2.
    std::vector<uint8_t> bytes(kPixels * 8);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // i * 7 alone would repeat every 256 bytes; the shifted term changes the sequence after
        // each 512, so a read from a wrong offset is less likely to match by chance.
        bytes[i] = static_cast<uint8_t>(i * 7 + 3 + (i >> 9));
    }
    ImportPackage package;
    package.hostInput = false;
    for (uint8_t cls = 0; cls < 4; ++cls) {
        const auto nibble = static_cast<uint8_t>((cls % 2) << 6);
        package.nodes.push_back(
            embeddedNode(static_cast<uint8_t>(32 + cls / 2), 0x54, kImportEmbeddedRaw | nibble, 0));
    }
    package.usesEmbedded = {true, true, true, true};
    package.embedded = bytes;
    const ImportRender render = importRender(package, nullptr);
    ASSERT_EQ(render.levels[0].size(), kPixels * 2u);
    ASSERT_EQ(render.levels[1].size(), kPixels * 2u);
    ASSERT_EQ(render.levels[2].size(), kPixels * 4u);
    ASSERT_EQ(render.levels[3].size(), kPixels * 4u);
    for (uint32_t i = 0; i < kPixels; ++i) {
        uint16_t word = 0;
        std::memcpy(&word, bytes.data() + 2 * i, 2);
        ASSERT_EQ(greyAt(render.levels[0], i), static_cast<uint16_t>(((bytes[i] * 257u) >> 1) << 1)) << i;
        ASSERT_EQ(greyAt(render.levels[1], i), static_cast<uint16_t>((word >> 1) << 1)) << i;
        for (uint32_t c = 0; c < 4; ++c) {
            ASSERT_EQ(render.levels[2][4 * i + c], bytes[4 * i + c]) << i;
            // Takes the high byte of each 16-bit channel, which comes second in little-endian
            // order: channel 1 of pixel 2 is byte 16 + 2 + 1 = 19.
            ASSERT_EQ(render.levels[3][4 * i + c], bytes[8 * i + 2 * c + 1]) << i;
        }
    }
}

TEST_F(ImageImportTest, RawEmbeddedPixelsThatRunPastThePackageGiveAClearedImage) {
    ImportPackage package;
    package.hostInput = false;
    package.nodes.push_back(embeddedNode(33, 0x55, kImportEmbeddedRaw, 0));
    package.nodes.push_back(embeddedNode(33, 0x55, 9, 0)); // an unknown embedded format code
    package.usesEmbedded = {true, true};
    package.embedded = std::vector<uint8_t>(32 * 32 * 4 - 64, 0x5A);
    // Both nodes need 32 * 32 * 4 = 4096 bytes but the package ends after 4032, so the first
    // node's pixels would run 64 bytes past the end. Neither node may make the package fail to
    // load or render; each just gives zeros.
    const ImportRender render = importRender(package, nullptr);
    EXPECT_EQ(render.levels[0], std::vector<uint8_t>(32 * 32 * 4, 0));
    EXPECT_EQ(render.levels[1], std::vector<uint8_t>(32 * 32 * 4, 0));
}

// ---- workers ----

TEST_F(ImageImportTest, APackageImportingAJpegAndARawImageRendersTheSameOnOneAndFourWorkers) {
    const std::vector<uint8_t> picture = testJpegPicture(128, 128, 3);
    TestJpegForm form;
    // With both luma factors at 2 an MCU covers 16 x 16 pixels, so the picture has 8 rows of 8. A
    // restart interval of 3 does not divide 8, so intervals begin in the middle of rows and run on
    // into the next.
    form.lumaH = form.lumaV = 2;
    form.restartMcus = 3;
    const std::vector<uint8_t> stream = encodeTestJpeg(picture.data(), 128, 128, form);
    HostPixels pixels(100 * 70 * 3);
    for (uint32_t i = 0; i < 100 * 70 * 3; ++i) {
        // Recovers the coordinates from the byte index: three bytes per pixel and 300 per row, so
        // byte 604 is row 2, pixel 1, channel 1.
        pixels.data()[i] = importPattern(i / 3 % 100, i / 300, i % 3);
    }
    // Neither side is a power of two, so both host nodes go through resampling. They share this
    // one record through the single input, one as 64 x 64 colour and the other as 64 x 32 grey.
    HostImageDescriptor record = hostDescriptor(pixels.data(), 100, 70, kHostImageRgb8);
    ImportPackage package;
    package.nodes.push_back(embeddedNode(33, 0x77, kImportEmbeddedCompressed, 0));
    package.nodes.push_back(hostNode(33, 0x66));
    package.nodes.push_back(hostNode(32, 0x65));
    package.usesEmbedded = {true, false, false};
    package.embedded = embeddedStreams({stream});
    const ImportRender one = importRender(package, &record, 1);
    const ImportRender four = importRender(package, &record, 4);
    ASSERT_EQ(one.levels.size(), 3u);
    for (size_t i = 0; i < one.levels.size(); ++i) {
        // Rules out the case in which both renders failed and two empty levels compare equal.
        ASSERT_FALSE(one.levels[i].empty()) << i;
        EXPECT_EQ(one.levels[i], four.levels[i]) << i;
    }
    uint32_t width = 0, height = 0;
    // Equal bytes on both worker counts could still be equally wrong, so the JPEG output is also
    // held against the reference decode. The node is 128 x 128 like the picture, which allows a
    // direct comparison.
    EXPECT_LE(jpegDifference(one.levels[0], referenceDecodeJpeg(stream, &width, &height)), 2);
}

} // namespace
} // namespace vireo
