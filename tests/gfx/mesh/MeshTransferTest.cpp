// The mesh's stored form: raw and compressed round trips through the stream and through a package,
// the in-memory copy that keeps raw data under compression, colours stored in canonical order, the
// byte-swapped read, the older release's layout, and stored meshes whose indices, sub-mesh ranges, bone
// indices or vertex layout do not fit, which are refused at load.
#include "gfx/mesh/MeshTransfer.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/mesh/CompressedMeshData.h"

#include "MeshTestMeshes.h"
#include "core/objects/ClassRegistry.h"
#include "resources/PackageFormat.h"
#include "resources/PackageReader.h"
#include "serialize/ConvertingReader.h"
#include "serialize/TypeTree.h"
#include "support/PackageWriter.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace vireo {

namespace {

// Compares raw bytes, so even a last-bit change in a float counts. Sizes are asserted before each
// memcmp over an array to keep it within both buffers. A failed ASSERT leaves this helper but not
// the test that called it.
void expectSameMeshData(const Mesh& a, const Mesh& b) {
    ASSERT_EQ(a.getVertexCount(), b.getVertexCount());
    EXPECT_EQ(a.getChannelMask(), b.getChannelMask());
    ASSERT_EQ(a.vertexData.dataSize, b.vertexData.dataSize);
    EXPECT_EQ(std::memcmp(a.vertexData.data, b.vertexData.data, a.vertexData.dataSize), 0);
    ASSERT_EQ(a.indexBuffer.size(), b.indexBuffer.size());
    EXPECT_EQ(std::memcmp(a.indexBuffer.data(), b.indexBuffer.data(), a.indexBuffer.size()), 0);
    ASSERT_EQ(a.subMeshes.size(), b.subMeshes.size());
    for (size_t s = 0; s < a.subMeshes.size(); ++s) {
        EXPECT_EQ(std::memcmp(&a.subMeshes[s], &b.subMeshes[s], sizeof(SubMesh)), 0) << s;
    }
    ASSERT_EQ(a.boneWeights.size(), b.boneWeights.size());
    EXPECT_EQ(
        std::memcmp(a.boneWeights.data(), b.boneWeights.data(), a.boneWeights.size() * sizeof(BoneWeights4)),
        0);
    ASSERT_EQ(a.bindPoses.size(), b.bindPoses.size());
    EXPECT_EQ(std::memcmp(a.bindPoses.data(), b.bindPoses.data(), a.bindPoses.size() * sizeof(Matrix4x4)), 0);
    // Bone ids and, further down, blend-shape vertices are compared by number only, not by value.
    EXPECT_EQ(a.boneIds.size(), b.boneIds.size());
    EXPECT_EQ(a.extraBoneId, b.extraBoneId);
    ASSERT_EQ(a.blendShapeData.channels.size(), b.blendShapeData.channels.size());
    // Reads channel 0, so the helper is meant for meshes like the grid, which has one blend-shape
    // channel.
    EXPECT_STREQ(b.blendShapeData.getChannelName(0), a.blendShapeData.getChannelName(0));
    EXPECT_EQ(a.blendShapeData.vertices.size(), b.blendShapeData.vertices.size());
    EXPECT_EQ(std::memcmp(&a.localBounds, &b.localBounds, sizeof(CenterExtentBox)), 0);
}

} // namespace

// One original serves both passes, so the first write must also leave it unchanged for the second
// comparison to hold.
TEST(MeshTransferTest, RawMeshesRoundTripExactlyInBothByteOrders) {
    Mesh original(kMemLabelMeshData, kCreateRegistered);
    buildMeshTestGrid(original);
    original.collisionShapeFlags = 6;
    for (uint32_t flags : {0u, kTransferSwapBytes}) {
        DynamicArray<uint8_t> bytes = writeMeshTestStream(original, flags);
        Mesh read(kMemLabelMeshData, kCreateRegistered);
        // Created after the write, so the count covers what the read reports.
        ReportCapture reports;
        ASSERT_TRUE(readMeshTestStream(read, bytes, flags));
        EXPECT_EQ(reports.count(), 0u) << (reports.count() != 0 ? reports.messages[0] : "");
        expectSameMeshData(original, read);
        // Checked here because expectSameMeshData does not look at this field.
        EXPECT_EQ(read.collisionShapeFlags, 6);
    }
}

