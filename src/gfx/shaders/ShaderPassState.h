#pragma once
// ShaderPassState in the least form the parsed shader needs: one reference-counted pass built from a pass
// of the syntax tree (its render state, texture stages and program blocks copied), with its tags, its light
// mode and the vertex channels it uses. Evaluating its state for a device, program variants and state
// handles extend it.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"

#include <cstdint>

namespace vireo {

// Light modes are the positions 0-9 of the light-mode names (ParsedShader.h); a pass without the tag has
// kLightModeLit when its fixed-function lighting is on, else kLightModeUntagged.
inline constexpr int32_t kLightModeUntagged = 0;
inline constexpr int32_t kLightModeLit = 1;

class ShaderPassState {
public:
    // A render pass (kind 0) or a capture pass (kind 2) of the tree; one reference.
    static ShaderPassState* createFromRenderPass(const RenderPassNode& node);
    static ShaderPassState* createFromCapturePass(const CapturePassNode& node);

    void addReference() { ++m_references; }
    // Destroys the pass (kMemLabelShader) when the last reference goes.
    void release();
    int32_t referenceCount() const { return m_references; }

    // True: every pass can be drawn until program compilation says otherwise.
    bool isSupported() const { return true; }
    // The tag's value id, or -1.
    int32_t findTag(int32_t tagId) const;
    // The light mode from the light-mode tag (an unknown name is reported and gives 0).
    int32_t getLightMode() const;
    // Bit i: vertex channel i feeds the pass or one of its programs.
    uint32_t getChannelMask() const;
    // Appends every non-built-in property that a render-state value references, each once.
    void collectStateProperties(DynamicArray<int32_t>& names) const;

    int32_t kind = kPassNodeRender;
    // The pass name (upper case) that pass references look for.
    String name;
    PassStateBlock state;
    DynamicArray<TextureStageNode> stages{kMemLabelShader};
    // The sub-programs of program slots 0-5.
    DynamicArray<SubProgramNode> programs[kProgramSlotCount];
    // Capture passes: the texture the capture goes into.
    String textureName;

private:
    int32_t m_references = 1;
};

} // namespace vireo
