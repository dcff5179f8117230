// Script fields of the wrapping classes (curves, gradients, edge insets): their stored layout, the round
// trip through the stream kinds in both byte orders and through the converting read with the written type
// tree, null fields and null elements, and element counts that the stream cannot hold.
#include "scripting/ScriptFields.h"

#include "ScriptFieldTestAccess.h"
#include "math/AnimationCurve.h"
#include "math/ColorGradient.h"
#include "scripting/ScriptWrappedRecords.h"
#include "scripting/bindings/BindingFramework.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PagedSources.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TransferFlags.h"
#include "serialize/TypeTree.h"
#include "ui/EdgeInsets.h"

#include "ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

// The ways a stored object is read back.
enum class ScriptFieldsWrappedReadKind { kStream, kStreamSwapped, kConverting, kConvertingSwapped };

namespace {

bool scriptFieldsWrappedSwapped(ScriptFieldsWrappedReadKind kind) {
    return kind == ScriptFieldsWrappedReadKind::kStreamSwapped ||
           kind == ScriptFieldsWrappedReadKind::kConvertingSwapped;
}

bool scriptFieldsWrappedSameCurve(const KeyframeCurve& a, const KeyframeCurve& b) {
    if (a.keys.size() != b.keys.size() || a.preWrapMode != b.preWrapMode ||
        a.postWrapMode != b.postWrapMode) {
        return false;
    }
    return a.keys.empty() || std::memcmp(a.keys.data(), b.keys.data(), a.keys.size() * sizeof(Keyframe)) == 0;
}

bool scriptFieldsWrappedSameGradient(const ColorGradient& a, const ColorGradient& b) {
    return std::memcmp(a.keys, b.keys, sizeof(a.keys)) == 0 &&
           std::memcmp(a.colorTimes, b.colorTimes, sizeof(a.colorTimes)) == 0 &&
           std::memcmp(a.alphaTimes, b.alphaTimes, sizeof(a.alphaTimes)) == 0 &&
           a.colorKeyCount == b.colorKeyCount && a.alphaKeyCount == b.alphaKeyCount;
}

} // namespace

class ScriptFieldsWrappedTest : public testing::Test {
protected:
    void SetUp() override {
        scriptingTestRuntime();
        registerAllScriptBindings();
        resetScriptFieldClasses();
    }
    void TearDown() override {
        for (ManagedHandlerCacheCell* c : {&cell, &layoutCell}) {
            if (ManagedClassHandlerCache* cache = c->load()) {
                destroyManagedClassHandlerCache(cache);
            }
        }
        for (uint32_t handle : handles) {
            freeGcHandle(handle);
        }
    }

    // A constructed object of the class, kept alive by a handle for the test.
    ManagedObject* make(const char* className, bool engineClass = false) {
        ManagedObject* object =
            newManagedObject(engineClass ? scriptingEngineClass(className) : scriptingTestClass(className));
        runDefaultConstructor(object);
        handles.push_back(newStrongGcHandle(object));
        return object;
    }

    ManagedHandlerCacheCell& cellOf(ManagedObject* object) {
        return managedObjectClass(object) == scriptingTestClass("FieldProbeWrapped") ? cell : layoutCell;
    }

    DynamicArray<uint8_t> write(ManagedObject* object, bool swapped) {
        DynamicArray<uint8_t> out;
        ByteArrayPagedOutput sink(&out);
        StreamWriter writer(swapped ? kTransferSwapBytes : 0);
        writer.cursor.open(&sink);
        transferManagedFieldsStreamWrite(writer, object, managedObjectClass(object), &cellOf(object));
        EXPECT_TRUE(writer.cursor.finish());
        return out;
    }

    // Reads the bytes into object; false when the cursor failed.
    bool read(const DynamicArray<uint8_t>& bytes, ManagedObject* object, ScriptFieldsWrappedReadKind kind,
              ManagedObject* treeSource = nullptr) {
        ManagedClass* managedClass = managedObjectClass(object);
        const uint32_t length = static_cast<uint32_t>(bytes.size());
        ByteArrayPagedInput source(&bytes);
        if (kind == ScriptFieldsWrappedReadKind::kStream ||
            kind == ScriptFieldsWrappedReadKind::kStreamSwapped) {
            StreamReader reader(scriptFieldsWrappedSwapped(kind) ? kTransferSwapBytes : 0);
            reader.cursor.open(&source, 0, length);
            if (scriptFieldsWrappedSwapped(kind)) {
                transferManagedFieldsStreamReadSwapped(reader, object, managedClass, &cellOf(object));
            } else {
                transferManagedFieldsStreamRead(reader, object, managedClass, &cellOf(object));
            }
            return !reader.cursor.hasFailed();
        }
        TypeTreeNode tree;
        {
            TypeTreeBuilder builder(&tree, 0, nullptr, 0);
            builder.beginNode(kRootFieldName, managedClassName(managedClass), nullptr, 0);
            transferManagedFieldsTypeTree(builder, treeSource, managedClass, &cellOf(object));
            builder.endNode();
        }
        ConvertingReader reader;
        reader.initialize(&tree, 0, length, scriptFieldsWrappedSwapped(kind) ? kTransferSwapBytes : 0)
            .open(&source, 0, length);
        EXPECT_NE(reader.beginField(kRootFieldName, managedClassName(managedClass), nullptr, true),
                  kFieldMissing);
        transferManagedFieldsConvertingRead(reader, object, managedClass, &cellOf(object));
        reader.endField();
        const bool ok = !reader.hasFailed() && reader.getDepth() == 0;
        reader.cursor.close();
        return ok;
    }

