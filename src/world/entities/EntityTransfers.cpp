// The stored form of the scene base classes in every transfer kind: the Component base (the owner
// reference) and the Entity (component list, layer, name, tag, active switch). Loading fills references
// in their lazy form; the entity resolves and repairs them.
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/StringTransfers.h"
#include "world/entities/Entity.h"
#include "world/entities/NamedAsset.h"

#include <type_traits>

namespace vireo {

namespace {

constexpr char kEntityOwnerFieldName[] = "owner";
constexpr char kEntityComponentsFieldName[] = "components";
constexpr char kEntityLayerFieldName[] = "layer";
constexpr char kEntityTagFieldName[] = "tag";
constexpr char kEntityActiveFieldName[] = "active";
constexpr char kComponentSlotTypeName[] = "pair";
constexpr char kComponentSlotFirstName[] = "first";
constexpr char kComponentSlotSecondName[] = "second";
constexpr int32_t kEntityTransferVersion = 4;

// Stored bytes of one slot: class id and the two reference words.
constexpr uint32_t kStoredComponentSlotBytes = 12;

// The stream kinds' component list: count, then per slot the class id and the reference.
template <typename Kind> void transferComponentSlotsStream(Kind& kind, ComponentSlotVector& components) {
    if constexpr (Kind::kIsReading) {
        if (kind.residentReference) {
            // The slots stay in resident memory: the component list is left as it is.
            uint32_t count = 0;
            readResidentArray(kind, kStoredObjectReferenceBytes, Kind::kSwapsBytes, count);
            return;
        }
    }
    uint32_t count = static_cast<uint32_t>(components.size());
    kind.transferElementCount(count, kStoredComponentSlotBytes);
    if constexpr (Kind::kIsReading) {
        components.resizeExact(count);
    }
    for (uint32_t i = 0; i < count; ++i) {
        ComponentSlot& slot = components[i];
        kind.transfer(slot.classId, kComponentSlotFirstName);
        transferObjectReferenceField(kind, slot.component, kComponentSlotSecondName,
                                     Component::getReferenceTypeName());
    }
}

void transferComponentSlotsTypeTree(TypeTreeBuilder& builder, ComponentSlotVector& components) {
    builder.beginNode(kEntityComponentsFieldName, kVectorTypeName, &components, kEntityLinkMetaFlags);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
    builder.beginNode(kArrayElementName, kComponentSlotTypeName, nullptr, 0);
    int32_t classId = 0;
    builder.transfer(classId, kComponentSlotFirstName);
    LazyObjectReference reference;
    transferObjectReferenceField(builder, reference, kComponentSlotSecondName,
                                 Component::getReferenceTypeName());
    builder.endNode();
    builder.endNodeVariableSize();
    builder.endNode();
}

void transferComponentSlotConvertingRead(ConvertingReader& reader, ComponentSlot& slot) {
    reader.transfer(slot.classId, kComponentSlotFirstName);
    transferObjectReferenceField(reader, slot.component, kComponentSlotSecondName,
                                 Component::getReferenceTypeName());
}

void transferComponentSlotsConvertingRead(ConvertingReader& reader, ComponentSlotVector& components) {
    if (reader.beginField(kEntityComponentsFieldName, kVectorTypeName, nullptr, false) <= 0) {
        return;
    }
    transferArrayConvertingRead(
        reader, kComponentSlotTypeName, true, [&](uint32_t n) { components.resizeExact(n); },
        [&](uint32_t k) { transferComponentSlotConvertingRead(reader, components[k]); },
        [&](uint32_t k, TypeConverterFn converter) { converter(&components[k], reader); });
    reader.endField();
}

void transferComponentSlotsRemap(ReferenceRemapper& remapper, ComponentSlotVector& components) {
    for (size_t i = 0; i < components.size(); ++i) {
        remapper.remapReference(components[i].component, remapper.getCurrentMetaFlags());
    }
}

} // namespace

const char* makeReferenceTypeName(const char* className, String& cache) {
    if (cache.empty()) {
        cache = "Link<";
        cache += className;
        cache += ">";
    }
    return cache.c_str();
}

const char* Component::getReferenceTypeName() {
    static String cache;
    return makeReferenceTypeName(kClassName, cache);
}

const char* Entity::getReferenceTypeName() {
    static String cache;
    return makeReferenceTypeName(kClassName, cache);
}

template <typename Kind> void Component::transfer(Kind& kind) {
    ContentObject::transfer(kind);
    if (kind.hasFlag(kTransferSkipEntityLinks)) {
        return;
    }
    transferObjectReferenceField(kind, owner, kEntityOwnerFieldName, Entity::getReferenceTypeName(),
                                 kEntityLinkMetaFlags);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(Component, Component::kClassName);

template <typename Kind> void Entity::transfer(Kind& kind) {
    ContentObject::transfer(kind);
    kind.setVersion(kEntityTransferVersion);
    if (!kind.hasFlag(kTransferSkipEntityLinks)) {
        if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
            transferComponentSlotsTypeTree(kind, components);
        } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
            transferComponentSlotsConvertingRead(kind, components);
        } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
            kind.pushMetaFlags(kEntityLinkMetaFlags);
            transferComponentSlotsRemap(kind, components);
            kind.popMetaFlags();
        } else {
            transferComponentSlotsStream(kind, components);
        }
    }
    kind.transfer(layer, kEntityLayerFieldName);
    transferSharedTextField(kind, name, kNameFieldName, getMemoryLabel(), 0);
    kind.transfer(tag, kEntityTagFieldName);
    bool activeSwitch = active != 0;
    kind.transfer(activeSwitch, kEntityActiveFieldName);
    if constexpr (Kind::kIsReading) {
        active = activeSwitch ? 1 : 0;
    }
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // Older data stored persistent entities as inactive.
        if (kind.isVersionAtMost(3) && isPersistent()) {
            active = 1;
        }
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(Entity, Entity::kClassName);

} // namespace vireo
