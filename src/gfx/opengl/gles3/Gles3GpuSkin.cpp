/*
 * Skins vertices on the GPU by drawing them as points through a generated vertex shader and
 * capturing its outputs with transform feedback. A skin is prepared in order: setSourceVertices
 * fills the interleaved source buffer, setBones writes the matrices and makes the program and
 * vertex array, and queue puts the skin in a batch shared by all skins. executeSkinningBatch then
 * runs the queued skins with rasterisation off and resets the bindings. Programs are cached per
 * combination of channels, influences, bone storage kind and rounded bone count. The cache, the
 * batch, the device limits and the staging vector are plain globals with no locking, so these
 * calls belong on the thread that owns the GL context.
 */
#include "gfx/opengl/gles3/Gles3GpuSkin.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesDeviceState.h"
#include "gfx/opengl/gles/GlesPrograms.h"
#include "gfx/opengl/gles3/GLES3GraphicsDevice.h"
#include "gfx/opengl/gles3/Gles3Api.h"
#include "gfx/opengl/gles3/Gles3BufferPool.h"
#include "gfx/opengl/gles3/Gles3VertexBuffers.h"
#include "math/Matrix4x4.h"

#include <GLES3/gl3.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vireo {

// One linked variant of the skinning shader. The cache g_skinningPrograms owns the record, and
// skins keep plain pointers to it.
struct GLES3SkinningProgram {
    uint32_t program = 0;
    uint32_t vertexShader = 0;
    // The bone array's or sampler's location (-1 for the block), or the block index.
    int32_t boneLocation = -1;
    uint32_t boneBlock = 0;
    // Position, normal, tangent, bone indices, bone weights.
    int32_t attributes[5] = {-1, -1, -1, -1, -1};
};

namespace {

// OpenGL ES does not link a program without a fragment shader, so the variants share this minimal
// one. The batch draws with rasteriser discard on, so its colour reaches no framebuffer.
constexpr char kSkinFragmentShader[] = "#version 300 es\nprecision mediump float;\nout vec4 skinColour;\n"
                                       "void main(){ skinColour=vec4(0.0,0.0,0.0,1.0); }\n";
// sizeof counts the terminating zero of the literal, hence the minus one.
static_assert(sizeof(kSkinFragmentShader) - 1 == 111, "the shared fragment shader is 111 characters");

// Log buffers are one character longer than this and start zeroed, so the text printed from them
// is terminated even when the driver writes nothing.
constexpr int32_t kSkinLogCharacters = 512;
// Three matrix rows of four floats, 48 bytes. The fourth row of an affine matrix is not stored, so
// projective bones cannot be expressed.
constexpr int32_t kFloatsPerBone = 12;

Gles3SkinningLimits g_skinningLimits;
uint32_t g_skinFragmentShader = 0;
// Holds only programs that linked. A variant that failed has no entry and is compiled again at the
// next request.
std::map<uint64_t, GLES3SkinningProgram*> g_skinningPrograms;
// Queued skins by (program name, feedback object name): skins of one program run together.
std::multimap<uint64_t, GLES3GpuSkin*> g_skinningBatch;
// Has to change together with g_skinningBatch: queue, the skin's destructor and
// executeSkinningBatch each update both.
int32_t g_skinningBatchCount = 0;
// Staging for storages that cannot map (shared: one skin is written at a time).
std::vector<float> g_boneStaging;

// Logs the driver's message and returns false when compilation fails. The shader object stays with
// the caller either way.
bool compileSkinShader(uint32_t shader, const std::string& source) {
    const GlesApi& gl = gles();
    const char* text = source.c_str();
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    int32_t status = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        char log[kSkinLogCharacters + 1] = {};
        gl.glGetShaderInfoLog(shader, kSkinLogCharacters, nullptr, log);
        logPrintf("OpenGL ES 3 skinning: a shader does not compile: %s\n", log);
        return false;
    }
    return true;
}

// Packs the variant into separate bit ranges: flags in bits 0 to 15, influences from 16, kind from
// 19, rounded bones from 25. With 4 influences, kind 1 and 24 bones the upper part is 0x40000 +
// 0x80000 + 0x30000000 = 0x300C0000. The casts come before the shifts because 128 bones shifted by
// 25 already need bit 32.
uint64_t skinningProgramKey(uint32_t flags, int32_t bones, int32_t kind, int32_t rounded) {
    return static_cast<uint64_t>(flags & 0xFFFFu) | (static_cast<uint64_t>(bones) << 16) |
           (static_cast<uint64_t>(kind) << 19) | (static_cast<uint64_t>(rounded) << 25);
}

