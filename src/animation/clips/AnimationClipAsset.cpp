/*
 * Stores, loads, checks and edits one animation clip, and tells its users whenever its content
 * changes. Loading passes through the transfer templates, which fill the curve lists and place the
 * runtime constant in the clip's arena; validateAfterLoad then removes what cannot be played, and
 * awake announces the clip. Edits go through setCurveByPath, clearCurves and addEvent, which end
 * in announceChange. The constant, its size, the arena and the compiled bindings form one unit
 * that releaseRuntimeData drops together. The cached range is shared state too: it is computed on
 * demand by getRange and must be reset after a change of key or event times.
 */
#include "animation/clips/AnimationClipAsset.h"

#include "animation/clips/BlobFields.h"
#include "animation/clips/ClipRecordLists.h"
#include "animation/clips/CurveEditing.h"
#include "animation/clips/ScriptBindingRoute.h"
#include "animation/clips/VectorCurveTransfers.h"
#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringUtilities.h"
#include "serialize/ConvertingReader.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ValueTypeTransfers.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace vireo {

namespace {

// The clip's wrap mode that leaves the choice to the player.
constexpr int32_t kClipWrapModePlayerDefault = 0;

// The clip wrap modes: the player's default, once, loop, ping-pong and clamp forever.
bool clipIsKnownWrapMode(int32_t mode) {
    // The modes are separate values, not flags to combine: 3 is refused although 1 and 2 are
    // known.
    return mode == kClipWrapModePlayerDefault || mode == 1 || mode == 2 || mode == 4 || mode == 8;
}

// All six fields must agree. Position and rotation of one object share the path and the class, for
// instance, and differ in the attribute alone.
bool clipSameBinding(const PropertyBindingKey& a, const PropertyBindingKey& b) {
    return a.path == b.path && a.attribute == b.attribute && a.script == b.script && a.classId == b.classId &&
           a.customKind == b.customKind && a.isObjectReferenceCurve == b.isObjectReferenceCurve;
}

// The converting read completes the stored keys from the constant's descriptors: a key the stored list has
// already is not added a second time, and no stored key is dropped (the descriptors do not describe
// every kind of binding).
void clipAppendMissingBindings(const ClipRuntimeConstant* constant, PropertyBindingKeyArray& bindings) {
    // The described keys go to a list of their own first, because completeBindingsFromConstant
    // appends without looking for duplicates.
    PropertyBindingKeyArray described(kMemLabelScriptHandlers);
    AnimationClipAsset::completeBindingsFromConstant(constant, described);
    // The count is taken before the loop appends anything, so each described key is compared with
    // the stored keys and not with those added here.
    const size_t storedCount = bindings.size();
    for (const PropertyBindingKey& key : described) {
        bool present = false;
        for (size_t i = 0; i < storedCount && !present; ++i) {
            present = clipSameBinding(bindings[i], key);
        }
        if (!present) {
            appendPropertyBindingKey(bindings, key);
        }
    }
}

// The pair (+infinity, -infinity) is an empty range: the first finite time widened into it becomes
// both start and stop. The same pair in cachedRange means that no range has been computed.
constexpr float kClipInfinity = std::numeric_limits<float>::infinity();
// Rotation keys earlier than this cannot be compressed faithfully.
constexpr float kCompressionTimeLimit = -1e-4f;
// The compressed-rotations flag has an older stored name; clipInitialize registers the pair so
// that data with the older name still finds the field.
constexpr char kClipOldCompressedName[] = "isCompressed";
constexpr char kClipCompressedName[] = "compressed";
constexpr char kClipOldAuxiliaryName[] = "fineCurves";
constexpr char kClipAuxiliaryAliasName[] = "highQualityCurve";

// Kinds of the constant's value descriptors (entries 92, 95 and 99 of the animator's kind table).
constexpr uint32_t kDescriptorKindPosition = 92;
// This 95 is a descriptor kind, compared with the second word of a descriptor. It has nothing to
// do with class id 95 in the binding keys.
constexpr uint32_t kDescriptorKindRotation = 95;
constexpr uint32_t kDescriptorKindScale = 99;

// One slot for the whole process: installing a hook replaces the one before, and installing null
// turns the call off.
ClipChangedHook g_clipChangedHook = nullptr;

// The clip is null when the call comes from the destructor, so a hook must be ready for a state
// list without a clip. Without a hook the result is 0.
int clipCallHook(AnimationClipAsset* clip, ListNode* states) {
    return g_clipChangedHook != nullptr ? g_clipChangedHook(clip, states) : 0;
}

// A component of a transform channel from the attribute's last character (w only for rotations); -1 else.
int32_t clipComponentOf(const char* attribute, bool allowW) {
    // Only the last character counts: "localPosition.y" gives 1 and "localRotation.w" gives 3 when
    // w is allowed, while "localScale.w" and a bare "localScale" give -1.
    const size_t n = std::strlen(attribute);
    // An empty attribute has no last character; without this check the index n - 1 would wrap
    // around.
    if (n == 0) {
        return -1;
    }
    switch (attribute[n - 1]) {
    case 'x':
        return 0;
    case 'y':
        return 1;
    case 'z':
        return 2;
    case 'w':
        return allowW ? 3 : -1;
    default:
        return -1;
    }
}

bool clipStartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Setting a curve matches by prefix, so that "localPosition.x" reaches the position channel.
// Removing one needs the exact name, long or short, because a removal takes out the record with
// all its components.
bool clipIsVariant(const char* attribute, const char* name, const char* shortName, bool exact) {
    if (exact) {
        return std::strcmp(attribute, name) == 0 || std::strcmp(attribute, shortName) == 0;
    }
    return clipStartsWith(attribute, name) || clipStartsWith(attribute, shortName);
}

// A linear search by exact, case-sensitive path. The index is written on a match alone, and the
// returned pointer is good until the list next grows or shrinks.
template <typename Record>
Record* clipFindByPath(DynamicArray<Record>& list, const char* path, size_t& index) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (std::strcmp(list[i].path.c_str(), path) == 0) {
            index = i;
            return &list[i];
        }
    }
    return nullptr;
}

