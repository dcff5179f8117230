#pragma once
// Shader look-up by name: the process-wide ShaderLookupManager (manager-table slot 4), which maps the
// instance ids of all the game's shaders to their names and keeps a name index rebuilt after every read; a
// fixed table of former shader names that still find their shaders; and findShaderForReference, the
// look-up the compiler uses for the fallbacks, dependencies and pass references a source names.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

#include <cstdint>
#include <map>

namespace vireo {

class Shader;

class ShaderLookupManager : public GlobalManager {
public:
    static constexpr int32_t kClassId = 94;
    // The name the manager table binds slot 4 to.
    static constexpr char kClassName[] = "ShaderLookupManager";

    ShaderLookupManager(MemoryLabel label, ObjectCreationMode mode);
    ~ShaderLookupManager() override;
    int32_t getClassId() const override { return kClassId; }

    // nameIndex := (name, id) for every entry of shaderNames, in id order.
    void rebuildNameIndex();
    // The shaders stored under exactly this name, in index order: the first that resolves, replaced by
    // every later one that resolves unless that one carries kShaderKeptByLookupFlags. Null when none.
    Shader* findAllByName(const String& name) const;
    // findAllByName, then, when nothing was found and the name is a former shader name, the same for its
    // current name.
    Shader* findShaderByName(const String& name) const;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // The stored part: shader instance id -> name, ascending id.
    TreeMap<int32_t, String> shaderNames;
    // Name -> id, equal names in insertion order; rebuilt after every read.
    std::multimap<String, int32_t, std::less<String>,
                  LabeledAllocator<std::pair<const String, int32_t>, kMemLabelTreeMapNodes>>
        nameIndex;

private:
    template <typename Reader> void readNames(Reader& reader);
};

// The stored field names.
inline constexpr char kShaderLookupNamesFieldName[] = "shaderNames";

// The manager in slot 4, or null.
ShaderLookupManager* getShaderLookupManager();

// The current name of a former shader name (byte for byte, case sensitive), or null.
const char* findCurrentShaderName(const char* name);
inline constexpr int kShaderOldNameCount = 37;
struct ShaderOldName {
    const char* oldName;
    const char* currentName;
};
extern const ShaderOldName kShaderOldNames[kShaderOldNameCount];

// The shader a source names. With resolveFromList only the shaders of referencedShaders are candidates
// (by declared name, or by the current name of a former name); else the manager's look-up, and the found
// shader's id joins referencedShaders once. The found shader is compiled first when it dropped its parsed
// form; the compiler's current-shader name is kept. Null when nothing is found.
Shader* findShaderForReference(const char* name, DynamicArray<int32_t>& referencedShaders,
                               bool resolveFromList);

// Makes the compiler resolve the names a source uses through findShaderForReference.
void installShaderLookupIntoCompiler();

Object* createShaderLookupManagerObject(MemoryLabel label, ObjectCreationMode mode);
// Class 94, derived from GlobalManager (registered first when missing).
void registerShaderLookupManagerClass();

} // namespace vireo
