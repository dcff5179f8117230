/*
 * Finds shaders by name for the compiler and for other callers. The manager stores a map from
 * instance id to name, which is what gets serialized, and derives a name-to-id index from it, so
 * each path that reads or remaps the map ends by rebuilding the index. A compile reaches the
 * look-up through the installed resolver, which either searches the manager and records the found
 * id in the caller's list, or searches that list alone. Ids are resolved to objects at look-up
 * time, so entries whose object is not there are passed over.
 */
#include "gfx/shaders/ShaderLookup.h"

#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/Shader.h"
#include "gfx/shaders/compiler/ShaderCompiler.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/ObjectReference.h"
#include "serialize/ByteSwap.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/StringTransfers.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace vireo {

// Shaders that were renamed: sources and scripts that still use the former name find the shader.
const ShaderOldName kShaderOldNames[kShaderOldNameCount] = {
    {"Plain/Diffuse", "Lit/Diffuse"},
    {"Plain/Specular", "Lit/Specular"},
    {"Plain/Bumped Diffuse", "Lit/Bumped Diffuse"},
    {"Plain/Bumped Specular", "Lit/Bumped Specular"},
    {"Plain/Vertex Lit", "Lit/Vertex Lit"},
    {"Plain/Parallax Diffuse", "Lit/Parallax Diffuse"},
    {"Plain/Parallax Specular", "Lit/Parallax Specular"},
    {"Plain/Decal", "Lit/Decal"},
    {"Plain/Self-Lit Diffuse", "Lit/Self-Lit Diffuse"},
    {"Plain/Self-Lit Specular", "Lit/Self-Lit Specular"},
    {"Plain/Reflective Diffuse", "Lit/Reflective Diffuse"},
    {"Plain/Reflective Specular", "Lit/Reflective Specular"},
    {"Plain/Reflective Vertex Lit", "Lit/Reflective Vertex Lit"},
    {"Glass/Diffuse", "Translucent/Diffuse"},
    {"Glass/Specular", "Translucent/Specular"},
    {"Glass/Bumped Diffuse", "Translucent/Bumped Diffuse"},
    {"Glass/Bumped Specular", "Translucent/Bumped Specular"},
    {"Glass/Vertex Lit", "Translucent/Vertex Lit"},
    {"Glass/Parallax Diffuse", "Translucent/Parallax Diffuse"},
    {"Glass/Parallax Specular", "Translucent/Parallax Specular"},
    {"Stencilled/Diffuse", "Cutout/Diffuse"},
    {"Stencilled/Specular", "Cutout/Specular"},
    {"Stencilled/Bumped Diffuse", "Cutout/Bumped Diffuse"},
    {"Stencilled/Bumped Specular", "Cutout/Bumped Specular"},
    {"Stencilled/Vertex Lit", "Cutout/Vertex Lit"},
    {"Stencilled/Soft Edge", "Cutout/Soft Edge"},
    {"Baked/Diffuse", "Lightmapped/Diffuse"},
    {"Baked/Specular", "Lightmapped/Specular"},
    {"Baked/Bumped Diffuse", "Lightmapped/Bumped Diffuse"},
    {"Baked/Bumped Specular", "Lightmapped/Bumped Specular"},
    {"Baked/Vertex Lit", "Lightmapped/Vertex Lit"},
    {"Effects/Additive", "Particles/Additive"},
    {"Effects/Blended", "Particles/Blended"},
    {"Effects/Multiply", "Particles/Multiply"},
    {"Effects/Soft Additive", "Particles/Soft Additive"},
    {"Sky/Cube", "Backdrop/Cube"},
    {"Sky/Six Sided", "Backdrop/Six Sided"},
};