void clipReportBadComponent(const char* attribute) {
    String text("Animation clip: the attribute '");
    text.append(attribute);
    text.append("' names no component of the curve");
    VIREO_REPORT_ERROR(text.c_str());
}

void clipReportBadRemoval(const char* attribute) {
    String text("Animation clip: the attribute '");
    text.append(attribute);
    text.append("' does not name a whole transform channel to remove");
    VIREO_REPORT_ERROR(text.c_str());
}

// Sets or removes one transform channel's component; false when the call was refused without change.
template <typename Record, typename Merge>
bool clipEditChannel(DynamicArray<Record>& list, const char* path, const char* attribute, const char* name,
                     const char* shortName, bool allowW, const KeyframeCurve* curve, Merge&& merge) {
    size_t index = 0;
    Record* record = clipFindByPath(list, path, index);
    if (curve != nullptr) {
        if (record == nullptr) {
            list.pushBack(Record());
            // The pointer is taken after the append, since growing the list may move its records.
            record = &list.back();
            record->path = path;
        }
        const int32_t component = clipComponentOf(attribute, allowW);
        if (component < 0) {
            clipReportBadComponent(attribute);
        } else {
            // One component of the channel's curve is replaced, so a caller builds a full position
            // with three calls, for x, y and z, that all land in the same record.
            merge(*curve, component, record->curve);
        }
        return true;
    }
    // Here curve is null, which asks for a removal: "localPosition" or "position" passes,
    // "localPosition.x" is reported and changes nothing.
    if (!clipIsVariant(attribute, name, shortName, true)) {
        clipReportBadRemoval(attribute);
        return false;
    }
    // Nothing is stored for this path, so the caller sees no change and sends no notice.
    if (record == nullptr) {
        return false;
    }
    list.erase(index);
    return true;
}

} // namespace

void installClipChangedHook(ClipChangedHook hook) {
    g_clipChangedHook = hook;
}

AnimationClipAsset::AnimationClipAsset(MemoryLabel label, ObjectCreationMode mode)
    : MotionAsset(label, mode), rotationCurves(kMemLabelAnimation), positionCurves(kMemLabelAnimation),
      scaleCurves(kMemLabelAnimation), floatCurves(kMemLabelAnimation),
      objectReferenceCurves(kMemLabelAnimation), events(kMemLabelAnimation) {
    // The list must be a valid empty head before anything links a state to it or the destructor
    // asks whether it is empty.
    stateList.initAsHead();
}

AnimationClipAsset::~AnimationClipAsset() {
    // The hook runs first, while the states are still linked, so that it can walk them. Unlinking
    // them before this call would hand it an empty list.
    clipCallHook(nullptr, &stateList);
    releaseRuntimeData();
    notifyUsers();
    // Each pass takes out the first state until the head stands alone; states that outlive the
    // clip are then not left linked to a destroyed head.
    while (!stateList.isEmptyList()) {
        stateList.next->unlink();
    }
    blockAllocator.reset();
}

