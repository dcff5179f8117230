/*
 * Passes each object reference to a functor along with the meta flags gathered from its enclosing
 * fields, and stores the answer only when writing back. DependencyCollector is such a functor: it
 * starts a new remapper on each object it finds, so the walk recurses through the object graph
 * while all levels share one id set.
 */
#include "serialize/ReferenceRemapper.h"

#include "core/memory/MemoryLabel.h"
#include "core/objects/Object.h"
#include "core/objects/ObjectReference.h"

namespace vireo {

ReferenceRemapper::ReferenceRemapper(uint32_t transferFlags, bool writeBackIds)
    : flags(transferFlags), metaFlagStack(kMemLabelTemp), writeBack(writeBackIds ? 1 : 0) {}

void ReferenceRemapper::pushMetaFlags(uint32_t metaFlags) {
    currentMetaFlags |= metaFlags;
    // One inline slot holds the bottom 0, so three nested pushes fit and the fourth goes to
    // metaFlagStack.
    if (inlineMetaFlagCount < kInlineMetaFlagDepth) {
        inlineMetaFlags[inlineMetaFlagCount++] = currentMetaFlags;
    } else {
        metaFlagStack.pushBack(currentMetaFlags);
    }
}

void ReferenceRemapper::popMetaFlags() {
    // Pushes and pops are balanced by the transfers; an extra pop never removes the bottom entry.
    if (!metaFlagStack.empty()) {
        metaFlagStack.popBack();
    } else if (inlineMetaFlagCount > 1) {
        --inlineMetaFlagCount;
    }
    // Flags were combined by OR and can't be subtracted, so the previous value is read back: after
    // pushes of 0x40 and 0x1 the current value 0x41 returns to 0x40.
    currentMetaFlags =
        !metaFlagStack.empty() ? metaFlagStack.back() : inlineMetaFlags[inlineMetaFlagCount - 1];
}

void ReferenceRemapper::remapReference(LazyObjectReference& reference, uint32_t metaFlags) {
    pushMetaFlags(metaFlags);
    const int32_t id = reference.getInstanceId();
    const int32_t newId = functor != nullptr ? functor->remap(id, currentMetaFlags) : id;
    if (writeBack != 0) {
        reference.setInstanceId(newId);
    }
    popMetaFlags();
}

void ReferenceRemapper::remapReference(ObjectReference& reference, uint32_t metaFlags) {
    remapReference(reference.instanceId, metaFlags);
}

void ReferenceRemapper::remapReference(int32_t& instanceId, uint32_t metaFlags) {
    pushMetaFlags(metaFlags);
    const int32_t newId = functor != nullptr ? functor->remap(instanceId, currentMetaFlags) : instanceId;
    if (writeBack != 0) {
        instanceId = newId;
    }
    popMetaFlags();
}

int32_t DependencyCollector::remap(int32_t instanceId, uint32_t metaFlags) {
    if ((metaFlags & kMetaFollowDependency) == 0 || collected == nullptr) {
        return instanceId;
    }
    // Resolved before the insertion, so an id without an object never enters the set.
    Object* object = ObjectReference::resolve(instanceId);
    if (object == nullptr) {
        return instanceId;
    }
    if (!collected->insert(instanceId).second) {
        return instanceId;
    }
    // Each object is inserted before its references are walked, so a cycle ends at the second visit.
    ReferenceRemapper remapper(0, false);
    remapper.functor = this;
    object->transferRemapReferences(remapper);
    return instanceId;
}

void collectDependencies(Object& object, InstanceIdSet& set) {
    DependencyCollector collector(&set);
    // The flag is passed directly because no field leads to the starting object, and remap would
    // otherwise skip it.
    collector.remap(object.getInstanceId(), kMetaFollowDependency);
}

} // namespace vireo