namespace {

// These names describe the stored layout in the type tree, and the converting read looks fields up
// by the same names. Changing one changes how stored data is matched.
constexpr char kShaderLookupMapTypeName[] = "map";
constexpr char kShaderLookupPairTypeName[] = "pair";
constexpr char kShaderLookupKeyFieldName[] = "first";
constexpr char kShaderLookupValueFieldName[] = "second";
constexpr char kShaderLookupReferenceTypeName[] = "Link<Shader>";
// The smallest stored pair: a reference and an empty string.
constexpr uint32_t kShaderLookupMinPairBytes = 12;

void shaderLookupWriteCount(StreamWriter& writer, size_t count) {
    uint32_t value = static_cast<uint32_t>(count);
    // The count is swapped by hand because writeValue gets a plain integer here: a count of 3
    // becomes 0x03000000 when the target has the other byte order.
    if (writer.hasFlag(kTransferSwapBytes)) {
        value = byteSwap32(value);
    }
    writer.writeValue(value);
}

template <typename Reader>
void shaderLookupReadPair(Reader& reader, ObjectReference& reference, String& name) {
    // The byte order is a compile-time property of the reader, so each instantiation holds just
    // one of the two branches.
    if constexpr (Reader::kSwapsBytes) {
        transferObjectReferenceStreamReadSwapped(reader, reference);
        transferStringStreamReadSwapped(reader, name);
    } else {
        transferObjectReferenceStreamRead(reader, reference);
        transferStringStreamRead(reader, name);
    }
    // A name can have any length, so the stream is aligned after each pair. The write path aligns
    // at the same place, and the two must stay in step.
    reader.align();
}

Shader* shaderLookupResolve(int32_t id) {
    // Id 0 means no object and is not looked up. The class check comes before the cast because an
    // id may resolve to an object of another class.
    Object* object = id != 0 ? ObjectReference::resolve(id) : nullptr;
    return object != nullptr && isDerivedFrom(object->getClassId(), Shader::kClassId)
               ? static_cast<Shader*>(object)
               : nullptr;
}

bool shaderLookupKeptByFlags(const Shader& shader) {
    // All bits of kShaderKeptByLookupFlags must be set; a shader with only some of them counts as
    // not kept.
    return (shader.getFlags() & kShaderKeptByLookupFlags) == kShaderKeptByLookupFlags;
}

} // namespace

ShaderLookupManager::ShaderLookupManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalManager(label, mode) {}

ShaderLookupManager::~ShaderLookupManager() {
    shaderNames.clear();
    nameIndex.clear();
}

void ShaderLookupManager::rebuildNameIndex() {
    // Walking shaderNames in ascending id order makes equal names sit in the index in id order
    // too, which is the order findAllByName relies on.
    nameIndex.clear();
    for (const auto& entry : shaderNames) {
        nameIndex.emplace(entry.second, entry.first);
    }
}

Shader* ShaderLookupManager::findAllByName(const String& name) const {
    Shader* result = nullptr;
    const auto range = nameIndex.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) {
        Shader* shader = shaderLookupResolve(it->second);
        if (shader == nullptr) {
            continue;
        }
        // The first shader that resolves is taken whatever its flags; after that only one without
        // the full flag set replaces it. With ids 10 (flagged), 20 (not flagged) and 30 (flagged)
        // under one name, 10 is taken, 20 replaces it and 30 does not, so 20 is returned.
        if (result == nullptr || !shaderLookupKeptByFlags(*shader)) {
            result = shader;
        }
    }
    return result;
}

Shader* ShaderLookupManager::findShaderByName(const String& name) const {
    // An exact match goes first, so a shader that really bears a former name is found before the
    // renamed one.
    if (Shader* found = findAllByName(name)) {
        return found;
    }
    const char* current = findCurrentShaderName(name.c_str());
    return current != nullptr ? findAllByName(String(current)) : nullptr;
}

// ---- stored form ----

