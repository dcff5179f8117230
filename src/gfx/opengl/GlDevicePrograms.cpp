// The desktop OpenGL device's program binding: the vertex and fragment stage's programs by kind (ARB
// programs on their targets, GLSL through the program object), kept per stage so that a rebind of the
// same object costs nothing, and the parameter values that reach them.
#include "core/log/Log.h"
#include "core/names/NameId.h"
#include "gfx/opengl/GlCapabilities.h"
#include "gfx/opengl/GlDeviceEntryPoints.h"
#include "gfx/opengl/GlEnums.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"
#include "gfx/shaders/PropertySheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

using namespace glenum;

// The table and values of a stage's resolved data (GlResolvedProgramValues); both stay null, with a
// report, when the data is shorter than its head or its values are shorter than the table lays out. The
// head is copied out: a recorded blob lies in the stream at a 4-aligned place only.
void deviceProgramsReadValues(const uint8_t* data, size_t size, const GpuProgramParameters*& table,
                              const uint8_t*& values) {
    // The head is filled only when the data can hold it. The size test comes first in the next
    // condition, so a short blob never has its unset head read, and the subtraction cannot wrap.
    GlResolvedProgramValues head;
    if (size >= sizeof(head)) {
        std::memcpy(&head, data, sizeof(head));
    }
    // The values must fit in what follows the head and also cover the table's buffer. With 24
    // bytes after the head and a table that lays out 32, valueBytes of 24 fails the last test and
    // 32 fails the one before it. A negative buffer size counts as zero.
    if (size < sizeof(head) || head.table == nullptr || head.valueBytes > size - sizeof(head) ||
        head.valueBytes < static_cast<uint64_t>(std::max(head.table->valueBufferSize, 0))) {
        VIREO_REPORT_ERROR(
            "setResolvedStagePrograms: a program's values do not match their size; they are not "
            "applied");
        return;
    }
    table = head.table;
    values = data + sizeof(head);
}

} // namespace

// The range test guards the array access, so a stage number outside 1 and 2 is answered with
// false. A stage whose shader lives in the GLSL program of stage 1 has no kind of its own and
// counts as inactive.
bool OpenGLGraphicsDevice::isShaderStageActive(int32_t stage) const {
    return stage >= 1 && stage <= 2 && programStages[stage].kind != -1;
}

// Turns off whatever a stage of the given kind draws with. An ARB kind only needs its target
// disabled, and a GLSL kind only the program object released. Kind -1 means the stage has nothing
// on record, so both are turned off.
void OpenGLGraphicsDevice::unbindProgramKind(int32_t stage, int32_t kind) {
    const uint32_t target = stage == 1 ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB;
    if (kind == kGlProgramGlsl) {
        gl().useProgram(0);
    } else if (kind == -1) {
        // The program object entry point is used only where the context has GLSL.
        if (getGlCapabilities().hasGlsl) {
            gl().useProgram(0);
        }
        gl().disable(target);
    } else {
        gl().disable(target);
    }
}

