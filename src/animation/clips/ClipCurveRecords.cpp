/*
 * Passes the records of a clip through type trees, plain, swapped and converting reads, writes and
 * reference remapping. One template body per record names the fields in stored order, and small
 * helpers choose at compile time how a curve, reference or number goes through the given kind. A
 * macro turns each body into six plain transferClipRecord overloads, the entry points callers link
 * against. Compressed rotation curves go another way: their stream kinds share one routine, while
 * their type tree and converting read are spelled out here and have to agree.
 */
#include "animation/clips/ClipCurveRecords.h"

#include "animation/clips/ClipRecordLists.h"
#include "animation/clips/VectorCurveTransfers.h"
#include "gfx/mesh/BitPackedArrays.h"
#include "serialize/CurveTransfers.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/PrimitiveTypeNames.h"

namespace vireo {

namespace {

// These strings are node names in the type tree and lookup keys in the converting read, so a
// changed spelling no longer finds the field in data stored under the old one.
constexpr char kRecordCurveName[] = "curve";
constexpr char kRecordPathName[] = "path";
constexpr char kRecordAttributeName[] = "attribute";
constexpr char kRecordClassIdName[] = "classID";
constexpr char kRecordScriptName[] = "script";
constexpr char kReferenceTypeName[] = "PPtr<Object>";
constexpr char kScriptReferenceTypeName[] = "PPtr<Script>";

// ---- curves inside records ----

template <typename Kind> void recordFloatCurve(Kind& kind, KeyframeCurve& curve) {
    // The type tree and the converting read wrap the keys in a named node, while the stream kinds
    // go straight to the key data. A float curve holds no object reference, so the remapper leaves
    // it alone.
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(kRecordCurveName, kKeyframeCurveTypeName, &curve, 0);
        transferKeyframeCurveTypeTree(kind, curve);
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // endField pairs only with a beginField that found the node; when the field is missing,
        // the curve keeps what it held before.
        if (kind.beginField(kRecordCurveName, kKeyframeCurveTypeName, nullptr, true) != kFieldMissing) {
            transferKeyframeCurveConvertingRead(kind, curve);
            kind.endField();
        }
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        (void)curve;
    } else if constexpr (Kind::kIsWriting) {
        transferKeyframeCurveStreamWrite(kind, curve);
    } else if constexpr (Kind::kSwapsBytes) {
        transferKeyframeCurveStreamReadSwapped(kind, curve);
    } else {
        transferKeyframeCurveStreamRead(kind, curve);
    }
}

// Unlike the float version, this has no branch for the remapper: it shares the last one with the
// stream kinds, so transferVectorCurve has to accept it too.
template <typename Kind, typename T> void recordVectorCurve(Kind& kind, AnimationCurve<T>& curve) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(kRecordCurveName, kKeyframeCurveTypeName, &curve, 0);
        transferVectorCurve(kind, curve);
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.beginField(kRecordCurveName, kKeyframeCurveTypeName, nullptr, true) != kFieldMissing) {
            transferVectorCurve(kind, curve);
            kind.endField();
        }
    } else {
        transferVectorCurve(kind, curve);
    }
}

template <typename Kind> void recordScript(Kind& kind, ObjectReference& script) {
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        kind.remapReference(script, 0);
    } else {
        transferObjectReferenceField(kind, script, kRecordScriptName, kScriptReferenceTypeName);
    }
}

// The test is made for whichever kind comes in, so even the type tree builder and the remapper
// have to define kIsWriting.
template <typename Kind> void recordClassId(Kind& kind, int32_t& classId) {
    if constexpr (Kind::kIsWriting) {
        clipTransferValue(kind, classId);
    } else {
        kind.transfer(classId, kRecordClassIdName);
    }
}

template <typename Kind, typename T> void recordValue(Kind& kind, T& value, const char* name) {
    if constexpr (Kind::kIsWriting) {
        clipTransferValue(kind, value);
    } else {
        kind.transfer(value, name);
    }
}

// ---- the compressed rotation record ----

template <typename Kind> void recordPackedBytes(Kind& kind, DynamicArray<uint8_t>& bytes) {
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // The count starts at zero so that a size left unset gives an empty array. The resize has
        // to precede the raw read, which fills the storage data() points to.
        uint32_t count = 0;
        kind.readArraySize(&count, "data");
        bytes.resize(count);
        kind.readRawBytes(count, bytes.data());
    }
}

