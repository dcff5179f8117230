/*
 * Stands in for another animation controller while swapping some of its clips. Queries for the
 * blob, runtime constant and names are forwarded to the controller that resolveController finds,
 * while clip lists are the controller's own list with entries rewritten from the stored pairs. The
 * binding table is built lazily: getMotionBindingTable builds it when absent, and setting a
 * controller, setting an override or receiving a change message drops it. Forwarding has no loop
 * check of its own, so awake and setController test the chain before a new reference is used. The
 * transfer templates read, write and describe the reference and the pairs.
 */
#include "animation/motion/ControllerOverrideAsset.h"

#include "animation/clips/BlobFields.h"
#include "animation/clips/MotionAsset.h"
#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "core/strings/StringUtilities.h"
#include "serialize/ObjectReferenceTransfers.h"

#include <cstring>
#include <type_traits>

namespace vireo {

namespace {

constexpr char kOverrideControllerName[] = "controller";
constexpr char kOverridePairsName[] = "clips";
constexpr char kOverridePairTypeName[] = "ClipPair";
constexpr char kOverrideSourceName[] = "original";
constexpr char kOverrideReplacementName[] = "replacement";
constexpr char kOverrideReferenceTypeName[] = "PPtr<AnimationClip>";
// Each stored pair is two references; in the resident form each is one instance id.
constexpr uint32_t kOverrideStoredPairBytes = 2 * kStoredObjectReferenceBytes;
constexpr uint32_t kOverrideResidentPairBytes = 2 * kResidentObjectReferenceBytes;

// The source reference comes before the override, and the same order serves describing,
// converting, remapping, writing and plain reading. The resident read does not pass through here,
// so a change to the members must be repeated in overrideStreamReadPairs.
template <typename Kind> void overridePairMembers(Kind& kind, ClipOverridePair& pair) {
    transferObjectReferenceField(kind, pair.sourceClip, kOverrideSourceName, kOverrideReferenceTypeName);
    transferObjectReferenceField(kind, pair.overrideClip, kOverrideReplacementName,
                                 kOverrideReferenceTypeName);
}

template <typename Kind> void overrideStreamReadPairs(Kind& reader, DynamicArray<ClipOverridePair>& pairs) {
    if (reader.residentReference) {
        uint32_t count = 0;
        // Resident records are 8 bytes, the source id first and the override id second, so pair 2
        // is read from bytes 16 to 19 and 20 to 23. Copying with memcpy avoids relying on the
        // alignment of the array.
        const uint8_t* resident =
            readResidentArray(reader, kOverrideResidentPairBytes, Kind::kSwapsBytes, count);
        pairs.clear();
        // A null array gives an empty list, whatever count holds, so the loop below never reads
        // through the null pointer.
        pairs.resize(resident != nullptr ? count : 0);
        for (uint32_t i = 0; i < pairs.size(); ++i) {
            std::memcpy(&pairs[i].sourceClip.instanceId, resident + 8 * i, 4);
            std::memcpy(&pairs[i].overrideClip.instanceId, resident + 8 * i + 4, 4);
        }
        return;
    }
    const uint32_t count = blobReadCount(reader, kOverrideStoredPairBytes);
    // Clearing before the resize drops the earlier pairs, so the elements filled below start out
    // fresh instead of keeping values from a previous load.
    pairs.clear();
    pairs.resize(count);
    for (ClipOverridePair& pair : pairs) {
        overridePairMembers(reader, pair);
    }
}

// Picks the form of the pair list at compile time from the kind of transfer. The last branch takes
// the kinds that are neither named above nor writing, which are the plain stream readers.
template <typename Kind> void overridePairs(Kind& kind, DynamicArray<ClipOverridePair>& pairs) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        // The tree describes one element through a prototype, so it comes out the same when the
        // list is empty.
        ClipOverridePair prototype;
        blobArrayTypeTree(kind, kOverridePairsName, kVectorTypeName, &pairs, [&] {
            kind.beginNode(kArrayElementName, kOverridePairTypeName, &prototype, 0);
            overridePairMembers(kind, prototype);
            kind.endNode();
        });
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // The first callback receives the element count and sizes the list; the second fills the
        // element at the index it is given, so it depends on the sizing having been done.
        blobArrayConvertingRead(
            kind, kOverridePairsName, kVectorTypeName, kOverridePairTypeName, true,
            [&](uint32_t n) {
                pairs.clear();
                pairs.resize(n);
            },
            [&](uint32_t k) { overridePairMembers(kind, pairs[k]); });
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        // Remapping visits the references in place, so no count is transferred and the list keeps
        // its size and order.
        for (ClipOverridePair& pair : pairs) {
            overridePairMembers(kind, pair);
        }
    } else if constexpr (Kind::kIsWriting) {
        // The count is written ahead of the pairs because overrideStreamReadPairs needs it to size
        // the list before it reads any reference.
        uint32_t count = static_cast<uint32_t>(pairs.size());
        clipTransferValue(kind, count);
        for (ClipOverridePair& pair : pairs) {
            overridePairMembers(kind, pair);
        }
    } else {
        overrideStreamReadPairs(kind, pairs);
    }
}