// Reads the same bytes twice, once by the direct stream read and once through the type tree, and
// expects equal meshes. A field that the tree names or places differently would come out wrong in
// the converted mesh.
TEST(MeshTransferTest, TheConvertingReadFindsEveryFieldOfTheRunningLayout) {
    Mesh original(kMemLabelMeshData, kCreateRegistered);
    buildMeshTestGrid(original);
    original.collisionShapeFlags = 5;
    original.extraBoneId = 77;
    TypeTree tree;
    // Generated once, before the loop sets a level, and used for all three cases: the tree
    // describes the fields, and neither byte order nor compression level may change them.
    generateTypeTree(original, tree, 0);
    struct Case {
        uint32_t flags;
        uint8_t level;
    };
    for (const Case c : {Case{0, 0}, Case{kTransferSwapBytes, 0}, Case{0, 2}}) {
        original.compressionLevel = c.level;
        DynamicArray<uint8_t> bytes = writeMeshTestStream(original, c.flags);
        // The comparison partner is the streamed mesh and not the original, since level 2 does not
        // give back exact vertex data. Both reads decompress the same bytes, so they must still
        // agree exactly.
        Mesh streamed(kMemLabelMeshData, kCreateRegistered);
        ASSERT_TRUE(readMeshTestStream(streamed, bytes, c.flags));
        Mesh converted(kMemLabelMeshData, kCreateRegistered);
        ByteArrayPagedInput source(&bytes);
        ConvertingReader reader;
        const auto size = static_cast<uint32_t>(bytes.size());
        ReportCapture reports;
        reader.initialize(&tree, 0, size, c.flags).open(&source, 0, size);
        converted.transferConvertingRead(reader);
        // Asked before the cursor is closed, while the reader still has the state of the finished
        // read.
        EXPECT_FALSE(reader.hasFailed());
        reader.cursor.close();
        EXPECT_EQ(reports.count(), 0u) << (reports.count() != 0 ? reports.messages[0] : "");
        expectSameMeshData(streamed, converted);
        EXPECT_EQ(converted.compressionLevel, c.level);
        EXPECT_EQ(converted.collisionShapeFlags, 5);
    }
}

TEST(MeshTransferTest, CompressedMeshesStoreNoRawDataAndDecompressOnRead) {
    Mesh original(kMemLabelMeshData, kCreateRegistered);
    buildMeshTestGrid(original);
    const DynamicArray<uint8_t> raw = writeMeshTestStream(original, 0);
    original.compressionLevel = 2;
    DynamicArray<uint8_t> compressed = writeMeshTestStream(original, 0);
    // Demands a saving of more than a quarter: for 4000 raw bytes the compressed form would have
    // to stay under 3000.
    EXPECT_LT(compressed.size(), raw.size() * 3 / 4);
    Mesh read(kMemLabelMeshData, kCreateRegistered);
    ASSERT_TRUE(readMeshTestStream(read, compressed, 0));
    EXPECT_EQ(read.compressionLevel, 2);
    ASSERT_EQ(read.getVertexCount(), original.getVertexCount());
    EXPECT_EQ(read.getChannelMask(), original.getChannelMask());
    // Indices must survive compression exactly, unlike positions, because a changed index would
    // name another vertex.
    EXPECT_EQ(std::memcmp(read.indexBuffer.data(), original.indexBuffer.data(), original.indexBuffer.size()),
              0);
    Vector3 a[30], b[30];
    original.copyPositions(a);
    read.copyPositions(b);
    for (int v = 0; v < 30; ++v) {
        // Positions are lossy at this level. z is a sine and spans about 2 units, so 1e-4 allows
        // an error of roughly one part in 20000.
        EXPECT_NEAR(a[v].z, b[v].z, 1e-4f);
    }
    EXPECT_EQ(read.boneWeights.size(), 30u);

    // A copy between objects keeps the raw data exactly, whatever the level.
    DynamicArray<uint8_t> copied = writeMeshTestStream(original, kTransferInMemoryCopy);
    Mesh copy(kMemLabelMeshData, kCreateRegistered);
    ASSERT_TRUE(readMeshTestStream(copy, copied, kTransferInMemoryCopy));
    // The original still has level 2 here, so an exact match shows that the copy flag overrides
    // the level.
    expectSameMeshData(original, copy);
}

