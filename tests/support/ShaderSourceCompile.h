#pragma once
// Compiling shader source text in tests: the syntax tree, the parsed shader and the messages of one compile,
// released together. The compile runs for the null renderer unless a test names another.

#include "core/memory/MemoryManager.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/compiler/ShaderCompiler.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"

#include <string>
#include <string_view>

namespace vireo {

struct ShaderSourceCompile {
    explicit ShaderSourceCompile(std::string_view source, RendererType renderer = kRendererNull) {
        parsed = compileShaderSource(source.data(), source.size(), referencedShaders, false, tree, messages,
                                     renderer, nullptr);
    }
    ~ShaderSourceCompile() {
        VIREO_DELETE(parsed, kMemLabelShader);
        deleteShaderSyntaxTree(tree);
    }
    ShaderSourceCompile(const ShaderSourceCompile&) = delete;
    ShaderSourceCompile& operator=(const ShaderSourceCompile&) = delete;

    // Every message as "<line>: <text>" (warnings marked "(warning)"), one a line, in the set's order.
    std::string describeMessages() const {
        std::string text;
        for (const CompileMessage& message : messages) {
            text += std::to_string(message.line) + (message.isWarning ? " (warning): " : ": ") +
                    message.text.c_str() + "\n";
        }
        return text;
    }
    // The first render pass of the given alternative, or null.
    const RenderPassNode* renderPass(size_t alternative, size_t pass) const {
        if (tree == nullptr || alternative >= tree->alternatives.size() ||
            pass >= tree->alternatives[alternative]->passes.size()) {
            return nullptr;
        }
        const PassNode* node = tree->alternatives[alternative]->passes[pass];
        return node->kind == kPassNodeRender ? static_cast<const RenderPassNode*>(node) : nullptr;
    }

    DynamicArray<int32_t> referencedShaders;
    ShaderSyntaxTree* tree = nullptr;
    ParsedShader* parsed = nullptr;
    CompileMessageSet messages;
};

} // namespace vireo