// Brings one stage to the given program and makes GL calls only where the record differs. A new
// kind turns the old one off first, a new object of the same kind is just bound, and null turns
// the stage off. Values are not sent here; setGpuPrograms does that afterwards.
void OpenGLGraphicsDevice::bindProgramForStage(int32_t fogMode, int32_t stage, GlGpuProgramBase* program) {
    ProgramStage& record = programStages[stage];
    if (program != nullptr) {
        const int32_t kind = program->kind();
        // The object depends on the fog mode, so the same program can need another bind after fog
        // changes. Negative modes use variant 0.
        const uint32_t object = program->getVariant(fogMode > 0 ? fogMode : 0);
        if (kind != record.kind) {
            unbindProgramKind(stage, record.kind);
            if (kind == kGlProgramGlsl) {
                gl().useProgram(object);
            } else {
                gl().enable(programTargetForKind(kind));
                gl().bindProgramARB(programTargetForKind(kind), object);
            }
            record.kind = kind;
            // The object is compared as a widened 32-bit name. The -1 that forgetStageObject
            // stores therefore equals no real object and forces the bind below.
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
    // Recorded on each path, also when nothing was bound, because parameter updates and
    // forgetProgramBindings go by this pointer.
    record.program = program;
}

uint32_t OpenGLGraphicsDevice::prepareGpuProgramVariant(GpuProgram* program, int32_t fogMode) {
    // A program another factory made has no variants here.
    auto* glProgram = dynamic_cast<GlGpuProgramBase*>(program);
    return glProgram != nullptr ? glProgram->getVariant(fogMode > 0 ? fogMode : 0) : 0;
}

// Binds both stages and then sends their values. Entry 0 of the arrays is not read. Any GLSL
// program comes in through the vertex slot, and a GLSL fragment program without a GLSL vertex
// program binds nothing.
void OpenGLGraphicsDevice::setGpuPrograms(GpuProgram* const programs[kShaderStageCount],
                                          const GpuProgramParameters* const tables[kShaderStageCount],
                                          const uint8_t* const values[kShaderStageCount]) {
    // A program another factory made binds nothing here.
    auto* vertex = dynamic_cast<GlGpuProgramBase*>(programs[1]);
    auto* fragment = dynamic_cast<GlGpuProgramBase*>(programs[2]);
    const int32_t fogMode = fog.mode;
    if (vertex != nullptr && vertex->kind() == kGlProgramGlsl) {
        // The GLSL program carries both shaders: the fragment stage holds nothing of its own.
        if (programStages[2].kind != -1 && programStages[2].kind != kGlProgramGlsl) {
            unbindProgramKind(2, programStages[2].kind);
        }
        programStages[2] = ProgramStage();
        bindProgramForStage(fogMode, 1, vertex);
    } else {
        if (fragment != nullptr && fragment->kind() == kGlProgramGlsl) {
            fragment = nullptr;
        }
        // A GLSL program is released before the fragment stage is handled, so that the ARB or
        // fixed-function path does not start with it still in use.
        if (programStages[1].kind == kGlProgramGlsl && vertex == nullptr) {
            bindProgramForStage(fogMode, 1, nullptr);
        }
        bindProgramForStage(fogMode, 1, vertex);
        bindProgramForStage(fogMode, 2, fragment);
    }
    // Values go out only after both stages are bound, since applying them may rely on the program
    // being current.
    for (int32_t stage = 1; stage <= 2; ++stage) {
        // The table is kept by pointer for the ARB property setters at draw time. It must stay
        // alive until the next call replaces it or the program is forgotten.
        programStages[stage].table = programStages[stage].program != nullptr ? tables[stage] : nullptr;
        if (GlGpuProgramBase* program = programStages[stage].program) {
            program->applyParameters(*this, tables[stage], values[stage]);
        }
    }
}

// Binds without parameter data. The stages then hold no table, so setArbPropertyValue and
// setArbPropertyTexture pass them over.
void OpenGLGraphicsDevice::setGpuPrograms(GlGpuProgramBase* vertex, GlGpuProgramBase* fragment) {
    GpuProgram* programs[kShaderStageCount] = {};
    const GpuProgramParameters* tables[kShaderStageCount] = {};
    const uint8_t* values[kShaderStageCount] = {};
    programs[1] = vertex;
    programs[2] = fragment;
    setGpuPrograms(programs, tables, values);
}

void OpenGLGraphicsDevice::applyTextureUnitState(int32_t stage, const vireo::TextureUnitRecord& record) {
    // The low four bits of the flags hold the dimension and the next four the value handed to
    // setTextureTransform. Flags of 0x32 give dimension 2 and 3 for the latter.
    const auto dimension = static_cast<int32_t>(record.flags & 0xFu);
    setTexture(stage, record.unit, 0, record.textureId, dimension, record.mipBias);
    // The texture itself is set for whatever unit the record names, but the transform only for
    // units 0 to 7. The unit is selected first because OpenGL's texture matrix belongs to the
    // active unit.
    if (record.unit >= 0 && record.unit < 8) {
        Matrix4x4 matrix;
        std::memcpy(matrix.m, record.matrix, sizeof(matrix.m));
        selectTextureUnit(record.unit);
        setTextureTransform(record.unit, dimension, static_cast<int32_t>(record.flags >> 4 & 0xFu),
                            (record.flags & kTextureUnitIdentityFlag) != 0, matrix);
    }
}

Matrix4x4 OpenGLGraphicsDevice::worldMatrixForInverse() const {
    Matrix4x4 world = glWorldMatrix;
    if (normalizationMode != 1) {
        return world;
    }
    // Normals are rescaled: the inverse is taken of the world matrix without its uniform scale, which one
    // over the length of its first column undoes.
    const float length =
        std::sqrt(world.m[0] * world.m[0] + world.m[1] * world.m[1] + world.m[2] * world.m[2]);
    // A uniform scale of 2 gives a first column of length 2 and a factor of 0.5. A column of
    // nearly zero length keeps the factor 1, which avoids a division by zero.
    const float factor = length > 1.0e-8f ? 1.0f / length : 1.0f;
    // Only the upper 3x3 part is rescaled; the translation in the fourth column stays as it is.
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            world.m[column * 4 + row] *= factor;
        }
    }
    return world;
}

