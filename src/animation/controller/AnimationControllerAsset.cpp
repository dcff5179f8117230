/*
 * Stores and reads back the constant data of an animator's controller, with its clip references
 * and identifier names, and serves them to callers. A templated transfer reads the size, reserves
 * the arena, fills the tree, then takes names and clips; the tree is checked last, because its
 * motion indices are measured against the clip count. The tree, its constant view and the clip
 * binding table share one arena, so their pointers are cleared together before that arena is
 * reset. View and table are built on first request. Clip change messages are passed on to the
 * asset's own users.
 */
#include "animation/controller/AnimationControllerAsset.h"

#include "animation/avatar/HashNameMapTransfers.h"
#include "animation/clips/BlobRecordFields.h"
#include "animation/clips/MotionAsset.h"
#include "animation/motion/MotionBindingTable.h"
#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/StoredReference.h"
#include "serialize/ObjectReferenceTransfers.h"

#include <type_traits>

namespace vireo {

namespace {

constexpr char kControllerSizeName[] = "controllerSize";
constexpr char kControllerBlobName[] = "controller";
constexpr char kControllerNamesName[] = "names";
constexpr char kControllerClipsName[] = "animationClips";
constexpr char kControllerClipTypeName[] = "PPtr<AnimationClip>";
// A stored controllerSize reserves the arena only when the stream could have described that much: the
// tree takes at most this many bytes in memory per stored byte.
constexpr uint64_t kControllerBytesPerStoredByte = 8;

// One body serves the different transfer kinds, and the branch is picked at compile time. The
// stored layout is a count followed by the references, so the writing branch and the plain reading
// branch must stay in step.
template <typename Kind> void controllerClipVector(Kind& kind, DynamicArray<ObjectReference>& clips) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        ObjectReference prototype;
        blobArrayTypeTree(kind, kControllerClipsName, kVectorTypeName, &clips, [&] {
            transferObjectReferenceField(kind, prototype, kArrayElementName, kControllerClipTypeName);
        });
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        blobArrayConvertingRead(
            kind, kControllerClipsName, kVectorTypeName, kControllerClipTypeName, true,
            [&](uint32_t n) {
                // Clearing before the resize makes the slots fresh, so an element that cannot be
                // read does not keep the reference of an earlier load.
                clips.clear();
                clips.resize(n);
            },
            [&](uint32_t k) { transferObjectReferenceConvertingRead(kind, clips[k]); });
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        // Remapping visits the references in place: the count and the order stay as they are,
        // which keeps the tree's motion indices valid.
        for (ObjectReference& clip : clips) {
            transferObjectReferenceField(kind, clip, kArrayElementName, kControllerClipTypeName);
        }
    } else if constexpr (Kind::kIsWriting) {
        uint32_t count = static_cast<uint32_t>(clips.size());
        clipTransferValue(kind, count);
        for (const ObjectReference& clip : clips) {
            transferObjectReferenceStreamWrite(kind, clip);
        }
    } else {
        // In this mode the stored array is taken through readResidentArray only to move past it.
        // The result is dropped and clips keeps its present contents.
        if (kind.residentReference) {
            uint32_t count = 0;
            const uint8_t* resident =
                readResidentArray(kind, kResidentObjectReferenceBytes, Kind::kSwapsBytes, count);
            (void)resident;
            return;
        }
        // The count is read against the stored size of one reference, so a damaged count cannot
        // ask for far more elements than the stream has bytes for.
        const uint32_t count = blobReadCount(kind, kStoredObjectReferenceBytes);
        clips.clear();
        clips.resize(count);
        for (ObjectReference& clip : clips) {
            if constexpr (Kind::kSwapsBytes) {
                transferObjectReferenceStreamReadSwapped(kind, clip);
            } else {
                transferObjectReferenceStreamRead(kind, clip);
            }
        }
    }
}

// Runs when a clip in use reports a change. The receiver can be cast without a check because the
// handler is registered for this class id.
int controllerForwardMessageToUsers(Object* receiver, int, MessageData*) {
    notifyAssetUsers(*static_cast<AnimationControllerAsset*>(receiver), kControllerChangedMessage);
    return 1;
}

// Looks among the objects already in memory first and loads from storage only when that finds
// nothing, so a call may trigger a load. Null means id 0 or a clip that could not be found either
// way.
Object* controllerResolveClip(const ObjectReference& clip) {
    if (clip.instanceId == 0) {
        return nullptr;
    }
    Object* object = findObjectByInstanceId(clip.instanceId);
    return object != nullptr ? object : loadPersistentObject(clip.instanceId);
}

} // namespace

AnimationControllerAsset::AnimationControllerAsset(MemoryLabel label, ObjectCreationMode mode)
    : AnimationControllerBase(label, mode), animationClips(kMemLabelAnimation) {}

AnimationControllerAsset::~AnimationControllerAsset() {
    notifyAssetUsers(*this, kControllerChangedMessage);
    names.clear();
    dropBlob();
    animationClips.freeStorage();
}

Object* AnimationControllerAsset::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(AnimationControllerAsset, label, label, mode);
}

