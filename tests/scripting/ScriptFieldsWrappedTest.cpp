// Script fields of the wrapping classes (curves, gradients, side offsets, control styles): their stored
// layout, the round trip through the stream kinds in both byte orders and through the converting read with
// the written type tree, null fields and null elements, element counts that the stream cannot hold, and the
// styles' references under the remap and the refresh their objects are told of.
#include "scripting/ScriptFields.h"

#include "ScriptFieldTestAccess.h"
#include "math/AnimationCurve.h"
#include "math/ColorGradient.h"
#include "scripting/ScriptWrappedRecords.h"
#include "scripting/bindings/BindingFramework.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PagedSources.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TransferFlags.h"
#include "serialize/TypeTree.h"
#include "ui/ControlStyle.h"
#include "ui/SideOffsets.h"

#include "ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace vireo {

// The ways a stored object is read back.
enum class ScriptFieldsWrappedReadKind { kStream, kStreamSwapped, kConverting, kConvertingSwapped };

namespace {

// The byte order belongs to the whole trip, not just to the read: the round trip tests hand this
// result to write() and then pass the same kind to read(), so both ends agree on whether words are
// swapped.
bool scriptFieldsWrappedSwapped(ScriptFieldsWrappedReadKind kind) {
    return kind == ScriptFieldsWrappedReadKind::kStreamSwapped ||
           kind == ScriptFieldsWrappedReadKind::kConvertingSwapped;
}

// Sizes and wrap modes are compared first, so the byte compare below runs over equally many keys
// on both sides. Keys are compared bit by bit, which makes 0.0f and -0.0f different.
bool scriptFieldsWrappedSameCurve(const KeyframeCurve& a, const KeyframeCurve& b) {
    if (a.keys.size() != b.keys.size() || a.preWrapMode != b.preWrapMode ||
        a.postWrapMode != b.postWrapMode) {
        return false;
    }
    // An empty key list may have no storage, and memcmp must not be given a null pointer even for
    // a length of 0, so two empty curves count as equal without the call.
    return a.keys.empty() || std::memcmp(a.keys.data(), b.keys.data(), a.keys.size() * sizeof(Keyframe)) == 0;
}

// The key and time tables are compared over their full size and not just up to the key counts, so
// slots behind the last key have to match as well.
bool scriptFieldsWrappedSameGradient(const ColorGradient& a, const ColorGradient& b) {
    return std::memcmp(a.keys, b.keys, sizeof(a.keys)) == 0 &&
           std::memcmp(a.colorTimes, b.colorTimes, sizeof(a.colorTimes)) == 0 &&
           std::memcmp(a.alphaTimes, b.alphaTimes, sizeof(a.alphaTimes)) == 0 &&
           a.colorKeyCount == b.colorKeyCount && a.alphaKeyCount == b.alphaKeyCount;
}

// A style whose every stored member differs from its default and from the others.
ControlStyle scriptFieldsWrappedStyle(const char* name) {
    ControlStyle style;
    style.name = name;
    // State 0 gets id 100 and state 7 gets id 114, all of them even and below the font's 200, so
    // an id that lands in the wrong place is recognised. The colour steps of 0.125 are exact in
    // binary: red rises from 0 to 0.875 while blue falls from 1 to 0.125.
    for (int i = 0; i < kControlStyleStateCount; ++i) {
        style.states[i].background.instanceId = 100 + 2 * i;
        style.states[i].textColour = ColorRGBA{0.125f * i, 0.5f, 1.0f - 0.125f * i, 0.75f};
    }
    style.border = SideOffsets{1, 2, 3, 4};
    style.margin = SideOffsets{5, 6, 7, 8};
    style.padding = SideOffsets{9, 10, 11, 12};
    // Negative values show that offsets keep their sign through storage.
    style.overflow = SideOffsets{-1, -2, -3, -4};
    style.font.instanceId = 200;
    style.alignment = 4;
    // Flags that are stored side by side get opposite values, here 1 and 0 and further down 0 and
    // 1 for growWidth and growHeight, so a swapped pair would be noticed.
    style.wordWrap = 1;
    style.markupEnabled = 0;
    style.clipMode = 1;
    style.imagePlacement = 3;
    style.contentShift = Vector2{1.5f, -2.5f};
    style.exactWidth = 64.0f;
    style.exactHeight = 32.0f;
    style.fontSize = 14;
    style.glyphStyle = 2;
    style.growWidth = 0;
    style.growHeight = 1;
    return style;
}

// Every member that a style stores (not the run-time clip shift).
void scriptFieldsWrappedExpectSameStyle(const ControlStyle& a, const ControlStyle& b) {
    EXPECT_STREQ(a.name.c_str(), b.name.c_str());
    for (int i = 0; i < kControlStyleStateCount; ++i) {
        EXPECT_EQ(a.states[i].background.instanceId, b.states[i].background.instanceId) << i;
        EXPECT_EQ(std::memcmp(&a.states[i].textColour, &b.states[i].textColour, sizeof(ColorRGBA)), 0) << i;
    }
    // One compare covers four side offsets in a row, starting at border. It depends on the record
    // keeping border, margin, padding and overflow next to each other; if one of them moves, this
    // has to become a compare per member.
    EXPECT_EQ(std::memcmp(&a.border, &b.border, 4 * sizeof(SideOffsets)), 0);
    EXPECT_EQ(a.font.instanceId, b.font.instanceId);
    EXPECT_EQ(a.alignment, b.alignment);
    EXPECT_EQ(a.wordWrap, b.wordWrap);
    EXPECT_EQ(a.markupEnabled, b.markupEnabled);
    EXPECT_EQ(a.clipMode, b.clipMode);
    EXPECT_EQ(a.imagePlacement, b.imagePlacement);
    EXPECT_EQ(a.contentShift.x, b.contentShift.x);
    EXPECT_EQ(a.contentShift.y, b.contentShift.y);
    EXPECT_EQ(a.exactWidth, b.exactWidth);
    EXPECT_EQ(a.exactHeight, b.exactHeight);
    EXPECT_EQ(a.fontSize, b.fontSize);
    EXPECT_EQ(a.glyphStyle, b.glyphStyle);
    EXPECT_EQ(a.growWidth, b.growWidth);
    EXPECT_EQ(a.growHeight, b.growHeight);
}

// The expected stored bytes, words in the stream's byte order.
struct ScriptFieldsWrappedBytes {
    // Set once when the struct is brace-initialised and read by word() alone; single bytes and
    // padding are the same in both orders.
    bool swapped;
    std::vector<uint8_t> bytes;