Object* AnimationClipAsset::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(AnimationClipAsset, label, label, mode);
}

// ---- stored form ----

template <typename Kind> void AnimationClipAsset::transferRotationCurves(Kind& kind) {
    // A placeholder for the list that the flag says is empty. The layout has both lists in either
    // case, so both are transferred in the same order to keep later fields in place.
    DynamicArray<QuaternionCurveRecord> unusedRotations(kMemLabelAnimation);
    DynamicArray<CompressedRotationCurveRecord> compressed(kMemLabelAnimation);
    if constexpr (Kind::kIsWriting) {
        if (compressedRotations) {
            // The compressed form is made for this write alone; the clip keeps its plain rotation
            // curves in memory.
            compressRotationCurves(compressed);
            transferClipRecordList(kind, unusedRotations, "rotationCurves");
        } else {
            transferClipRecordList(kind, rotationCurves, "rotationCurves");
        }
        transferClipRecordList(kind, compressed, "compressedRotationCurves");
    } else if constexpr (Kind::kIsReading) {
        if (compressedRotations) {
            transferClipRecordList(kind, unusedRotations, "rotationCurves");
            bool present = true;
            // The converting reader can meet data without this field, so it is asked first.
            // decompressRotationCurves clears rotationCurves before filling it, and calling it for
            // an absent field would lose the curves already there.
            if constexpr (std::is_same_v<Kind, ConvertingReader>) {
                present = kind.beginField("compressedRotationCurves", kVectorTypeName, nullptr, true) != 0;
                if (present) {
                    kind.endField();
                }
            }
            transferClipRecordList(kind, compressed, "compressedRotationCurves");
            if (present) {
                decompressRotationCurves(compressed);
            }
        } else {
            transferClipRecordList(kind, rotationCurves, "rotationCurves");
            // The list is read to move past it and then dropped, as the plain curves are the ones
            // in use.
            transferClipRecordList(kind, compressed, "compressedRotationCurves");
        }
    } else {
        // Kinds that neither read nor write see the plain curves and an empty compressed list,
        // with no conversion between them.
        transferClipRecordList(kind, rotationCurves, "rotationCurves");
        transferClipRecordList(kind, compressed, "compressedRotationCurves");
    }
}

template <typename Kind> void AnimationClipAsset::transferConstant(Kind& kind) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.addLeaf("runtimeConstantSize", kTypeNameUInt32, &runtimeConstantSize, 4, 0);
        // The type tree needs the layout and not the values, so a scratch constant stands in and
        // the clip need not have one of its own.
        ClipRuntimeConstant scratch;
        BlobArena spare;
        kind.beginNode("runtimeConstant", kClipRuntimeConstantTypeName, &scratch, 0);
        transferClipRuntimeConstant(kind, scratch, spare);
        kind.endNode();
        return;
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        // The remapper leaves the constant and its size alone; the clip's compiled object
        // references reach it through the list that transfer passes on after this.
        return;
    } else {
        if constexpr (Kind::kIsWriting) {
            clipTransferValue(kind, runtimeConstantSize);
        } else {
            kind.transfer(runtimeConstantSize, "runtimeConstantSize");
        }
        // The size has to be transferred before this point, because it decides the reservation. A
        // clip that already has a constant reads into it and reserves nothing.
        if (runtimeConstant == nullptr && runtimeConstantSize != 0) {
            // The first block holds the whole constant, but only a size the stored data could fill: a
            // damaged size must not size an allocation.
            bool plausible = true;
            if constexpr (kIsStreamReadKind<Kind>) {
                plausible = runtimeConstantSize <= kind.cursor.remainingBytes();
            } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
                plausible = runtimeConstantSize <= kind.objectSize;
            }
            // A size that fails the test merely skips the reservation; the constant is still
            // allocated below and read.
            if (plausible) {
                blockAllocator.reserve(runtimeConstantSize);
            }
        }
        // This happens for size 0 as well, so that a clip without runtime data still has an empty
        // record to transfer. getRuntimeConstant hides such a record by testing the size too.
        if (runtimeConstant == nullptr) {
            void* memory = blockAllocator.allocate(sizeof(ClipRuntimeConstant), alignof(ClipRuntimeConstant));
            if (memory == nullptr) {
                return;
            }
            // The constant lives in the arena's memory and must not be deleted; it goes away when
            // blockAllocator is reset.
            runtimeConstant = new (memory) ClipRuntimeConstant();
        }
        if constexpr (std::is_same_v<Kind, ConvertingReader>) {
            if (kind.beginField("runtimeConstant", kClipRuntimeConstantTypeName, nullptr, true) != 0) {
                transferClipRuntimeConstant(kind, *runtimeConstant, blockAllocator);
                kind.endField();
            }
        } else {
            transferClipRuntimeConstant(kind, *runtimeConstant, blockAllocator);
        }
    }
}