// Builds the shader text for one variant. The names of its inputs, outputs and bone uniform are
// looked up as strings in createSkinningProgram, so a rename has to be made in both places.
std::string skinningVertexSource(uint32_t flags, int32_t bones, int32_t kind, int32_t rounded) {
    const bool normals = (flags & kGpuSkinNormals) != 0;
    const bool tangents = (flags & kGpuSkinTangents) != 0;
    // The version directive must be the very first thing in the source. The bone count is compiled
    // in as an array size, which is why each rounded count needs its own program.
    std::string s = "#version 300 es\n#define SKIN_BONES ";
    s += std::to_string(rounded);
    s += "\nin vec3 skinPosition;\n";
    if (normals) {
        s += "in vec3 skinNormal;\n";
    }
    if (tangents) {
        s += "in vec4 skinTangent;\n";
    }
    if (bones == 2) {
        s += "in vec2 skinBoneWeights;\n";
        s += "in ivec2 skinBoneIndices;\n";
    } else if (bones == 4) {
        s += "in vec4 skinBoneWeights;\n";
        s += "in ivec4 skinBoneIndices;\n";
    } else {
        // With a single influence there is no weight input; the bone applies with a weight of one.
        s += "in int skinBoneIndices;\n";
    }
    s += "out vec3 skinnedPosition;\n";
    if (normals) {
        s += "out vec3 skinnedNormal;\n";
    }
    if (tangents) {
        s += "out vec4 skinnedTangent;\n";
    }
    if (kind == kBonesInUniformArray) {
        s += "uniform vec4 skinBones[SKIN_BONES * 3];\n";
    } else if (kind == kBonesInUniformBuffer) {
        // A vec4 array has a stride of 16 bytes under std140, so the tightly packed 12 floats per
        // bone match the block without padding.
        s += "layout(std140) uniform SkinBoneBlock { vec4 skinBones[SKIN_BONES * 3]; };\n";
    } else {
        s += "uniform highp sampler2D skinBoneTexture;\n";
    }
    s += "mat3x4 skinBone(int i) {\n";
    if (kind == kBonesInTexture) {
        // Bone i is texture row i, and its three matrix rows are the texels 0 to 2 of that row.
        // texelFetch takes integer positions, so no filtering mixes neighbouring bones.
        s += "    return mat3x4(texelFetch(skinBoneTexture, ivec2(0, i), 0),\n";
        s += "                  texelFetch(skinBoneTexture, ivec2(1, i), 0),\n";
        s += "                  texelFetch(skinBoneTexture, ivec2(2, i), 0));\n}\n";
    } else {
        // Each column of the mat3x4 receives one row of the bone matrix. Multiplying with the
        // vector on the left therefore yields three dot products, one per matrix row.
        s += "    return mat3x4(skinBones[3 * i], skinBones[3 * i + 1], skinBones[3 * i + 2]);\n}\n";
    }
    // A zero direction stays zero, as the processor skinning leaves it.
    s += "vec3 skinDirection(mat3x4 m, vec3 v) {\n    vec3 d = vec4(v, 0.0) * m;\n    float l = dot(d, d);\n"
         "    return l > 0.0 ? d * inversesqrt(l) : d;\n}\n";
    s += "void main() {\n";
    // The weighted matrices are summed without normalising, so the weights of a vertex have to add
    // up to one. With one bone in both slots and weights adding up to 0.5, the skinned position
    // comes out at half its value.
    if (bones == 2) {
        s += "    mat3x4 m = skinBone(skinBoneIndices.x) * skinBoneWeights.x;\n";
        s += "    m += skinBone(skinBoneIndices.y) * skinBoneWeights.y;\n";
    } else if (bones == 4) {
        s += "    mat3x4 m = skinBone(skinBoneIndices.x) * skinBoneWeights.x;\n";
        s += "    m += skinBone(skinBoneIndices.y) * skinBoneWeights.y;\n";
        s += "    m += skinBone(skinBoneIndices.z) * skinBoneWeights.z;\n";
        s += "    m += skinBone(skinBoneIndices.w) * skinBoneWeights.w;\n";
    } else {
        s += "    mat3x4 m = skinBone(skinBoneIndices);\n";
    }
    s += "    skinnedPosition = vec4(skinPosition, 1.0) * m;\n";
    if (normals) {
        s += "    skinnedNormal = skinDirection(m, skinNormal);\n";
    }
    if (tangents) {
        // The fourth tangent component is passed through unchanged; only the direction is
        // transformed.
        s += "    skinnedTangent = vec4(skinDirection(m, skinTangent.xyz), skinTangent.w);\n";
    }
    s += "    gl_Position = vec4(skinnedPosition, 1.0);\n}\n";
    return s;
}