    // Accepts exactly the four-byte types, which is why a name's size is cast before it is passed.
    // Floats go in by their bit pattern. On a little-endian host the value 7 becomes 07 00 00 00,
    // or 00 00 00 07 when swapped.
    template <typename T> void word(T value) {
        static_assert(sizeof(T) == 4);
        uint32_t w;
        std::memcpy(&w, &value, 4);
        if (swapped) {
            w = __builtin_bswap32(w);
        }
        uint8_t raw[4];
        std::memcpy(raw, &w, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
    }
    void byte(uint8_t value) { bytes.push_back(value); }
    // Pads with zeros to the next multiple of four, counted from the start of the buffer: 22 bytes
    // grow to 24, and 24 stay as they are. The count is right because the buffer begins where the
    // stream begins.
    void align() {
        while (bytes.size() % 4 != 0) {
            bytes.push_back(0);
        }
    }
    // The stored order is left, right, top, bottom, so a reader takes the fourth word as the
    // bottom offset.
    void offsets(const SideOffsets& o) {
        for (int32_t v : {o.left, o.right, o.top, o.bottom}) {
            word(v);
        }
    }
    // Spells the layout out by hand, independently of the engine's writer, so that a change in
    // stored order or padding makes the comparison fail. With an empty name and eight states it
    // comes to 4 + 192 + 64 + 8 + 12 + 4 + 24 + 4 = 312 bytes.
    void style(const ControlStyle& s) {
        // The count is the length without padding, and the characters are not swapped. A name of
        // six characters takes 4 + 6 + 2 = 12 bytes.
        word(static_cast<uint32_t>(s.name.size()));
        bytes.insert(bytes.end(), s.name.begin(), s.name.end());
        align();
        for (const StateLook& look : s.states) {
            // A reference takes two words, the instance id and then a zero word for the plain ids
            // used here. With the four colour channels a state comes to 24 bytes.
            word(look.background.instanceId);
            word(0);
            for (float channel :
                 {look.textColour.r, look.textColour.g, look.textColour.b, look.textColour.a}) {
                word(channel);
            }
        }
        for (const SideOffsets* o : {&s.border, &s.margin, &s.padding, &s.overflow}) {
            offsets(*o);
        }
        word(s.font.instanceId);
        word(0);
        word(s.fontSize);
        word(s.glyphStyle);
        word(s.alignment);
        // Two flag bytes share one word with two bytes of padding; without the align() the clip
        // mode would start in the middle of a word.
        byte(s.wordWrap);
        byte(s.markupEnabled);
        align();
        word(s.clipMode);
        word(s.imagePlacement);
        word(s.contentShift.x);
        word(s.contentShift.y);
        word(s.exactWidth);
        word(s.exactHeight);
        byte(s.growWidth);
        byte(s.growHeight);
        align();
    }
};

// Adds 1000 to every id it is given and remembers the ids in order.
class ScriptFieldsWrappedShiftIds : public ReferenceRemapFunctor {
public:
    // Ids are recorded in call order, so the test can check the path of the walk as well as its
    // result. Whether the returned id is stored is up to the remapper, not to this functor.
    int32_t remap(int32_t instanceId, uint32_t) override {
        seen.push_back(instanceId);
        return instanceId + 1000;
    }
    std::vector<int32_t> seen;
};

} // namespace

// Fixture for all the tests here. A test builds objects with make(), stores them with write() and
// fills another object with read(); the transfers of one class share a handler cache through its
// cell, and the objects stay alive through handles until TearDown().
class ScriptFieldsWrappedTest : public testing::Test {
protected:
    void SetUp() override {
        scriptingTestRuntime();
        registerAllScriptBindings();
        resetScriptFieldClasses();
    }
    void TearDown() override {
        // A cell is still null when the test transferred no object of its class, as in the test
        // that reads a bare style record, so there may be nothing to destroy.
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
        // The constructor has to run before the object is handed out: for the wrapping engine
        // classes it makes the native record that getWrappedRecord() then returns.
        runDefaultConstructor(object);
        handles.push_back(newStrongGcHandle(object));
        return object;
    }