// Only drops the table; the rebuild waits for the next getMotionBindingTable, so several messages
// in a row cost one build at most. The cast relies on the handler being registered for this class
// id alone.
int overrideForwardMessage(Object* receiver, int, MessageData*) {
    static_cast<ControllerOverrideAsset*>(receiver)->releaseMotionBindingTable();
    return 1;
}

// An id of 0 means no object and gives null without a lookup. Callers cast the result straight to
// the type that matches the class id they pass, so the two must be kept in step.
Object* overrideResolve(ObjectReference reference, int32_t classId) {
    return reference.instanceId != 0 ? resolveStoredReference(reference, classId, nullptr, "clip") : nullptr;
}

} // namespace

ControllerOverrideAsset::ControllerOverrideAsset(MemoryLabel label, ObjectCreationMode mode)
    : AnimationControllerBase(label, mode), clipOverrides(kMemLabelScriptHandlers), setAllocator(label),
      controllerLink(this) {}

ControllerOverrideAsset::~ControllerOverrideAsset() {
    // The table has to go back to the allocator it was built with, which is this object's
    // setAllocator, so it is freed here while that member still exists. A table that was never
    // built is null and is accepted.
    destroyMotionBindingTable(motionBindingTable, setAllocator);
    motionBindingTable = nullptr;
    controllerLink.detach();
}

Object* ControllerOverrideAsset::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ControllerOverrideAsset, label, label, mode);
}

// The base part goes first, then the controller, then the pairs. Plain streams are read back in
// this same sequence, so reordering the calls would break data already written.
template <typename Kind> void ControllerOverrideAsset::transfer(Kind& kind) {
    AnimationControllerBase::transfer(kind);
    transferObjectReferenceField(kind, controller, kOverrideControllerName, "PPtr<AnimationControllerBase>");
    overridePairs(kind, clipOverrides);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ControllerOverrideAsset, ControllerOverrideAsset::kClassName);

AnimationControllerBase* ControllerOverrideAsset::resolveController() {
    return static_cast<AnimationControllerBase*>(
        overrideResolve(controller, AnimationControllerBase::kClassId));
}

namespace {
// Matches the class id exactly and gives null for a null controller as well, which lets the chain
// walk use it both as its type test and as its end test.
ControllerOverrideAsset* overrideAsOverride(AnimationControllerBase* controller) {
    return controller != nullptr && controller->getClassId() == ControllerOverrideAsset::kClassId
               ? static_cast<ControllerOverrideAsset*>(controller)
               : nullptr;
}
} // namespace

bool ControllerOverrideAsset::chainReturnsHere(ObjectReference reference) {
    // The controllers that overrides name, followed from the reference. A slower walk one step in two
    // meets the faster one on a loop that does not pass this override, so the walk always ends.
    auto next = [](AnimationControllerBase* from) {
        // The cast result is not tested for null, so this may only be called on an override. The
        // fast walk is checked by the loop condition, and the slow one steps only onto controllers
        // the fast one has already passed.
        return static_cast<AnimationControllerBase*>(
            overrideResolve(overrideAsOverride(from)->controller, AnimationControllerBase::kClassId));
    };
    AnimationControllerBase* fast =
        static_cast<AnimationControllerBase*>(overrideResolve(reference, AnimationControllerBase::kClassId));
    AnimationControllerBase* slow = fast;
    bool moveSlow = false;
    // The walk ends without a loop at a null reference or at a controller that is not an override.
    // For a loop B to C to B outside this override, starting at B, the fast walk goes C, B, C
    // while the slow one goes B, C, C; they meet at the third step and the result is true.
    while (overrideAsOverride(fast) != nullptr) {
        if (fast == this) {
            return true;
        }
        fast = next(fast);
        if (moveSlow) {
            slow = next(slow);
        }
        moveSlow = !moveSlow;
        if (fast == slow && overrideAsOverride(fast) != nullptr) {
            return true;
        }
    }
    return false;
}

