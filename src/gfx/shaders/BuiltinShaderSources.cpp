// The source texts of the two shaders the program always has: the default shader, which materials without
// a shader and shaders that cannot be drawn fall back to, and the clear shader, whose eight passes clear
// the viewport's part of a target for each combination of the colour, depth and stencil clear flags.
#include "gfx/shaders/Shader.h"

#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/PropertySheet.h"

#include "core/memory/MemoryManager.h"

#include <string>

namespace vireo {

namespace {

// A plain colour: the material's "_Colour" (white unless set), unlit, over a constant combine so that no
// texture is read.
constexpr char kDefaultShaderSource[] = R"(shader "Hidden/Plain Look" {
    properties {
        _Colour ("Colour", colour) = (1, 1, 1, 1)
        albedo ("Albedo", 2d) = "white"
    }
    alternative {
        pass { lighting off stage albedo { combine constant constant [_Colour] } }
    }
})";

// The pass of one combination of the clear flags (colour 1, depth 2, stencil 4): the quad's vertex colour
// where colour is cleared, its depth where depth is, the reference value where stencil is; the depth test
// always passes.
std::string clearShaderPass(int flags) {
    std::string pass = "        pass { cull off depthtest always lighting off";
    pass += (flags & 1) != 0 ? " colourmask rgba" : " colourmask 0";
    pass += (flags & 2) != 0 ? " depthwrite on" : " depthwrite off";
    if ((flags & 4) != 0) {
        pass += " stencil { ref 0 compare always pass replace }";
    }
    pass += " }\n";
    return pass;
}

std::string buildClearShaderSource() {
    std::string source = "shader \"Hidden/Clear Targets\" {\n    alternative {\n";
    for (int flags = 0; flags < 8; ++flags) {
        source += clearShaderPass(flags);
    }
    source += "    }\n}\n";
    return source;
}

PropertySheet*& clearShaderSheet() {
    static PropertySheet* sheet = nullptr;
    return sheet;
}

} // namespace

const char* getDefaultShaderSource() {
    return kDefaultShaderSource;
}

const char* getClearShaderSource() {
    static const std::string source = buildClearShaderSource();
    return source.c_str();
}

int32_t getClearShaderPassCount() {
    Shader* shader = getClearShader();
    return shader != nullptr && shader->isSupported() ? shader->getPassCount() : 0;
}

void applyClearShaderPass(int32_t pass) {
    Shader* shader = getClearShader();
    if (shader == nullptr || !shader->isSupported()) {
        return;
    }
    PropertySheet*& sheet = clearShaderSheet();
    if (sheet == nullptr) {
        sheet = shader->createPropertySheet();
    }
    shader->preparePass(shader->getActiveAlternativeIndex(), pass, 0, sheet);
}

void releaseClearShaderSheet() {
    PropertySheet*& sheet = clearShaderSheet();
    if (sheet != nullptr) {
        sheet->release();
        sheet = nullptr;
    }
}

} // namespace vireo
