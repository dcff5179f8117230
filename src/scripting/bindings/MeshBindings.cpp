// Meshes as scripts reach them: the vertex channels as managed arrays (read through the channel's stride,
// written through the mesh's setters, which own the rules), the indices per sub-mesh (also as strips), the
// bounds and the recalculations, bone weights, bind poses and blend-shape names, clearing, combining and
// uploading; the ready-made primitive entities; the mesh link's shared and private mesh. Reads and writes of
// a mesh that does not keep its data in memory report an error naming the mesh and give an empty array or
// change nothing.

#include "scripting/bindings/MeshBindings.h"

#include "core/log/Log.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshCombine.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/mesh/PrimitiveObjects.h"
#include "gfx/mesh/TriangleStrips.h"
#include "math/Color.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/RendererBindings.h"
#include "scripting/bindings/SkinningRendererBindings.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/Entity.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

// Callers use the result without testing it, so they depend on resolveBindingReceiver not handing
// back null.
Mesh* meshBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<Mesh>(self);
}

// The readable guard: false (after an error naming the mesh) when the mesh keeps no data for scripts.
bool meshBindingReadable(Mesh* mesh, const char* access) {
    // The access text is placed in the middle of the message, so callers pass a phrase that fits
    // there: "reading the normals" gives "Mesh 'Rock': reading the normals needs a readable mesh".
    if (mesh->isReadable != 0) {
        return true;
    }
    String message("Mesh '");
    message += mesh->getName();
    message += "': ";
    message += access;
    message += " needs a readable mesh";
    VIREO_REPORT(message.c_str(), kDiagnosticError, mesh->getInstanceId());
    return false;
}

ManagedClass* meshBindingEngineClass(const char* name) {
    return findCachedClass(name, kEngineScriptAssemblyName, kEngineScriptNamespace);
}

ManagedClass* meshBindingInt32Class() {
    return findCachedClass("Int32", kCoreLibraryAssemblyName, kCoreLibraryMainNamespace);
}

// The element class is needed even for a length of zero, so that a script gets an array of the
// type its getter declares.
ManagedArray* meshBindingEmptyArray(ManagedClass* elementClass, uint32_t elementSize) {
    return newManagedArray(elementClass, static_cast<int32_t>(elementSize), 0);
}

// A new array of the channel's elements (elementSize bytes each, read at the channel's stride); empty when
// the mesh is not readable or has no such channel.
ManagedArray* meshBindingChannel(ManagedObject* self, int channel, const char* className,
                                 uint32_t elementSize, const char* access) {
    ManagedClass* elementClass = meshBindingEngineClass(className);
    Mesh* mesh = meshBindingSelf(self);
    // The guard runs first, so an unreadable mesh reports an error, while a readable mesh that
    // merely lacks the channel gives an empty array silently.
    if (!meshBindingReadable(mesh, access) || !mesh->vertexData.hasChannel(channel)) {
        return meshBindingEmptyArray(elementClass, elementSize);
    }
    const uint32_t count = mesh->getVertexCount();
    const StridedChannel source = mesh->getChannelBegin(channel);
    ManagedArray* array = newManagedArray(elementClass, static_cast<int32_t>(elementSize), count);
    // An array that could not be made is returned as null, and a channel without memory leaves the
    // new array uncopied at its vertex-count length.
    if (array == nullptr || source.pointer == nullptr) {
        return array;
    }
    // Channels can be interleaved in the vertex data, so elements are copied one at a time, from
    // stride-sized steps into tightly packed managed elements. With a stride of 32 and an
    // elementSize of 12, vertex 2 is read from byte 64 and lands at byte 24 of the array's data.
    // The widening to size_t keeps the offset from wrapping at 32 bits on 64-bit targets.
    for (uint32_t i = 0; i < count; ++i) {
        std::memcpy(managedArrayElementAddress(array, i, elementSize),
                    source.pointer + static_cast<size_t>(i) * source.stride, elementSize);
    }
    return array;
}