// The order of the calls is the stored layout. Two steps also depend on earlier ones: the rotation
// curves need the compressed flag, and the added bindings need the finished constant. Moving a
// field changes the format for every kind of transfer.
template <typename Kind> void AnimationClipAsset::transfer(Kind& kind) {
    NamedAsset::transfer(kind);
    kind.setVersion(kAnimationClipVersion);
    if constexpr (Kind::kIsWriting) {
        clipTransferValue(kind, animationType);
    } else {
        kind.transfer(animationType, "animationType");
    }
    kind.transfer(compressedRotations, kClipCompressedName, 16);
    kind.transfer(auxiliaryFlag, "useHighQualityCurve", 16);
    // The alignment follows both flags; placing it between them would shift all that comes after.
    kind.align();
    transferRotationCurves(kind);
    transferClipRecordList(kind, positionCurves, "positionCurves");
    transferClipRecordList(kind, scaleCurves, "scaleCurves");
    transferClipRecordList(kind, floatCurves, "floatCurves");
    transferClipRecordList(kind, objectReferenceCurves, "objectReferenceCurves");
    if constexpr (Kind::kIsWriting) {
        clipTransferValue(kind, sampleRate);
        clipTransferValue(kind, wrapMode);
    } else {
        kind.transfer(sampleRate, "sampleRate");
        kind.transfer(wrapMode, "wrapMode");
    }
    transferValueField(kind, bounds, "bounds");
    transferConstant(kind);
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode("compiledBindings", "ClipBindings", &compiledBindings, 0);
        transferClipRecordList(kind, compiledBindings.bindings, "bindings");
        transferObjectReferenceList(kind, compiledBindings.objects, "objects", "PPtr<Object>");
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.beginField("compiledBindings", "ClipBindings", nullptr, true) != 0) {
            transferClipRecordList(kind, compiledBindings.bindings, "bindings");
            transferObjectReferenceList(kind, compiledBindings.objects, "objects", "PPtr<Object>");
            kind.endField();
            // This comes after transferConstant, since the keys are derived from the constant's
            // descriptors. For a clip whose constant has size 0 the getter gives null and nothing
            // is added.
            clipAppendMissingBindings(getRuntimeConstant(), compiledBindings.bindings);
        }
    } else {
        transferClipRecordList(kind, compiledBindings.bindings, "bindings");
        transferObjectReferenceList(kind, compiledBindings.objects, "objects", "PPtr<Object>");
    }
    transferClipRecordList(kind, events, "events");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(AnimationClipAsset, AnimationClipAsset::kClassName);

// Replaces all rotation curves with the decompressed list, record for record, so the order and the
// paths stay as stored. An empty list leaves the clip with no rotation curves.
void AnimationClipAsset::decompressRotationCurves(const DynamicArray<CompressedRotationCurveRecord>& list) {
    rotationCurves.clear();
    rotationCurves.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        NamedRotationCurve named;
        list[i].decompress(named);
        rotationCurves[i].path = named.path;
        copyCurve(rotationCurves[i].curve, named.curve);
    }
}

void AnimationClipAsset::compressRotationCurves(DynamicArray<CompressedRotationCurveRecord>& out) {
    out.clear();
    out.resize(rotationCurves.size());
    // One message per call is enough, however many curves start early.
    bool reported = false;
    for (size_t i = 0; i < rotationCurves.size(); ++i) {
        const QuaternionCurveRecord& record = rotationCurves[i];
        // Only the first key is tested, which relies on keys sorted by time. The limit leaves room
        // for rounding: a first key at -0.00005 passes silently, one at -0.5 is logged. The curve
        // is compressed either way.
        if (!reported && record.curve.keyCount() > 0 && record.curve.key(0).time < kCompressionTimeLimit) {
            String text("Animation clip '");
            text.append(getName());
            text.append("': rotation keys before time 0 are compressed as time 0");
            VIREO_REPORT(text.c_str(), kDiagnosticLog, getInstanceId());
            reported = true;
        }
        NamedRotationCurve named;
        named.path = record.path;
        copyCurve(named.curve, record.curve);
        out[i].compress(named);
    }
}