// Compiles, links and looks up one variant. It returns null with the vertex shader and program
// deleted again when compiling or linking fails; otherwise the caller gets a record that also
// keeps the vertex shader's name for shutdownSkinningPrograms.
GLES3SkinningProgram* createSkinningProgram(GlesDeviceState& state, uint32_t flags, int32_t bones,
                                            int32_t kind, int32_t rounded) {
    const GlesApi& gl = gles();
    const Gles3Api& gl3 = gles3();
    // Made on first need and kept for later variants. The two functions that empty the program
    // cache set the name back to 0, which brings the next call here again.
    if (g_skinFragmentShader == 0) {
        g_skinFragmentShader = gl.glCreateShader(GL_FRAGMENT_SHADER);
        compileSkinShader(g_skinFragmentShader, kSkinFragmentShader);
    }
    const uint32_t vertexShader = gl.glCreateShader(GL_VERTEX_SHADER);
    if (!compileSkinShader(vertexShader, skinningVertexSource(flags, bones, kind, rounded))) {
        gl.glDeleteShader(vertexShader);
        return nullptr;
    }
    const uint32_t program = gl.glCreateProgram();
    gl.glAttachShader(program, vertexShader);
    gl.glAttachShader(program, g_skinFragmentShader);
    // The order of this list is the byte order of the captured vertex: position, then normal, then
    // tangent, 12 + 12 + 16 = 40 bytes with all three. run() computes the output size from the
    // same flags.
    const char* outputs[3];
    int32_t outputCount = 0;
    if ((flags & kGpuSkinPositions) != 0) {
        outputs[outputCount++] = "skinnedPosition";
    }
    if ((flags & kGpuSkinNormals) != 0) {
        outputs[outputCount++] = "skinnedNormal";
    }
    if ((flags & kGpuSkinTangents) != 0) {
        outputs[outputCount++] = "skinnedTangent";
    }
    // The captured outputs take effect at the next link, so this has to come before glLinkProgram.
    gl3.glTransformFeedbackVaryings(program, outputCount, outputs, GL_INTERLEAVED_ATTRIBS);
    gl.glLinkProgram(program);
    int32_t linked = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        char log[kSkinLogCharacters + 1] = {};
        gl.glGetProgramInfoLog(program, kSkinLogCharacters, nullptr, log);
        logPrintf("OpenGL ES 3 skinning: a program does not link: %s\n", log);
        gl.glDeleteProgram(program);
        gl.glDeleteShader(vertexShader);
        return nullptr;
    }
    auto* record = VIREO_NEW(GLES3SkinningProgram, kMemLabelGfxDevice);
    record->program = program;
    record->vertexShader = vertexShader;
    if (kind == kBonesInUniformBuffer) {
        record->boneBlock = gl3.glGetUniformBlockIndex(program, "SkinBoneBlock");
        // Block binding 0 is where UniformBufferBones::bind puts its buffer. The setting is stored
        // in the program, so once is enough.
        gl3.glUniformBlockBinding(program, record->boneBlock, 0);
    } else if (kind == kBonesInTexture) {
        record->boneLocation = gl.glGetUniformLocation(program, "skinBoneTexture");
        // glUniform1i writes to the program in use, so this one has to be made current first. The
        // sampler then stays on texture unit 0.
        useGlesProgram(state, program);
        gl.glUniform1i(record->boneLocation, 0);
    } else {
        record->boneLocation = gl.glGetUniformLocation(program, "skinBones");
    }
    const char* names[5] = {"skinPosition", "skinNormal", "skinTangent", "skinBoneIndices",
                            "skinBoneWeights"};
    for (int i = 0; i < 5; ++i) {
        // An input that the variant does not have gives -1, which the attribute helpers in
        // setBones skip. A one-influence program, for example, has no skinBoneWeights.
        record->attributes[i] = gl.glGetAttribLocation(program, names[i]);
    }
    // Empties GL's error flags, so that none raised during this set-up is still pending for a
    // later glGetError.
    while (gl.glGetError() != GL_NO_ERROR) {
    }
    return record;
}

GLES3SkinningProgram* getSkinningProgram(GlesDeviceState& state, uint32_t flags, int32_t bones, int32_t kind,
                                         int32_t rounded) {
    const uint64_t key = skinningProgramKey(flags, bones, kind, rounded);
    const auto found = g_skinningPrograms.find(key);
    if (found != g_skinningPrograms.end()) {
        return found->second;
    }
    GLES3SkinningProgram* program = createSkinningProgram(state, flags, bones, kind, rounded);
    if (program != nullptr) {
        g_skinningPrograms.emplace(key, program);
    }
    return program;
}

