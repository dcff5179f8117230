#pragma once
// The script bindings of shaders and materials (the material unit): shaders by name and from source, global
// keywords, textures and buffers, a shader's support, level of detail and queue, a material's shader,
// properties, keywords, passes and copies, and the procedural textures' generation. Text assets and the
// global shader state are the shader unit's (ShaderBindings.cpp).

#include "core/objects/ObjectReference.h"
#include "gfx/shaders/MaterialPasses.h"

namespace vireo {

void registerMaterialBindings();

// The pass a script set last for immediate drawing: the shader reference of its material and the pass
// binding the material's pass preparation gave (none before any). The renderer's and the meshes' draw
// calls draw with it.
struct ScriptPassState {
    ObjectReference shader;
    const PassBinding* binding = nullptr;
};
ScriptPassState& getScriptPassState();

} // namespace vireo