    ManagedObject* field(ManagedObject* object, const char* name) {
        return scriptFieldTestGet<ManagedObject*>(object, name);
    }

    ManagedHandlerCacheCell cell{nullptr};
    ManagedHandlerCacheCell layoutCell{nullptr};
    std::vector<uint32_t> handles;
};

TEST_F(ScriptFieldsWrappedTest, InsetsAreFourWordsAndACurveItsKeysThenBothWrapModes) {
    ManagedObject* object = make("FieldProbeWrappedLayout");
    ManagedObject* insets = make("EdgeInsets", true);
    ASSERT_NE(getWrappedRecord<EdgeInsets>(insets), nullptr) << "the constructor makes the record";
    *getWrappedRecord<EdgeInsets>(insets) = EdgeInsets{1, 2, 3, 4};
    scriptFieldTestSetRef(object, "insets", insets);
    ManagedObject* curve = make("AnimationCurve", true);
    KeyframeCurve* native = getWrappedRecord<KeyframeCurve>(curve);
    ASSERT_NE(native, nullptr);
    native->addKey(Keyframe(0.5f, 2.0f));
    native->setPostWrapMode(2);
    scriptFieldTestSetRef(object, "curve", curve);
    // The curve array field holds no array: its count is 0.
    const DynamicArray<uint8_t> bytes = write(object, false);
    std::vector<uint8_t> expected = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0};
    for (float value : {0.5f, 2.0f, 0.0f, 0.0f}) {
        uint8_t word[4];
        std::memcpy(word, &value, 4);
        expected.insert(expected.end(), word, word + 4);
    }
    for (int32_t mode : {native->preWrapMode, native->postWrapMode}) {
        uint8_t word[4];
        std::memcpy(word, &mode, 4);
        expected.insert(expected.end(), word, word + 4);
    }
    expected.insert(expected.end(), {0, 0, 0, 0}); // the curve array: no elements
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
}

class ScriptFieldsWrappedRoundTripTest : public ScriptFieldsWrappedTest,
                                         public testing::WithParamInterface<ScriptFieldsWrappedReadKind> {};