// Sends the values that can change between draws with the same programs bound: the built-in ones
// first, then those of the property block.
void OpenGLGraphicsDevice::prepareDraw() {
    bool inverseComputed = false;
    Matrix4x4 inverseWorld;
    for (int32_t stage = 1; stage <= 2; ++stage) {
        GlGpuProgramBase* program = programStages[stage].program;
        if (program == nullptr) {
            continue;
        }
        if (const GlProgramParameter* world = program->getBuiltin(0)) {
            program->setMatrix(*world, glWorldMatrix);
        }
        if (const GlProgramParameter* inverse = program->getBuiltin(1)) {
            if (!inverseComputed) {
                inverseComputed = true;
                // Computed at most once per call, when the first stage asks for it, and shared by
                // both. A world matrix that cannot be inverted yields the identity.
                if (!invertAffineMatrix4x4(worldMatrixForInverse(), inverseWorld)) {
                    inverseWorld.setIdentity();
                }
            }
            program->setMatrix(*inverse, inverseWorld);
        }
        if (const GlProgramParameter* vector = program->getBuiltin(2)) {
            const float values[4] = {stateVector.x, stateVector.y, stateVector.z, stateVector.w};
            program->setVector(*vector, values);
        }
    }
    // Runs last, so a block entry that reaches the same parameter as a built-in value replaces it.
    setProgramPropertyValues();
}

// Offers each block entry to the bound programs by two routes: by name through their own
// parameters, and by name id through the tables of ARB stages. An entry without a taker has no
// effect.
void OpenGLGraphicsDevice::setProgramPropertyValues() {
    if (programStages[1].program == nullptr && programStages[2].program == nullptr) {
        return;
    }
    const MaterialPropertyBlock& block = propertyBlock;
    for (const PropertyBlockEntry& entry : block.entries) {
        const int32_t words = entry.wordCount();
        // An entry that reaches outside the value array is skipped. With 8 words stored, offset 6
        // and 4 words would end at 10. The sign is tested before the casts, which would turn a
        // negative offset into a huge one.
        if (entry.valueOffset < 0 || words <= 0 ||
            static_cast<size_t>(entry.valueOffset) + static_cast<size_t>(words) > block.values.size()) {
            continue;
        }
        const uint32_t* first = &block.values[static_cast<size_t>(entry.valueOffset)];
        NameId name;
        name.id = entry.nameId;
        if (entry.textureDimension != 0) {
            const auto texture = static_cast<TextureId>(first[0]);
            setProgramTexture(name.getText(), texture);
            setArbPropertyTexture(entry.nameId, entry.textureDimension, texture);
        } else if (entry.rows == kPropertyBlockMatrixRows && entry.columns == kPropertyBlockVectorColumns) {
            Matrix4x4 matrix;
            std::memcpy(matrix.m, first, sizeof(matrix.m));
            setProgramMatrix(name.getText(), matrix);
            setArbPropertyValue(entry.nameId, true, matrix.m);
        } else if (entry.rows == 1) {
            // The first element of a float or vector (array); a shorter value is widened with zeros.
            float values[4] = {};
            // An entry with two columns arrives as x, y, 0, 0.
            std::memcpy(values, first,
                        sizeof(float) * static_cast<size_t>(std::min<int32_t>(entry.columns, 4)));
            setProgramVector(name.getText(), values);
            setArbPropertyValue(entry.nameId, false, values);
        }
    }
}

