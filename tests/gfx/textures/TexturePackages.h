#pragma once
// Texture tests' package helpers: an object read back from a package held in memory, as the resource
// layer reads one (a new object, created for loading); stream writes and reads come from
// support/ObjectStreams.h.

#include "core/objects/Object.h"
#include "resources/PackageFormat.h"
#include "resources/PackageReader.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "support/ObjectStreams.h"
#include "support/PackageWriter.h"

#include <vector>

namespace vireo {

// Object localId of the package, read under instanceId, or null.
inline Object* readTexturePackageObject(const DynamicArray<uint8_t>& bytes, int32_t localId,
                                        int32_t instanceId) {
    std::vector<const uint8_t*> blocks;
    for (size_t at = 0; at < bytes.size(); at += kPackageMemoryPageSize) {
        blocks.push_back(bytes.data() + at);
    }
    PackageFile package;
    if (!package.openMemory(blocks.data(), static_cast<uint32_t>(bytes.size()), 0, 0, String("textures"))) {
        return nullptr;
    }
    Object* object = nullptr;
    const TypeTree* stored = nullptr;
    bool converted = false;
    package.readObject(localId, instanceId, kCreateForLoad, true, stored, converted, object);
    return object;
}

// A package of the one object (its class's type tree included), little-endian unless asked.
inline DynamicArray<uint8_t> writeTexturePackage(Object& object, bool bigEndian = false) {
    PackageWriter writer(kPackageNewestFormatVersion, bigEndian);
    writer.addClassType(object);
    writer.addLiveObject(1, object);
    return writer.write();
}

} // namespace vireo