TEST_P(ScriptFieldsWrappedRoundTripTest, RecordsReadBackIntoNewObjectsAndNullOnesComeBackDefault) {
    const ScriptFieldsWrappedReadKind kind = GetParam();
    ManagedObject* source = make("FieldProbeWrapped");
    ManagedObject* curve = make("AnimationCurve", true);
    KeyframeCurve& curveRecord = *getWrappedRecord<KeyframeCurve>(curve);
    curveRecord.addKey(Keyframe(0.0f, 1.0f));
    Keyframe stepped(1.0f, 3.0f);
    stepped.inSlope = 0.25f;
    stepped.outSlope = -4.0f;
    curveRecord.addKey(stepped);
    curveRecord.setPreWrapMode(2);
    curveRecord.setPostWrapMode(4);
    scriptFieldTestSetRef(source, "curve", curve);
    ManagedObject* gradient = make("Gradient", true);
    const GradientColorKey colors[3] = {{{1, 0, 0, 1}, 0.0f}, {{0, 1, 0, 1}, 0.5f}, {{0, 0, 1, 1}, 1.0f}};
    const GradientAlphaKey alphas[2] = {{0.25f, 0.0f}, {1.0f, 0.75f}};
    getWrappedRecord<ColorGradient>(gradient)->setKeys(colors, 3, alphas, 2);
    scriptFieldTestSetRef(source, "gradient", gradient);
    ManagedObject* insets = make("EdgeInsets", true);
    *getWrappedRecord<EdgeInsets>(insets) = EdgeInsets{-1, 20, 300, -4000};
    scriptFieldTestSetRef(source, "insets", insets);
    ManagedArray* curves = newManagedArray(scriptingEngineClass("AnimationCurve"), sizeof(void*), 2);
    setManagedArrayElementRef(curves, 0, curve);
    scriptFieldTestSetRef(source, "curves", curves);
    scriptFieldTestSet<int32_t>(source, "after", 99);

    const DynamicArray<uint8_t> bytes = write(source, scriptFieldsWrappedSwapped(kind));
    // Writing stores a default record for a null field and leaves the field null.
    EXPECT_EQ(field(source, "nullGradient"), nullptr);

    ManagedObject* target = make("FieldProbeWrapped");
    ManagedObject* before = field(target, "gradient");
    EXPECT_TRUE(read(bytes, target, kind, source));
    ASSERT_NE(field(target, "curve"), nullptr);
    EXPECT_NE(field(target, "curve"), curve);
    EXPECT_TRUE(
        scriptFieldsWrappedSameCurve(*getWrappedRecord<KeyframeCurve>(field(target, "curve")), curveRecord));
    ASSERT_NE(field(target, "gradient"), nullptr);
    if (before != nullptr) {
        EXPECT_EQ(field(target, "gradient"), before) << "an object in the field receives the record";
    }
    EXPECT_TRUE(scriptFieldsWrappedSameGradient(*getWrappedRecord<ColorGradient>(field(target, "gradient")),
                                                *getWrappedRecord<ColorGradient>(gradient)));
    ASSERT_NE(field(target, "nullGradient"), nullptr);
    EXPECT_TRUE(scriptFieldsWrappedSameGradient(
        *getWrappedRecord<ColorGradient>(field(target, "nullGradient")), ColorGradient()));
    ASSERT_NE(field(target, "insets"), nullptr);
    const EdgeInsets readInsets = *getWrappedRecord<EdgeInsets>(field(target, "insets"));
    EXPECT_EQ(readInsets.left, -1);
    EXPECT_EQ(readInsets.right, 20);
    EXPECT_EQ(readInsets.top, 300);
    EXPECT_EQ(readInsets.bottom, -4000);

    ManagedArray* readCurves = scriptFieldTestGet<ManagedArray*>(target, "curves");
    ASSERT_NE(readCurves, nullptr);
    ASSERT_EQ(managedArrayLength(readCurves), 2u);
    ASSERT_NE(getManagedArrayElementRef(readCurves, 0), nullptr);
    EXPECT_TRUE(scriptFieldsWrappedSameCurve(
        *getWrappedRecord<KeyframeCurve>(getManagedArrayElementRef(readCurves, 0)), curveRecord));
    // The null element was stored as a default curve and reads as a new object.
    ASSERT_NE(getManagedArrayElementRef(readCurves, 1), nullptr);
    EXPECT_TRUE(scriptFieldsWrappedSameCurve(
        *getWrappedRecord<KeyframeCurve>(getManagedArrayElementRef(readCurves, 1)), KeyframeCurve()));
    // Fields without an array or list get empty ones.
    ManagedObject* gradients = field(target, "gradients");
    ASSERT_NE(gradients, nullptr);
    EXPECT_EQ(scriptFieldTestGet<int32_t>(gradients, "_size"), 0);
    ManagedArray* insetsArray = scriptFieldTestGet<ManagedArray*>(target, "insetsArray");
    ASSERT_NE(insetsArray, nullptr);
    EXPECT_EQ(managedArrayLength(insetsArray), 0u);
    EXPECT_EQ(scriptFieldTestGet<int32_t>(target, "after"), 99);
}

INSTANTIATE_TEST_SUITE_P(ReadKinds, ScriptFieldsWrappedRoundTripTest,
                         testing::Values(ScriptFieldsWrappedReadKind::kStream,
                                         ScriptFieldsWrappedReadKind::kStreamSwapped,
                                         ScriptFieldsWrappedReadKind::kConverting,
                                         ScriptFieldsWrappedReadKind::kConvertingSwapped));

TEST_F(ScriptFieldsWrappedTest, ACurveArrayCountBeyondTheStreamIsRefusedBeforeTheArrayIsMade) {
    ScriptingTestReportCapture capture;
    ManagedObject* object = make("FieldProbeWrappedLayout");
    // insets, a curve without keys, then a count of two billion curves.
    DynamicArray<uint8_t> bytes;
    for (uint32_t word : {1u, 2u, 3u, 4u, 0u, 2u, 2u, 0x7fffffffu}) {
        uint8_t raw[4];
        std::memcpy(raw, &word, 4);
        for (uint8_t b : raw) {
            bytes.pushBack(b);
        }
    }
    EXPECT_FALSE(read(bytes, object, ScriptFieldsWrappedReadKind::kStream));
    ManagedArray* curves = scriptFieldTestGet<ManagedArray*>(object, "curves");
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(managedArrayLength(curves), 0u);
    ASSERT_NE(field(object, "insets"), nullptr);
    EXPECT_EQ(getWrappedRecord<EdgeInsets>(field(object, "insets"))->bottom, 4);
}

} // namespace vireo