    // FieldProbeWrapped has a cell of its own and any other class falls to layoutCell.
    // FieldProbeWrappedLayout and FieldProbeStyles therefore share one, and a single test must not
    // transfer both.
    ManagedHandlerCacheCell& cellOf(ManagedObject* object) {
        return managedObjectClass(object) == scriptingTestClass("FieldProbeWrapped") ? cell : layoutCell;
    }

    // Stores the object's fields without a root or header, so the result starts with the first
    // field's bytes. The bytes count as complete once finish() has succeeded.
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
        // The plain stream kinds rely on the bytes having exactly the layout of the class, so they
        // use no type tree and ignore treeSource.
        if (kind == ScriptFieldsWrappedReadKind::kStream ||
            kind == ScriptFieldsWrappedReadKind::kStreamSwapped) {
            StreamReader reader(scriptFieldsWrappedSwapped(kind) ? kTransferSwapBytes : 0);
            reader.cursor.open(&source, 0, length);
            // The byte order is chosen twice, by the reader's flag and by the function called, and
            // the two have to agree.
            if (scriptFieldsWrappedSwapped(kind)) {
                transferManagedFieldsStreamReadSwapped(reader, object, managedClass, &cellOf(object));
            } else {
                transferManagedFieldsStreamRead(reader, object, managedClass, &cellOf(object));
            }
            return !reader.cursor.hasFailed();
        }
        // The converting kinds need a description of the bytes. It is built from the target's own
        // class with treeSource, the object that was written, so written and expected layout match
        // here.
        TypeTreeNode tree;
        {
            // The inner scope ends the builder before the reader starts to use the finished tree.
            TypeTreeBuilder builder(&tree, 0, nullptr, 0);
            // The fields are placed below one root node. The reader has to enter it with the same
            // name and type, which is what the beginField() further down checks.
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
        // A depth of 0 after the root's endField() shows that the handlers closed the fields they
        // opened. The result is taken before close(), while the cursor still holds the state of
        // the read.
        const bool ok = !reader.hasFailed() && reader.getDepth() == 0;
        reader.cursor.close();
        return ok;
    }

