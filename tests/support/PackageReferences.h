#pragma once
// The references of objects being written into a test package: a persistent-object provider that answers
// each instance id with the (file id, local id) pair the test gave it (file id 0 is the package being
// written, n the package's external n), so that the stream write of live objects stores references as a
// package does; and, for reading such a package back, each stored (file id, local id) pair with the instance
// id the test gives the object read from it. Everything else it is asked answers nothing.

#include "core/containers/DynamicArray.h"
#include "core/objects/PersistentObjectProvider.h"
#include "serialize/TransferFlags.h"
#include "support/PackageWriter.h"

#include <cstdint>
#include <map>
#include <utility>

namespace vireo {

class PackageReferenceMap : public PersistentObjectProvider {
public:
    Object* loadObject(int32_t) override { return nullptr; }
    Object* loadObjectFromAnyThread(int32_t) override { return nullptr; }
    bool isKnownInstance(int32_t) override { return false; }
    FileReference getFileReference(int32_t instanceId) override {
        auto found = pairs.find(instanceId);
        return found != pairs.end() ? found->second : FileReference{0, 0};
    }
    int32_t instanceIdFromFileReference(int32_t fileId, int32_t localId) override {
        auto found = readIds.find({fileId, localId});
        return found != readIds.end() ? found->second : 0;
    }
    void forgetInstance(int32_t, bool) override {}

    std::map<int32_t, FileReference> pairs;
    std::map<std::pair<int32_t, int32_t>, int32_t> readIds;
};

// Writes object's data with its references as the map's pairs, in either byte order.
inline DynamicArray<uint8_t> writeObjectDataWithReferences(Object& object, bool bigEndian,
                                                           PackageReferenceMap& references) {
    PersistentObjectProvider* previous = getPersistentObjectProvider();
    setPersistentObjectProvider(&references);
    DynamicArray<uint8_t> data = writeObjectData(object, bigEndian, kTransferRemapReferences);
    setPersistentObjectProvider(previous);
    return data;
}

} // namespace vireo