template <typename T> const T* meshBindingElements(ManagedArray* array) {
    // An empty array has no element 0 to point at, so null stands for it and goes with a length of
    // 0. The pointer leads into the managed array itself, not to a copy, so a setter has to copy
    // what it keeps.
    return managedArrayLength(array) != 0
               ? reinterpret_cast<const T*>(managedArrayElementAddress(array, 0, sizeof(T)))
               : nullptr;
}

ManagedArray* meshBindingIndexArray(const std::vector<uint32_t>& indices) {
    // Indices are unsigned in the mesh and Int32 in scripts; the bytes are copied unchanged, which
    // gives the same number for indices below 2^31.
    ManagedArray* array = newManagedArray(meshBindingInt32Class(), 4, indices.size());
    if (array != nullptr && !indices.empty()) {
        std::memcpy(managedArrayElementAddress(array, 0, 4), indices.data(), indices.size() * 4);
    }
    return array;
}

// ---- Mesh ----

uint8_t meshBindingIsReadable(ManagedObject* self) {
    return bindingBoolResult(meshBindingSelf(self)->isReadable != 0);
}

// The second getter of the same flag, under the name that says what it means for scripts.
uint8_t meshBindingHoldsDataForScripts(ManagedObject* self) {
    return bindingBoolResult(meshBindingSelf(self)->isReadable != 0);
}

int32_t meshBindingVertexCount(ManagedObject* self) {
    return static_cast<int32_t>(meshBindingSelf(self)->getVertexCount());
}

int32_t meshBindingSubMeshCount(ManagedObject* self) {
    return meshBindingSelf(self)->getSubMeshCount();
}

void meshBindingSetSubMeshCount(ManagedObject* self, int32_t count) {
    // The count is checked before the receiver is resolved.
    if (count < 0) {
        VIREO_REPORT_ERROR("Mesh.SubMeshCount: the number of sub-meshes cannot be negative");
        return;
    }
    meshBindingSelf(self)->setSubMeshCount(count, true);
}

ManagedArray* meshBindingGetVertices(ManagedObject* self) {
    // The element size of 12 has to match both the managed Vector3 and the stored channel, since
    // meshBindingChannel copies raw bytes without conversion. The same holds for the 16 of the
    // tangents and the 8 of the UVs.
    return meshBindingChannel(self, kVertexChannelPosition, "Vector3", 12, "reading the vertices");
}

void meshBindingSetVertices(ManagedObject* self, ManagedArray* values) {
    Mesh* mesh = meshBindingSelf(self);
    if (meshBindingReadable(mesh, "setting the vertices")) {
        mesh->setVertices(meshBindingElements<Vector3>(values), managedArrayLength(values));
    }
}

ManagedArray* meshBindingGetNormals(ManagedObject* self) {
    return meshBindingChannel(self, kVertexChannelNormal, "Vector3", 12, "reading the normals");
}

void meshBindingSetNormals(ManagedObject* self, ManagedArray* values) {
    Mesh* mesh = meshBindingSelf(self);
    if (meshBindingReadable(mesh, "setting the normals")) {
        mesh->setNormals(meshBindingElements<Vector3>(values), managedArrayLength(values));
    }
}

ManagedArray* meshBindingGetTangents(ManagedObject* self) {
    return meshBindingChannel(self, kVertexChannelTangent, "Vector4", 16, "reading the tangents");
}

void meshBindingSetTangents(ManagedObject* self, ManagedArray* values) {
    Mesh* mesh = meshBindingSelf(self);
    if (meshBindingReadable(mesh, "setting the tangents")) {
        mesh->setTangents(meshBindingElements<Vector4>(values), managedArrayLength(values));
    }
}

ManagedArray* meshBindingGetUV(ManagedObject* self) {
    return meshBindingChannel(self, kVertexChannelTexCoord0, "Vector2", 8, "reading the first UVs");
}

void meshBindingSetUV(ManagedObject* self, ManagedArray* values) {
    Mesh* mesh = meshBindingSelf(self);
    if (meshBindingReadable(mesh, "setting the first UVs")) {
        // The setter takes the UV set number, 0 or 1, whereas the getter above names the vertex
        // channel; the two must stay in step so that a script reads back the set it wrote.
        mesh->setUVs(0, meshBindingElements<Vector2>(values), managedArrayLength(values));
    }
}

