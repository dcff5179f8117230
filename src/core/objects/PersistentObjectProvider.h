#pragma once
// The core's view of the store of persistent objects (the resource database): the core asks it for
// positive instance ids that are not in memory and for the file references of ids, and tells it when a
// persistent object is destroyed. The resource database implements this interface and installs itself;
// with none installed nothing is stored.

#include "core/objects/InstanceIds.h"

#include <cstdint>

namespace vireo {

class Object;
template <typename T> class DynamicArray;

// Where a stored object lives: the index of its file in the referring package and its local id there.
struct FileReference {
    int32_t fileIndex;
    int32_t localId;
};

// One object stored in a package: its class id and the instance id it has (or will have) in memory.
struct StoredObjectEntry {
    int32_t classId;
    int32_t instanceId;
};

class PersistentObjectProvider {
public:
    virtual ~PersistentObjectProvider() = default;

    // The live object of a positive id, loaded from its package on the main thread when needed; null when
    // the id is unknown or the load fails.
    virtual Object* loadObject(int32_t instanceId) = 0;
    // The same from any thread; the object read is integrated on the main thread later.
    virtual Object* loadObjectFromAnyThread(int32_t instanceId) = 0;
    // True when the id is loaded or can be found in an open package.
    virtual bool isKnownInstance(int32_t instanceId) = 0;
    // The (file index, local id) pair of an id stored in a package, else (0, 0).
    virtual FileReference getFileReference(int32_t instanceId) = 0;
    // The instance id that a pair of the package being read names.
    virtual int32_t instanceIdFromFileReference(int32_t fileIndex, int32_t localId) = 0;
    // Forgets a destroyed id; markUnloaded marks its package entry as unloaded.
    virtual void forgetInstance(int32_t instanceId, bool markUnloaded) = 0;
    // Appends every object stored in the package of that path, in the package's order, holding the
    // store's lock while it reads the index; nothing when no package has that path.
    virtual void listStoredObjects(const char* packagePath, DynamicArray<StoredObjectEntry>& out) {
        (void)packagePath;
        (void)out;
    }
    // The class id an open package stores for the id, read from its index without loading the object; 0
    // when the id is stored nowhere the provider knows.
    virtual int32_t storedClassIdOf(int32_t instanceId) {
        (void)instanceId;
        return 0;
    }
    // Under the store's lock: new positive instance ids continue at 10000 or above, and run-time ids below
    // the low reserve (reserveLowRuntimeIds).
    virtual void raiseIdCounterFloor() { reserveLowRuntimeIds(); }
};

// Installs the process-wide provider (null: nothing is stored). The provider stays owned by the caller.
void setPersistentObjectProvider(PersistentObjectProvider* provider);
PersistentObjectProvider* getPersistentObjectProvider();

// Forwarders that answer as an empty store when no provider is installed: null, false, (0, 0), 0.
Object* providerLoadObject(int32_t instanceId);
Object* providerLoadObjectFromAnyThread(int32_t instanceId);
bool providerIsKnownInstance(int32_t instanceId);
// The class id of a live object, else the class id its package stores for it (no load); 0 when unknown.
int32_t classIdOfInstanceWithoutLoading(int32_t instanceId);
void providerForgetInstance(int32_t instanceId, bool markUnloaded);
// Used by the transfers of object references.
FileReference getFileReferenceOfInstance(int32_t instanceId);
void getFileReferenceOfInstance(int32_t instanceId, FileReference& out);
int32_t instanceIdFromFileReference(int32_t fileIndex, int32_t localId);

} // namespace vireo
