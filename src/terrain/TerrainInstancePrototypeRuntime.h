#pragma once
// TerrainInstancePrototypeRuntime: what the tree renderers need of one instance prototype, made at run time
// from its entity: the mesh, per material slot a colour, a factor, a plain copy of the material and a copy
// that draws with the billboard shader, the mesh bounds and the billboard figures derived from them. The
// material copies are run-time objects owned by the record; clear destroys them. Main thread only.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "math/Bounds.h"
#include "math/Color.h"

#include <cstdint>

namespace vireo {

class Material;
class Object;

// Property names and the dependency key the records read and write on the prototypes' materials.
inline constexpr char kTreeColorProperty[] = "_Color";
inline constexpr char kTreeFactorProperty[] = "_Cutoff";
inline constexpr char kTreeBillboardFactorProperty[] = "_CutoffScale";
inline constexpr char kTreeBillboardMatrixProperty[] = "_BillboardCameraMatrix";
// The key under which a tree shader names the shader that draws its billboards (15 characters).
inline constexpr char kTreeBillboardDependencyKey[] = "BillboardShader";
// billboardWidth is the widest horizontal reach of the mesh from the entity origin times this: a diameter.
inline constexpr float kTreeBillboardWidthFactor = 2.0f;
// The inherited flags of the material copies: hidden and never saved.
inline constexpr uint32_t kTreeMaterialCopyFlags = 13;

struct TerrainInstancePrototypeRuntime {
    TerrainInstancePrototypeRuntime();
    ~TerrainInstancePrototypeRuntime();
    TerrainInstancePrototypeRuntime(const TerrainInstancePrototypeRuntime&) = delete;
    TerrainInstancePrototypeRuntime& operator=(const TerrainInstancePrototypeRuntime&) = delete;
    TerrainInstancePrototypeRuntime(TerrainInstancePrototypeRuntime&& other) noexcept;
    TerrainInstancePrototypeRuntime& operator=(TerrainInstancePrototypeRuntime&& other) noexcept;

    // Destroys the material copies and returns every field to its default.
    void clear();
    // Fills the record from the prototype entity (see the file comment). A reference that names no entity
    // is an error report naming the asset; an entity without a mesh link, a resolvable mesh or a renderer,
    // or with a material slot that does not resolve, is a warning and leaves the record partly default.
    void setUp(const ObjectReference& prototypeObject, float factor, const Object* asset);
    // Sets up slot i from material m; false when the material's shader has no billboard shader (its plain
    // copy and colour are still made). An index outside the slots is true and does nothing.
    bool setUpMaterial(int32_t i, Material& m);

    ObjectReference object;
    ObjectReference mesh;
    DynamicArray<float> materialFactors;
    DynamicArray<Material*> materialCopies;
    DynamicArray<ColorRGBA> materialColors;
    DynamicArray<Material*> billboardMaterials;
    float billboardHeight = 1.0f;
    float billboardTop = 1.0f;
    float billboardWidth = 1.0f;
    float billboardAspect = 1.0f;
    CenterExtentBox bounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    float bendScale = 0.0f;

private:
    void destroyMaterialCopies();
    Material* makeOwnedCopy(const Material& source);
    void destroyOwnedCopy(Material*& copy);

    // The instance ids of the live copies this record made.
    DynamicArray<int32_t> copyIds;
};

} // namespace vireo