// Size of one influence record in 32-bit words: a lone index for one bone, otherwise the weights
// followed by as many indices, so 2 + 2 = 4 or 4 + 4 = 8.
int32_t influenceWords(int32_t bones) {
    return bones == 1 ? 1 : bones == 2 ? 4 : 8;
}

} // namespace

// ---- bone storages ----

class GLES3BoneStorage {
public:
    explicit GLES3BoneStorage(int32_t storageKind) : kind(storageKind) {}
    virtual ~GLES3BoneStorage() = default;
    GLES3BoneStorage(const GLES3BoneStorage&) = delete;
    GLES3BoneStorage& operator=(const GLES3BoneStorage&) = delete;

    // Room for floats values to write.
    virtual float* lock(int32_t floats) = 0;
    // Ends the write begun by lock; the pointer from lock is not to be used afterwards. bind and
    // unbind then go around the draw.
    virtual void unlock() = 0;
    // The skin's program must already be in use, because the uniform array variant writes into the
    // current program.
    virtual void bind(const GLES3SkinningProgram& program) = 0;
    virtual void unbind() = 0;

    // Tells whether a storage of that kind has room under the device limits. Callers pass the
    // count rounded up to 8, since that many slots are written.
    static bool canHold(int32_t storageKind, int32_t bones) {
        const Gles3SkinningLimits& limits = g_skinningLimits;
        switch (storageKind) {
        case kBonesInUniformArray:
            // Components are counted in floats, so a quarter of them is the number of vec4s; ten
            // are held back and each bone takes three. With 1024 components that is (256 - 10) / 3
            // = 82, and as the comparison is strict, 80 bones fit and 88 do not.
            return bones < (limits.maxVertexUniformComponents / 4 - 10) / 3;
        case kBonesInUniformBuffer:
            // A bone takes 48 bytes. A block of 16384 bytes has room for 341, so 336 bones fit and
            // 344 do not.
            return limits.uniformBufferBonesAllowed != 0 && limits.maxUniformBlockSize / 48 >= bones;
        case kBonesInTexture:
            // Bones are stacked one per row, so the texture's height is what limits them.
            return bones <= limits.maxTextureSize;
        default:
            return false;
        }
    }

    const int32_t kind;
};