void ControllerOverrideAsset::reportControllerLoop(ObjectReference reference, const char* outcome) {
    String text;
    formatString(text,
                 "The clip override controller %s cannot play the controller %d named in its field "
                 "\"%s\": the overrides it leads through come back to this one; %s",
                 getName(), reference.instanceId, kOverrideControllerName, outcome);
    reportDiagnostic(text.c_str(), nullptr, __FILE__, __LINE__, kDiagnosticError, getInstanceId(), 0);
}

void ControllerOverrideAsset::awake(int32_t) {
    // The loop test runs before anything resolves or announces the controller. With a loop left in
    // the field, getRuntimeConstant and the other forwarded queries would call one another without
    // end.
    if (chainReturnsHere(controller)) {
        reportControllerLoop(controller, "the field is cleared");
        controller = ObjectReference{};
    }
    if (AnimationControllerBase* base = resolveController()) {
        // Joining the controller's user list is what lets its change messages reach this object
        // and drop the cached table.
        controllerLink.attachTo(base->users);
    }
    notifyAssetUsers(*this, kControllerChangedMessage);
}

const ControllerBlob* ControllerOverrideAsset::getControllerBlob() {
    AnimationControllerBase* base = resolveController();
    return base != nullptr ? base->getControllerBlob() : nullptr;
}

const ControllerConstant* ControllerOverrideAsset::getRuntimeConstant() {
    AnimationControllerBase* base = resolveController();
    return base != nullptr ? base->getRuntimeConstant() : nullptr;
}

// Null is returned when the build gives no table, for instance while the controller does not
// resolve. Nothing remembers that outcome, so the next call tries again.
MotionBindingTable* ControllerOverrideAsset::getMotionBindingTable() {
    if (motionBindingTable == nullptr) {
        rebuildMotionBindingTable();
    }
    return motionBindingTable;
}

// Compares instance ids only and takes the first match. Setting an override keeps one pair per
// source, but pairs loaded from a stream are not checked for repeats, so for these the earliest
// one counts.
const ClipOverridePair* ControllerOverrideAsset::findPair(ObjectReference source) const {
    for (const ClipOverridePair& pair : clipOverrides) {
        if (pair.sourceClip.instanceId == source.instanceId) {
            return &pair;
        }
    }
    return nullptr;
}

void ControllerOverrideAsset::getSourceClips(DynamicArray<ObjectReference>& out) {
    out.clear();
    if (AnimationControllerBase* base = resolveController()) {
        base->getAnimationClips(out);
    }
}

void ControllerOverrideAsset::getEffectiveClips(DynamicArray<ObjectReference>& out) {
    getSourceClips(out);
    // Entries are replaced in place, so the count and order stay those of the controller's list.
    // buildMotionBindingTable numbers its entries by position in this list, so nothing may be
    // removed or moved. An override that is 0 or does not resolve leaves the source clip playing.
    for (ObjectReference& entry : out) {
        const ClipOverridePair* pair = findPair(entry);
        if (pair != nullptr && overrideResolve(pair->overrideClip, MotionAsset::kClassId) != nullptr) {
            entry = pair->overrideClip;
        }
    }
}

void ControllerOverrideAsset::getMappedClips(DynamicArray<ObjectReference>& out) {
    getSourceClips(out);
    for (ObjectReference& entry : out) {
        if (const ClipOverridePair* pair = findPair(entry)) {
            entry = pair->overrideClip;
        }
    }
}

// Reports the overrides as stored, so one that does not resolve at the moment is still listed,
// unlike in getEffectiveClips.
void ControllerOverrideAsset::getLinkedMotions(DynamicArray<ObjectReference>& out) {
    getMappedClips(out);
}

String ControllerOverrideAsset::getNameForId(uint32_t id) {
    AnimationControllerBase* base = resolveController();
    return base != nullptr ? base->getNameForId(id) : String();
}

void ControllerOverrideAsset::rebuildMotionBindingTable() {
    // The old table is dropped before the checks, so when the controller is missing the result is
    // no table instead of an outdated one.
    releaseMotionBindingTable();
    AnimationControllerBase* base = resolveController();
    const ControllerConstant* constant = base != nullptr ? base->getRuntimeConstant() : nullptr;
    if (constant == nullptr) {
        // Nothing to build now; the pairs stay for when the controller is there.
        return;
    }
    base->prepare();
    DynamicArray<ObjectReference> clips;
    getEffectiveClips(clips);
    motionBindingTable = buildMotionBindingTable(constant, clips, setAllocator);
}

void ControllerOverrideAsset::releaseMotionBindingTable() {
    destroyMotionBindingTable(motionBindingTable, setAllocator);
    motionBindingTable = nullptr;
}