template <typename Reader> void ShaderLookupManager::readNames(Reader& reader) {
    uint32_t count = 0;
    // The smallest pair size goes along with the count, giving the reader a lower bound on the
    // bytes that many elements need.
    reader.transferElementCount(count, kShaderLookupMinPairBytes);
    shaderNames.clear();
    // The cursor is asked before each pair, so a failed stream ends the loop instead of running
    // through the whole count.
    for (uint32_t i = 0; i < count && !reader.cursor.hasFailed(); ++i) {
        ObjectReference reference;
        String name;
        shaderLookupReadPair(reader, reference, name);
        // The first of equal references stays.
        shaderNames.emplace(reference.instanceId, name);
    }
    rebuildNameIndex();
}

template <typename Kind> void ShaderLookupManager::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        // The nodes nest as map, array, pair, then the two fields, and are closed in reverse
        // order. The array is closed as variable-sized because the number of pairs differs between
        // objects. The local reference and string only supply the field types.
        kind.beginNode(kShaderLookupNamesFieldName, kShaderLookupMapTypeName, &shaderNames, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        kind.beginNode(kArrayElementName, kShaderLookupPairTypeName, nullptr, 0);
        ObjectReference reference;
        transferObjectReferenceField(kind, reference, kShaderLookupKeyFieldName,
                                     kShaderLookupReferenceTypeName);
        String name;
        transferStringField(kind, name, kShaderLookupValueFieldName);
        kind.endNode();
        kind.endNodeVariableSize();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, StreamWriter>) {
        // The count, then for each entry the reference, the name and the alignment, is the exact
        // sequence that readNames takes back in.
        shaderLookupWriteCount(kind, shaderNames.size());
        for (const auto& entry : shaderNames) {
            ObjectReference reference;
            reference.instanceId = entry.first;
            transferObjectReferenceStreamWrite(kind, reference);
            transferStringStreamWrite(kind, entry.second);
            kind.align();
        }
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.beginFieldOrConvert(&shaderNames, kShaderLookupNamesFieldName, kShaderLookupMapTypeName)) {
            // Pairs are read into a temporary array first, since the elements are filled in place
            // by index and a map key cannot be changed once it is inserted.
            DynamicArray<std::pair<ObjectReference, String>> read(kMemLabelTemp);
            const bool present = transferArrayConvertingRead(
                kind, kShaderLookupPairTypeName, true, [&](uint32_t n) { read.resize(n); },
                [&](uint32_t k) {
                    transferObjectReferenceField(kind, read[k].first, kShaderLookupKeyFieldName,
                                                 kShaderLookupReferenceTypeName);
                    transferStringField(kind, read[k].second, kShaderLookupValueFieldName);
                },
                [&](uint32_t k, TypeConverterFn converter) { converter(&read[k], kind); });
            // When the array is absent from the stored data, the present names stay; they are
            // cleared only once there is something to replace them.
            if (present) {
                shaderNames.clear();
                for (const auto& entry : read) {
                    shaderNames.emplace(entry.first.instanceId, entry.second);
                }
            }
            kind.endField();
        }
        rebuildNameIndex();
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        // The ids are the map's keys, so remapping builds a second map and swaps it in. If two old
        // ids map to the same new id, the name of the lower old id stays.
        TreeMap<int32_t, String> remapped;
        for (const auto& entry : shaderNames) {
            ObjectReference reference;
            reference.instanceId = entry.first;
            kind.remapReference(reference, kind.getCurrentMetaFlags());
            remapped.emplace(reference.instanceId, entry.second);
        }
        shaderNames.swap(remapped);
        // The index still holds the old ids at this point, and look-ups would resolve those until
        // it is rebuilt.
        rebuildNameIndex();
    } else {
        readNames(kind);
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ShaderLookupManager, ShaderLookupManager::kClassName);

