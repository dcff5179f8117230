// libFuzzer entry point for the stored form of an animation controller: reads the input as a controller's
// stream (either byte order) through a block list with small pages. Whatever the bytes, the controller that
// comes out either holds no tree or a tree whose counts, indices and links are all consistent (the damage
// check finds nothing against its own clip count), its layer view and names answer, and the arena holds a
// few blocks at most: no stored count or size sizes an allocation past the bytes present. A tree that is kept
// also gets an animator's evaluation records and steps its state machines over a few frames (forward, still
// and backward) with every parameter set, then gives every record back. The seeds are a
// controller of one layer whose state machine has two states, a transition with a condition and a
// one-parameter blend graph, in both byte orders.
//
// With bit 3 of the selector set the stream is a clip override controller's. The low two bits of its
// stored controller word pick one of the objects the target makes for the input: none, the override
// itself, a second override that names the first, or a controller without a tree. Whatever the bytes, the
// load check leaves no chain of controllers that comes back to the override, every query of it answers
// (such a chain would recurse without end), and so does every controller a script could then set. Its
// seeds name each of the four, the override itself and the second override (the two that form a loop)
// among them.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "animation/animator/ClipSetRecords.h"
#include "animation/clips/BlobRecordFields.h"
#include "animation/controller/AnimationControllerAsset.h"
#include "animation/motion/ControllerOverrideAsset.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/ControllerStateMachineStage.h"
#include "animation/statemachine/StateMachineStep.h"
#include "core/objects/ClassRegistry.h"
#include "world/entities/ComponentMessages.h"

#include <cstdio>
#include <cstdlib>