ManagedArray* meshBindingGetUV2(ManagedObject* self) {
    return meshBindingChannel(self, kVertexChannelTexCoord1, "Vector2", 8, "reading the second UVs");
}

void meshBindingSetUV2(ManagedObject* self, ManagedArray* values) {
    Mesh* mesh = meshBindingSelf(self);
    if (meshBindingReadable(mesh, "setting the second UVs")) {
        mesh->setUVs(1, meshBindingElements<Vector2>(values), managedArrayLength(values));
    }
}

// The colours as four floats per vertex (each byte over 255).
ManagedArray* meshBindingGetColors(ManagedObject* self) {
    ManagedClass* elementClass = meshBindingEngineClass("Color");
    Mesh* mesh = meshBindingSelf(self);
    if (!meshBindingReadable(mesh, "reading the float colours") ||
        !mesh->vertexData.hasChannel(kVertexChannelColor)) {
        return meshBindingEmptyArray(elementClass, sizeof(ColorRGBA));
    }
    // getColors writes one contiguous run of floats, so the values go to a native buffer first and
    // then into the managed array in one copy. The cast treats each ColorRGBA as four consecutive
    // floats: a stored byte of 255 reads as 1 and 51 as 0.2.
    std::vector<ColorRGBA> colors(mesh->getVertexCount());
    mesh->getColors(reinterpret_cast<float*>(colors.data()));
    ManagedArray* array = newManagedArray(elementClass, sizeof(ColorRGBA), colors.size());
    if (array != nullptr && !colors.empty()) {
        std::memcpy(managedArrayElementAddress(array, 0, sizeof(ColorRGBA)), colors.data(),
                    colors.size() * sizeof(ColorRGBA));
    }
    return array;
}

void meshBindingSetColors(ManagedObject* self, ManagedArray* values) {
    Mesh* mesh = meshBindingSelf(self);
    if (meshBindingReadable(mesh, "setting the float colours")) {
        // The managed elements are four-float colours, and float is only the type of the pointer
        // passed on. The count is the number of colours, not of floats: three colours give 3, not
        // 12.
        mesh->setColors(meshBindingElements<float>(values), managedArrayLength(values));
    }
}

ManagedArray* meshBindingGetColors32(ManagedObject* self) {
    ManagedClass* elementClass = meshBindingEngineClass("Color32");
    Mesh* mesh = meshBindingSelf(self);
    if (!meshBindingReadable(mesh, "reading the colours") ||
        !mesh->vertexData.hasChannel(kVertexChannelColor)) {
        return meshBindingEmptyArray(elementClass, 4);
    }
    // Each colour is one 4-byte value here, so nothing is turned into floats; the bytes reach the
    // managed Color32 elements as getColors32 wrote them.
    std::vector<uint32_t> colors(mesh->getVertexCount());
    mesh->getColors32(colors.data());
    ManagedArray* array = newManagedArray(elementClass, 4, colors.size());
    if (array != nullptr && !colors.empty()) {
        std::memcpy(managedArrayElementAddress(array, 0, 4), colors.data(), colors.size() * 4);
    }
    return array;
}

void meshBindingSetColors32(ManagedObject* self, ManagedArray* values) {
    Mesh* mesh = meshBindingSelf(self);
    if (meshBindingReadable(mesh, "setting the colours")) {
        mesh->setColors32(meshBindingElements<uint32_t>(values), managedArrayLength(values));
    }
}

ManagedArray* meshBindingGetTriangles(ManagedObject* self) {
    Mesh* mesh = meshBindingSelf(self);
    std::vector<uint32_t> triangles;
    if (meshBindingReadable(mesh, "reading the triangles")) {
        // After a failed guard the vector stays empty, so the shared return below gives the script
        // a zero-length array.
        mesh->getTriangles(triangles);
    }
    return meshBindingIndexArray(triangles);
}