    ManagedObject* field(ManagedObject* object, const char* name) {
        return scriptFieldTestGet<ManagedObject*>(object, name);
    }

    // A style object holding a copy of the record.
    ManagedObject* makeStyle(const ControlStyle& record) {
        // The record is assigned natively, behind the object's back, so this does not count as a
        // refresh; the remap test relies on the counter still being 0 afterwards.
        ManagedObject* style = make("ControlStyle", true);
        EXPECT_NE(getWrappedRecord<ControlStyle>(style), nullptr) << "the constructor makes the record";
        *getWrappedRecord<ControlStyle>(style) = record;
        return style;
    }

    // How often the engine told the style object that its record changed.
    static int32_t refreshes(ManagedObject* style) {
        return scriptFieldTestGet<int32_t>(style, "recordVersion");
    }

    // Both cells start out null and are passed to each transfer of their class, so a write and the
    // read after it go through the same cell.
    ManagedHandlerCacheCell cell{nullptr};
    ManagedHandlerCacheCell layoutCell{nullptr};
    // Strong handles, one for each object from make(). They let a test keep plain object pointers
    // in locals without the collector freeing the objects.
    std::vector<uint32_t> handles;
};

// The whole object comes to 48 bytes: 16 for the insets, 4 for the key count, 16 for one key, 8
// for the wrap modes and 4 for the empty array.
TEST_F(ScriptFieldsWrappedTest, InsetsAreFourWordsAndACurveItsKeysThenBothWrapModes) {
    ManagedObject* object = make("FieldProbeWrappedLayout");
    ManagedObject* insets = make("SideOffsets", true);
    ASSERT_NE(getWrappedRecord<SideOffsets>(insets), nullptr) << "the constructor makes the record";
    *getWrappedRecord<SideOffsets>(insets) = SideOffsets{1, 2, 3, 4};
    scriptFieldTestSetRef(object, "insets", insets);
    ManagedObject* curve = make("AnimationCurve", true);
    KeyframeCurve* native = getWrappedRecord<KeyframeCurve>(curve);
    ASSERT_NE(native, nullptr);
    native->addKey(Keyframe(0.5f, 2.0f));
    // The post mode alone is set. The expected words are taken from the record for both modes, so
    // the test does not pin down the default of the pre mode.
    native->setPostWrapMode(2);
    scriptFieldTestSetRef(object, "curve", curve);
    // The curve array field holds no array: its count is 0.
    const DynamicArray<uint8_t> bytes = write(object, false);
    // Four insets words and then the key count of 1, all low byte first because the stream is
    // written unswapped.
    std::vector<uint8_t> expected = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0};
    // The key is stored as time, value and two slopes, and a key made from time and value alone
    // has slopes of 0.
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

// Fills one source object, stores it and reads the bytes into a second object of the same class.
// The kind decides both the byte order of the write and the way of reading.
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
    // The two modes differ, so that storing them in the wrong order would show.
    curveRecord.setPreWrapMode(2);
    curveRecord.setPostWrapMode(4);
    scriptFieldTestSetRef(source, "curve", curve);
    ManagedObject* gradient = make("Gradient", true);
    // Three colour keys against two alpha keys: unequal counts and times reveal any mix-up between
    // the two tables.
    const GradientColorKey colors[3] = {{{1, 0, 0, 1}, 0.0f}, {{0, 1, 0, 1}, 0.5f}, {{0, 0, 1, 1}, 1.0f}};
    const GradientAlphaKey alphas[2] = {{0.25f, 0.0f}, {1.0f, 0.75f}};
    getWrappedRecord<ColorGradient>(gradient)->setKeys(colors, 3, alphas, 2);
    scriptFieldTestSetRef(source, "gradient", gradient);
    ManagedObject* insets = make("SideOffsets", true);
    *getWrappedRecord<SideOffsets>(insets) = SideOffsets{-1, 20, 300, -4000};
    scriptFieldTestSetRef(source, "insets", insets);
    ManagedArray* curves = newManagedArray(scriptingEngineClass("AnimationCurve"), sizeof(void*), 2);
    // The array refers to the same curve object as the field, and slot 1 stays null. Wrapped
    // records are stored by value, so the curve goes into the stream twice.
    setManagedArrayElementRef(curves, 0, curve);
    scriptFieldTestSetRef(source, "curves", curves);
    scriptFieldTestSet<int32_t>(source, "after", 99);

