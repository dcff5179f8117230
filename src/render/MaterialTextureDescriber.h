#pragma once
// What a material's property sheet binds of a texture object: the texture kinds live below the materials,
// so the render layer, which sees both, tells the materials each texture's device texture, dimension and
// size. Installed by the render loop's start-up.

namespace vireo {

class Object;
struct MaterialTextureDescription;

// False for an object that is not a texture.
bool describeTextureForMaterials(Object& texture, MaterialTextureDescription& out);
void installMaterialTextureDescriber();

} // namespace vireo