// Builds the mesh while the device asks for red and blue swapped, writes it, and reads it with the
// swap turned off. The write has to undo the swizzle for the stream and restore it afterwards,
// because the live mesh stays in use.
TEST(MeshTransferTest, SwizzledColoursAreStoredCanonicalAndSwizzledAgainAfterTheWrite) {
    // The caps are shared state that meshes consult when their colours are set, so this comes
    // before the grid is built.
    getGraphicsCaps().swapsVertexColorRedBlue = 1;
    Mesh original(kMemLabelMeshData, kCreateRegistered);
    buildMeshTestGrid(original);
    ASSERT_EQ(original.coloursSwizzled, 1);
    const uint8_t before = original.getChannelBegin(kVertexChannelColor).pointer[0];
    DynamicArray<uint8_t> bytes = writeMeshTestStream(original, 0);
    EXPECT_EQ(original.coloursSwizzled, 1);
    EXPECT_EQ(original.getChannelBegin(kVertexChannelColor).pointer[0], before);
    // Turned off before the read, so the new mesh keeps the stored order and ends with
    // coloursSwizzled at 0.
    getGraphicsCaps().swapsVertexColorRedBlue = 0;
    Mesh read(kMemLabelMeshData, kCreateRegistered);
    ASSERT_TRUE(readMeshTestStream(read, bytes, 0));
    uint32_t a[30], b[30];
    // getColors32 gives logical colours for both meshes. Their channel bytes differ in order at
    // this point, so a memcmp of the vertex data would not do.
    original.getColors32(a);
    read.getColors32(b);
    EXPECT_EQ(std::memcmp(a, b, sizeof(a)), 0);
    EXPECT_EQ(read.coloursSwizzled, 0);
}

// Writes the older layout by hand, field by field, and lets the current read load it. The order
// and the alignment calls below are the layout itself: moving one shifts everything that follows.
TEST(MeshTransferTest, TheOlderReleasesLayoutLoadsWithStripsAsLists) {
    Mesh source(kMemLabelMeshData, kCreateRegistered);
    buildMeshTestGrid(source);
    // The older layout: name, version-1 sub-meshes, level, indices, weights, bind poses, vertex data,
    // compressed data, bounds, flags.
    DynamicArray<uint8_t> bytes;
    {
        ByteArrayPagedOutput sink(&bytes);
        // The older release's flag also writes the vertices in their compact form.
        StreamWriter writer(kMeshTransferLegacyLayout);
        writer.cursor.open(&sink);
        NamedAsset& base = source;
        // The qualified call writes the base's part alone; a virtual call would run the whole
        // current mesh write.
        base.NamedAsset::transferStreamWrite(writer);
        uint32_t count = 2;
        writer.transfer(count);
        for (const SubMesh& sub : source.subMeshes) {
            // This version stores a strip flag where the mesh has a topology value: 0 for the
            // grid's list and 1 for its strip.
            uint32_t words[5] = {sub.firstByte, sub.indexCount,
                                 sub.topology == kMeshTopologyTriangleStrip ? 1u : 0u, 0u, sub.firstVertex};
            for (uint32_t& word : words) {
                writer.transfer(word);
            }
            uint32_t vertexCount = sub.vertexCount;
            writer.transfer(vertexCount);
            // A writable copy, because sub is const and the loop takes plain float pointers to the
            // six values.
            CenterExtentBox box = sub.localBounds;
            for (float* f :
                 {&box.center.x, &box.center.y, &box.center.z, &box.extent.x, &box.extent.y, &box.extent.z}) {
                writer.transfer(*f);
            }
        }
        uint8_t level = 0;
        writer.transfer(level);
        // The level is a single byte, so the stream is padded before the index block's size.
        writer.align();
        uint32_t size = static_cast<uint32_t>(source.indexBuffer.size());
        writer.transferDataBlockSize(size);
        writer.transferDataBlockBytes(size, source.indexBuffer.data());
        // Zero counts stand for empty arrays: the skin is left out, though the source mesh has
        // one.
        uint32_t weights = 0;
        writer.transfer(weights);
        uint32_t poses = 0;
        writer.transfer(poses);
        transferVertexData(writer, source.vertexData);
        writer.align();
        CompressedMeshData empty;
        transferCompressedMeshData(writer, empty);
        float bounds[6] = {};
        for (float& f : bounds) {
            writer.transfer(f);
        }
        int32_t flags = 0;
        writer.transfer(flags);
        writer.cursor.finish();
    }
    // Ties the two flag names to one value, so bytes written under the one are read under the
    // other.
    EXPECT_EQ(kMeshTransferLegacyLayout, kPackageTransferMeshAsStored);
    Mesh read(kMemLabelMeshData, kCreateRegistered);
    ASSERT_TRUE(readMeshTestStream(read, bytes, kMeshTransferLegacyLayout));
    ASSERT_EQ(read.getSubMeshCount(), 2);
    // This sub-mesh was stored as a strip and must arrive as a list.
    EXPECT_EQ(read.subMeshes[1].topology, kMeshTopologyTriangles);
    std::vector<uint32_t> strip;
    read.getSubMeshIndices(strip, 1);
    std::vector<uint32_t> expected;
    // The source still holds the strip, and this call expands it: 6 strip indices give 4
    // triangles, so 12 indices are expected.
    source.getSubMeshTriangles(expected, 1);
    EXPECT_EQ(strip, expected);
    // The start stays the same because the sub-mesh before it was a list already and does not
    // grow; the longer list extends the end of the buffer.
    EXPECT_EQ(read.subMeshes[1].firstByte, source.subMeshes[1].firstByte);
    EXPECT_EQ(read.getVertexCount(), source.getVertexCount());
    EXPECT_EQ(read.getChannelMask(), source.getChannelMask());
    // Compared channel by channel and vertex by vertex, since the compact form may give the loaded
    // mesh other offsets and strides than the source.
    for (int channel :
         {kVertexChannelPosition, kVertexChannelColor, kVertexChannelTexCoord1, kVertexChannelTangent}) {
        const StridedChannel from = source.getChannelBegin(channel);
        const StridedChannel to = read.getChannelBegin(channel);
        ASSERT_NE(to.pointer, nullptr) << channel;
        // Bytes of one vertex's value: three components of 4 bytes make 12. Anything between
        // channels is left out of the comparison.
        const uint32_t bytes = source.vertexData.channels[channel].dimension *
                               getVertexFormatComponentSize(source.vertexData.channels[channel].format);
        for (uint32_t v = 0; v < source.getVertexCount(); ++v) {
            EXPECT_EQ(std::memcmp(from.pointer + v * from.stride, to.pointer + v * to.stride, bytes), 0)
                << channel << " " << v;
        }
    }
    // The layout written above has no place for blend shapes or bone ids, so these must end up
    // empty.
    EXPECT_TRUE(read.blendShapeData.channels.empty());
    EXPECT_TRUE(read.boneIds.empty());
}

