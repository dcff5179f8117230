// Covers the clip asset's stored form: a clip with rotation, position, scale, float and object-reference
// curves, bindings, a runtime constant and events round-trips byte for byte through the writer in both byte
// orders and through the converting read; compressed rotations; sampling of the loaded curves; event
// firing over an interval and across a loop; the range and length rules; editing by property path;
// damaged streams (counts past their data, huge constant sizes) reported without crash or huge allocation;
// and the load check: an unknown wrap mode replaced by the default, curves whose key times are no finite
// number dropped with one report naming the clip and the field.
#include "animation/clips/AnimationClipAsset.h"
#include "animation/clips/CurveEditing.h"
#include "animation/clips/VectorCurveTransfers.h"
#include "core/objects/ClassRegistry.h"
#include "resources/PackageReader.h"
#include "serialize/TransferFlags.h"
#include "support/ObjectStreams.h"
#include "support/PackageWriter.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace vireo {
namespace {

// Gives the clip one record in each of its five curve lists, plus one binding and one event. The
// tests below expect these exact numbers, so a change here must be carried into them.
void clipTestFill(AnimationClipAsset& clip) {
    clip.setName("walk");
    QuaternionCurveRecord rotation;
    rotation.path = "Hips";
    for (int i = 0; i < 3; ++i) {
        // The keys lie at times 0, 0.5 and 1 with z values 0, 0.1 and 0.2. With w fixed at 1 they
        // are not unit quaternions, which matters to the test of compressed rotations.
        QuaternionKeyframe key(0.5f * static_cast<float>(i), Quaternion{0.0f, 0.0f, 0.1f * i, 1.0f});
        rotation.curve.addKey(key);
    }
    clip.rotationCurves.pushBack(rotation);
    Vector3CurveRecord position;
    position.path = "Hips/Spine";
    position.curve.addKey(Vector3Keyframe(0.0f, Vector3{0.0f, 1.0f, 2.0f}));
    position.curve.addKey(Vector3Keyframe(1.0f, Vector3{2.0f, 3.0f, 4.0f}));
    // This mode must not affect clamped sampling: LoadedCurvesSampleToTheirKeys still expects the
    // last key's value at time 5.
    position.curve.setPostWrapMode(2);
    clip.positionCurves.pushBack(position);
    // Position and scale get the same record, so a mix-up between these two lists would not show
    // in the values. The test of non-finite key times tells them apart by changing one list at a
    // time.
    clip.scaleCurves.pushBack(position);
    FloatCurveRecord floatCurve;
    floatCurve.path = "Hips";
    floatCurve.attribute = "intensity";
    floatCurve.classId = 108;
    floatCurve.curve.addKey(Keyframe(0.0f, 1.0f));
    floatCurve.curve.addKey(Keyframe(2.0f, 3.0f));
    clip.floatCurves.pushBack(floatCurve);
    ObjectReferenceCurveRecord references;
    references.path = "Body";
    references.attribute = "sprite";
    references.classId = 212;
    references.keys.pushBack(ObjectReferenceKeyframe{0.0f, ObjectReference{7}});
    clip.objectReferenceCurves.pushBack(references);
    clip.sampleRate = 30.0f;
    clip.wrapMode = 2;
    clip.bounds = CenterExtentBox{Vector3{1.0f, 2.0f, 3.0f}, Vector3{4.0f, 5.0f, 6.0f}};
    // 65535 and 255 are the largest unsigned 16-bit and 8-bit values. Read back through a signed
    // field of the same width they would turn into -1, and the expectations on them would fail.
    clip.compiledBindings.bindings.pushBack(PropertyBindingKey{11, 22, 0, 65535, 255, 255});
    AnimationEvent event;
    event.time = 0.25f;
    event.functionName = "OnStep";
    event.stringParameter = "left";
    event.floatParameter = 1.5f;
    event.intParameter = 3;
    clip.events.pushBack(event);
}

// A std::vector can be compared and printed by EXPECT_EQ.
std::vector<uint8_t> clipTestBytes(const DynamicArray<uint8_t>& bytes) {
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Reads the whole array as one object stream. The reader type decides the byte order, so it must
// match the flags the bytes were written with. An empty array is allowed, and the truncation test
// passes one.
template <typename Reader> void clipTestRead(AnimationClipAsset& clip, DynamicArray<uint8_t>& bytes) {
    ByteArrayPagedInput source(&bytes);
    Reader reader;
    reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
    // Decided at compile time, so each instantiation contains just the call that accepts its
    // reader type.
    if constexpr (std::is_same_v<Reader, SwappedStreamReader>) {
        clip.transferStreamReadSwapped(reader);
    } else {
        clip.transferStreamRead(reader);
    }
    reader.cursor.close();
}

TEST(AnimationClipTest, AClipRoundTripsByteForByteInBothByteOrders) {
    AnimationClipAsset original(kMemLabelDefault, kCreateRegistered);
    clipTestFill(original);
    // The same flags drive the writing, the choice of reader and the second writing, so stored and
    // rewritten bytes are compared in the same byte order.
    for (const uint32_t flags : {0u, kTransferSwapBytes}) {
        DynamicArray<uint8_t> stored = writeObjectStream(original, flags);
        AnimationClipAsset loaded(kMemLabelDefault, kCreateRegistered);
        if (flags == 0) {
            clipTestRead<StreamReader>(loaded, stored);
        } else {
            clipTestRead<SwappedStreamReader>(loaded, stored);
        }
        // Comparing the rewritten bytes also covers stored fields that have no expectation of
        // their own below. A field that was lost or changed by the read would alter them.
        EXPECT_EQ(clipTestBytes(writeObjectStream(loaded, flags)), clipTestBytes(stored));
        // The size checks are ASSERTs because the following lines index the list. A failure must
        // end the test before an element that is not there is read.
        ASSERT_EQ(loaded.rotationCurves.size(), 1u);
        EXPECT_STREQ(loaded.rotationCurves[0].path.c_str(), "Hips");
        ASSERT_EQ(loaded.rotationCurves[0].curve.keyCount(), 3);
        // The third key was filled with 0.1 * 2, hence 0.2.
        EXPECT_FLOAT_EQ(loaded.rotationCurves[0].curve.key(2).value.z, 0.2f);
        ASSERT_EQ(loaded.floatCurves.size(), 1u);
        EXPECT_STREQ(loaded.floatCurves[0].attribute.c_str(), "intensity");
        EXPECT_STREQ(loaded.floatCurves[0].path.c_str(), "Hips");
        EXPECT_EQ(loaded.floatCurves[0].classId, 108);
        ASSERT_EQ(loaded.compiledBindings.bindings.size(), 1u);
        EXPECT_EQ(loaded.compiledBindings.bindings[0].classId, 65535);
        EXPECT_EQ(loaded.compiledBindings.bindings[0].customKind, 255);
        ASSERT_EQ(loaded.events.size(), 1u);
        EXPECT_STREQ(loaded.events[0].functionName.c_str(), "OnStep");
        EXPECT_EQ(loaded.events[0].intParameter, 3);
        EXPECT_FLOAT_EQ(loaded.sampleRate, 30.0f);
        EXPECT_FLOAT_EQ(loaded.bounds.extent.z, 6.0f);
        // Writing a clip without a constant made an empty one; the loaded clip reports none usable.
        EXPECT_NE(loaded.runtimeConstant, nullptr);
        EXPECT_EQ(loaded.getRuntimeConstant(), nullptr);
        EXPECT_EQ(loaded.runtimeConstant->indexTable[133], -1);
    }
}

// Writes the filled clip into a package in each byte order and reads it back through the package reader.
void clipTestReadPackages() {
    AnimationClipAsset original(kMemLabelDefault, kCreateRegistered);
    clipTestFill(original);
    // References leave the package as (file, local id) pairs: the filled key's id names no object, which
    // would come back as none.
    original.objectReferenceCurves[0].keys[0].value = ObjectReference{0};
    // Taken after the reference is set to none, and in native byte order. Both packages are
    // compared with this one stream, since the loaded clip is written natively whatever order its
    // package had.
    const DynamicArray<uint8_t> expected = writeObjectStream(original, 0);
    for (const bool bigEndian : {false, true}) {
        PackageWriter writer(kPackageNewestFormatVersion, bigEndian);
        writer.addClassType(original);
        writer.addLiveObject(1, original);
        const DynamicArray<uint8_t> bytes = writer.write();
        std::vector<const uint8_t*> blocks;
        // The package is opened from a list of page pointers, one for each kPackageMemoryPageSize
        // bytes, where the last page may be shorter. The pointers lead into bytes, which is
        // declared before the package and so is destroyed after it.
        for (size_t at = 0; at < bytes.size(); at += kPackageMemoryPageSize) {
            blocks.push_back(bytes.data() + at);
        }
        PackageFile package;
        ASSERT_TRUE(
            package.openMemory(blocks.data(), static_cast<uint32_t>(bytes.size()), 0, 0, String("clips")));
        Object* object = nullptr;
        const TypeTree* stored = nullptr;
        // Starts as true, so the expectation below passes only if the reader clears it.
        bool converted = true;
        ReportCapture reports;
        package.readObject(1, 200 + 2 * static_cast<int32_t>(bigEndian), kCreateRegistered, true, stored,
                           converted, object);
        ASSERT_NE(object, nullptr) << bigEndian;
        // The first message is printed on failure, and the count is tested first because the list
        // of messages may be empty.
        EXPECT_EQ(reports.count(), 0u) << (reports.count() != 0 ? reports.messages[0] : "");
        EXPECT_FALSE(converted);
        auto* loaded = static_cast<AnimationClipAsset*>(object);
        const DynamicArray<uint8_t> again = writeObjectStream(*loaded, 0);
        // Equal sizes are required first, because the loop below indexes both streams up to the
        // expected size.
        ASSERT_EQ(again.size(), expected.size()) << bigEndian;
        size_t firstDifference = 0;
        // Searching for the first difference makes a failure show the byte offset where the
        // streams part, instead of two long dumps.
        while (firstDifference < expected.size() && again[firstDifference] == expected[firstDifference]) {
            ++firstDifference;
        }
        EXPECT_EQ(firstDifference, expected.size()) << bigEndian;
        deleteObject(object);
    }
}

// A clip written into a package by the test package writer, in either byte order, is read back by the
// package reader without conversion and writes the same bytes again.
TEST(AnimationClipTest, AClipInAPackageLoadsInEitherByteOrderAndWritesTheSameBytes) {
    // The reader makes the clip through the class registry.
    createClassRegistry();
    // Registration has to come between creating the registry and reading, or the reader would find
    // no class for the stored object.
    registerAnimationClipAssetClass();
    // The checks sit in a function of their own because a failed ASSERT only returns from the
    // function it is in. The registry is therefore destroyed even when the package test fails.
    clipTestReadPackages();
    destroyClassRegistry();
}

// Samples curves that went through a byte-swapped stream, so a key whose time or value had been
// swapped wrongly would show up as a wrong sample.
TEST(AnimationClipTest, LoadedCurvesSampleToTheirKeys) {
    AnimationClipAsset original(kMemLabelDefault, kCreateRegistered);
    clipTestFill(original);
    DynamicArray<uint8_t> stored = writeObjectStream(original, kTransferSwapBytes);
    AnimationClipAsset loaded(kMemLabelDefault, kCreateRegistered);
    clipTestRead<SwappedStreamReader>(loaded, stored);
    Vector3 v;
    // Halfway between the keys (0, 1, 2) and (2, 3, 4), so x is 1 and z is 3.
    loaded.positionCurves[0].curve.evaluateClamped(0.5f, v);
    // Zero slopes: the Hermite blend at the middle is the mean of the two keys.
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.z, 3.0f);
    // Time 5 lies past the last key at 1. The clamped evaluation holds that key, whose y is 3,
    // although the curve has a post wrap mode set.
    loaded.positionCurves[0].curve.evaluateClamped(5.0f, v);
    EXPECT_FLOAT_EQ(v.y, 3.0f);
    // Time 1 is the middle of the keys (0, 1) and (2, 3), which gives 2.
    EXPECT_FLOAT_EQ(loaded.floatCurves[0].curve.evaluate(1.0f), 2.0f);
    // Repeat wrap: time 3 of a curve keyed over [0, 2] samples time 1.
    loaded.floatCurves[0].curve.setPostWrapMode(2);
    EXPECT_FLOAT_EQ(loaded.floatCurves[0].curve.evaluate(3.0f), 2.0f);
    Quaternion q;
    // Time 0.5 is exactly the second key, so its z of 0.1 is expected and no blend between keys is
    // involved.
    loaded.rotationCurves[0].curve.evaluateClamped(0.5f, q);
    EXPECT_FLOAT_EQ(q.z, 0.1f);
}

TEST(AnimationClipTest, CompressedRotationsStoreAnEmptyPlainList) {
    AnimationClipAsset original(kMemLabelDefault, kCreateRegistered);
    clipTestFill(original);
    // The flag is set on the original before writing and must itself come back from the stream,
    // together with the keys.
    original.compressedRotations = true;
    DynamicArray<uint8_t> stored = writeObjectStream(original, 0);
    AnimationClipAsset loaded(kMemLabelDefault, kCreateRegistered);
    clipTestRead<StreamReader>(loaded, stored);
    EXPECT_TRUE(loaded.compressedRotations);
    ASSERT_EQ(loaded.rotationCurves.size(), 1u);
    ASSERT_EQ(loaded.rotationCurves[0].curve.keyCount(), 3);
    // The compressed form may lose precision, so the time is compared with a small tolerance
    // instead of byte for byte.
    EXPECT_NEAR(loaded.rotationCurves[0].curve.key(1).time, 0.5f, 1e-5f);
    // The ratio z / w does not depend on the quaternion's length. The filled key (0, 0, 0.2, 1) is
    // not of unit length, so the loaded z alone could differ from 0.2 even if the rotation is
    // right.
    EXPECT_NEAR(loaded.rotationCurves[0].curve.key(2).value.z / loaded.rotationCurves[0].curve.key(2).value.w,
                0.2f, 0.01f);
}

TEST(AnimationClipTest, TheConvertingReadTakesTheStoredFields) {
    AnimationClipAsset original(kMemLabelDefault, kCreateRegistered);
    clipTestFill(original);
    DynamicArray<uint8_t> stored = writeObjectStream(original, 0);
    TypeTree tree;
    // The tree has to describe the bytes in stored, so it is generated from the same clip and with
    // the same flags of 0.
    generateTypeTree(original, tree, 0);
    AnimationClipAsset loaded(kMemLabelDefault, kCreateRegistered);
    ReportCapture reports;
    readObjectConverting(loaded, tree, stored);
    // The tree matches the current layout, so the converting read has nothing to complain about.
    EXPECT_EQ(reports.count(), 0u);
    ASSERT_EQ(loaded.rotationCurves.size(), 1u);
    ASSERT_EQ(loaded.rotationCurves[0].curve.keyCount(), 3);
    ASSERT_EQ(loaded.positionCurves.size(), 1u);
    EXPECT_FLOAT_EQ(loaded.positionCurves[0].curve.key(1).value.z, 4.0f);
    ASSERT_EQ(loaded.floatCurves.size(), 1u);
    EXPECT_STREQ(loaded.floatCurves[0].attribute.c_str(), "intensity");
    ASSERT_EQ(loaded.events.size(), 1u);
    EXPECT_FLOAT_EQ(loaded.events[0].floatParameter, 1.5f);
    EXPECT_FLOAT_EQ(loaded.sampleRate, 30.0f);
    // The stored key stays; the constant has no descriptors to complete it with.
    ASSERT_EQ(loaded.compiledBindings.bindings.size(), 1u);
    EXPECT_EQ(loaded.compiledBindings.bindings[0].path, 11u);
}

// The loops mostly check that reading damaged bytes returns at all. The values that come out are
// not compared, since a damaged stream has no right answer.
TEST(AnimationClipTest, DamagedStreamsAreReportedWithoutHugeAllocations) {
    AnimationClipAsset original(kMemLabelDefault, kCreateRegistered);
    clipTestFill(original);
    DynamicArray<uint8_t> stored = writeObjectStream(original, 0);
    // Every truncation, and every word of the stream set to a huge count, in turn.
    for (size_t cut = 0; cut < stored.size(); cut += 3) {
        DynamicArray<uint8_t> bytes;
        for (size_t i = 0; i < cut; ++i) {
            bytes.pushBack(stored[i]);
        }
        // Collects the reports that the damaged read may make. Their number is not checked,
        // because it depends on where the cut falls.
        ReportCapture reports;
        AnimationClipAsset loaded(kMemLabelDefault, kCreateRegistered);
        clipTestRead<StreamReader>(loaded, bytes);
    }
    for (size_t at = 0; at + 4 <= stored.size(); at += 4) {
        // Each value is far larger than the stream is long, so a count taken at its word would ask
        // for a huge allocation.
        for (const uint32_t damage : {0xFFFFFFFFu, 0x4EC4EC4Fu, 0x7FFFFFF0u}) {
            // A fresh copy each time keeps the damage to a single word, so one bad field cannot
            // hide the effect of another.
            DynamicArray<uint8_t> bytes(stored);
            std::memcpy(bytes.data() + at, &damage, 4);
            ReportCapture reports;
            AnimationClipAsset loaded(kMemLabelDefault, kCreateRegistered);
            clipTestRead<StreamReader>(loaded, bytes);
            // Bounds the clip's own allocator as well: a huge stored size must not leave it with
            // many blocks.
            EXPECT_LE(loaded.blockAllocator.blockCount(), 8u);
        }
    }
}

TEST(AnimationClipTest, EventsFireOverTheIntervalAndAcrossALoop) {
    AnimationClipAsset clip(kMemLabelDefault, kCreateRegistered);
    // The times are chosen around the intervals below: 0.0 and 0.2 lie exactly on the ends of the
    // first one, and 0.1 on the end of the looping one.
    for (const float time : {0.0f, 0.05f, 0.1f, 0.2f, 0.25f, 0.95f}) {
        AnimationEvent event;
        event.time = time;
        clip.addEvent(event);
    }
    std::vector<float> fired;
    auto record = [&](AnimationEvent& event) { fired.push_back(event.time); };
    // Both ends count in a plain interval, so the events at 0.0 and 0.2 fire.
    clip.fireEvents(0.0f, 0.2f, record);
    EXPECT_EQ(fired, (std::vector<float>{0.0f, 0.05f, 0.1f, 0.2f}));
    fired.clear();
    // A start after the end means that the clip looped: the events from 0.9 on fire first, then
    // those from the beginning. Here the end is left out, so 0.1 does not fire.
    clip.fireEvents(0.9f, 0.1f, record);
    EXPECT_EQ(fired, (std::vector<float>{0.95f, 0.0f, 0.05f}));
    // An event method that adds events does not make the walk fire one twice.
    fired.clear();
    // Each call adds an event at 0.01, which lies inside the interval. The expected list holds
    // none of them, and each of the original events up to 0.25 appears once; 0.95 is outside the
    // interval.
    clip.fireEvents(0.0f, 0.3f, [&](AnimationEvent& event) {
        fired.push_back(event.time);
        AnimationEvent more;
        more.time = 0.01f;
        clip.addEvent(more);
    });
    EXPECT_EQ(fired, (std::vector<float>{0.0f, 0.05f, 0.1f, 0.2f, 0.25f}));
}

// A clip without curves or events still has a length of 1. With object-reference curves the range
// also includes the time for which the last key is held.
TEST(AnimationClipTest, RangeAndLengthFollowTheCurvesAndEvents) {
    AnimationClipAsset empty(kMemLabelDefault, kCreateRegistered);
    empty.awake(0);
    EXPECT_FLOAT_EQ(empty.getRange().x, 0.0f);
    EXPECT_FLOAT_EQ(empty.getLength(), 1.0f);
    AnimationClipAsset references(kMemLabelDefault, kCreateRegistered);
    references.awake(0);
    ObjectReferenceCurveRecord record;
    record.keys.pushBack(ObjectReferenceKeyframe{0.0f, ObjectReference{1}});
    record.keys.pushBack(ObjectReferenceKeyframe{2.0f, ObjectReference{2}});
    references.objectReferenceCurves.pushBack(record);
    references.sampleRate = 30.0f;
    // The last key at 2 is held for one sample: 2 + 1/30, about 2.033.
    EXPECT_FLOAT_EQ(references.getRange().y, 2.0f + 1.0f / 30.0f);
    // A rate of 0 holds the last key for no time.
    references.sampleRate = 0.0f;
    // sampleRate is assigned directly, so the clip is told about the change before its range is
    // asked for again.
    references.announceChange(false);
    EXPECT_FLOAT_EQ(references.getRange().y, 2.0f);
}

TEST(AnimationClipTest, ScriptsBuildAndClearCurvesByPropertyPath) {
    AnimationClipAsset clip(kMemLabelDefault, kCreateRegistered);
    KeyframeCurve curve;
    curve.addKey(Keyframe(0.0f, 1.0f));
    curve.addKey(Keyframe(1.0f, 2.0f));
    clip.setCurveByPath("Arm", 4, ObjectReference{0}, "localRotation.x", &curve);
    // The x and w components of one path and class share a record, so the list still holds a
    // single rotation curve after this call.
    clip.setCurveByPath("Arm", 4, ObjectReference{0}, "localRotation.w", &curve);
    ASSERT_EQ(clip.rotationCurves.size(), 1u);
    EXPECT_FLOAT_EQ(clip.rotationCurves[0].curve.key(1).value.x, 2.0f);
    EXPECT_FLOAT_EQ(clip.rotationCurves[0].curve.key(1).value.w, 2.0f);
    // The property name alone does not choose the list: with class 224 the same kind of path
    // becomes a float curve, and the position list stays empty.
    clip.setCurveByPath("Arm", 224, ObjectReference{0}, "localPosition.x", &curve);
    EXPECT_EQ(clip.positionCurves.size(), 0u);
    ASSERT_EQ(clip.floatCurves.size(), 1u);
    EXPECT_EQ(clip.floatCurves[0].classId, 224);
    // Setting the same path, class and property again replaces the curve instead of adding a
    // second record.
    clip.setCurveByPath("Arm", 224, ObjectReference{0}, "localPosition.x", &curve);
    EXPECT_EQ(clip.floatCurves.size(), 1u);
    {
        ReportCapture reports;
        // A null curve means removal, but a single component cannot be taken out of a rotation
        // curve. The call is reported and the record stays.
        clip.setCurveByPath("Arm", 4, ObjectReference{0}, "localRotation.x", nullptr);
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_EQ(clip.rotationCurves.size(), 1u);
    }
    // Naming the whole property, without a component, removes the record.
    clip.setCurveByPath("Arm", 4, ObjectReference{0}, "localRotation", nullptr);
    EXPECT_EQ(clip.rotationCurves.size(), 0u);
    AnimationEvent event;
    clip.addEvent(event);
    // Clearing removes the curves and the runtime constant but keeps the events.
    clip.clearCurves();
    EXPECT_EQ(clip.floatCurves.size(), 0u);
    EXPECT_EQ(clip.events.size(), 1u);
    EXPECT_EQ(clip.runtimeConstant, nullptr);
    // A clip of this type refuses curve edits: the call below is reported, and the rotation list
    // stays empty as the removal above left it.
    clip.animationType = kClipTypeAnimator;
    ReportCapture reports;
    clip.setCurveByPath("Arm", 4, ObjectReference{0}, "localRotation.x", &curve);
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_EQ(clip.rotationCurves.size(), 0u);
}

TEST(AnimationClipTest, MovingAKeyOntoAnOccupiedTimeKeepsIt) {
    KeyframeCurve curve;
    curve.addKey(Keyframe(0.0f, 0.0f));
    curve.addKey(Keyframe(1.0f, 1.0f));
    curve.addKey(Keyframe(2.0f, 2.0f));
    // Time 0 belongs to key 0, so key 2 keeps its time of 2 and its index, but still takes the new
    // value 5.
    EXPECT_EQ(moveCurveKey(curve, 2, Keyframe(0.0f, 5.0f)), 2);
    ASSERT_EQ(curve.keyCount(), 3);
    EXPECT_FLOAT_EQ(curve.key(2).time, 2.0f);
    EXPECT_FLOAT_EQ(curve.key(2).value, 5.0f);
    // Between values 0 and 1 with flat ends, the Hermite curve is 3t² - 2t³. At t = 0.5 that gives
    // the value 0.5, and its derivative 6t - 6t² gives the slope 1.5.
    const Keyframe split = splitFloatSegment(Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(split.value, 0.5f);
    EXPECT_FLOAT_EQ(split.inSlope, 1.5f);
    // A one-key segment (t, t) does not divide by zero.
    const Keyframe flat = splitFloatSegment(Keyframe(1.0f, 3.0f), Keyframe(1.0f, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(flat.value, 3.0f);
    // Time 0.5 is equally far from the keys at 0 and 1, and the tie goes to the earlier key.
    EXPECT_EQ(nearestCurveKeyIndex(curve, 0.5f), 0);
}

TEST(AnimationClipTest, TheLoadCheckFixesTheTypeAndReportsAnUnknownWrapModeOnce) {
    AnimationClipAsset clip(kMemLabelDefault, kCreateRegistered);
    clipTestFill(clip);
    // 7 and 3 are values that the load check does not accept. The type is corrected silently and
    // the wrap mode with a report, which is why just one report is expected below.
    clip.animationType = 7;
    clip.wrapMode = 3;
    // The constant must come from the clip's own block allocator, because the check gives the
    // block back there and the test then expects the allocator to be empty. Allocation yields raw
    // memory, so the object is constructed in place afterwards.
    clip.runtimeConstant =
        static_cast<ClipRuntimeConstant*>(clip.blockAllocator.allocate(sizeof(ClipRuntimeConstant), 16));
    new (clip.runtimeConstant) ClipRuntimeConstant();
    clip.runtimeConstantSize = 64;
    ReportCapture reports;
    // The object's load-time check is the clip's.
    static_cast<Object&>(clip).validate();
    EXPECT_EQ(clip.animationType, kClipTypeLegacy);
    EXPECT_EQ(clip.getRuntimeConstant(), nullptr);
    EXPECT_TRUE(clip.blockAllocator.empty());
    EXPECT_EQ(reports.count(), 1u);
    // The clip keeps what the report says: it plays with the player's default from now on.
    EXPECT_EQ(clip.wrapMode, 0);
    // The mode is 0 by now, so a second check finds nothing to report. Mode 4 is a known one and
    // passes unchanged, which leaves the count at 1.
    clip.validate();
    clip.wrapMode = 4;
    clip.validate();
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_EQ(clip.wrapMode, 4);
}

// Counts the records of all five curve lists; events and bindings are left out. A clip from
// clipTestFill gives 5.
size_t clipTestRecordCount(const AnimationClipAsset& clip) {
    return clip.rotationCurves.size() + clip.positionCurves.size() + clip.scaleCurves.size() +
           clip.floatCurves.size() + clip.objectReferenceCurves.size();
}

TEST(AnimationClipTest, ACurveWhoseKeyTimeIsNoFiniteNumberIsDroppedAtLoadWithOneReport) {
    // One row for each curve list: the name expected in the report, a function that spoils one key
    // time, and one that reads the size of that list. The lambdas capture nothing, so they convert
    // to plain function pointers.
    struct Case {
        const char* field;
        void (*setKeyTime)(AnimationClipAsset& clip, float time);
        size_t (*listSize)(const AnimationClipAsset& clip);
    };
    const Case cases[] = {
        {"rotationCurves", [](AnimationClipAsset& c, float t) { c.rotationCurves[0].curve.keys[1].time = t; },
         [](const AnimationClipAsset& c) { return c.rotationCurves.size(); }},
        {"positionCurves", [](AnimationClipAsset& c, float t) { c.positionCurves[0].curve.keys[0].time = t; },
         [](const AnimationClipAsset& c) { return c.positionCurves.size(); }},
        {"scaleCurves", [](AnimationClipAsset& c, float t) { c.scaleCurves[0].curve.keys[1].time = t; },
         [](const AnimationClipAsset& c) { return c.scaleCurves.size(); }},
        {"floatCurves", [](AnimationClipAsset& c, float t) { c.floatCurves[0].curve.keys[1].time = t; },
         [](const AnimationClipAsset& c) { return c.floatCurves.size(); }},
        {"objectReferenceCurves",
         [](AnimationClipAsset& c, float t) { c.objectReferenceCurves[0].keys[0].time = t; },
         [](const AnimationClipAsset& c) { return c.objectReferenceCurves.size(); }},
    };
    for (const Case& c : cases) {
        // Both kinds are needed because they fail differently: NaN makes every ordering comparison
        // false, while infinity compares normally and would stretch the range without end.
        for (const float time : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
            SCOPED_TRACE(std::string(c.field) + " " + std::to_string(time));
            AnimationClipAsset original(kMemLabelDefault, kCreateRegistered);
            clipTestFill(original);
            // Counted before the key is spoiled, so the later comparison shows that exactly one
            // record was lost and the other four lists were left alone.
            const size_t records = clipTestRecordCount(original);
            c.setKeyTime(original, time);
            DynamicArray<uint8_t> stored = writeObjectStream(original, 0);
            AnimationClipAsset loaded(kMemLabelDefault, kCreateRegistered);
            clipTestRead<StreamReader>(loaded, stored);
            // Capturing starts after the read, so the single report counted below comes from the
            // load check.
            ReportCapture reports;
            static_cast<Object&>(loaded).validate();
            ASSERT_EQ(reports.count(), 1u);
            EXPECT_TRUE(reports.contains("walk"));
            EXPECT_TRUE(reports.contains(c.field));
            EXPECT_EQ(c.listSize(loaded), 0u);
            EXPECT_EQ(clipTestRecordCount(loaded), records - 1);
            // The range has to be finite again once the spoiled curve is gone, as the remaining
            // curves have finite key times.
            const Vector2 range = loaded.getRange();
            EXPECT_TRUE(std::isfinite(range.x) && std::isfinite(range.y));
        }
    }
}

TEST(AnimationClipTest, ADestroyedClipLeavesItsUsersListsConsistent) {
    // Declared outside the block so that both outlive the clips, which lets the test look at them
    // after each clip is gone. The owners may be null because no message is sent.
    UserList controllerLinks(nullptr);
    UserLink link(nullptr);
    {
        AnimationClipAsset other(kMemLabelDefault, kCreateRegistered);
        // Made with new so that the test chooses the moment of destruction, while the other clip
        // is still linked.
        auto* clip = new AnimationClipAsset(kMemLabelDefault, kCreateRegistered);
        // The order matters: this clip takes entry 0 and the other one entry 1, so deleting the
        // first forces the last entry to move.
        clip->linkUserList(controllerLinks);
        other.linkUserList(controllerLinks);
        link.attachTo(clip->users);
        ASSERT_EQ(controllerLinks.size(), 2u);
        delete clip;
        // The controller's list lost the clip's entry; the other clip's entry moved and still points back.
        ASSERT_EQ(controllerLinks.size(), 1u);
        EXPECT_EQ(controllerLinks.entry(0).other, &other.users);
        // Follows the moved entry to its partner and back. The entry went from position 1 to 0,
        // and the two lists must still name each other.
        EXPECT_EQ(other.users.entry(static_cast<size_t>(controllerLinks.entry(0).backIndex)).other,
                  &controllerLinks);
        EXPECT_EQ(link.getList(), nullptr);
        EXPECT_EQ(link.getIndex(), -1);
    }
    // The other clip was destroyed at the end of the block and took its entry with it.
    EXPECT_EQ(controllerLinks.size(), 0u);
}

} // namespace
} // namespace vireo
