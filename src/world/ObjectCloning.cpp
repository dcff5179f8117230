/*
 * Clones an object, or a whole entity hierarchy, in stages that share a CloneMap of source and
 * clone instance ids. First the empty clones are produced, linked to one another and recorded in
 * the map; then the data of each source is written to a CloneBuffer, read into its clone, and the
 * clone's references are remapped through the same map. The entry points name and place the result
 * after that copy and awake the clones last. The map holds ids rather than pointers, so the later
 * stages look the objects up again.
 */
#include "world/ObjectCloning.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/strings/StringUtilities.h"
#include "serialize/PagedSources.h"
#include "serialize/PendingObjectList.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TransferFlags.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// The script component class: its clones also get the managed instance data.
constexpr int32_t kCloneScriptComponentClassId = 114;

// Null until setCloneScriptDataCopy is called; cloneProduce then makes script components without
// the managed data.
CloneScriptDataCopy g_cloneScriptDataCopy = nullptr;

void cloneReport(const char* message, const char* detail, int32_t instanceId, int line) {
    reportDiagnostic(message, detail, __FILE__, line, kDiagnosticError, instanceId, 0);
}

// A fresh registered object of the source's class, with the script data copied for script components.
// Null (reported) when the class cannot produce one.
Object* cloneProduce(Object& source) {
    const int32_t classId = source.getClassId();
    // The clone has to be registered, because the later stages find it by the instance id kept in
    // the map.
    Object* clone = produceObject(classId, 0, source.getMemoryLabel(), kCreateRegistered);
    if (clone == nullptr) {
        cloneReport("The object's class cannot make a clone", getClassName(classId).c_str(),
                    source.getInstanceId(), __LINE__);
        return nullptr;
    }
    if (isDerivedFrom(classId, kCloneScriptComponentClassId) && g_cloneScriptDataCopy != nullptr) {
        g_cloneScriptDataCopy(*clone, source);
    }
    return clone;
}

// The transform of a clone: its own entity's for a component, the entity's for an entity.
Transform* cloneTransformOf(Object* clone) {
    Entity* entity = nullptr;
    const int32_t classId = clone->getClassIdBits();
    if (isDerivedFrom(classId, Entity::kClassId)) {
        entity = static_cast<Entity*>(clone);
    } else if (isDerivedFrom(classId, Component::kClassId)) {
        entity = static_cast<Component*>(clone)->getEntity();
    }
    return entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
}

// Applied only to the object an entry point returns, and only after the data copy. Clones further
// down the hierarchy do not get the suffix.
void cloneNameAfterSource(Object& clone, Object& source) {
    String name(source.getName());
    name += kCloneNameSuffix;
    clone.setName(name.c_str());
}

} // namespace

// ---- CloneMap -------------------------------------------------------------------------------------------

bool CloneMap::insert(int32_t sourceId, int32_t cloneId) {
    // Inserting at the lower bound keeps the pairs ascending, which findClone's binary search
    // needs. With sources 10 and 30 stored, 20 stops at 30 and goes in at index 1, while a second
    // 10 is refused and the first clone id stays.
    const ClonePair* position =
        std::lower_bound(pairs.begin(), pairs.end(), sourceId,
                         [](const ClonePair& pair, int32_t id) { return pair.sourceId < id; });
    if (position != pairs.end() && position->sourceId == sourceId) {
        return false;
    }
    pairs.insert(static_cast<size_t>(position - pairs.begin()), ClonePair{sourceId, cloneId});
    return true;
}

int32_t CloneMap::findClone(int32_t sourceId) const {
    const ClonePair* position =
        std::lower_bound(pairs.begin(), pairs.end(), sourceId,
                         [](const ClonePair& pair, int32_t id) { return pair.sourceId < id; });
    // 0 means that the source has no clone, and the callers test for it.
    return position != pairs.end() && position->sourceId == sourceId ? position->cloneId : 0;
}

void CloneMap::sortBySource() {
    // Restores the ascending order both binary searches rely on; pairs added through insert
    // already have it.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const ClonePair& a, const ClonePair& b) { return a.sourceId < b.sourceId; });
}

// ---- CloneBuffer ----------------------------------------------------------------------------------------

CloneBuffer::~CloneBuffer() {
    // The buffer owns its pages, so they are freed here under the label mapPage allocated them
    // with.
    for (uint8_t* page : pages) {
        freeLabeled(page, kMemLabelCloning);
    }
    pages.freeStorage();
}

bool CloneBuffer::setLength(uint32_t bytes) {
    // Only mapped pages can back the length: with two pages, anything up to twice
    // kCloneBufferPageSize is accepted and one byte more is refused. The product is formed in 64
    // bits so that it cannot wrap.
    if (static_cast<uint64_t>(bytes) > static_cast<uint64_t>(pages.size()) * kCloneBufferPageSize) {
        return false;
    }
    length = bytes;
    return true;
}

