#pragma once
// Cloning: a run-time copy of an engine object -- of its whole entity hierarchy when the source is an
// entity or a component of one, of the object alone otherwise. Every source object is written into a
// memory buffer with its stream transfer and read back into a fresh object of the same class; then every
// reference between objects of the cloned set is redirected to the corresponding clone, while references
// to objects outside the set (assets, other scene objects) stay as they were. The hierarchy links of the
// clones are built directly (the transfers leave them out), so the clone of the source is the root of a
// hierarchy of its own.

#include "core/containers/DynamicArray.h"
#include "math/Quaternion.h"
#include "math/Vector.h"
#include "serialize/PagedStream.h"
#include "serialize/ReferenceRemapper.h"

#include <cstdint>

namespace vireo {

class Entity;
class Object;
class Transform;

// Appended to the source's name to name the clone.
inline constexpr char kCloneNameSuffix[] = " (copy)";
// The map's initial capacity and the buffer's page size.
inline constexpr size_t kCloneMapInitialCapacity = 64;
inline constexpr uint32_t kCloneBufferPageSize = 256;
// The map and the buffer live for one call.
inline constexpr MemoryLabel kMemLabelCloning = kMemLabelDefault;

struct ClonePair {
    int32_t sourceId;
    int32_t cloneId;
};

// (source instance id, clone instance id) pairs, sorted by source id and unique by it.
class CloneMap {
public:
    CloneMap() : pairs(kMemLabelCloning) {}

    void reserve(size_t count) { pairs.reserve(count); }
    // Inserts the pair at its sorted place; false (nothing changed) when the source id is present already.
    bool insert(int32_t sourceId, int32_t cloneId);
    // The clone id of a source id, or 0 when the source is not in the map.
    int32_t findClone(int32_t sourceId) const;
    // Sorts the pairs by source id (insert keeps them sorted already, so this changes nothing then).
    void sortBySource();

    size_t size() const { return pairs.size(); }
    const ClonePair& operator[](size_t index) const { return pairs[index]; }
    const ClonePair* begin() const { return pairs.begin(); }
    const ClonePair* end() const { return pairs.end(); }

private:
    DynamicArray<ClonePair> pairs;
};

// A growable memory stream of 256-byte pages, allocated on demand and freed with the buffer; written as a
// paged output, read back through a block-list input over its pages.
class CloneBuffer : public PagedOutput {
public:
    CloneBuffer() : pages(kMemLabelCloning) {}
    ~CloneBuffer() override;

    bool setLength(uint32_t bytes) override;
    void mapPage(uint32_t index, uint8_t*& begin, uint8_t*& end) override;
    void releasePage(uint32_t) override {}
    uint32_t pageSize() const override { return kCloneBufferPageSize; }

    // Forgets the contents; the pages stay for the next object.
    void rewind() { length = 0; }
    uint32_t getLength() const { return length; }
    const uint8_t* const* getPages() const { return pages.data(); }
    size_t getPageCount() const { return pages.size(); }

    // Writes the object's stream form (Object::transferStreamWrite) from the start of the buffer; false
    // (reported) when the write failed.
    bool writeObject(Object& object, uint32_t flags);
    // Reads the buffer's contents into the object (Object::transferStreamRead); false (reported) when the
    // read ran past the end.
    bool readObject(Object& object, uint32_t flags);

private:
    DynamicArray<uint8_t*> pages;
    uint32_t length = 0;
};

// The reference remapping of a clone: an id of a source object of the set becomes its clone's id, any
// other id stays.
class CloneRemapper : public ReferenceRemapFunctor {
public:
    explicit CloneRemapper(const CloneMap& cloneMap) : map(cloneMap) {}
    int32_t remap(int32_t instanceId, uint32_t metaFlags) override;

    const CloneMap& map;
};

// Clones (cloneIntoMap), names the clone after the source with kCloneNameSuffix, awakens all clones
// (awakeClones) and returns the clone of the source; null (reported) for a null source or a failed clone.
Object* cloneObject(Object* source);
// As cloneObject; after the naming, the clone's transform (its entity's for a component) is placed at the
// world position and rotation (a user-interface transform is first awoken with mode 0), before the awake.
Object* cloneObjectAt(Object* source, const Vector3& position, const Quaternion& rotation);

// Builds the clone set in map and copies the data; returns the clone of the source, or null when the source
// has none in the map. The clones are registered but not awake.
Object* cloneIntoMap(Object* source, CloneMap& map);
// Clones the entity, its components and, below transform, its whole hierarchy (clone links made directly:
// components owned by their entity, children in the source's order with their parent set). Returns the
// clone of transform (null without one). The pairs go into map.
Transform* cloneEntityHierarchy(Entity* entity, Transform* transform, CloneMap& map);
// For every pair in map order: the clone's inherited flags become 0 (an entity's component flags and
// entity-list membership are brought up to date, as after a load), and the clone joins a pending list
// that then awakens them all with mode 4, group by group.
void awakeClones(const CloneMap& map);

// Copies the managed instance data of a script component into its clone. The scripting bridge installs
// it; without it, script components are cloned with their stored fields only.
using CloneScriptDataCopy = void (*)(Object& clone, Object& source);
void setCloneScriptDataCopy(CloneScriptDataCopy copy);

} // namespace vireo