// Damages a valid grid in one place at a time, writes it as it is, and expects the load to refuse
// it. Each case leaves the rest intact, so the check for that one rule has to catch it.
TEST(MeshTransferTest, StoredMeshesThatDoNotFitTheirDataAreRefusedAtLoad) {
    using Damage = std::function<void(Mesh&)>;
    // Values sit close to the limits where possible: 30 is the first index past vertices 0 to 29.
    // The far range also tests for overflow: 0xFFFFFFF0 plus 120 bytes of indices wraps in 32 bits
    // to 104, which would look like a valid end.
    const Damage damages[] = {
        [](Mesh& m) { reinterpret_cast<uint16_t*>(m.indexBuffer.data())[4] = 30; }, // index = vertex count
        [](Mesh& m) { m.subMeshes[1].indexCount += 1; },                            // range past the buffer
        [](Mesh& m) { m.subMeshes[0].firstByte = 0xFFFFFFF0u; },                    // range far past it
        [](Mesh& m) {
            // One index fewer keeps the range inside the buffer: from byte 121, five indices end
            // at 131 of 132. Only the odd start is left to object to.
            m.subMeshes[1].firstByte += 1;
            m.subMeshes[1].indexCount -= 1;
        },                                                        // starts mid-index
        [](Mesh& m) { m.boneWeights[3].boneIndex[1] = 2; },       // bone past two bind poses
        [](Mesh& m) { m.boneWeights.resize(29); },                // weights not one per vertex
        [](Mesh& m) { m.vertexData.streams[0].stride = 8; },      // channels past the stride
        [](Mesh& m) { m.vertexData.vertexCount = 300; },          // vertices past the block
        [](Mesh& m) { m.blendShapeData.vertices[0].index = 30; }, // blend shape past the vertices
    };
    int i = 0;
    for (const Damage& damage : damages) {
        Mesh source(kMemLabelMeshData, kCreateRegistered);
        buildMeshTestGrid(source);
        damage(source);
        DynamicArray<uint8_t> bytes = writeMeshTestStream(source, 0);
        Mesh read(kMemLabelMeshData, kCreateRegistered);
        ReportCapture reports;
        // The result is ignored, because the bytes are complete and the cursor may well be sound;
        // the refusal shows in the report and in the emptied mesh.
        readMeshTestStream(read, bytes, 0);
        EXPECT_GE(reports.count(), 1u) << "damage " << i;
        // A refused mesh is cleared as a whole, with one sub-mesh left, so nothing half-loaded
        // reaches later users.
        EXPECT_EQ(read.getVertexCount(), 0u) << "damage " << i;
        EXPECT_EQ(read.getIndexCount(), 0u) << "damage " << i;
        EXPECT_TRUE(read.boneWeights.empty()) << "damage " << i;
        EXPECT_EQ(read.getSubMeshCount(), 1) << "damage " << i;
        ++i;
    }
}