// ---- curve set ----

ClipRuntimeConstant* AnimationClipAsset::getRuntimeConstant() const {
    // Both tests are needed: transferConstant leaves an allocated but empty constant behind when
    // the stored size is 0.
    return runtimeConstant != nullptr && runtimeConstantSize != 0 ? runtimeConstant : nullptr;
}

void AnimationClipAsset::resetCachedRange() {
    cachedRange = Vector2{kClipInfinity, -kClipInfinity};
}

Vector2 AnimationClipAsset::getRange() {
    // Anything but the empty pair is a computed range and is returned as it is, so a change of
    // times without a reset would keep giving the old answer.
    if (!(cachedRange.x == kClipInfinity && cachedRange.y == -kClipInfinity)) {
        return cachedRange;
    }
    float start = kClipInfinity;
    float stop = -kClipInfinity;
    auto widen = [&](float first, float last) {
        start = std::fmin(start, first);
        stop = std::fmax(stop, last);
    };
    Vector2 r;
    for (QuaternionCurveRecord& record : rotationCurves) {
        record.curve.getRange(r);
        widen(r.x, r.y);
    }
    // Position and scale curves have the same record type, so one loop serves both.
    for (auto* list : {&positionCurves, &scaleCurves}) {
        for (Vector3CurveRecord& record : *list) {
            record.curve.getRange(r);
            widen(r.x, r.y);
        }
    }
    for (FloatCurveRecord& record : floatCurves) {
        record.curve.getRange(r);
        widen(r.x, r.y);
    }
    for (const ObjectReferenceCurveRecord& record : objectReferenceCurves) {
        if (!record.keys.empty()) {
            // A rate of 0 holds the last key for no time instead of dividing by zero.
            const float hold = sampleRate > 0.0f ? 1.0f / sampleRate : 0.0f;
            // An object reference has nothing to blend towards, so its last key is held for one
            // sample: at 60 samples per second a last key at 2.0 ends at about 2.0167.
            widen(record.keys[0].time, record.keys.back().time + hold);
        }
    }
    if (!events.empty()) {
        // The first and last event suffice because addEvent keeps the list sorted by time.
        widen(events[0].time, events.back().time);
    }
    // Nothing widened the range. Storing (0, 1) also keeps the empty pair out of the cache, where
    // it would mean "not computed" and force the walk on each call.
    if (start == kClipInfinity && stop == -kClipInfinity) {
        start = 0.0f;
        stop = 1.0f;
    }
    cachedRange = Vector2{start, stop};
    return cachedRange;
}

// An animator clip with a constant takes the duration from it, stop minus start. Otherwise the
// result is the stop time itself: curves that run from 1 to 3 give 3, not 2.
float AnimationClipAsset::getLength() {
    if (animationType != kClipTypeLegacy && runtimeConstant != nullptr) {
        return runtimeConstant->stopTime - runtimeConstant->startTime;
    }
    return getRange().y;
}

void AnimationClipAsset::getStatistics(ClipStatistics& out) const {
    out = ClipStatistics{};
    out.constantSize = runtimeConstantSize;
    if (runtimeConstant == nullptr || runtimeConstantSize == 0) {
        return;
    }
    for (const PropertyBindingKey& key : compiledBindings.bindings) {
        // The order of the tests decides the counter: the transform class comes first, then
        // object-reference curves, then animator parameters, and the rest are floats. A transform
        // key with some other attribute raises the total alone.
        if (key.classId == kBindingClassTransform) {
            if (key.attribute == kBindingAttributePosition) {
                ++out.positionBindings;
            } else if (key.attribute == kBindingAttributeRotation) {
                ++out.rotationBindings;
            } else if (key.attribute == kBindingAttributeScale) {
                ++out.scaleBindings;
            }
        } else if (key.isObjectReferenceCurve != 0) {
            ++out.objectReferenceBindings;
        } else if (isAnimatorParameterBinding(key)) {
            ++out.animatorParameterBindings;
        } else {
            ++out.floatBindings;
        }
        ++out.totalBindings;
    }
    if (const ClipCurveData* data = runtimeConstant->curveData.get()) {
        out.curveFloatCount = data->floats.count;
        out.curveScalarWord = data->scalars.unsignedWord;
        out.curveTailWord = data->words.tail;
    }
}