void meshBindingSetTriangles(ManagedObject* self, ManagedArray* values) {
    Mesh* mesh = meshBindingSelf(self);
    if (!meshBindingReadable(mesh, "setting the triangles")) {
        return;
    }
    // Assigning the whole triangle list replaces the sub-mesh structure: a mesh with three
    // sub-meshes ends with one that holds all the indices. The count is set first so that sub-mesh
    // 0 exists, even on a mesh that had none.
    mesh->setSubMeshCount(1, true);
    mesh->setIndicesFromScript(meshBindingElements<uint32_t>(values), managedArrayLength(values), 0,
                               kMeshTopologyTriangles);
}

// Needs no readable guard: the box is a field of the mesh and can be read without the vertex data.
void meshBindingGetBounds(ManagedObject* self, CenterExtentBox* out) {
    *out = meshBindingSelf(self)->localBounds;
}

void meshBindingSetBounds(ManagedObject* self, const CenterExtentBox* value) {
    meshBindingSelf(self)->setLocalBounds(*value);
}

// Unlike getting or setting the box, this works from the vertex data, so it needs a readable mesh;
// an unreadable one keeps the bounds it had.
void meshBindingRecalculateBounds(ManagedObject* self) {
    Mesh* mesh = meshBindingSelf(self);
    if (meshBindingReadable(mesh, "recalculating the bounds")) {
        mesh->recalculateBounds();
    }
}

void meshBindingRecalculateNormals(ManagedObject* self) {
    Mesh* mesh = meshBindingSelf(self);
    if (meshBindingReadable(mesh, "recalculating the normals")) {
        mesh->recalculateNormals();
    }
}

ManagedArray* meshBindingGetIndices(ManagedObject* self, int32_t subMesh) {
    Mesh* mesh = meshBindingSelf(self);
    std::vector<uint32_t> indices;
    if (meshBindingReadable(mesh, "reading a sub-mesh's indices")) {
        mesh->getSubMeshIndices(indices, subMesh);
    }
    return meshBindingIndexArray(indices);
}

// Unlike the whole-mesh triangle setter, this does not change the sub-mesh count itself.
// SetTriangles for one sub-mesh comes through here too, with the topology fixed to triangles, so
// an unreadable mesh gives the same message for both.
void meshBindingSetIndices(ManagedObject* self, ManagedArray* values, int32_t topology, int32_t subMesh) {
    Mesh* mesh = meshBindingSelf(self);
    if (meshBindingReadable(mesh, "setting a sub-mesh's indices")) {
        mesh->setIndicesFromScript(meshBindingElements<uint32_t>(values), managedArrayLength(values), subMesh,
                                   topology);
    }
}

void meshBindingSetSubMeshTriangles(ManagedObject* self, ManagedArray* values, int32_t subMesh) {
    meshBindingSetIndices(self, values, kMeshTopologyTriangles, subMesh);
}

int32_t meshBindingGetTopology(ManagedObject* self, int32_t subMesh) {
    Mesh* mesh = meshBindingSelf(self);
    // Casting to unsigned folds two tests into one: -1 becomes 4294967295 and fails like any index
    // at or past the count. With two sub-meshes only 0 and 1 pass. The check has to come before
    // the direct access to subMeshes below.
    if (static_cast<uint32_t>(subMesh) >= static_cast<uint32_t>(mesh->getSubMeshCount())) {
        VIREO_REPORT_ERROR("Mesh.GetTopology: the sub-mesh index is out of range");
        // The error is logged, not raised, so the script goes on with 0 as the topology.
        return 0;
    }
    return mesh->subMeshes[static_cast<size_t>(subMesh)].topology;
}

void meshBindingClear(ManagedObject* self, uint32_t keepVertexLayout) {
    // The flag comes over as a 32-bit value and becomes a bool only through bindingBoolArgument,
    // as do the flags of Combine and UploadToDevice.
    meshBindingSelf(self)->clear(bindingBoolArgument(keepVertexLayout));
}

ManagedArray* meshBindingGetSubMeshTriangles(ManagedObject* self, int32_t subMesh) {
    return meshBindingGetIndices(self, subMesh);
}