void ControllerOverrideAsset::setController(ObjectReference reference) {
    // Setting the same id again returns early: the table stays and no user is notified.
    if (reference.instanceId == controller.instanceId) {
        return;
    }
    if (chainReturnsHere(reference)) {
        reportControllerLoop(reference, "the controller is left as it was");
        return;
    }
    // The link is taken off the old controller before the field changes, and attached again only
    // if the new one resolves. An unresolved reference is still stored.
    controllerLink.detach();
    controller = reference;
    if (AnimationControllerBase* base = resolveController()) {
        controllerLink.attachTo(base->users);
    }
    // The table is released before users are notified, so a user that asks for it while handling
    // the message gets one built for the new controller.
    releaseMotionBindingTable();
    notifyAssetUsers(*this, kControllerChangedMessage);
}

// Searches the controller's own clips, not the overrides. If two of them share a name, the first
// in the list is found. The name must not be null, since strcmp reads it.
ObjectReference ControllerOverrideAsset::findSourceClipByName(const char* name) {
    DynamicArray<ObjectReference> clips;
    getSourceClips(clips);
    for (const ObjectReference& clip : clips) {
        Object* object = overrideResolve(clip, MotionAsset::kClassId);
        if (object != nullptr && std::strcmp(object->getName(), name) == 0) {
            return clip;
        }
    }
    return ObjectReference{};
}

ObjectReference ControllerOverrideAsset::getOverrideByName(const char* name, bool effective) {
    const ObjectReference source = findSourceClipByName(name);
    if (overrideResolve(source, MotionAsset::kClassId) == nullptr) {
        return ObjectReference{};
    }
    const ClipOverridePair* pair = findPair(source);
    if (pair == nullptr) {
        return ObjectReference{};
    }
    if (!effective) {
        return pair->overrideClip;
    }
    return overrideResolve(pair->overrideClip, MotionAsset::kClassId) != nullptr ? pair->overrideClip
                                                                                 : pair->sourceClip;
}

// Goes by the clip's name and not its id, so a clip outside the controller finds the pair of the
// source clip that has the same name.
ObjectReference ControllerOverrideAsset::getOverrideForClip(ObjectReference clip, bool effective) {
    Object* object = overrideResolve(clip, MotionAsset::kClassId);
    return object != nullptr ? getOverrideByName(object->getName(), effective) : ObjectReference{};
}

// An unknown name changes nothing. Passing a 0 reference keeps the pair and stores 0 in it:
// getEffectiveClips then falls back to the source clip, while getMappedClips lists 0.
void ControllerOverrideAsset::setOverrideByName(const char* name, ObjectReference override) {
    const ObjectReference source = findSourceClipByName(name);
    if (overrideResolve(source, MotionAsset::kClassId) == nullptr) {
        return;
    }
    bool stored = false;
    for (ClipOverridePair& pair : clipOverrides) {
        if (pair.sourceClip.instanceId == source.instanceId) {
            pair.overrideClip = override;
            stored = true;
            break;
        }
    }
    if (!stored) {
        // New pairs go to the end, and an existing one is updated in its place above, which keeps
        // insertion order and one pair per source.
        clipOverrides.pushBack(ClipOverridePair{source, override});
    }
    releaseMotionBindingTable();
    notifyAssetUsers(*this, kControllerChangedMessage);
}

void ControllerOverrideAsset::setOverrideForClip(ObjectReference clip, ObjectReference override) {
    if (Object* object = overrideResolve(clip, MotionAsset::kClassId)) {
        setOverrideByName(object->getName(), override);
    }
}

void registerControllerOverrideAssetClass() {
    // The base class record is made first if absent, because the record added below names it as
    // parent.
    if (findClassRecord(AnimationControllerBase::kClassId) == nullptr) {
        registerAnimationControllerBaseClass();
    }
    addClassRecord(ControllerOverrideAsset::kClassId, AnimationControllerBase::kClassId,
                   ControllerOverrideAsset::kClassName, static_cast<int32_t>(sizeof(ControllerOverrideAsset)),
                   &ControllerOverrideAsset::create, false);
}

void registerControllerOverrideMessages() {
    registerMessageHandler(ControllerOverrideAsset::kClassId, kControllerChangedMessage,
                           overrideForwardMessage, kMessageParameterNone);
    registerMessageHandler(ControllerOverrideAsset::kClassId, kMotionChangedMessage, overrideForwardMessage,
                           kMessageParameterNone);
}

void registerControllerOverrideAssetCallbacks() {
    registerClassCallbacks(AnimationControllerBase::kClassId, registerAnimationControllerBaseClass, nullptr,
                           nullptr, nullptr);
    registerClassCallbacks(ControllerOverrideAsset::kClassId, registerControllerOverrideAssetClass,
                           registerControllerOverrideMessages, nullptr, nullptr);
}

} // namespace vireo