// Writes a value to the ARB stages through their stored tables. GLSL stages are left to the lookup
// by name.
void OpenGLGraphicsDevice::setArbPropertyValue(int32_t nameId, bool matrix, const float* values) {
    for (int32_t stage = 1; stage <= 2; ++stage) {
        const ProgramStage& record = programStages[stage];
        if (record.program == nullptr || record.table == nullptr ||
            record.program->kind() == kGlProgramGlsl) {
            continue;
        }
        for (const ValueParameter& parameter : record.table->globalValues) {
            // The shape must match as well as the name: a parameter with one row takes only
            // vectors, and one with any other row count only matrices.
            if (parameter.nameId != nameId || (parameter.rowCount != 1) != matrix) {
                continue;
            }
            if (matrix) {
                Matrix4x4 rows;
                std::memcpy(rows.m, values, sizeof(rows.m));
                setArbProgramMatrix(record.program->kind(), parameter.index, rows);
            } else {
                // The table's index serves directly as the location, so no lookup by name is
                // needed.
                GlProgramParameter vector;
                vector.location = parameter.index;
                record.program->setVector(vector, values);
            }
            break;
        }
    }
}

void OpenGLGraphicsDevice::setArbPropertyTexture(int32_t nameId, int32_t dimension, TextureId texture) {
    for (int32_t stage = 1; stage <= 2; ++stage) {
        const ProgramStage& record = programStages[stage];
        if (record.program == nullptr || record.table == nullptr ||
            record.program->kind() == kGlProgramGlsl) {
            continue;
        }
        // The dimension is part of the lookup, so a texture of another dimension under the same
        // name is not bound to this parameter.
        if (const TextureParameter* parameter = record.table->findTextureParameter(nameId, dimension)) {
            setTexture(2, parameter->index, 0, texture, parameter->dimension, 0.0f);
        }
    }
}

void OpenGLGraphicsDevice::forgetProgramBindings(const GlGpuProgramBase* program) {
    for (int32_t stage = 1; stage <= 2; ++stage) {
        ProgramStage& record = programStages[stage];
        if (program != nullptr && record.program == program) {
            // Unbound at once: the driver would go on drawing with a deleted program that is still in use.
            unbindProgramKind(stage, record.kind);
            record = ProgramStage();
            // Object 0 with no kind is the state bindProgramForStage takes as already unbound, so
            // a following null bind makes no GL call.
            record.object = 0;
        }
    }
}

// Takes ownership of the program. The bindings are dropped before the delete, while the pointer
// still names a live object. A program from another factory is only deleted, and null is harmless.
void OpenGLGraphicsDevice::destroyShaderProgram(GpuProgram* program) {
    if (const auto* glProgram = dynamic_cast<const GlGpuProgramBase*>(program)) {
        forgetProgramBindings(glProgram);
    }
    delete program;
}

// Makes the next bind of this stage go to the driver even for the same object, for use when
// something else has bound to its target. The kind stays, so the target is not disabled and
// enabled again.
void OpenGLGraphicsDevice::forgetStageObject(int32_t stage) {
    // Only an ARB stage draws with what its target has bound.
    if (stage >= 1 && stage <= 2 && programStages[stage].kind != -1 &&
        programStages[stage].kind != kGlProgramGlsl) {
        programStages[stage].object = -1;
    }
}

// The parameter's kind must be a vector, so a matrix or texture of the same name is left alone. A
// name found in both stages is set in both.
void OpenGLGraphicsDevice::setProgramVector(const char* name, const float values[4]) {
    for (int32_t stage = 1; stage <= 2; ++stage) {
        GlGpuProgramBase* program = programStages[stage].program;
        const GlProgramParameter* parameter = program != nullptr ? program->findParameter(name) : nullptr;
        if (parameter != nullptr && parameter->kind == GlProgramParameter::kVector) {
            program->setVector(*parameter, values);
        }
    }
}