namespace {

// Keeps the matrices in memory and uploads them at bind. Uniform values belong to the program,
// which several skins may share, so each run has to write its own bones again.
class UniformArrayBones final : public GLES3BoneStorage {
public:
    UniformArrayBones() : GLES3BoneStorage(kBonesInUniformArray) {}
    float* lock(int32_t floats) override {
        values.resize(static_cast<size_t>(floats));
        return values.data();
    }
    void unlock() override {}
    void bind(const GLES3SkinningProgram& program) override {
        // The count is in vec4s: 24 bones are 288 floats, or 72 vectors.
        gles().glUniform4fv(program.boneLocation, static_cast<int32_t>(values.size() / 4), values.data());
    }
    void unbind() override {}

private:
    std::vector<float> values;
};

// Takes a buffer from the pool for each write, filled through a mapping when the device allows it
// and from g_boneStaging otherwise.
class UniformBufferBones final : public GLES3BoneStorage {
public:
    UniformBufferBones() : GLES3BoneStorage(kBonesInUniformBuffer) {}
    ~UniformBufferBones() override { getGLES3BufferPool().release(buffer); }
    float* lock(int32_t floats) override {
        // The previous buffer goes back before the next is requested, so a storage holds at most
        // one.
        getGLES3BufferPool().release(buffer);
        bytes = static_cast<uint32_t>(floats) * 4u;
        buffer = getGLES3BufferPool().acquire(bytes, kPooledDynamicUniforms);
        mapped = nullptr;
        if (g_skinningLimits.bufferMappingUsable != 0) {
            buffer->reserve(bytes);
            mapped =
                static_cast<float*>(buffer->map(0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
        }
        // A mapping that fails ends up on the staging path too. mapped stays null then, and that
        // is how unlock knows which way the data has to go.
        if (mapped != nullptr) {
            return mapped;
        }
        g_boneStaging.resize(static_cast<size_t>(floats));
        return g_boneStaging.data();
    }
    void unlock() override {
        if (mapped != nullptr) {
            buffer->unmap();
            mapped = nullptr;
        } else {
            buffer->update(0, bytes, g_boneStaging.data());
        }
        buffer->markUpdated();
    }
    void bind(const GLES3SkinningProgram&) override {
        gles3().glBindBufferBase(GL_UNIFORM_BUFFER, 0, buffer != nullptr ? buffer->getName() : 0);
    }
    // The buffer stays with the storage until the next write: a skin queued again without new bones
    // still reads its own; it goes back to the pool (marked used) when the next bones replace it.
    void unbind() override {
        if (buffer != nullptr) {
            buffer->markUsed();
        }
    }

private:
    GLES3PooledBuffer* buffer = nullptr;
    float* mapped = nullptr;
    uint32_t bytes = 0;
};

// Takes three textures in turn. unlock writes the current one and unbind moves on, so the next
// bones go to a texture that the draw just issued does not read.
class TextureBones final : public GLES3BoneStorage {
public:
    explicit TextureBones(GLES3GraphicsDevice& owner) : GLES3BoneStorage(kBonesInTexture), device(owner) {
        gles().glGenTextures(3, names);
    }
    ~TextureBones() override {
        // GL may hand out a deleted name again, so the device is told about each name before it
        // goes.
        for (uint32_t name : names) {
            device.forgetRawTexture2D(name);
        }
        gles().glDeleteTextures(3, names);
    }
    float* lock(int32_t floats) override {
        bones = floats / kFloatsPerBone;
        g_boneStaging.resize(static_cast<size_t>(floats));
        return g_boneStaging.data();
    }
    void unlock() override {
        const GlesApi& gl = gles();
        device.bindRawTexture2D(names[current]);
        // The height only grows. After 40 bones, a write of 24 replaces rows 0 to 23 and leaves
        // the others as they were, which does no harm while the bone indices stay below 24.
        if (heights[current] < bones) {
            // 32-bit float textures are not filterable in core OpenGL ES 3, and this one has a
            // single level. Without nearest filtering it would be incomplete and fetches would not
            // return the bones.
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 3, bones, 0, GL_RGBA, GL_FLOAT,
                            g_boneStaging.data());
            heights[current] = bones;
        } else {
            gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, bones, GL_RGBA, GL_FLOAT, g_boneStaging.data());
        }
    }
    void bind(const GLES3SkinningProgram&) override { device.bindRawTexture2D(names[current]); }
    void unbind() override {
        device.bindRawTexture2D(0);
        current = (current + 1) % 3;
    }

private:
    GLES3GraphicsDevice& device;
    uint32_t names[3] = {};
    int32_t heights[3] = {};
    int32_t current = 0;
    int32_t bones = 0;
};

// The default case stands for the texture, so a kind of -1 has to be turned away before this call,
// as setBones does. The caller owns the result and frees it under the same memory label.
GLES3BoneStorage* makeBoneStorage(GLES3GraphicsDevice& device, int32_t kind) {
    switch (kind) {
    case kBonesInUniformArray:
        return VIREO_NEW(UniformArrayBones, kMemLabelGfxDevice);
    case kBonesInUniformBuffer:
        return VIREO_NEW(UniformBufferBones, kMemLabelGfxDevice);
    default:
        return VIREO_NEW(TextureBones, kMemLabelGfxDevice, device);
    }
}

} // namespace

// The reference is to the live limits. A change affects later choices, while a skin's existing
// storage is only checked again when its rounded bone count changes.
Gles3SkinningLimits& getGles3SkinningLimits() {
    return g_skinningLimits;
}

// The first kind that fits wins, in the order array, block, texture. With 1024 uniform components,
// 24 bones go into the array, while 88 move on to the block if it is allowed and large enough.
int32_t chooseBoneStorageKind(int32_t roundedBones) {
    for (int32_t kind : {kBonesInUniformArray, kBonesInUniformBuffer, kBonesInTexture}) {
        if (GLES3BoneStorage::canHold(kind, roundedBones)) {
            return kind;
        }
    }
    return -1;
}

// ---- skins ----

GLES3GpuSkin::GLES3GpuSkin(GLES3GraphicsDevice& owner) : device(owner) {}

GLES3GpuSkin::~GLES3GpuSkin() {
    // The batch holds plain pointers, so a skin that is destroyed while waiting has to be taken
    // out. This happens even when the GL entry points are gone.
    if (queued != 0) {
        for (auto it = g_skinningBatch.begin(); it != g_skinningBatch.end(); ++it) {
            if (it->second == this) {
                g_skinningBatch.erase(it);
                --g_skinningBatchCount;
                break;
            }
        }
    }
    if (!isGlesApiLoaded()) {
        return;
    }
    if (sourceBuffer != 0) {
        deleteGlesBuffers(1, &sourceBuffer);
    }
    if (vertexArray != 0) {
        gles3().glDeleteVertexArrays(1, &vertexArray);
    }
    if (feedbackObject != 0) {
        gles3().glDeleteTransformFeedbacks(1, &feedbackObject);
    }
    // Deleting a storage can itself call GL, so it too comes after the check for a loaded API.
    if (storage != nullptr) {
        VIREO_DELETE(storage, kMemLabelGfxDevice);
    }
}