    const DynamicArray<uint8_t> bytes = write(source, scriptFieldsWrappedSwapped(kind));
    // Writing stores a default record for a null field and leaves the field null.
    EXPECT_EQ(field(source, "nullGradient"), nullptr);

    ManagedObject* target = make("FieldProbeWrapped");
    // The target's constructor may or may not have put a gradient into the field. If it did, the
    // read has to fill that object and not replace it, since other holders may refer to it.
    ManagedObject* before = field(target, "gradient");
    EXPECT_TRUE(read(bytes, target, kind, source));
    ASSERT_NE(field(target, "curve"), nullptr);
    // The target must get a curve of its own and not a reference to the source's object.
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
    const SideOffsets readInsets = *getWrappedRecord<SideOffsets>(field(target, "insets"));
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
    // The managed list's count is read straight from its private field, without calling into
    // managed code.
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

// A count from the stream must be checked against the bytes that are left before anything is
// allocated for it. The stream ends right after the count, so not even one curve could follow.
TEST_F(ScriptFieldsWrappedTest, ACurveArrayCountBeyondTheStreamIsRefusedBeforeTheArrayIsMade) {
    ScriptingTestReportCapture capture;
    ManagedObject* object = make("FieldProbeWrappedLayout");
    // insets, a curve without keys, then a count of two billion curves.
    DynamicArray<uint8_t> bytes;
    // Eight words in host order: four insets, 0 keys, two wrap modes of 2, and the count
    // 0x7fffffff, which is 2147483647.
    for (uint32_t word : {1u, 2u, 3u, 4u, 0u, 2u, 2u, 0x7fffffffu}) {
        uint8_t raw[4];
        std::memcpy(raw, &word, 4);
        for (uint8_t b : raw) {
            bytes.pushBack(b);
        }
    }
    EXPECT_FALSE(read(bytes, object, ScriptFieldsWrappedReadKind::kStream));
    ManagedArray* curves = scriptFieldTestGet<ManagedArray*>(object, "curves");
    // A refused count leaves an empty array in the field, not null, so a script can still ask for
    // its length.
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(managedArrayLength(curves), 0u);
    // Fields in front of the bad count keep what was read: the failure ends the read but does not
    // undo it.
    ASSERT_NE(field(object, "insets"), nullptr);
    EXPECT_EQ(getWrappedRecord<SideOffsets>(field(object, "insets"))->bottom, 4);
}

class ScriptFieldsWrappedStyleLayoutTest : public ScriptFieldsWrappedTest,
                                           public testing::WithParamInterface<bool> {};

// In a byte-swapped stream every word is swapped and the flag bytes keep their order; the run-time clip
// shift is never stored, and an empty name is its zero count followed directly by the first state.
TEST_P(ScriptFieldsWrappedStyleLayoutTest, AStyleIsStoredMemberByMemberWithoutItsClipShift) {
    const bool swapped = GetParam();
    ManagedObject* object = make("FieldProbeStyles");
    scriptFieldTestSet<int32_t>(object, "before", 7);
    ControlStyle record = scriptFieldsWrappedStyle("");
    // A nonzero shift would make the stored bytes differ from the expected ones if it were written
    // by mistake.
    record.clipShift = Vector2{9.0f, 9.0f};
    scriptFieldTestSetRef(object, "style", makeStyle(record));
    scriptFieldTestSet<int32_t>(object, "after", 9);

    ScriptFieldsWrappedBytes expected{swapped, {}};
    expected.word(7);
    expected.style(record);
    expected.word(0); // the array field holds no array
    expected.word(0); // nor does the list field
    expected.word(9);
    const DynamicArray<uint8_t> bytes = write(object, swapped);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected.bytes);
    // Ties the minimum size constant to the real layout: 4 bytes for the field before the style,
    // and 12 for the two zero counts and the field after it. With 312 bytes for the style the
    // total is 328.
    EXPECT_EQ(expected.bytes.size(), 4 + kStoredControlStyleMinimumBytes + 12);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ScriptFieldsWrappedStyleLayoutTest, testing::Bool());

