// The desktop OpenGL device's program binding: the vertex and fragment stage's programs by kind (ARB
// programs on their targets, GLSL through the program object), kept per stage so that a rebind of the
// same object costs nothing, and the parameter values that reach them.
#include "gfx/opengl/GlCapabilities.h"
#include "gfx/opengl/GlDeviceEntryPoints.h"
#include "gfx/opengl/GlEnums.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"

namespace vireo {

namespace {

using namespace glenum;

} // namespace

bool OpenGLGraphicsDevice::isShaderStageActive(int32_t stage) const {
    return stage >= 1 && stage <= 2 && programStages[stage].kind != -1;
}

void OpenGLGraphicsDevice::unbindProgramKind(int32_t stage, int32_t kind) {
    const uint32_t target = stage == 1 ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB;
    if (kind == kGlProgramGlsl) {
        gl().useProgram(0);
    } else if (kind == -1) {
        if (getGlCapabilities().hasGlsl) {
            gl().useProgram(0);
        }
        gl().disable(target);
    } else {
        gl().disable(target);
    }
}

void OpenGLGraphicsDevice::bindProgramStage(int32_t stage, GlGpuProgram* program) {
    ProgramStage& record = programStages[stage];
    if (program != nullptr) {
        const int32_t kind = program->kind();
        const uint32_t object = program->getVariant(fog.mode > 0 ? fog.mode : 0);
        if (kind != record.kind) {
            unbindProgramKind(stage, record.kind);
            if (kind == kGlProgramGlsl) {
                gl().useProgram(object);
            } else {
                gl().enable(programTargetForKind(kind));
                gl().bindProgramARB(programTargetForKind(kind), object);
            }
            record.kind = kind;
            record.object = object;
        } else if (record.object != static_cast<int64_t>(object)) {
            if (kind == kGlProgramGlsl) {
                gl().useProgram(object);
            } else {
                gl().bindProgramARB(programTargetForKind(kind), object);
            }
            record.object = object;
        }
    } else if (record.kind != -1 || record.object != 0) {
        unbindProgramKind(stage, record.kind);
        record.kind = -1;
        record.object = 0;
    }
    record.program = program;
}

void OpenGLGraphicsDevice::setGpuPrograms(GlGpuProgram* vertex, GlGpuProgram* fragment) {
    if (vertex != nullptr && vertex->kind() == kGlProgramGlsl) {
        // The GLSL program carries both shaders: the fragment stage holds nothing of its own.
        if (programStages[2].kind != -1 && programStages[2].kind != kGlProgramGlsl) {
            unbindProgramKind(2, programStages[2].kind);
        }
        programStages[2] = ProgramStage();
        bindProgramStage(1, vertex);
        static_cast<GlslGpuProgram*>(vertex)->bindSamplers();
        return;
    }
    if (fragment != nullptr && fragment->kind() == kGlProgramGlsl) {
        fragment = nullptr;
    }
    if (programStages[1].kind == kGlProgramGlsl && vertex == nullptr) {
        bindProgramStage(1, nullptr);
    }
    bindProgramStage(1, vertex);
    bindProgramStage(2, fragment);
}

void OpenGLGraphicsDevice::prepareDraw() {
    // The built-in world matrix follows the modelview stack; the programs read it through the driver's
    // fixed-function state, so only explicitly named parameters are sent here.
}

void OpenGLGraphicsDevice::forgetProgramBindings(const GlGpuProgram* program) {
    for (ProgramStage& stage : programStages) {
        if (program != nullptr && stage.program == program) {
            stage.program = nullptr;
            stage.kind = -1;
            stage.object = -1;
        }
    }
}

void OpenGLGraphicsDevice::setProgramVector(const char* name, const float values[4]) {
    for (int32_t stage = 1; stage <= 2; ++stage) {
        GlGpuProgram* program = programStages[stage].program;
        const GlProgramParameter* parameter = program != nullptr ? program->findParameter(name) : nullptr;
        if (parameter != nullptr && parameter->kind == GlProgramParameter::kVector) {
            program->setVector(*parameter, values);
        }
    }
}

void OpenGLGraphicsDevice::setProgramMatrix(const char* name, const Matrix4x4& matrix) {
    for (int32_t stage = 1; stage <= 2; ++stage) {
        GlGpuProgram* program = programStages[stage].program;
        const GlProgramParameter* parameter = program != nullptr ? program->findParameter(name) : nullptr;
        if (parameter != nullptr && parameter->kind == GlProgramParameter::kMatrix) {
            program->setMatrix(*parameter, matrix);
        }
    }
}

void OpenGLGraphicsDevice::setProgramTexture(const char* name, TextureId texture) {
    for (int32_t stage = 1; stage <= 2; ++stage) {
        GlGpuProgram* program = programStages[stage].program;
        const GlProgramParameter* parameter = program != nullptr ? program->findParameter(name) : nullptr;
        if (parameter != nullptr && parameter->kind == GlProgramParameter::kTexture) {
            setTexture(2, parameter->textureUnit, 0, texture, parameter->dimension, 0.0f);
        }
    }
}

} // namespace vireo