// A strip's triangles into the sub-mesh (no data when the strip holds none).
void meshBindingSetTriangleStrip(ManagedObject* self, ManagedArray* values, int32_t subMesh) {
    std::vector<uint32_t> triangles;
    const uint32_t length = managedArrayLength(values);
    if (length != 0) {
        // Strips are not stored: they are expanded to a plain triangle list before reaching the
        // mesh. Each index after the second adds at most one triangle, so the strip 0, 1, 2, 3
        // gives two triangles, or six indices.
        convertStripToTriangles(meshBindingElements<uint32_t>(values), length, triangles);
    }
    meshBindingSelf(self)->setIndicesFromScript(triangles.empty() ? nullptr : triangles.data(),
                                                static_cast<uint32_t>(triangles.size()), subMesh,
                                                kMeshTopologyTriangles);
}

ManagedArray* meshBindingGetTriangleStrip(ManagedObject* self, int32_t subMesh) {
    std::vector<uint32_t> indices;
    meshBindingSelf(self)->getSubMeshIndices(indices, subMesh);
    std::vector<uint32_t> strip;
    if (!indices.empty()) {
        // The strip is built anew from the stored indices, so it need not have the order or length
        // of one set earlier through SetTriangleStrip. A sub-mesh without indices skips the
        // conversion and gives an empty array.
        convertToSingleStrip(indices.data(), static_cast<uint32_t>(indices.size()), strip);
    }
    return meshBindingIndexArray(strip);
}

ManagedArray* meshBindingGetBoneWeights(ManagedObject* self) {
    ManagedClass* elementClass = meshBindingEngineClass("BoneWeight");
    Mesh* mesh = meshBindingSelf(self);
    // Weights are given out only when there is exactly one per vertex, so a script can index them
    // by vertex number. With 100 vertices and 80 weights the count falls to 0 and the script gets
    // an empty array.
    const size_t count = mesh->boneWeights.size() == mesh->getVertexCount() ? mesh->boneWeights.size() : 0;
    ManagedArray* array = newManagedArray(elementClass, sizeof(BoneWeights4), count);
    if (array != nullptr && count != 0) {
        std::memcpy(managedArrayElementAddress(array, 0, sizeof(BoneWeights4)), mesh->boneWeights.data(),
                    count * sizeof(BoneWeights4));
    }
    return array;
}

uint8_t meshBindingSetBoneWeights(ManagedObject* self, ManagedArray* values) {
    Mesh* mesh = meshBindingSelf(self);
    return bindingBoolResult(
        mesh->setBoneWeights(meshBindingElements<BoneWeights4>(values), managedArrayLength(values)));
}

ManagedArray* meshBindingGetBindPoses(ManagedObject* self) {
    Mesh* mesh = meshBindingSelf(self);
    const size_t count = mesh->bindPoses.size();
    ManagedArray* array = newManagedArray(meshBindingEngineClass("Matrix4x4"), sizeof(Matrix4x4), count);
    if (array != nullptr && count != 0) {
        std::memcpy(managedArrayElementAddress(array, 0, sizeof(Matrix4x4)), mesh->bindPoses.data(),
                    count * sizeof(Matrix4x4));
    }
    return array;
}

void meshBindingSetBindPoses(ManagedObject* self, ManagedArray* values) {
    meshBindingSelf(self)->setBindPoses(meshBindingElements<Matrix4x4>(values), managedArrayLength(values));
}

// The entries as scripts lay them out: the mesh's instance id, the sub-mesh and the matrix, 72 bytes.
struct MeshBindingCombineEntry {
    // Field order and types mirror the script's layout, since entries are copied as raw bytes; a
    // change on either side has to be made on both.
    int32_t meshInstanceId;
    int32_t subMeshIndex;
    Matrix4x4 transform;
};
// Two ints take 8 bytes and the 4 by 4 float matrix 64, with no padding. The loop in
// meshBindingCombineMeshes steps by this size, so entry 2 starts at byte 144 of the array's data.
static_assert(sizeof(MeshBindingCombineEntry) == 72, "a script's combine entry is 72 bytes");