namespace vireo {
namespace {

// Steps the kept tree's state machines with every bool set and every number at 1.
void controllerFuzzEvaluate(const ControllerBlob& blob, uint32_t clipCount) {
    LabeledAnimationAllocator allocator(kMemLabelAnimation);
    ControllerEvaluationState* state =
        createControllerEvaluationState(blob, EvaluationAvatarShape{}, nullptr, allocator);
    ControllerEvaluationWorkspace* workspace = createControllerEvaluationWorkspace(
        blob, EvaluationAvatarShape{}, controllerLeafSlotCount(blob), nullptr, allocator);
    AnimationValueSet& parameters = *state->parameterValues.get();
    for (uint32_t i = 0; i < parameters.bools.count; ++i) {
        parameters.bools[i] = 1;
    }
    for (uint32_t i = 0; i < parameters.floats.count; ++i) {
        parameters.floats[i] = 1.0f;
    }
    for (uint32_t i = 0; i < parameters.ints.count; ++i) {
        parameters.ints[i] = 1;
    }
    DynamicArray<LayerPlayRequest> requests(kMemLabelAnimation);
    requests.resize(blob.layers.count);
    DynamicArray<ClipSetEntry> clips(kMemLabelAnimation);
    clips.resize(clipCount);
    for (const float dt : {0.25f, 0.0f, 0.5f, -0.25f, 1.0f}) {
        advanceControllerStateMachines(blob, *state, *workspace, dt, requests.data(), clips.data(),
                                       clipCount);
    }
    releaseControllerEvaluationWorkspace(workspace, allocator);
    releaseControllerEvaluationState(state, allocator);
}

void controllerFuzzCheck(AnimationControllerAsset& controller) {
    if (controller.arena.blockCount() > 64) {
        std::abort();
    }
    if (controller.controller == nullptr) {
        return;
    }
    if (findControllerBlobDamage(*controller.controller,
                                 static_cast<uint32_t>(controller.animationClips.size())) != nullptr) {
        std::abort();
    }
    const ControllerConstant* view = controller.getRuntimeConstant();
    volatile uint32_t sum = 0;
    for (uint32_t i = 0; view != nullptr && i < view->layerCount; ++i) {
        sum = sum + view->layers[i].skeletonMask->count;
        sum = sum + static_cast<uint32_t>(
                        controller.getNameForId(controller.controller->layers[i].get()->layerBinding).size());
    }
    controllerFuzzEvaluate(*controller.controller, static_cast<uint32_t>(controller.animationClips.size()));
}

template <typename T> T* controllerFuzzMake(BlobArena& arena, uint32_t n = 1) {
    return blobAllocateRecords<T>(arena, n);
}

void controllerFuzzFill(AnimationControllerAsset& controller) {
    BlobArena& arena = controller.arena;
    ControllerBlob* blob = createControllerBlob(arena);
    controller.controller = blob;
    blobResizeRecords(blob->layers.data, blob->layers.count, 1, arena);
    blob->layers[0].set(controllerFuzzMake<ControllerLayerBlob>(arena));
    blob->layers[0].get()->layerBinding = controller.names.addName("Base");
    blobResizeRecords(blob->stateMachines.data, blob->stateMachines.count, 1, arena);
    StateMachineBlob* machine = controllerFuzzMake<StateMachineBlob>(arena);
    blob->stateMachines[0].set(machine);
    machine->motionSetCount = 1;
    blobResizeRecords(machine->states.data, machine->states.count, 2, arena);
    for (uint32_t s = 0; s < 2; ++s) {
        MachineStateBlob* state = controllerFuzzMake<MachineStateBlob>(arena);
        machine->states[s].set(state);
        resizeStateMotionSets(*state, 1, arena);
        blobResizeRecords(state->motionLists.get()[0].motionIds.data,
                          state->motionLists.get()[0].motionIds.count, 2, arena);
        state->motionLists.get()[0].motionIds[0] = 1;
        state->motionLists.get()[0].motionIds[1] = 2;
        state->blendGraphIndices.get()[0] = 0;
        blobResizeRecords(state->blendGraphs.data, state->blendGraphs.count, 1, arena);
        BlendGraphBlob* graph = controllerFuzzMake<BlendGraphBlob>(arena);
        state->blendGraphs[0].set(graph);
        blobResizeRecords(graph->nodes.data, graph->nodes.count, 3, arena);
        for (uint32_t n = 0; n < 3; ++n) {
            graph->nodes[n].set(controllerFuzzMake<BlendNodeBlob>(arena));
        }
        BlendNodeBlob& root = *graph->nodes[0].get();
        blobResizeRecords(root.childIndices.data, root.childIndices.count, 2, arena);
        root.childIndices[0] = 1;
        root.childIndices[1] = 2;
        root.linearData.set(controllerFuzzMake<LinearBlendData>(arena));
        blobResizeRecords(root.linearData.get()->thresholds.data, root.linearData.get()->thresholds.count, 2,
                          arena);
        root.linearData.get()->thresholds[1] = 1.0f;
        graph->nodes[1].get()->motionId = 1;
        graph->nodes[2].get()->motionId = 2;
    }
    MachineStateBlob& first = *machine->states[0].get();
    blobResizeRecords(first.transitions.data, first.transitions.count, 1, arena);
    StateTransitionBlob* transition = controllerFuzzMake<StateTransitionBlob>(arena);
    first.transitions[0].set(transition);
    transition->destinationState = 1;
    blobResizeRecords(transition->conditions.data, transition->conditions.count, 1, arena);
    transition->conditions[0].set(controllerFuzzMake<TransitionConditionBlob>(arena));
    transition->conditions[0].get()->mode = kConditionGreater;
    blob->valueLayout.set(createValueLayout(kValueKindFloat, 1, arena));
    blob->defaultValues.set(createValueSet(*blob->valueLayout.get(), arena));
    machine->states[1].get()->motionLists.get()[0].indexOffset = 2;
    for (int32_t clip = 1; clip <= 4; ++clip) {
        controller.animationClips.pushBack(ObjectReference{clip * 2});
    }
}

// The selector bit of override inputs, and the objects an override's stored controller word picks from.
constexpr uint8_t kControllerFuzzOverrideInput = 0x08;
constexpr int32_t kControllerFuzzCastSize = 4;
constexpr int32_t kControllerFuzzNamesItself = 1;

// Follows the override's controller through the overrides it leads to, a few more steps than the cast
// has objects; coming back to the override is the fault.
void overrideFuzzCheckChain(ControllerOverrideAsset& override) {
    Object* at = override.getController().resolve();
    for (int32_t step = 0; step <= kControllerFuzzCastSize && at != nullptr; ++step) {
        if (at == &override) {
            std::abort();
        }
        if (at->getClassId() != ControllerOverrideAsset::kClassId) {
            return;
        }
        at = static_cast<ControllerOverrideAsset*>(at)->getController().resolve();
    }
}

void overrideFuzzQuery(ControllerOverrideAsset& override) {
    overrideFuzzCheckChain(override);
    volatile uintptr_t sum = reinterpret_cast<uintptr_t>(override.getRuntimeConstant());
    sum = sum + reinterpret_cast<uintptr_t>(override.getControllerBlob());
    sum = sum + override.getNameForId(0).size();
    DynamicArray<ObjectReference> clips(kMemLabelTemp);
    override.getEffectiveClips(clips);
    override.getMappedClips(clips);
    sum = sum + clips.size() + reinterpret_cast<uintptr_t>(override.getMotionBindingTable());
}

template <typename T> T* overrideFuzzProduce() {
    return static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelDefault, kCreateRegistered));
}