// The three pointers lead into the arena, so they must be null before its memory goes.
// controllerSize, names and animationClips are left alone; a caller that gives up the tree for
// good resets the size itself.
void AnimationControllerAsset::dropBlob() {
    controller = nullptr;
    clipBindings = nullptr;
    constantView = nullptr;
    arena.reset();
}

// ---- stored form ----

template <typename Kind> void AnimationControllerAsset::transferBlob(Kind& kind) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder> || std::is_same_v<Kind, ReferenceRemapper>) {
        // Both walk a default tree; the remap finds no reference in it.
        ControllerBlob scratch;
        BlobArena spare;
        // Only the type tree builder walks the scratch tree, to describe the layout; for the
        // reference remapper this block does nothing.
        if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
            kind.beginNode(kControllerBlobName, kControllerBlobTypeName, &scratch, 0);
            transferControllerBlob(kind, scratch, spare);
            kind.endNode();
        }
    } else {
        // An existing root is reused and a missing one is made first. This holds for writing too:
        // an asset without a tree gets an empty root and stores that.
        if (controller == nullptr) {
            controller = createControllerBlob(arena);
        }
        ControllerBlob scratch;
        BlobArena spare;
        ControllerBlob& target = controller != nullptr ? *controller : scratch;
        AnimationAllocator& allocator =
            controller != nullptr ? static_cast<AnimationAllocator&>(arena) : spare;
        // A converting reader looks the field up by name and may not find it; the root then stays
        // as it was made above. Other kinds have no such lookup and go straight through the
        // fields.
        if constexpr (std::is_same_v<Kind, ConvertingReader>) {
            if (kind.beginField(kControllerBlobName, kControllerBlobTypeName, nullptr, true) !=
                kFieldMissing) {
                transferControllerBlob(kind, target, allocator);
                kind.endField();
            }
        } else {
            transferControllerBlob(kind, target, allocator);
        }
    }
}

template <typename Kind> void AnimationControllerAsset::transfer(Kind& kind) {
    AnimationControllerBase::transfer(kind);
    kind.setVersion(kTransferVersion);
    // Apart from the base's fields, the clips are the only references this class hands to the
    // remapper, so the size, tree and names are passed over.
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        controllerClipVector(kind, animationClips);
        return;
    } else {
        if constexpr (Kind::kIsWriting) {
            clipTransferValue(kind, controllerSize);
        } else {
            kind.transfer(controllerSize, kControllerSizeName);
        }
        if constexpr (Kind::kIsReading) {
            // Reserving has to come before the tree is read, since the records are taken from this
            // arena. With 1000 bytes left in the stream a stored size up to 8000 is accepted; a
            // larger one only skips the reservation and the read goes on.
            if (controller == nullptr && controllerSize != 0) {
                bool plausible = true;
                if constexpr (kIsStreamReadKind<Kind>) {
                    plausible =
                        controllerSize <= kControllerBytesPerStoredByte * kind.cursor.remainingBytes();
                } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
                    // A converting reader has no such cursor, so the size of the whole stored
                    // object serves as the bound.
                    plausible = controllerSize <= kControllerBytesPerStoredByte * kind.objectSize;
                }
                if (plausible) {
                    arena.reserve(controllerSize);
                }
            }
        }
        transferBlob(kind);
        transferHashNameMap(kind, names, kControllerNamesName);
        controllerClipVector(kind, animationClips);
        kind.align();
        // The check must follow the clips, because their number is the limit for the tree's motion
        // indices.
        if constexpr (kIsStreamReadKind<Kind>) {
            checkBlobAfterRead(kind.cursor.hasFailed());
        } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
            checkBlobAfterRead(kind.hasFailed());
        }
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(AnimationControllerAsset, AnimationControllerAsset::kClassName);

// View and table are forgotten first, since they may describe the tree as it was before this read.
// A failed stream counts as damage by itself, because the tree may then be only partly filled.
// Names and clips survive a dropped tree.
void AnimationControllerAsset::checkBlobAfterRead(bool streamFailed) {
    clipBindings = nullptr;
    constantView = nullptr;
    if (controller == nullptr) {
        return;
    }
    const char* damage =
        streamFailed ? "Animation controller: the stored data ended early or is damaged"
                     : findControllerBlobDamage(*controller, static_cast<uint32_t>(animationClips.size()));
    if (damage == nullptr) {
        return;
    }
    VIREO_REPORT_ERROR(damage);
    dropBlob();
    controllerSize = 0;
}

// ---- queries ----

const ControllerConstant* AnimationControllerAsset::getRuntimeConstant() {
    // One return covers both cases: without a tree the view is null as well. A build that fails
    // leaves it null, so the next call tries again.
    if (controller == nullptr || constantView != nullptr) {
        return constantView;
    }
    constantView = buildControllerConstantView(*controller, arena);
    return constantView;
}

