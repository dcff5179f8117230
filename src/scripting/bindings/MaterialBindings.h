#pragma once
// The script bindings of text assets, shaders and materials: the shader unit (text assets, the global
// shader level of detail, global properties and keywords) and the material unit (shaders by name and from
// source, a shader's support, level of detail and queue, and a material's shader, properties, keywords,
// passes and copies).

#include "core/objects/ObjectReference.h"
#include "gfx/shaders/MaterialPasses.h"

namespace vireo {

void registerShaderBindings();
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