void OpenGLGraphicsDevice::setProgramMatrix(const char* name, const Matrix4x4& matrix) {
    for (int32_t stage = 1; stage <= 2; ++stage) {
        GlGpuProgramBase* program = programStages[stage].program;
        const GlProgramParameter* parameter = program != nullptr ? program->findParameter(name) : nullptr;
        if (parameter != nullptr && parameter->kind == GlProgramParameter::kMatrix) {
            program->setMatrix(*parameter, matrix);
        }
    }
}

void OpenGLGraphicsDevice::setProgramTexture(const char* name, TextureId texture) {
    for (int32_t stage = 1; stage <= 2; ++stage) {
        GlGpuProgramBase* program = programStages[stage].program;
        const GlProgramParameter* parameter = program != nullptr ? program->findParameter(name) : nullptr;
        if (parameter != nullptr && parameter->kind == GlProgramParameter::kTexture) {
            setTexture(2, parameter->textureUnit, 0, texture, parameter->dimension, 0.0f);
        }
    }
}

// Unpacks the recorded blobs: entries 1 and 2 hold program values, entry 0 the fixed-function
// combiners. Programs are bound first, then the combiners.
void OpenGLGraphicsDevice::setResolvedStagePrograms(const GpuProgramList* const[kShaderStageCount],
                                                    GpuProgram* const programs[kShaderStageCount],
                                                    const int32_t blobSizes[kShaderStageCount],
                                                    const void* const blobs[kShaderStageCount]) {
    GpuProgram* stagePrograms[kShaderStageCount] = {};
    const GpuProgramParameters* tables[kShaderStageCount] = {};
    const uint8_t* values[kShaderStageCount] = {};
    for (int32_t stage = 1; stage <= 2; ++stage) {
        stagePrograms[stage] = programs[stage];
        // A program without usable data is still bound, only with null table and values. The size
        // must be positive before it is cast, as a negative one would become huge.
        if (programs[stage] != nullptr && blobs[stage] != nullptr && blobSizes[stage] > 0) {
            deviceProgramsReadValues(static_cast<const uint8_t*>(blobs[stage]),
                                     static_cast<size_t>(blobSizes[stage]), tables[stage], values[stage]);
        }
    }
    setGpuPrograms(stagePrograms, tables, values);
    const auto* combiners = static_cast<const uint8_t*>(blobs[0]);
    // Without combiner data the current combiners stay as they are. The comparison is signed, so a
    // negative size also ends here.
    if (combiners == nullptr || blobSizes[0] < static_cast<int32_t>(sizeof(GlResolvedCombiners))) {
        return;
    }
    GlResolvedCombiners head;
    std::memcpy(&head, combiners, sizeof(head));
    const size_t unitBytes = sizeof(TextureUnitState) + sizeof(ColorRGBA);
    // The count is limited before it is multiplied, and the same limit keeps the copies below
    // within their arrays. With 2 units the blob must hold the head, two states and two colors, in
    // that order.
    if (head.set == nullptr || head.unitCount < 0 || head.unitCount > kMaxTextureUnitRecords ||
        sizeof(head) + static_cast<size_t>(head.unitCount) * unitBytes > static_cast<size_t>(blobSizes[0])) {
        VIREO_REPORT_ERROR(
            "setResolvedStagePrograms: the fixed-function combiners' values do not match their "
            "size; they are not bound");
        return;
    }
    TextureUnitState states[kMaxTextureUnitRecords];
    ColorRGBA colors[kMaxTextureUnitRecords] = {};
    const auto count = static_cast<size_t>(head.unitCount);
    std::memcpy(static_cast<void*>(states), combiners + sizeof(head), count * sizeof(TextureUnitState));
    std::memcpy(colors, combiners + sizeof(head) + count * sizeof(TextureUnitState),
                count * sizeof(ColorRGBA));
    // The count is changed on a copy, so the set that the blob points to keeps its own.
    TextureCombinerSet applied = *head.set;
    applied.unitCount = head.unitCount;
    setTextureCombinersWithUnitStates(&applied, states, colors);
}

} // namespace vireo