class ScriptFieldsWrappedStyleRoundTripTest
    : public ScriptFieldsWrappedTest,
      public testing::WithParamInterface<ScriptFieldsWrappedReadKind> {};

// Besides the values, this checks that an object is told about its new record exactly once,
// whether it sits in the field, in the array, or was made for a null element.
TEST_P(ScriptFieldsWrappedStyleRoundTripTest, StylesReadBackAndEveryStyleObjectIsRefreshedOnce) {
    const ScriptFieldsWrappedReadKind kind = GetParam();
    ManagedObject* source = make("FieldProbeStyles");
    const ControlStyle button = scriptFieldsWrappedStyle("button");
    // The names differ in length, 6 and 26 characters, so the members behind them start at
    // different offsets and a wrong padding step would shift them all.
    ControlStyle label = scriptFieldsWrappedStyle("a label with a longer name");
    // Zeros in places that the other style fills show that zero values are carried over as well.
    label.font.instanceId = 0;
    label.states[kStylePressedOn].textColour = ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f};
    scriptFieldTestSetRef(source, "style", makeStyle(button));
    ManagedArray* styles = newManagedArray(scriptingEngineClass("ControlStyle"), sizeof(void*), 2);
    setManagedArrayElementRef(styles, 0, makeStyle(label));
    scriptFieldTestSetRef(source, "styles", styles);
    // This field is stored last, so it comes back as 99 only if the style, array and list before
    // it took exactly their own bytes.
    scriptFieldTestSet<int32_t>(source, "after", 99);
    const DynamicArray<uint8_t> bytes = write(source, scriptFieldsWrappedSwapped(kind));

    ManagedObject* target = make("FieldProbeStyles");
    ASSERT_TRUE(read(bytes, target, kind, source));
    ManagedObject* style = field(target, "style");
    ASSERT_NE(style, nullptr);
    scriptFieldsWrappedExpectSameStyle(*getWrappedRecord<ControlStyle>(style), button);
    EXPECT_EQ(refreshes(style), 1);

    ManagedArray* readStyles = scriptFieldTestGet<ManagedArray*>(target, "styles");
    ASSERT_NE(readStyles, nullptr);
    ASSERT_EQ(managedArrayLength(readStyles), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        ManagedObject* element = getManagedArrayElementRef(readStyles, i);
        ASSERT_NE(element, nullptr) << "a null element reads as a new style";
        // Slot 1 was null in the source, was stored as a default style and so must equal a newly
        // made record.
        scriptFieldsWrappedExpectSameStyle(*getWrappedRecord<ControlStyle>(element),
                                           i == 0 ? label : ControlStyle());
        EXPECT_EQ(refreshes(element), 1) << i;
    }
    ManagedObject* list = field(target, "styleList");
    ASSERT_NE(list, nullptr) << "a null list field gets an empty list";
    EXPECT_EQ(scriptFieldTestGet<int32_t>(list, "_size"), 0);
    EXPECT_EQ(scriptFieldTestGet<int32_t>(target, "after"), 99);
}

INSTANTIATE_TEST_SUITE_P(ReadKinds, ScriptFieldsWrappedStyleRoundTripTest,
                         testing::Values(ScriptFieldsWrappedReadKind::kStream,
                                         ScriptFieldsWrappedReadKind::kStreamSwapped,
                                         ScriptFieldsWrappedReadKind::kConverting,
                                         ScriptFieldsWrappedReadKind::kConvertingSwapped));