void CloneBuffer::mapPage(uint32_t index, uint8_t*& begin, uint8_t*& end) {
    // Fills the gap up to index, so asking for page 2 of an empty buffer allocates pages 0, 1 and
    // 2. Pages that exist are handed out again without allocating.
    while (pages.size() <= index) {
        auto* page = static_cast<uint8_t*>(allocateLabeled(
            kCloneBufferPageSize, alignof(uint32_t), kMemLabelCloning, kAllocNoFlags, __FILE__, __LINE__));
        if (page == nullptr) {
            // A null range tells the caller that the page is not available. Pages added before the
            // failure stay in the list.
            begin = nullptr;
            end = nullptr;
            return;
        }
        pages.pushBack(page);
    }
    begin = pages[index];
    end = begin + kCloneBufferPageSize;
}

bool CloneBuffer::writeObject(Object& object, uint32_t flags) {
    // The buffer holds one object at a time, so each write starts again from the beginning.
    rewind();
    StreamWriter writer(flags, kTargetPlatformRunning, 0);
    writer.cursor.open(this);
    object.transferStreamWrite(writer);
    // Taken before finish, to be compared with the length the buffer holds afterwards. A mismatch
    // counts as a failed write, and the caller then skips the read.
    const uint32_t written = writer.cursor.position();
    if (!writer.cursor.finish() || length != written) {
        cloneReport("The object could not be written into the clone buffer",
                    getClassName(object.getClassId()).c_str(), object.getInstanceId(), __LINE__);
        return false;
    }
    return true;
}

bool CloneBuffer::readObject(Object& object, uint32_t flags) {
    // The input ends at length, not at the end of the pages. If an earlier object took 500 bytes
    // and this one 120, the remaining 380 old bytes are outside the readable range. The flags must
    // equal those of the write, or the fields would not line up.
    BlockListPagedInput source(getPages(), length, kCloneBufferPageSize);
    StreamReader reader(flags);
    reader.cursor.open(&source, 0, length);
    object.transferStreamRead(reader);
    const uint32_t end = reader.cursor.close();
    // Only an overrun or a failed cursor is an error; ending before length is accepted.
    if (end > length || reader.cursor.hasFailed()) {
        String detail;
        formatString(detail, "%s: read up to byte %u of %u", getClassName(object.getClassId()).c_str(), end,
                     length);
        cloneReport("Reading the clone ran past the copied data", detail.c_str(), object.getInstanceId(),
                    __LINE__);
        return false;
    }
    return true;
}

// ---- CloneRemapper --------------------------------------------------------------------------------------

int32_t CloneRemapper::remap(int32_t instanceId, uint32_t metaFlags) {
    (void)metaFlags;
    if (instanceId == 0) {
        return 0;
    }
    const int32_t clone = map.findClone(instanceId);
    // References inside the cloned set move to the clones and those outside it keep their target.
    // With source 10 cloned as 52, a reference to 10 becomes 52, and one to an unrelated object 77
    // stays 77.
    return clone != 0 ? clone : instanceId;
}

// ---- building the clone set ------------------------------------------------------------------------------

Transform* cloneEntityHierarchy(Entity* entity, Transform* transform, CloneMap& map) {
    if (entity == nullptr) {
        return nullptr;
    }
    auto* newEntity =
        static_cast<Entity*>(produceObject(Entity::kClassId, 0, entity->getMemoryLabel(), kCreateRegistered));
    if (newEntity == nullptr) {
        cloneReport("No entity could be made for the clone", entity->getName(), entity->getInstanceId(),
                    __LINE__);
        return nullptr;
    }
    // Recorded before the children are visited, so a hierarchy that loops back to this entity
    // finds it in the map and the recursion stops.
    map.insert(entity->getInstanceId(), newEntity->getInstanceId());

    ComponentSlotVector& slots = newEntity->getComponentSlots();
    // Makes room for the source's component count, then empties the list, since the clones are
    // appended one by one below.
    slots.resizeExact(entity->getComponentCount());
    slots.clear();
    for (size_t i = 0; i < entity->getComponentCount(); ++i) {
        Component* component = entity->getComponentAt(i);
        if (component == nullptr) {
            continue;
        }
        auto* clone = static_cast<Component*>(cloneProduce(*component));
        // A component whose class cannot make a clone is left out and gets no pair, so references
        // to it are not remapped.
        if (clone == nullptr) {
            continue;
        }
        newEntity->appendComponentSlot(clone);
        map.insert(component->getInstanceId(), clone->getInstanceId());
    }

    if (transform == nullptr) {
        return nullptr;
    }
    // Looked up on the new entity, so it can only be found once the component loop above has added
    // the cloned transform.
    auto* newTransform = static_cast<Transform*>(newEntity->getTransform());
    if (newTransform == nullptr) {
        return nullptr;
    }
    newTransform->children.clear();
    newTransform->children.reserve(transform->getChildCount());
    for (size_t i = 0; i < transform->getChildCount(); ++i) {
        Transform* child = transform->getChild(i);
        Entity* childEntity = child != nullptr ? child->getEntity() : nullptr;
        // A child without an entity, or one met before (a broken hierarchy that loops), is left out.
        if (childEntity == nullptr || map.findClone(childEntity->getInstanceId()) != 0) {
            continue;
        }
        Transform* childClone = cloneEntityHierarchy(childEntity, child, map);
        if (childClone == nullptr) {
            continue;
        }
        // Both directions are set by hand: the child goes into the new parent's list and the
        // parent into the child. The topmost clone gets no parent here.
        LazyObjectReference link;
        link.setObject(childClone);
        newTransform->children.pushBack(link);
        childClone->parent.setObject(newTransform);
    }
    return newTransform;
}