void overrideFuzzRun(const uint8_t* data, size_t size) {
    // Made through the class registry, so that their ids find them.
    auto* first = overrideFuzzProduce<ControllerOverrideAsset>();
    auto* second = overrideFuzzProduce<ControllerOverrideAsset>();
    auto* plain = overrideFuzzProduce<AnimationControllerAsset>();
    if (first == nullptr || second == nullptr || plain == nullptr) {
        std::abort();
    }
    const ObjectReference cast[kControllerFuzzCastSize] = {
        ObjectReference{0}, ObjectReference{first->getInstanceId()}, ObjectReference{second->getInstanceId()},
        ObjectReference{plain->getInstanceId()}};
    fuzzReadStoredObject(*first, data, size);
    // The second override was loaded before with the first as its controller.
    second->controller = cast[kControllerFuzzNamesItself];
    first->controller = cast[static_cast<uint32_t>(first->controller.instanceId) % kControllerFuzzCastSize];
    first->awake(kAwakeLoadedOnMainThread);
    overrideFuzzQuery(*first);
    for (const ObjectReference& reference : cast) {
        first->setController(reference);
        overrideFuzzQuery(*first);
        second->setController(reference);
        overrideFuzzQuery(*second);
    }
    deleteObject(first);
    deleteObject(second);
    deleteObject(plain);
}

void controllerFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (int32_t named = 0; named < kControllerFuzzCastSize; ++named) {
        ControllerOverrideAsset override(kMemLabelDefault, kCreateRegistered);
        override.setName("override");
        override.controller = ObjectReference{named};
        override.clipOverrides.pushBack(ClipOverridePair{ObjectReference{2}, ObjectReference{4}});
        const DynamicArray<uint8_t> out =
            fuzzStoredObjectSeed(override, static_cast<uint8_t>(kControllerFuzzOverrideInput | 0x20u), 0);
        char name[32];
        std::snprintf(name, sizeof(name), "override-naming-%d", named);
        seeds.add(name, out);
    }
    for (uint8_t selector : {0, 1}) {
        AnimationControllerAsset controller(kMemLabelDefault, kCreateRegistered);
        controller.setName("base");
        controllerFuzzFill(controller);
        const DynamicArray<uint8_t> out = fuzzStoredObjectSeed(
            controller, static_cast<uint8_t>(selector | 0x20u), selector != 0 ? kTransferSwapBytes : 0);
        char name[32];
        std::snprintf(name, sizeof(name), "controller-%u", selector);
        seeds.add(name, out);
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    // Overrides resolve their controllers with the class checked (the derivation matrix that the
    // registration stage builds), and tell their users of changes through the message system.
    vireo::createClassRegistry();
    vireo::createObjectEventCallbackPool();
    vireo::registerAnimationControllerAssetCallbacks();
    vireo::registerControllerOverrideAssetCallbacks();
    vireo::runClassRegistrationCallbacks();
    vireo::initializeMessageSystem();
    vireo::runClassInitCallbacks();
    vireo::finalizeMessageHandlers();
    vireo::fuzzWriteSeedsWhenAsked(vireo::controllerFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 20)) {
        return 0;
    }
    if ((data[0] & kControllerFuzzOverrideInput) != 0) {
        overrideFuzzRun(data, size);
        return 0;
    }
    AnimationControllerAsset controller(kMemLabelDefault, kCreateRegistered);
    fuzzReadStoredObject(controller, data, size);
    controllerFuzzCheck(controller);
    return 0;
}