void meshBindingCombineMeshes(ManagedObject* self, ManagedArray* entries, uint32_t mergeSubMeshes,
                              uint32_t useMatrices) {
    const uint32_t count = managedArrayLength(entries);
    std::vector<MeshCombineEntry> instances(count);
    for (uint32_t i = 0; i < count; ++i) {
        MeshBindingCombineEntry entry;
        // The bytes are copied into a local entry, so the fields used below are not read from the
        // managed array while meshes are being resolved.
        std::memcpy(&entry, managedArrayElementAddress(entries, i, sizeof(entry)), sizeof(entry));
        instances[i].transform = entry.transform;
        instances[i].subMeshIndex = entry.subMeshIndex;
        // An id of 0 means no mesh and skips the lookup. The entry stays in the list with a null
        // mesh, so instances keeps the script's length and order.
        instances[i].mesh =
            entry.meshInstanceId != 0 ? resolveInstanceAs<Mesh>(entry.meshInstanceId) : nullptr;
    }
    combineMeshes(instances, *meshBindingSelf(self), bindingBoolArgument(mergeSubMeshes),
                  bindingBoolArgument(useMatrices));
}

uint8_t meshBindingUploadMeshData(ManagedObject* self, uint32_t markNoLongerReadable) {
    Mesh* mesh = meshBindingSelf(self);
    // Once a mesh has been marked, later calls stop here and return false; a call that leaves the
    // mark off can be repeated.
    if (mesh->isReadable == 0) {
        return bindingBoolResult(false);
    }
    // Marked first, so that a mesh is no longer readable even where no device takes its data now.
    const bool markNotReadable = bindingBoolArgument(markNoLongerReadable);
    if (markNotReadable) {
        mesh->isReadable = 0;
    }
    mesh->uploadMeshData(markNotReadable);
    return bindingBoolResult(true);
}

int32_t meshBindingBlendShapeCount(ManagedObject* self) {
    return static_cast<int32_t>(meshBindingSelf(self)->blendShapeData.channels.size());
}

ManagedString* meshBindingGetBlendShapeName(ManagedObject* self, int32_t index) {
    const BlendShapeData& shapes = meshBindingSelf(self)->blendShapeData;
    if (index < 0 || static_cast<size_t>(index) >= shapes.channels.size()) {
        // The name lookup below relies on this call not returning, since nothing else stops a bad
        // index. With three shapes, indices 0 to 2 pass and 3 raises the error.
        raiseArgumentError("Mesh.GetBlendShapeName: the index %d is not below the %d blend shapes",
                           static_cast<int>(index), static_cast<int>(shapes.channels.size()));
    }
    return newManagedString(shapes.getChannelName(index));
}

int32_t meshBindingGetBlendShapeIndex(ManagedObject* self, ManagedString* name) {
    String text;
    managedStringToString(text, name);
    // The index is passed on as findChannelByName gives it, including its answer for an unknown
    // name.
    return meshBindingSelf(self)->blendShapeData.findChannelByName(text.c_str());
}

// A new run-time mesh for a script's new managed object: the object becomes its wrapper before the
// mesh's awake runs.
void meshBindingCreateForScript(ManagedObject* self) {
    auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelDefault, kCreateRegistered));
    // Leaves the managed object unbound when no native mesh could be made.
    if (mesh == nullptr) {
        return;
    }
    // The reset comes before both the binding and awake, so awake starts from the fields in their
    // reset state.
    mesh->reset();
    bindScriptWrapper(asScriptWrapper(self), mesh);
    mesh->awake(kAwakeFieldsCopied);
}

// ---- primitive objects ----

ManagedObject* meshBindingCreatePrimitive(int32_t type) {
    return bindingWrapperResult(createPrimitive(type));
}

// ---- MeshLink ----

ManagedObject* meshLinkBindingSharedMesh(ManagedObject* self) {
    // Returns the mesh the link shares, whereas get_Mesh below goes through getInstanceMesh. A
    // script that edits the shared one changes it for every link that uses it.
    return bindingWrapperResult(resolveBindingReceiver<MeshLink>(self)->getSharedMesh());
}