// Reads by field name, opening a node for each packed group; an absent group leaves its members as
// they were. Names and nesting have to match what the type tree overload of this record declares.
void recordConvertCompressed(ConvertingReader& reader, CompressedRotationCurveRecord& record) {
    transferStringField(reader, record.path, kRecordPathName);
    if (reader.beginField("times", "PackedBitVector", nullptr, true) != kFieldMissing) {
        reader.transferUInt32(&record.times.count, "numItems");
        recordPackedBytes(reader, record.times.bytes);
        reader.transferUInt8(&record.times.bitsPerValue, "bitSize");
        reader.endField();
    }
    if (reader.beginField("values", "PackedQuatVector", nullptr, true) != kFieldMissing) {
        reader.transferUInt32(&record.values.count, "numItems");
        recordPackedBytes(reader, record.values.bytes);
        reader.endField();
    }
    if (reader.beginField("slopes", "PackedFloatVector", nullptr, true) != kFieldMissing) {
        reader.transferUInt32(&record.slopes.count, "numItems");
        reader.transferFloat(&record.slopes.range, "range");
        reader.transferFloat(&record.slopes.start, "start");
        recordPackedBytes(reader, record.slopes.bytes);
        reader.transferUInt8(&record.slopes.bitsPerValue, "bitSize");
        reader.endField();
    }
    reader.transferInt32(&record.preInfinity, "preInfinity");
    reader.transferInt32(&record.postInfinity, "postInfinity");
}

// ---- the records ----

template <typename Kind> void recordQuaternion(Kind& kind, QuaternionCurveRecord& record) {
    // The curve goes first although the struct declares path first: the order of these calls is
    // the stream layout, and swapping them would misread existing data.
    recordVectorCurve(kind, record.curve);
    transferStringField(kind, record.path, kRecordPathName);
}

template <typename Kind> void recordVector3(Kind& kind, Vector3CurveRecord& record) {
    recordVectorCurve(kind, record.curve);
    transferStringField(kind, record.path, kRecordPathName);
}

template <typename Kind> void recordFloat(Kind& kind, FloatCurveRecord& record) {
    recordFloatCurve(kind, record.curve);
    // Attribute precedes path, the reverse of the struct. Both are strings, so exchanging these
    // two lines could still read without an error and leave each text in the wrong member.
    transferStringField(kind, record.attribute, kRecordAttributeName);
    transferStringField(kind, record.path, kRecordPathName);
    recordClassId(kind, record.classId);
    recordScript(kind, record.script);
}

// A key takes 8 bytes in memory but at least 12 in a stream, 4 for the time and 8 for the
// reference, so a stored key is not an image of the struct.
template <typename Kind> void recordReferenceKey(Kind& kind, ObjectReferenceKeyframe& key) {
    recordValue(kind, key.time, "time");
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        kind.remapReference(key.value, 0);
    } else {
        transferObjectReferenceField(kind, key.value, "value", kReferenceTypeName);
    }
}

// The key list is stored under the name a float record uses for its curve. With no keys and empty
// strings, the record takes 4 for the key count, 4 + 4 for the string lengths, 4 for the class id
// and 8 for the script, which gives the 24 of kMinimumBytes.
template <typename Kind> void recordReferenceCurve(Kind& kind, ObjectReferenceCurveRecord& record) {
    transferClipRecordList(kind, record.keys, kRecordCurveName);
    transferStringField(kind, record.attribute, kRecordAttributeName);
    transferStringField(kind, record.path, kRecordPathName);
    recordClassId(kind, record.classId);
    recordScript(kind, record.script);
}

template <typename Kind> void recordBindingKey(Kind& kind, PropertyBindingKey& key) {
    recordValue(kind, key.path, kRecordPathName);
    recordValue(kind, key.attribute, kRecordAttributeName);
    // The key holds its script as a bare id, so a temporary reference carries it through
    // recordScript. Without the copy back, an id that was read or remapped would be lost.
    ObjectReference script{key.script};
    recordScript(kind, script);
    key.script = script.instanceId;
    // Stored as typeID, where the curve records use classID, so recordClassId does not fit here.
    recordValue(kind, key.classId, "typeID");
    recordValue(kind, key.customKind, "customType");
    recordValue(kind, key.isObjectReferenceCurve, "isPPtrCurve");
}

