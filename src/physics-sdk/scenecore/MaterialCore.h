#pragma once
// A surface material of a scene: a copy of the descriptor the user supplied, the optional three-float
// extra record the descriptor may point to (owned by the material while it is set), and the 16-bit index
// by which shapes and contacts name the material. The scene's material table creates, recycles and frees
// these records; its free list is threaded through nextFree.

#include <cstdint>

namespace vireo::physicssdk {

// Memory tag of a material record and of a material's extra record.
inline constexpr int32_t kPhysicsTagMaterial = 31;
inline constexpr int32_t kPhysicsTagMaterialExtra = 277;
// Bit of the descriptor's flag word that marks a material released to the scene's free list.
inline constexpr uint32_t kMaterialFlagReleased = 0x80000000u;

// The optional record a descriptor may point to.
struct MaterialExtra {
    float values[3] = {0.0f, 0.0f, 0.0f};
};

// The material descriptor as the scene core keeps it: twelve words, five floats, one float that starts at
// 1, five further words (the third of them is the flag word) and the pointer to an optional extra record.
// Copying copies the words, pointer included. (The object layer's MaterialDescriptor names the same
// settings field by field.)
struct MaterialCoreDescriptor {
    float coefficients[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float scale = 1.0f;
    uint32_t words[2] = {0, 0};
    uint32_t flags = 0;
    uint32_t moreWords[2] = {0, 0};
    MaterialExtra* extra = nullptr;
};

class MaterialCore {
public:
    // Default descriptor, the given index, not on the free list.
    explicit MaterialCore(uint16_t index);
    // Frees the extra record when one is owned.
    virtual ~MaterialCore();
    MaterialCore(const MaterialCore&) = delete;
    MaterialCore& operator=(const MaterialCore&) = delete;

    // Frees the owned extra record, copies the source's words and, when the source points to an extra
    // record, owns a copy of it (tag 277). False, with the pointer null, when that copy cannot be
    // allocated.
    virtual bool loadDescriptor(const MaterialCoreDescriptor& source);
    // The words without the extra pointer: the extra record is never handed out.
    void saveDescriptor(MaterialCoreDescriptor& out) const;
    // Frees the owned extra record and sets every word to its default (which clears the released bit).
    void resetDescriptor();
    // The value the scene's material listing copies out: the material itself.
    virtual MaterialCore* getInterface() { return this; }

    float getCoefficient(uint32_t i) const { return descriptor.coefficients[i]; }
    void setCoefficient(uint32_t i, float value) { descriptor.coefficients[i] = value; }
    bool isReleased() const { return (descriptor.flags & kMaterialFlagReleased) != 0; }

    MaterialCoreDescriptor descriptor;
    uint16_t materialIndex;
    uint16_t nextFree = 0;
    uint32_t reservedWord = 0;

private:
    void freeExtra();
};

} // namespace vireo::physicssdk