// A quaternion and its negation are the same rotation, but blending between keys of opposite sign
// takes the long way round; hence the pass over each rotation curve. The result is the hook's, or
// 0 without one.
int AnimationClipAsset::alignQuaternionSigns() {
    for (QuaternionCurveRecord& record : rotationCurves) {
        ensureQuaternionContinuity(record.curve);
    }
    return clipCallHook(this, &stateList);
}

// The same notice as announceChange(false): the runtime data just loaded is kept. The range is
// reset before the hook runs, so a hook that asks for it gets one computed from the loaded curves.
void AnimationClipAsset::awake(int32_t mode) {
    (void)mode;
    notifyUsers();
    resetCachedRange();
    clipCallHook(this, &stateList);
}

namespace {

// Infinite times count as bad along with NaN. Key values are not looked at.
template <typename Keys> bool clipKeysHaveBadTime(const Keys& keys) {
    for (const auto& key : keys) {
        if (!std::isfinite(key.time)) {
            return true;
        }
    }
    return false;
}

template <typename Record> bool clipRecordHasBadKeyTime(const Record& record) {
    return clipKeysHaveBadTime(record.curve.keys);
}

// Object-reference records hold their keys directly instead of in a curve. As a non-template
// overload this one is preferred for them over the template above.
bool clipRecordHasBadKeyTime(const ObjectReferenceCurveRecord& record) {
    return clipKeysHaveBadTime(record.keys);
}

// Drops the records of the list that have a key time that is no finite number (such a key makes every
// sample of its curve, and the clip's range, not a number); the first one dropped is described in first.
template <typename Record>
uint32_t clipDropBadKeyTimes(DynamicArray<Record>& list, const char* field, String& first) {
    uint32_t dropped = 0;
    // The index advances past kept records only. After an erase the next record has moved to the
    // same index: with bad records at 1 and 2, erasing 1 brings the other to 1, where it is tested
    // next.
    for (size_t i = 0; i < list.size();) {
        if (!clipRecordHasBadKeyTime(list[i])) {
            ++i;
            continue;
        }
        if (first.empty()) {
            formatString(first, "%s[%u] (path \"%s\")", field, static_cast<unsigned>(i + dropped),
                         list[i].path.c_str());
        }
        list.erase(i);
        ++dropped;
    }
    return dropped;
}

} // namespace

void AnimationClipAsset::dropCurvesWithBadKeyTimes() {
    // Shared by the five calls, so the report names the first bad curve in the order of the lists,
    // for example: floatCurves[2] (path "Arm").
    String first;
    uint32_t dropped = clipDropBadKeyTimes(rotationCurves, "rotationCurves", first);
    dropped += clipDropBadKeyTimes(positionCurves, "positionCurves", first);
    dropped += clipDropBadKeyTimes(scaleCurves, "scaleCurves", first);
    dropped += clipDropBadKeyTimes(floatCurves, "floatCurves", first);
    dropped += clipDropBadKeyTimes(objectReferenceCurves, "objectReferenceCurves", first);
    if (dropped == 0) {
        return;
    }
    String text;
    formatString(text,
                 "The animation clip %s has a key time that is not a finite number in %s; %u curve(s) with "
                 "such keys are dropped",
                 getName(), first.c_str(), dropped);
    reportDiagnostic(text.c_str(), nullptr, __FILE__, __LINE__, kDiagnosticError, getInstanceId(), 0);
    // A range cached earlier may include the times of the dropped curves.
    resetCachedRange();
}

void AnimationClipAsset::validateAfterLoad() {
    // Bad curves go first, so that they are gone even when a later check drops the runtime data.
    dropCurvesWithBadKeyTimes();
    // A type of 0 or 4 ends up as 1. The runtime data is released before the type changes, which
    // leaves a plain legacy clip that keeps its curves and events.
    if (animationType < kClipTypeLegacy || animationType > kClipTypeAnimatorHuman) {
        releaseRuntimeData();
        animationType = kClipTypeLegacy;
    }
    if (runtimeConstant != nullptr) {
        // The function returns a description of the damage, or null when it finds none. Releasing
        // the data makes later calls of getRuntimeConstant give null, so nothing reads the damaged
        // arrays.
        if (const char* damage = findClipCurveDataDamage(*runtimeConstant)) {
            String text;
            formatString(text, "The animation clip %s has damaged curve data (%s); it plays nothing",
                         getName(), damage);
            reportDiagnostic(text.c_str(), nullptr, __FILE__, __LINE__, kDiagnosticError, getInstanceId(), 0);
            releaseRuntimeData();
        }
    }
    if (!clipIsKnownWrapMode(wrapMode)) {
        String text;
        formatString(text, "The animation clip %s has the unknown wrap mode %d; it plays with the default",
                     getName(), wrapMode);
        reportDiagnostic(text.c_str(), nullptr, __FILE__, __LINE__, kDiagnosticWarning, getInstanceId(), 0);
        // Keep what the report says: the stored mode is replaced, so that the states that play the clip
        // take the player's default and do not report the mode again at every advance.
        wrapMode = kClipWrapModePlayerDefault;
    }
}