// firingState is not passed on, so a read leaves that pointer as it was.
template <typename Kind> void recordEvent(Kind& kind, AnimationEvent& event) {
    recordValue(kind, event.time, "time");
    transferStringField(kind, event.functionName, "functionName");
    transferStringField(kind, event.stringParameter, kArrayElementName);
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        kind.remapReference(event.objectParameter, 0);
    } else {
        transferObjectReferenceField(kind, event.objectParameter, "objectReferenceParameter",
                                     kReferenceTypeName);
    }
    recordValue(kind, event.floatParameter, "floatParameter");
    recordValue(kind, event.intParameter, "intParameter");
    recordValue(kind, event.messageOptions, "messageOptions");
}

} // namespace

// The templates above have internal linkage, so other sources reach them through these overloads.
// Kind is deduced from the first parameter. A record declared in the header but neither expanded
// below nor defined by hand fails to link once it is used.
#define VIREO_CLIP_RECORD_DEFINE(Record, body)                                                               \
    void transferClipRecord(TypeTreeBuilder& kind, Record& record) {                                         \
        body(kind, record);                                                                                  \
    }                                                                                                        \
    void transferClipRecord(StreamReader& kind, Record& record) {                                            \
        body(kind, record);                                                                                  \
    }                                                                                                        \
    void transferClipRecord(SwappedStreamReader& kind, Record& record) {                                     \
        body(kind, record);                                                                                  \
    }                                                                                                        \
    void transferClipRecord(StreamWriter& kind, Record& record) {                                            \
        body(kind, record);                                                                                  \
    }                                                                                                        \
    void transferClipRecord(ConvertingReader& kind, Record& record) {                                        \
        body(kind, record);                                                                                  \
    }                                                                                                        \
    void transferClipRecord(ReferenceRemapper& kind, Record& record) {                                       \
        body(kind, record);                                                                                  \
    }

VIREO_CLIP_RECORD_DEFINE(QuaternionCurveRecord, recordQuaternion)
VIREO_CLIP_RECORD_DEFINE(Vector3CurveRecord, recordVector3)
VIREO_CLIP_RECORD_DEFINE(FloatCurveRecord, recordFloat)
VIREO_CLIP_RECORD_DEFINE(ObjectReferenceKeyframe, recordReferenceKey)
VIREO_CLIP_RECORD_DEFINE(ObjectReferenceCurveRecord, recordReferenceCurve)
VIREO_CLIP_RECORD_DEFINE(PropertyBindingKey, recordBindingKey)
VIREO_CLIP_RECORD_DEFINE(AnimationEvent, recordEvent)
#undef VIREO_CLIP_RECORD_DEFINE

void transferClipRecord(TypeTreeBuilder& kind, CompressedRotationCurveRecord& record) {
    (void)record;
    // The compressed record declares its own node: its members go inside the element the caller opened.
    String path;
    // A local empty string is enough, as the tree needs the shape of the field and not the
    // record's value.
    transferStringField(kind, path, kRecordPathName);
    declareBitPackedIntArray(kind, "times");
    declareCompressedQuaternionArray(kind, "values");
    declareQuantizedFloatArray(kind, "slopes");
    kind.addLeaf("preInfinity", kTypeNameSInt32, nullptr, 4, 0);
    kind.addLeaf("postInfinity", kTypeNameSInt32, nullptr, 4, 0);
}
void transferClipRecord(StreamReader& kind, CompressedRotationCurveRecord& record) {
    transferCompressedRotationCurve(kind, record);
}
void transferClipRecord(SwappedStreamReader& kind, CompressedRotationCurveRecord& record) {
    transferCompressedRotationCurve(kind, record);
}
void transferClipRecord(StreamWriter& kind, CompressedRotationCurveRecord& record) {
    transferCompressedRotationCurve(kind, record);
}
void transferClipRecord(ConvertingReader& kind, CompressedRotationCurveRecord& record) {
    recordConvertCompressed(kind, record);
}
// Nothing to remap: the path, the packed groups and the two infinity modes hold no object
// reference.
void transferClipRecord(ReferenceRemapper&, CompressedRotationCurveRecord&) {}

} // namespace vireo