Object* cloneIntoMap(Object* source, CloneMap& map) {
    if (source == nullptr) {
        cloneReport("Cannot clone a null object", nullptr, 0, __LINE__);
        return nullptr;
    }
    map.reserve(kCloneMapInitialCapacity);

    Entity* entity = nullptr;
    const int32_t classId = source->getClassIdBits();
    if (isDerivedFrom(classId, Entity::kClassId)) {
        entity = static_cast<Entity*>(source);
    } else if (isDerivedFrom(classId, Component::kClassId)) {
        // A component whose owner does not resolve is cloned as a single object.
        entity = static_cast<Component*>(source)->getEntity();
    }
    // Cloning a component therefore clones its whole entity with all children. The lookup at the
    // end still returns the clone of the component itself, not of the entity.
    if (entity != nullptr) {
        cloneEntityHierarchy(entity, static_cast<Transform*>(entity->getTransform()), map);
    } else if (Object* clone = cloneProduce(*source)) {
        map.insert(source->getInstanceId(), clone->getInstanceId());
    }
    map.sortBySource();

    // The data, in ascending source id. Flag kTransferSkipEntityLinks leaves out the owner, component,
    // children and parent links, so the links made above stay.
    CloneBuffer buffer;
    ReferenceRemapper remapper(kTransferSkipEntityLinks, true);
    CloneRemapper cloneRemapper(map);
    remapper.functor = &cloneRemapper;
    // This loop starts only when all clones exist, so a reference to an object with a higher
    // source id can be remapped as well as one to a lower id.
    for (const ClonePair& pair : map) {
        Object* original = findObjectByInstanceId(pair.sourceId);
        Object* clone = findObjectByInstanceId(pair.cloneId);
        if (original == nullptr || clone == nullptr) {
            continue;
        }
        if (buffer.writeObject(*original, kTransferSkipEntityLinks)) {
            buffer.readObject(*clone, kTransferSkipEntityLinks);
        }
        // Has to follow the read, which fills the clone with the source's ids.
        clone->transferRemapReferences(remapper);
    }

    const int32_t cloneId = map.findClone(source->getInstanceId());
    return cloneId != 0 ? findObjectByInstanceId(cloneId) : nullptr;
}

void awakeClones(const CloneMap& map) {
    PendingObjectList pending(kMemLabelCloning);
    for (const ClonePair& pair : map) {
        Object* clone = findObjectByInstanceId(pair.cloneId);
        if (clone == nullptr) {
            continue;
        }
        // Cleared before afterLoad, so the entity handling below starts without inherited flags.
        clone->setInheritedFlags(0);
        if (isDerivedFrom(clone->getClassIdBits(), Entity::kClassId)) {
            // A clone arrives as a loaded entity does: its components' flags collected and, when it is
            // active in the hierarchy, a place in the entity lists.
            static_cast<Entity*>(clone)->afterLoad();
        }
        pending.add(clone);
    }
    // Awaking waits until the loop has prepared all the clones, so an awake that reaches another
    // clone of the set finds its data copied and its entity set up.
    pending.awakeAll(kAwakeFieldsCopied);
}

// ---- entry points -----------------------------------------------------------------------------------------

Object* cloneObject(Object* source) {
    CloneMap map;
    Object* clone = cloneIntoMap(source, map);
    if (clone == nullptr) {
        return nullptr;
    }
    // The name is set after the copy, which would otherwise bring in the source's data over it,
    // and before the awake, so callbacks already see the final name.
    cloneNameAfterSource(*clone, *source);
    awakeClones(map);
    return clone;
}

Object* cloneObjectAt(Object* source, const Vector3& position, const Quaternion& rotation) {
    CloneMap map;
    Object* clone = cloneIntoMap(source, map);
    if (clone == nullptr) {
        return nullptr;
    }
    cloneNameAfterSource(*clone, *source);
    // Placement comes before awakeClones, so the clones awake at their final position. A clone
    // without an entity has no transform, and position and rotation are then ignored.
    if (Transform* transform = cloneTransformOf(clone)) {
        if (transform->getClassIdBits() == kUiAnchoredRectClassId) {
            // A transform of this class is awoken ahead of its placement; the others are first
            // awoken by awakeClones.
            transform->awake(kAwakeDefault);
        }
        transform->setWorldPosition(position);
        transform->setWorldRotation(rotation);
    }
    awakeClones(map);
    return clone;
}

void setCloneScriptDataCopy(CloneScriptDataCopy copy) {
    // Replaces the previous hook; passing null turns the script data copy off.
    g_cloneScriptDataCopy = copy;
}

} // namespace vireo