// The constant lies in the arena, so its pointer is cleared together with the arena's reset; a
// pointer kept past this would refer to freed memory. The compiled bindings belong to the same
// data and give their storage back.
void AnimationClipAsset::releaseRuntimeData() {
    runtimeConstant = nullptr;
    runtimeConstantSize = 0;
    blockAllocator.reset();
    compiledBindings.bindings.freeStorage();
    compiledBindings.objects.freeStorage();
}

// Derives one key per animated channel from the flat descriptor list, where a vector or quaternion
// takes several entries in a row. It appends to out without clearing it, and adds nothing if the
// constant, its curve data or the descriptors are absent.
void AnimationClipAsset::completeBindingsFromConstant(const ClipRuntimeConstant* constant,
                                                      PropertyBindingKeyArray& out) {
    if (constant == nullptr) {
        return;
    }
    const ClipCurveData* data = constant->curveData.get();
    const ValueDescriptorList* list = data != nullptr ? data->descriptors.get() : nullptr;
    if (list == nullptr || list->descriptors.count == 0) {
        return;
    }
    const OffsetArray<FourWordRecord>& descriptors = list->descriptors;
    uint32_t i = 0;
    // The step depends on the kind: three entries for position or scale, four for rotation, one
    // for the rest. Three of kind 92, four of 95 and one other move i through 0, 3, 7 and 8 and
    // give three keys. The first entry of each group supplies the path hash.
    while (i < descriptors.count) {
        const FourWordRecord& d = descriptors[i];
        PropertyBindingKey key;
        switch (d.words[1]) {
        case kDescriptorKindPosition:
            key = PropertyBindingKey{d.words[0], kBindingAttributePosition, 0, kBindingClassTransform, 0, 0};
            i += 3;
            break;
        case kDescriptorKindRotation:
            key = PropertyBindingKey{d.words[0], kBindingAttributeRotation, 0, kBindingClassTransform, 0, 0};
            i += 4;
            break;
        case kDescriptorKindScale:
            key = PropertyBindingKey{d.words[0], kBindingAttributeScale, 0, kBindingClassTransform, 0, 0};
            i += 3;
            break;
        default:
            // For the other kinds the first word is the attribute, not a path; the path stays 0,
            // the empty path's hash.
            key = PropertyBindingKey{0, d.words[0], 0, kBindingClassAnimator, 0, 0};
            i += 1;
            break;
        }
        appendPropertyBindingKey(out, key);
    }
}

// ---- editing ----