int32_t GLES3GpuSkin::boneStorageKind() const {
    return storage != nullptr ? storage->kind : -1;
}

bool GLES3GpuSkin::setSourceVertices(const void* vertices, const void* influences, bool force) {
    const int32_t count = getVertexCount();
    const int32_t stride = getSourceStride();
    const int32_t bones = getBonesPerVertex();
    const uint32_t flags = getChannelFlags();
    // The smallest stride the channels need, 40 bytes with all three. A larger stride is accepted;
    // the extra bytes are copied along but no attribute reads them.
    const int32_t channelBytes =
        12 + ((flags & kGpuSkinNormals) != 0 ? 12 : 0) + ((flags & kGpuSkinTangents) != 0 ? 16 : 0);
    if (vertices == nullptr || influences == nullptr || count <= 0 ||
        (bones != 1 && bones != 2 && bones != 4) || (flags & kGpuSkinPositions) == 0 ||
        stride < channelBytes || stride % 4 != 0 || count > (1 << 24)) {
        VIREO_REPORT_ERROR("OpenGL ES 3 skinning: the skin's source description is not one it can take");
        return false;
    }
    // The stride has to be a multiple of 4 because records are built from 32-bit words. A stride
    // of 40 with four influences gives 10 + 8 = 18 words, so 72 bytes per vertex.
    const int32_t words = stride / 4 + influenceWords(bones);
    const uint32_t bytes = static_cast<uint32_t>(count) * static_cast<uint32_t>(words) * 4u;
    const GlesApi& gl = gles();
    bool recreated = false;
    // The buffer only grows, and it keeps its name when it does, so a vertex array that refers to
    // it stays attached. Fresh storage has undefined contents, which is why growing also forces
    // the upload.
    if (bytes > sourceCapacity) {
        if (sourceBuffer == 0) {
            gl.glGenBuffers(1, &sourceBuffer);
        }
        bindGlesBuffer(GL_ARRAY_BUFFER, sourceBuffer);
        gl.glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
        sourceCapacity = bytes;
        recreated = true;
    }
    // Changed vertices are not detected: when the buffer is large enough, new data gets in only
    // with force set.
    if (recreated || force) {
        std::vector<uint32_t> records(static_cast<size_t>(count) * static_cast<size_t>(words));
        const auto* vertexBytes = static_cast<const uint8_t*>(vertices);
        const auto* influenceBytes = static_cast<const uint8_t*>(influences);
        const size_t influenceSize = static_cast<size_t>(influenceWords(bones)) * 4u;
        for (int32_t v = 0; v < count; ++v) {
            uint8_t* record = reinterpret_cast<uint8_t*>(records.data() + static_cast<size_t>(v) * words);
            std::memcpy(record, vertexBytes + static_cast<size_t>(v) * stride, static_cast<size_t>(stride));
            std::memcpy(record + stride, influenceBytes + static_cast<size_t>(v) * influenceSize,
                        influenceSize);
        }
        bindGlesBuffer(GL_ARRAY_BUFFER, sourceBuffer);
        gl.glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, records.data());
    }
    bindGlesBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void GLES3GpuSkin::setBones(int32_t boneCount, const Matrix4x4* matrices) {
    if (boneCount <= 0 || matrices == nullptr) {
        VIREO_REPORT_ERROR("OpenGL ES 3 skinning: a skin gets no bones");
        return;
    }
    // Rounds up to a multiple of 8, so 21 becomes 24 and 24 stays. Skins with similar bone counts
    // then share a program.
    const int32_t rounded = (boneCount + 7) & ~7;
    const Gles3Api& gl3 = gles3();
    // Another rounded count means another program, whose attribute locations may differ, so the
    // vertex array goes as well. A storage that still has room stays, even if
    // chooseBoneStorageKind would now prefer a different kind.
    if (rounded != boneSlots && storage != nullptr) {
        if (!GLES3BoneStorage::canHold(storage->kind, rounded)) {
            VIREO_DELETE(storage, kMemLabelGfxDevice);
            storage = nullptr;
        }
        if (vertexArray != 0) {
            gl3.glDeleteVertexArrays(1, &vertexArray);
            vertexArray = 0;
        }
        program = nullptr;
    }
    boneSlots = rounded;
    if (storage == nullptr) {
        const int32_t kind = chooseBoneStorageKind(rounded);
        if (kind < 0) {
            VIREO_REPORT_ERROR("OpenGL ES 3 skinning: no bone storage of the device holds the skin's bones");
            return;
        }
        storage = makeBoneStorage(device, kind);
    }
    float* out = storage->lock(rounded * kFloatsPerBone);
    if (out == nullptr) {
        VIREO_REPORT_ERROR("OpenGL ES 3 skinning: the bone storage cannot be written");
        return;
    }
    // Three rows of four floats per bone: row r holds element r of each column.
    for (int32_t b = 0; b < rounded; ++b) {
        float* bone = out + static_cast<size_t>(b) * kFloatsPerBone;
        // Slots past the real bones are cleared because mapped or reused memory may hold anything;
        // with 21 bones these are slots 21 to 23. A vertex that refers only to such a slot ends up
        // at the origin.
        if (b >= boneCount) {
            std::memset(bone, 0, kFloatsPerBone * sizeof(float));
            continue;
        }
        const float* m = matrices[b].m;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) {
                // The source is stored by columns, so this transposes it and drops the fourth row.
                // The translation in m[12], m[13] and m[14] lands in bone[3], bone[7] and
                // bone[11].
                bone[r * 4 + c] = m[c * 4 + r];
            }
        }
    }
    storage->unlock();
    // The usual path for a new pose: with an unchanged rounded count only the bone values are
    // replaced.
    if (vertexArray != 0 && program != nullptr) {
        return;
    }
    const int32_t bones = getBonesPerVertex();
    const uint32_t flags = getChannelFlags();
    program = getSkinningProgram(device.deviceState(), flags, bones, storage->kind, rounded);
    // Without a source buffer the vertex array stays 0 and queue refuses the skin. Another
    // setBones after setSourceVertices completes it.
    if (program == nullptr || sourceBuffer == 0) {
        return;
    }
    const GlesApi& gl = gles();
    const int32_t stride = getSourceStride();
    const int32_t recordBytes = stride + influenceWords(bones) * 4;
    gl3.glGenVertexArrays(1, &vertexArray);
    // The attribute calls below are recorded in this vertex array together with the buffer bound
    // to GL_ARRAY_BUFFER at that moment, so both are bound first.
    gl3.glBindVertexArray(vertexArray);
    bindGlesBuffer(GL_ARRAY_BUFFER, sourceBuffer);
    auto floats = [&](int32_t location, int32_t size, int32_t offset) {
        if (location >= 0) {
            gl.glVertexAttribPointer(static_cast<uint32_t>(location), size, GL_FLOAT, GL_FALSE, recordBytes,
                                     reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
            gl.glEnableVertexAttribArray(static_cast<uint32_t>(location));
        }
    };
    auto integers = [&](int32_t location, int32_t size, int32_t offset) {
        if (location >= 0) {
            gl3.glVertexAttribIPointer(static_cast<uint32_t>(location), size, GL_INT, recordBytes,
                                       reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
            gl.glEnableVertexAttribArray(static_cast<uint32_t>(location));
        }
    };
    floats(program->attributes[0], 3, 0);
    int32_t offset = 12;
    if ((flags & kGpuSkinNormals) != 0) {
        floats(program->attributes[1], 3, offset);
        offset += 12;
    }
    if ((flags & kGpuSkinTangents) != 0) {
        // The tangent starts at byte 24 when there are normals and at byte 12 when there are none.
        floats(program->attributes[2], 4, offset);
    }
    // The influence record begins right after the source vertex. For a stride of 40 and four
    // influences the weights are at 40 and the indices at 40 + 16 = 56.
    if (bones == 1) {
        integers(program->attributes[3], 1, stride);
    } else {
        floats(program->attributes[4], bones, stride);
        integers(program->attributes[3], bones, stride + bones * 4);
    }
    gl3.glBindVertexArray(0);
    bindGlesBuffer(GL_ARRAY_BUFFER, 0);
}

// Needs a finished setBones and a destination; otherwise the skin is reported and left out. With
// executeNow the other waiting skins run too.
void GLES3GpuSkin::queue(bool executeNow) {
    if (program == nullptr || vertexArray == 0 || storage == nullptr || getDestination() == nullptr) {
        VIREO_REPORT_ERROR("OpenGL ES 3 skinning: a skin without source, bones or destination is not run");
        return;
    }
    // The object's name is part of the batch key, so it has to exist before the key is built.
    if (feedbackObject == 0) {
        gles3().glGenTransformFeedbacks(1, &feedbackObject);
    }
    // A skin is in the batch at most once. Queueing it again before the batch runs adds nothing,
    // and the run reads the bones written last.
    if (queued == 0) {
        // The program name fills the upper half so that sorting groups by program: program 5 with
        // feedback object 3 gives 0x0000000500000003.
        const uint64_t key = (static_cast<uint64_t>(program->program) << 32) | feedbackObject;
        g_skinningBatch.emplace(key, this);
        ++g_skinningBatchCount;
        queued = 1;
    }
    if (executeNow) {
        executeSkinningBatch();
    }
}

// Runs one skin, relying on executeSkinningBatch to have switched rasterisation off. A skin with
// an unsuitable destination is reported and drops out of the batch.
void GLES3GpuSkin::run() {
    auto* destination = dynamic_cast<GLES3VertexBuffer*>(getDestination());
    if (destination == nullptr) {
        VIREO_REPORT_ERROR("OpenGL ES 3 skinning: the destination is not a vertex buffer of this device");
        return;
    }
    const Gles3SkinningLimits& limits = g_skinningLimits;
    const GlesApi& gl = gles();
    const Gles3Api& gl3 = gles3();
    if (limits.flushBeforeSkinning != 0) {
        gl.glFlush();
    }
    const uint32_t flags = getChannelFlags();
    // Has to match the interleaved outputs chosen in createSkinningProgram; 1000 vertices with all
    // channels make 40000 bytes.
    const uint32_t outputBytes =
        static_cast<uint32_t>(getVertexCount()) *
        (12u + ((flags & kGpuSkinNormals) != 0 ? 12u : 0u) + ((flags & kGpuSkinTangents) != 0 ? 16u : 0u));
    GLES3PooledBuffer* output = destination->transformFeedbackOutput(outputBytes);
    // The indexed feedback buffer binding is part of the bound feedback object, so the object is
    // bound before the buffer.
    gl3.glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, feedbackObject);
    gl3.glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, output->getName());
    // Comes before the storage's bind, which may write uniforms into the current program, and
    // before feedback begins, because the program cannot be changed while feedback is active.
    useGlesProgram(device.deviceState(), program->program);
    storage->bind(*program);
    gl3.glBindVertexArray(vertexArray);
    // With points each source vertex is captured exactly once and in order, so output vertex i
    // belongs to source vertex i. The draw below has to use the same mode.
    gl3.glBeginTransformFeedback(GL_POINTS);
    gl.glDrawArrays(GL_POINTS, 0, getVertexCount());
    gl3.glEndTransformFeedback();
    gl3.glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
    // Has to follow the draw: this is where the block storage marks its buffer used and the
    // texture storage moves on to its next texture.
    storage->unbind();
    gl3.glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    output->markUsed();
}