void meshLinkBindingSetSharedMesh(ManagedObject* self, ManagedObject* mesh) {
    resolveBindingReceiver<MeshLink>(self)->setMeshFromObject(resolveBindingArgument<Mesh>(mesh));
}

// The wrapper's instance id is stored as it is, without resolving it first.
void meshLinkBindingSetMeshById(ManagedObject* self, ManagedObject* mesh) {
    // A null wrapper becomes id 0, the same value that stands for no mesh in the combine entries.
    const int32_t id = mesh != nullptr ? getScriptWrapperInstanceId(asScriptWrapper(mesh)) : 0;
    resolveBindingReceiver<MeshLink>(self)->setMesh(id);
}

ManagedObject* meshLinkBindingMesh(ManagedObject* self) {
    return bindingWrapperResult(resolveBindingReceiver<MeshLink>(self)->getInstanceMesh());
}

// The cast drops the function's signature, so the compiler cannot check that it matches what the
// script side declares for the name; parameter types and order have to be kept in step by hand.
#define VIREO_MESH_BINDING(name, function)                                                                   \
    { name, reinterpret_cast<const void*>(&function) }

// Keeping name and function in one row means they cannot get out of step when rows are added or
// moved; registerMeshBindings splits them into the two lists registerBindingTable takes.
struct MeshBindingRow {
    const char* name;
    const void* function;
};