ControllerConstant* buildControllerConstantView(const ControllerBlob& controller,
                                                AnimationAllocator& allocator) {
    ControllerConstant* view = blobAllocateRecords<ControllerConstant>(allocator, 1);
    if (view == nullptr) {
        return nullptr;
    }
    const uint32_t layerCount = controller.layers.count;
    ControllerLayerConstant* layers = blobAllocateRecords<ControllerLayerConstant>(allocator, layerCount);
    SkeletonMask* masks = blobAllocateRecords<SkeletonMask>(allocator, layerCount);
    // A null array is a failure only when there are layers to hold; a controller without layers
    // still gets a view.
    if (layerCount != 0 && (layers == nullptr || masks == nullptr)) {
        return nullptr;
    }
    for (uint32_t i = 0; i < layerCount; ++i) {
        const ControllerLayerBlob* layer = controller.layers[i].get();
        // A layer with no record or no value mask gets an empty mask instead of being left out, so
        // index i means the same layer in the view and in the tree.
        const ValueWeightMaskBlob* mask = layer != nullptr ? layer->valueMask.get() : nullptr;
        const uint32_t entryCount = mask != nullptr ? mask->entries.count : 0;
        SkeletonMaskElement* elements = blobAllocateRecords<SkeletonMaskElement>(allocator, entryCount);
        // The count follows the allocation: if the elements could not be allocated the mask is
        // empty, and the loop below does not write through null.
        masks[i].count = elements != nullptr ? entryCount : 0;
        masks[i].elements = elements;
        for (uint32_t e = 0; e < masks[i].count; ++e) {
            elements[e] = SkeletonMaskElement{mask->entries[e].valueId, mask->entries[e].weight};
        }
        layers[i].skeletonMask = &masks[i];
    }
    view->layerCount = layerCount;
    view->layers = layers;
    // Parameter ids are copied in slot order, so position i in the view is slot i of the value
    // layout. Without a layout the parameter count is 0.
    const ValueDescriptorList* layout = controller.valueLayout.get();
    const uint32_t parameterCount = layout != nullptr ? layout->descriptors.count : 0;
    uint32_t* ids = blobAllocateRecords<uint32_t>(allocator, parameterCount);
    view->parameterCount = ids != nullptr ? parameterCount : 0;
    view->parameterIds = ids;
    for (uint32_t i = 0; i < view->parameterCount; ++i) {
        ids[i] = layout->descriptors[i].words[kValueSlotIdWord];
    }
    return view;
}

void AnimationControllerAsset::buildClipBindings() {
    if (clipBindings != nullptr || controller == nullptr) {
        return;
    }
    prepare();
    DynamicArray<ObjectReference> clips(kMemLabelAnimation);
    getAnimationClips(clips);
    // The table goes into the same arena as the tree, so dropping the tree ends it too. If the
    // build returns null, a later request starts over.
    clipBindings = buildMotionBindingTable(getRuntimeConstant(), clips, arena);
}

MotionBindingTable* AnimationControllerAsset::getMotionBindingTable() {
    buildClipBindings();
    return clipBindings;
}

String AnimationControllerAsset::getNameForId(uint32_t id) {
    const String* text = names.find(id);
    return text != nullptr ? *text : String();
}

// Copies the references unresolved and keeps empty ones in place, since the tree names clips by
// position and a removed entry would shift the ones after it.
void AnimationControllerAsset::getAnimationClips(DynamicArray<ObjectReference>& out) {
    out.clear();
    out.reserve(animationClips.size());
    for (const ObjectReference& clip : animationClips) {
        out.pushBack(clip);
    }
}

void AnimationControllerAsset::rebuildDependencies() {
    DynamicArray<ObjectReference> clips(kMemLabelAnimation);
    getAnimationClips(clips);
    // Old links go first, so a clip that has left the list no longer reaches this controller.
    motionLinks.clear();
    for (const ObjectReference& clip : clips) {
        Object* object = controllerResolveClip(clip);
        // The id may resolve to an object of another class; the class test has to pass before the
        // cast.
        if (object != nullptr && isDerivedFrom(object->getClassId(), MotionAsset::kClassId)) {
            static_cast<MotionAsset*>(object)->linkUserList(motionLinks);
        }
    }
}

// ---- registration ----

void registerAnimationControllerAssetClass() {
    // The base record must exist before this class can name it as its parent, and it may have been
    // registered already by another class.
    if (findClassRecord(AnimationControllerBase::kClassId) == nullptr) {
        registerAnimationControllerBaseClass();
    }
    addClassRecord(AnimationControllerAsset::kClassId, AnimationControllerBase::kClassId,
                   AnimationControllerAsset::kClassName,
                   static_cast<int32_t>(sizeof(AnimationControllerAsset)), &AnimationControllerAsset::create,
                   false);
    // The old field names must be known before stored trees are converted, so they are registered
    // along with the class.
    registerControllerRecordRenames();
}

namespace {

void controllerRegisterMessages() {
    registerMessageHandler(AnimationControllerAsset::kClassId, kMotionChangedMessage,
                           controllerForwardMessageToUsers, kMessageParameterNone);
}

} // namespace

void registerAnimationControllerAssetCallbacks() {
    // The base's callbacks come with the override controller's; this class registers the base itself when
    // it runs first.
    registerClassCallbacks(AnimationControllerAsset::kClassId, registerAnimationControllerAssetClass,
                           controllerRegisterMessages, nullptr, nullptr);
}

} // namespace vireo