void AnimationClipAsset::setCurveByPath(const char* path, int32_t classId, ObjectReference script,
                                        const char* attribute, const KeyframeCurve* curve) {
    if (animationType != kClipTypeLegacy) {
        VIREO_REPORT_ERROR("Animation clip: curves can be set only on legacy clips");
        return;
    }
    if (classId == -1) {
        VIREO_REPORT_ERROR("Animation clip: a curve needs the class of the animated component");
        return;
    }
    // Null texts become empty ones, since the string functions below need valid text. An empty
    // path names the animated root itself.
    path = path != nullptr ? path : "";
    attribute = attribute != nullptr ? attribute : "";
    bool changed = false;
    // The channel is chosen by class and attribute prefix. Position is taken for class 4 alone, so
    // "localPosition.x" on class 224 goes to the float curves, while rotation and scale go to
    // their channels for both classes. The script plays no part in the three channels.
    if (isTransformClass(classId) &&
        clipIsVariant(attribute, kRotationAttributeName, kRotationAttributeShortName, false)) {
        changed = clipEditChannel(rotationCurves, path, attribute, kRotationAttributeName,
                                  kRotationAttributeShortName, true, curve, setQuaternionCurveComponent);
    } else if (classId == kBindingClassTransform &&
               clipIsVariant(attribute, kPositionAttributeName, kPositionAttributeShortName, false)) {
        changed = clipEditChannel(positionCurves, path, attribute, kPositionAttributeName,
                                  kPositionAttributeShortName, false, curve, setVector3CurveComponent);
    } else if (isTransformClass(classId) &&
               clipIsVariant(attribute, kScaleAttributeName, kScaleAttributeShortName, false)) {
        changed = clipEditChannel(scaleCurves, path, attribute, kScaleAttributeName, kScaleAttributeShortName,
                                  false, curve, setVector3CurveComponent);
    } else {
        // The list's size stands for "not found". A float curve is identified by class, script,
        // path and attribute together, so two scripts on one object can animate fields of the same
        // name.
        size_t index = floatCurves.size();
        for (size_t i = 0; i < floatCurves.size(); ++i) {
            const FloatCurveRecord& r = floatCurves[i];
            if (r.classId == classId && r.script.instanceId == script.instanceId &&
                std::strcmp(r.path.c_str(), path) == 0 && std::strcmp(r.attribute.c_str(), attribute) == 0) {
                index = i;
                break;
            }
        }
        if (curve != nullptr) {
            if (index == floatCurves.size()) {
                floatCurves.pushBack(FloatCurveRecord());
                FloatCurveRecord& r = floatCurves.back();
                r.path = path;
                r.attribute = attribute;
                r.classId = classId;
                r.script = script;
            }
            copyCurve(floatCurves[index].curve, *curve);
            // An existing curve is overwritten and keeps its place in the list. Removing a curve
            // that is not there leaves changed false, and no notice goes out.
            changed = true;
        } else if (index != floatCurves.size()) {
            floatCurves.erase(index);
            changed = true;
        }
    }
    if (changed) {
        // The runtime data is dropped because it may describe the curves as they were before the
        // edit.
        announceChange(true);
    }
}

// Events are kept, so getRange afterwards spans them alone, or gives (0, 1) if there are none.
void AnimationClipAsset::clearCurves() {
    rotationCurves.clear();
    positionCurves.clear();
    scaleCurves.clear();
    floatCurves.clear();
    objectReferenceCurves.clear();
    announceChange(true);
}

void AnimationClipAsset::addEvent(const AnimationEvent& event) {
    size_t position = 0;
    // Stops at the first event that is not earlier, so the list stays sorted and a new event goes
    // before those of equal time: adding 1 to the times 0, 1, 1, 2 inserts at position 1. getRange
    // and fireEvents rely on this order.
    while (position < events.size() && events[position].time < event.time) {
        ++position;
    }
    // A copy first: the event may be one of this clip's own (a method that re-adds the event it runs on).
    AnimationEvent copy = event;
    // The firing state belongs to the event being fired, not to the stored copy, which must start
    // without one.
    copy.firingState = nullptr;
    events.insert(position, copy);
    // No curve has changed, so the runtime data may stay.
    announceChange(false);
}

// The runtime data goes before the users are told, so that none of them picks up the old constant
// during the notice. The range is reset before the hook, which may ask for it.
void AnimationClipAsset::announceChange(bool dropRuntimeData) {
    if (dropRuntimeData) {
        releaseRuntimeData();
    }
    notifyUsers();
    resetCachedRange();
    clipCallHook(this, &stateList);
}

// ---- class ----

void registerAnimationClipAssetClass() {
    // The base class must have its record before a derived one names it; registering it on demand
    // lets this function be called first.
    if (findClassRecord(MotionAsset::kClassId) == nullptr) {
        registerMotionAssetClass();
    }
    addClassRecord(AnimationClipAsset::kClassId, MotionAsset::kClassId, AnimationClipAsset::kClassName,
                   static_cast<int32_t>(sizeof(AnimationClipAsset)), &AnimationClipAsset::create, false);
}

namespace {
// The class initialisation: the older field names, and the script side of animated-property binding.
void clipInitialize() {
    registerRenamedField(AnimationClipAsset::kClassName, kClipOldCompressedName, kClipCompressedName);
    registerRenamedField(AnimationClipAsset::kClassName, kClipOldAuxiliaryName, kClipAuxiliaryAliasName);
    installAnimationScriptBindingRoute();
}
void clipShutdown() {
    uninstallAnimationScriptBindingRoute();
}
} // namespace

void registerAnimationClipAssetCallbacks() {
    // The base class is listed before the clip, which derives from it.
    registerClassCallbacks(MotionAsset::kClassId, registerMotionAssetClass, nullptr, nullptr, nullptr);
    registerClassCallbacks(AnimationClipAsset::kClassId, registerAnimationClipAssetClass, clipInitialize,
                           nullptr, clipShutdown);
}

} // namespace vireo