ShaderLookupManager* getShaderLookupManager() {
    Object* manager = getManagerFromTable(kManagerSlotShaderLookup);
    // The slot holds a plain Object, so its class is checked before the downcast; an empty slot
    // and an object of another class both give null.
    if (manager == nullptr || !isDerivedFrom(manager->getClassId(), ShaderLookupManager::kClassId)) {
        return nullptr;
    }
    return static_cast<ShaderLookupManager*>(manager);
}

// ---- look-ups ----

const char* findCurrentShaderName(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const ShaderOldName& pair : kShaderOldNames) {
        // For example "Glass/Diffuse" gives "Translucent/Diffuse", while "Translucent/Diffuse"
        // itself gives null because only the former names are compared.
        if (std::strcmp(pair.oldName, name) == 0) {
            return pair.currentName;
        }
    }
    return nullptr;
}

namespace {

Shader* shaderLookupFromList(const char* name, const DynamicArray<int32_t>& referencedShaders) {
    const size_t length = std::strlen(name);
    const char* current = findCurrentShaderName(name);
    // A compile inside the walk may add to the list: walk a copy.
    DynamicArray<int32_t> ids(referencedShaders);
    for (int32_t id : ids) {
        Shader* shader = shaderLookupResolve(id);
        if (shader == nullptr) {
            continue;
        }
        // The declared name is read after the reparse, because compiling the source may set it.
        shader->reparseIfNeeded();
        const String& declared = shader->declaredName;
        if (declared.size() == length && std::memcmp(declared.c_str(), name, length) == 0) {
            return shader;
        }
        // The former name is tried on each shader in turn, so list order decides: asked for
        // "Sky/Cube", the walk returns whichever of "Sky/Cube" and "Backdrop/Cube" comes first.
        // The manager's look-up instead tries the exact name on all its shaders first.
        if (current != nullptr && std::strcmp(current, declared.c_str()) == 0) {
            return shader;
        }
    }
    return nullptr;
}

ParsedShader* shaderLookupResolveForCompiler(const char* name, DynamicArray<int32_t>& referencedShaders,
                                             bool resolveFromList) {
    Shader* shader = findShaderForReference(name, referencedShaders, resolveFromList);
    // A shader can be found and still have no parsed form, so the compiler gets null in that case
    // as well.
    return shader != nullptr ? shader->parsedForm : nullptr;
}

} // namespace

Shader* findShaderForReference(const char* name, DynamicArray<int32_t>& referencedShaders,
                               bool resolveFromList) {
    if (name == nullptr) {
        return nullptr;
    }
    // This has to be a copy: compiling another shader can overwrite the current name, which the
    // outer compile still needs afterwards.
    const String outerName = currentShaderName();
    Shader* result = nullptr;
    if (resolveFromList) {
        result = shaderLookupFromList(name, referencedShaders);
    } else if (ShaderLookupManager* manager = getShaderLookupManager()) {
        result = manager->findShaderByName(String(name));
    }
    // The list walk may have compiled candidates, so the name is put back before the early return
    // below as well as after the compile that follows.
    currentShaderName() = outerName;
    if (result == nullptr) {
        return nullptr;
    }
    result->reparseIfNeeded();
    currentShaderName() = outerName;
    if (!resolveFromList) {
        const int32_t id = result->getInstanceId();
        // A shader named several times in one source is recorded once. The list search skips this
        // step because its result came from the list already.
        if (std::find(referencedShaders.begin(), referencedShaders.end(), id) == referencedShaders.end()) {
            referencedShaders.pushBack(id);
        }
    }
    return result;
}

void installShaderLookupIntoCompiler() {
    setShaderReferenceResolver(shaderLookupResolveForCompiler);
}

Object* createShaderLookupManagerObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ShaderLookupManager, label, label, mode);
}

void registerShaderLookupManagerClass() {
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(ShaderLookupManager::kClassId, GlobalManager::kClassId, ShaderLookupManager::kClassName,
                   static_cast<int32_t>(sizeof(ShaderLookupManager)), createShaderLookupManagerObject, false);
}

} // namespace vireo