const MeshBindingRow kMeshBindingRows[] = {
    VIREO_MESH_BINDING("VireoEngine.Mesh::CreateForScript", meshBindingCreateForScript),
    VIREO_MESH_BINDING("VireoEngine.Mesh::get_IsReadable", meshBindingIsReadable),
    VIREO_MESH_BINDING("VireoEngine.Mesh::get_HoldsDataForScripts", meshBindingHoldsDataForScripts),
    VIREO_MESH_BINDING("VireoEngine.Mesh::get_VertexCount", meshBindingVertexCount),
    VIREO_MESH_BINDING("VireoEngine.Mesh::get_SubMeshCount", meshBindingSubMeshCount),
    VIREO_MESH_BINDING("VireoEngine.Mesh::set_SubMeshCount", meshBindingSetSubMeshCount),
    VIREO_MESH_BINDING("VireoEngine.Mesh::get_Vertices", meshBindingGetVertices),
    VIREO_MESH_BINDING("VireoEngine.Mesh::set_Vertices", meshBindingSetVertices),
    VIREO_MESH_BINDING("VireoEngine.Mesh::get_Normals", meshBindingGetNormals),
    VIREO_MESH_BINDING("VireoEngine.Mesh::set_Normals", meshBindingSetNormals),
    VIREO_MESH_BINDING("VireoEngine.Mesh::get_Tangents", meshBindingGetTangents),
    VIREO_MESH_BINDING("VireoEngine.Mesh::set_Tangents", meshBindingSetTangents),
    VIREO_MESH_BINDING("VireoEngine.Mesh::get_TexCoords", meshBindingGetUV),
    VIREO_MESH_BINDING("VireoEngine.Mesh::set_TexCoords", meshBindingSetUV),
    VIREO_MESH_BINDING("VireoEngine.Mesh::get_TexCoords2", meshBindingGetUV2),
    VIREO_MESH_BINDING("VireoEngine.Mesh::set_TexCoords2", meshBindingSetUV2),
    VIREO_MESH_BINDING("VireoEngine.Mesh::get_Colors", meshBindingGetColors),
    VIREO_MESH_BINDING("VireoEngine.Mesh::set_Colors", meshBindingSetColors),
    VIREO_MESH_BINDING("VireoEngine.Mesh::get_VertexColors", meshBindingGetColors32),
    VIREO_MESH_BINDING("VireoEngine.Mesh::set_VertexColors", meshBindingSetColors32),
    VIREO_MESH_BINDING("VireoEngine.Mesh::get_Triangles", meshBindingGetTriangles),
    VIREO_MESH_BINDING("VireoEngine.Mesh::set_Triangles", meshBindingSetTriangles),
    VIREO_MESH_BINDING("VireoEngine.Mesh::ReadBoundsByRef", meshBindingGetBounds),
    VIREO_MESH_BINDING("VireoEngine.Mesh::WriteBoundsByRef", meshBindingSetBounds),
    VIREO_MESH_BINDING("VireoEngine.Mesh::ComputeBounds", meshBindingRecalculateBounds),
    VIREO_MESH_BINDING("VireoEngine.Mesh::ComputeNormals", meshBindingRecalculateNormals),
    VIREO_MESH_BINDING("VireoEngine.Mesh::GetIndices", meshBindingGetIndices),
    VIREO_MESH_BINDING("VireoEngine.Mesh::SetIndices", meshBindingSetIndices),
    VIREO_MESH_BINDING("VireoEngine.Mesh::SetTriangles", meshBindingSetSubMeshTriangles),
    VIREO_MESH_BINDING("VireoEngine.Mesh::GetTopology", meshBindingGetTopology),
    VIREO_MESH_BINDING("VireoEngine.Mesh::Clear", meshBindingClear),
    VIREO_MESH_BINDING("VireoEngine.Mesh::GetTriangles", meshBindingGetSubMeshTriangles),
    VIREO_MESH_BINDING("VireoEngine.Mesh::SetTriangleStrip", meshBindingSetTriangleStrip),
    VIREO_MESH_BINDING("VireoEngine.Mesh::GetTriangleStrip", meshBindingGetTriangleStrip),
    VIREO_MESH_BINDING("VireoEngine.Mesh::get_BoneWeights", meshBindingGetBoneWeights),
    VIREO_MESH_BINDING("VireoEngine.Mesh::SetBoneWeights", meshBindingSetBoneWeights),
    VIREO_MESH_BINDING("VireoEngine.Mesh::get_BindMatrices", meshBindingGetBindPoses),
    VIREO_MESH_BINDING("VireoEngine.Mesh::set_BindMatrices", meshBindingSetBindPoses),
    VIREO_MESH_BINDING("VireoEngine.Mesh::Combine", meshBindingCombineMeshes),
    VIREO_MESH_BINDING("VireoEngine.Mesh::UploadToDevice", meshBindingUploadMeshData),
    VIREO_MESH_BINDING("VireoEngine.Mesh::get_BlendShapeCount", meshBindingBlendShapeCount),
    VIREO_MESH_BINDING("VireoEngine.Mesh::GetBlendShapeName", meshBindingGetBlendShapeName),
    VIREO_MESH_BINDING("VireoEngine.Mesh::GetBlendShapeIndex", meshBindingGetBlendShapeIndex),
    VIREO_MESH_BINDING("VireoEngine.Entity::CreatePrimitive", meshBindingCreatePrimitive),
    VIREO_MESH_BINDING("VireoEngine.MeshLink::get_SharedMesh", meshLinkBindingSharedMesh),
    VIREO_MESH_BINDING("VireoEngine.MeshLink::set_SharedMesh", meshLinkBindingSetSharedMesh),
    VIREO_MESH_BINDING("VireoEngine.MeshLink::get_Mesh", meshLinkBindingMesh),
    VIREO_MESH_BINDING("VireoEngine.MeshLink::SetMeshByInstanceId", meshLinkBindingSetMeshById),
};

#undef VIREO_MESH_BINDING

} // namespace

void registerMeshBindings() {
    constexpr size_t kRows = sizeof(kMeshBindingRows) / sizeof(kMeshBindingRows[0]);
    // Both arrays have one slot more than there are rows; it stays null from the initializer and
    // ends the list, since no count is passed on. Being static, the arrays outlive the call, so
    // their addresses stay valid after registration.
    static const char* names[kRows + 1] = {};
    static const void* functions[kRows + 1] = {};
    for (size_t i = 0; i < kRows; ++i) {
        names[i] = kMeshBindingRows[i].name;
        functions[i] = kMeshBindingRows[i].function;
    }
    registerBindingTable(names, functions);
}

} // namespace vireo