// The record's own read leaves the run-time clip shift of the record it reads into as it was.
TEST_F(ScriptFieldsWrappedTest, AStyleReadKeepsTheClipShiftOfTheRecordItFills) {
    DynamicArray<uint8_t> out;
    ByteArrayPagedOutput sink(&out);
    StreamWriter writer(0);
    writer.cursor.open(&sink);
    // Calls the record's transfer directly, without a managed object or handler cache, so the
    // result depends on the record functions alone.
    transferControlStyleStreamWrite(writer, scriptFieldsWrappedStyle("x"));
    ASSERT_TRUE(writer.cursor.finish());
    ControlStyle target;
    // Set before the read and different from zero, so that both overwriting and clearing the shift
    // would be seen.
    target.clipShift = Vector2{3.0f, 4.0f};
    ByteArrayPagedInput source(&out);
    StreamReader reader(0);
    reader.cursor.open(&source, 0, static_cast<uint32_t>(out.size()));
    transferControlStyleStreamRead(reader, target);
    EXPECT_FALSE(reader.cursor.hasFailed());
    scriptFieldsWrappedExpectSameStyle(target, scriptFieldsWrappedStyle("x"));
    EXPECT_EQ(target.clipShift.x, 3.0f);
    EXPECT_EQ(target.clipShift.y, 4.0f);
}

class ScriptFieldsWrappedStyleRemapTest : public ScriptFieldsWrappedTest,
                                          public testing::WithParamInterface<bool> {};

// The remap visits the eight backgrounds in state order and then the font, of the single style and of
// every element; only a remap that writes back changes them and refreshes the objects.
TEST_P(ScriptFieldsWrappedStyleRemapTest, StyleReferencesAreRemappedAndStoredOnlyWhenWritingBack) {
    // Both runs make the same walk and see the same ids; just the storing and the refresh depend
    // on this value.
    const bool writeBack = GetParam();
    ManagedObject* object = make("FieldProbeStyles");
    const ControlStyle record = scriptFieldsWrappedStyle("remapped");
    ManagedObject* style = makeStyle(record);
    scriptFieldTestSetRef(object, "style", style);
    ManagedArray* styles = newManagedArray(scriptingEngineClass("ControlStyle"), sizeof(void*), 2);
    // The style goes into slot 1 and slot 0 stays null, so the walk has to step over a null
    // element and carry on.
    ManagedObject* element = makeStyle(record);
    setManagedArrayElementRef(styles, 1, element);
    scriptFieldTestSetRef(object, "styles", styles);

    ScriptFieldsWrappedShiftIds functor;
    ReferenceRemapper remapper(0, writeBack);
    remapper.functor = &functor;
    transferManagedFieldsRemapReferences(remapper, object, managedObjectClass(object), &cellOf(object));
    // Flags pushed during the walk must be popped again; a handler that left one behind would end
    // at a greater depth.
    EXPECT_EQ(remapper.metaFlagDepth(), 1u);

    // One style gives nine ids: 100, 102 and so on to 114, then the font's 200. The functor must
    // see them twice, 18 in all.
    std::vector<int32_t> once;
    for (const StateLook& look : record.states) {
        once.push_back(look.background.instanceId);
    }
    once.push_back(record.font.instanceId);
    std::vector<int32_t> expected = once;
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(functor.seen, expected) << "the single style, then the one element that is not null";
    for (ManagedObject* remapped : {style, element}) {
        const ControlStyle& now = *getWrappedRecord<ControlStyle>(remapped);
        // With write back, background 100 becomes 1100 and font 200 becomes 1200; without it the
        // ids stay, although the functor returned shifted ones.
        const int32_t shift = writeBack ? 1000 : 0;
        for (int i = 0; i < kControlStyleStateCount; ++i) {
            EXPECT_EQ(now.states[i].background.instanceId, record.states[i].background.instanceId + shift);
        }
        EXPECT_EQ(now.font.instanceId, record.font.instanceId + shift);
        // Nine references change in a style, yet its object is refreshed once, after the record as
        // a whole.
        EXPECT_EQ(refreshes(remapped), writeBack ? 1 : 0);
    }
    // Unlike a read, a remap makes no object for a null element.
    EXPECT_EQ(getManagedArrayElementRef(styles, 0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(WriteBack, ScriptFieldsWrappedStyleRemapTest, testing::Bool());

} // namespace vireo
