// The tests' independent reader: vkd3d-shader (DXBC to SPIR-V, OpenGL 4.5) and the SPIR-V validator.

#include "support/dxbc/DxbcIndependentReader.h"

#include <spirv-tools/libspirv.h>
#include <vkd3d/vkd3d_shader.h>

namespace vireo::test {
namespace {

// Appends to the verdict's messages instead of replacing them, because the caller has already
// stored the translator's text there. The validator counts 32-bit words, so the byte size is
// divided by four: 400 bytes are 100 words.
void readerValidate(const vkd3d_shader_code& spirv, DxbcReaderVerdict& verdict) {
    spv_context context = spvContextCreate(SPV_ENV_OPENGL_4_5);
    spv_diagnostic diagnostic = nullptr;
    const spv_result_t result = spvValidateBinary(context, static_cast<const uint32_t*>(spirv.code),
                                                  spirv.size / sizeof(uint32_t), &diagnostic);
    verdict.valid = result == SPV_SUCCESS;
    // The diagnostic is owned here once the validator has set it, so its text is copied into the
    // verdict before it is destroyed.
    if (diagnostic != nullptr) {
        verdict.messages += diagnostic->error != nullptr ? diagnostic->error : "";
        spvDiagnosticDestroy(diagnostic);
    }
    spvContextDestroy(context);
}

} // namespace

DxbcReaderVerdict readWithIndependentReader(const uint8_t* container, size_t size) {
    DxbcReaderVerdict verdict;
    vkd3d_shader_spirv_target_info target = {};
    target.type = VKD3D_SHADER_STRUCTURE_TYPE_SPIRV_TARGET_INFO;
    target.environment = VKD3D_SHADER_SPIRV_ENVIRONMENT_OPENGL_4_5;
    vkd3d_shader_compile_info info = {};
    info.type = VKD3D_SHADER_STRUCTURE_TYPE_COMPILE_INFO;
    // Chained by address, so target has to stay alive until the compile call returns.
    info.next = &target;
    info.source.code = container;
    info.source.size = size;
    info.source_type = VKD3D_SHADER_SOURCE_DXBC_TPF;
    info.target_type = VKD3D_SHADER_TARGET_SPIRV_BINARY;
    info.log_level = VKD3D_SHADER_LOG_INFO;
    vkd3d_shader_code spirv = {};
    char* messages = nullptr;
    const int result = vkd3d_shader_compile(&info, &spirv, &messages);
    if (messages != nullptr) {
        verdict.messages = messages;
        vkd3d_shader_free_messages(messages);
    }
    // Negative results are failures. The validator then has nothing to read, so valid keeps the
    // value it was constructed with and no shader code is freed.
    verdict.translated = result >= 0;
    if (verdict.translated) {
        readerValidate(spirv, verdict);
        vkd3d_shader_free_shader_code(&spirv);
    }
    return verdict;
}

} // namespace vireo::test