void executeSkinningBatch() {
    if (g_skinningBatch.empty()) {
        return;
    }
    const GlesApi& gl = gles();
    const Gles3Api& gl3 = gles3();
    gl.glEnable(GL_RASTERIZER_DISCARD);
    for (auto& entry : g_skinningBatch) {
        // The flag is cleared before the run, but the entry stays in the map until the loop ends.
        // Nothing in run() may therefore destroy a skin, since its destructor would no longer
        // remove the entry.
        entry.second->queued = 0;
        entry.second->run();
    }
    g_skinningBatch.clear();
    g_skinningBatchCount = 0;
    gl.glDisable(GL_RASTERIZER_DISCARD);
    gl3.glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
    // Attribute calls made later would otherwise change the vertex array of the last skin.
    gl3.glBindVertexArray(0);
    gl3.glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    gl3.glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
}

int32_t skinningBatchSize() {
    return g_skinningBatchCount;
}

// Needs the context current. The records are freed while skins keep plain pointers to them, so a
// skin must not be run with its old program afterwards.
void shutdownSkinningPrograms() {
    const GlesApi& gl = gles();
    for (auto& entry : g_skinningPrograms) {
        gl.glDeleteProgram(entry.second->program);
        gl.glDeleteShader(entry.second->vertexShader);
        VIREO_DELETE(entry.second, kMemLabelGfxDevice);
    }
    g_skinningPrograms.clear();
    if (g_skinFragmentShader != 0) {
        gl.glDeleteShader(g_skinFragmentShader);
        g_skinFragmentShader = 0;
    }
}

// Frees only the records and makes no GL call, as the names died with their context. Clearing the
// fragment shader's name makes the next program create a new one.
void forgetSkinningPrograms() {
    for (auto& entry : g_skinningPrograms) {
        VIREO_DELETE(entry.second, kMemLabelGfxDevice);
    }
    g_skinningPrograms.clear();
    g_skinFragmentShader = 0;
}

int32_t skinningProgramCount() {
    return static_cast<int32_t>(g_skinningPrograms.size());
}

} // namespace vireo