// Cuts the stream at many lengths, raw and compressed, and expects a consistent mesh each time,
// whether or not the read succeeds.
TEST(MeshTransferTest, TruncatedStreamsNeverReadPastTheirBytes) {
    Mesh source(kMemLabelMeshData, kCreateRegistered);
    buildMeshTestGrid(source);
    for (uint8_t level : {0, 3}) {
        source.compressionLevel = level;
        const DynamicArray<uint8_t> whole = writeMeshTestStream(source, 0);
        // Steps of 7 reach every position within a 4-byte word (0, 3, 2, 1 and so on), so cuts
        // fall inside values as well as between them. The cut is always at least one byte short.
        for (size_t cut = 0; cut < whole.size(); cut += 7) {
            DynamicArray<uint8_t> part;
            for (size_t k = 0; k < cut; ++k) {
                part.pushBack(whole[k]);
            }
            Mesh read(kMemLabelMeshData, kCreateRegistered);
            ReportCapture reports;
            readMeshTestStream(read, part, 0);
            // Whatever the read leaves behind must satisfy the mesh's own rules, so a partial load
            // may not keep indices or ranges without their data.
            EXPECT_TRUE(read.validateLoadedData());
        }
    }
}

// Sets up the class registry, which the package test needs because the package creates its objects
// from the stored class. The tests above construct their meshes directly.
class MeshPackageTest : public testing::Test {
protected:
    void SetUp() override {
        // The registry comes first, since the mesh class is registered into it, and the
        // registration callbacks run once the class is there. TearDown goes the opposite way.
        createClassRegistry();
        createObjectEventCallbackPool();
        registerMeshClass();
        runClassRegistrationCallbacks();
    }
    void TearDown() override {
        destroyObjectEventCallbackPool();
        destroyClassRegistry();
    }
};

// Writes one raw and one compressed mesh into a package in memory and reads both back as new
// objects.
TEST_F(MeshPackageTest, RawAndCompressedMeshesRoundTripThroughAPackage) {
    Mesh raw(kMemLabelMeshData, kCreateForLoad);
    buildMeshTestGrid(raw);
    raw.setName("grid");
    Mesh compressed(kMemLabelMeshData, kCreateForLoad);
    buildMeshTestGrid(compressed);
    compressed.compressionLevel = 1;
    PackageWriter writer;
    // Added once, as both objects are of the same class.
    writer.addClassType(raw);
    writer.addLiveObject(1, raw);
    writer.addLiveObject(2, compressed);
    const DynamicArray<uint8_t> bytes = writer.write();
    std::vector<const uint8_t*> blocks;
    // The package takes its memory as page pointers. They point into bytes, so that array stays
    // alive and unchanged until the test ends; the last page may be short, which is why the total
    // size is passed too.
    for (size_t at = 0; at < bytes.size(); at += kPackageMemoryPageSize) {
        blocks.push_back(bytes.data() + at);
    }
    PackageFile package;
    ASSERT_TRUE(
        package.openMemory(blocks.data(), static_cast<uint32_t>(bytes.size()), 0, 0, String("meshes")));
    for (int32_t id : {1, 2}) {
        Object* object = nullptr;
        const TypeTree* stored = nullptr;
        // Starts as true so that the check for false below proves readObject set it, meaning that
        // the stored layout was read without conversion.
        bool converted = true;
        ReportCapture reports;
        package.readObject(id, 10 + id, kCreateForLoad, true, stored, converted, object);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(reports.count(), 0u) << (reports.count() != 0 ? reports.messages[0] : "");
        EXPECT_FALSE(converted);
        auto* mesh = static_cast<Mesh*>(object);
        // Only the raw mesh can be compared exactly; for the compressed one the counts and
        // channels have to do.
        if (id == 1) {
            EXPECT_STREQ(mesh->getName(), "grid");
            expectSameMeshData(raw, *mesh);
        } else {
            EXPECT_EQ(mesh->getVertexCount(), 30u);
            EXPECT_EQ(mesh->getChannelMask(), compressed.getChannelMask());
            EXPECT_EQ(mesh->getIndexCount(), compressed.getIndexCount());
        }
        // The test owns the object it was given and frees it in each pass.
        deleteObjectWithoutUnregister(object);
    }
}

} // namespace vireo
