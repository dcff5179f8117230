#pragma once
// The built-in resource index: the engine's fixed set of default resources (shaders, textures, meshes,
// materials, a font and scripts) stored in the built-in package, found by name and class. Each entry knows
// its local id in the package and the instance id the resource database gives it; the first look-up of an
// entry loads it.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"

#include <cstdint>
#include <string_view>

namespace vireo {

class Object;

struct BuiltinResourceEntry {
    const char* name;
    // Looked up by class name (-1 while that class is not registered).
    int32_t classId;
    int32_t localId;
    int32_t instanceId;
};

// The number of built-in resources.
inline constexpr size_t kBuiltinResourceCount = 84;
// The name shared by the default font and its material and texture.
inline constexpr char kBuiltinFontResourceName[] = "fonts/gui";
static_assert(sizeof(kBuiltinFontResourceName) - 1 == 9);

class BuiltinResourceIndex {
public:
    // Sets path, adds the entries (asking the resource database for their instance ids), then sorts them by
    // name and class id. A second fill starts over.
    void fill();
    // The loaded resource of exactly this name and class id; null without a report when there is no such
    // entry, null with a report when its object cannot be loaded or has another class.
    Object* find(int32_t classId, std::string_view name) const;

    const DynamicArray<BuiltinResourceEntry>& getEntries() const { return entries; }
    const String& getPath() const { return path; }

private:
    DynamicArray<BuiltinResourceEntry> entries;
    String path;
};

// The process-wide index: created by a start-up callback, filled once the graphics device exists, freed at
// shutdown. Null outside that time.
BuiltinResourceIndex* getBuiltinResourceIndex();
void createBuiltinResourceIndex();
void destroyBuiltinResourceIndex();

} // namespace vireo
