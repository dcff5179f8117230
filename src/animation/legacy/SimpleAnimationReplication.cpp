// The replication interface over the older animation component: a state crosses the network as its
// enabled flag, its weight and its time narrowed to float. The base class bounds the count and refuses
// unsound received records; this side only reads and writes one state. A component of another class has
// no states.

#include "animation/binding/AnimationReplication.h"
#include "animation/legacy/AnimationState.h"
#include "animation/legacy/SimpleAnimationComponent.h"
#include "core/memory/MemoryManager.h"

namespace vireo {

namespace {

SimpleAnimationComponent* replicatedAnimation(Component& component) {
    return component.getClassId() == SimpleAnimationComponent::kClassId
               ? static_cast<SimpleAnimationComponent*>(&component)
               : nullptr;
}

class SimpleAnimationReplication final : public AnimationReplicationInterface {
public:
    int getStateCount(Component& component) override {
        SimpleAnimationComponent* animation = replicatedAnimation(component);
        if (animation == nullptr) {
            return 0;
        }
        animation->ensureStates();
        return static_cast<int>(animation->states.size());
    }

protected:
    ReplicatedStateRecord readState(Component& component, int index) override {
        const AnimationState& state = *replicatedAnimation(component)->states[static_cast<size_t>(index)];
        ReplicatedStateRecord record;
        record.enabled = state.isEnabled() ? 1 : 0;
        record.weight = state.weight;
        record.time = static_cast<float>(state.time);
        return record;
    }
    void writeState(Component& component, int index, const ReplicatedStateRecord& record) override {
        AnimationState& state = *replicatedAnimation(component)->states[static_cast<size_t>(index)];
        state.setEnabled(record.enabled != 0);
        state.weight = record.weight;
        state.setTime(record.time);
    }
};

SimpleAnimationReplication* g_simpleAnimationReplication = nullptr;

} // namespace

void createSimpleAnimationReplication() {
    if (g_simpleAnimationReplication == nullptr) {
        g_simpleAnimationReplication = VIREO_NEW(SimpleAnimationReplication, kMemLabelAnimation);
        setAnimationReplicationInterface(g_simpleAnimationReplication);
    }
}

void destroySimpleAnimationReplication() {
    if (g_simpleAnimationReplication != nullptr) {
        setAnimationReplicationInterface(nullptr);
        VIREO_DELETE(g_simpleAnimationReplication, kMemLabelAnimation);
        g_simpleAnimationReplication = nullptr;
    }
}

} // namespace vireo
