#pragma once
// PropertySheet in the least form the parsed shader needs: a reference-counted set of property values by
// NameId (floats, four-float vectors, textures) with the names of the colours that are gamma values. The
// shader builder fills a shader's default sheet from its property declarations.

#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "gfx/shaders/StateValue.h"

#include <atomic>
#include <cstdint>

namespace vireo {

struct PropertyNode;

struct PropertyVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// A texture property of a sheet, initialised from its declaration.
struct TextureBinding {
    String defaultTextureName;
    int32_t dimension = 0;
    int32_t texGenMode = 0;
    // NameId of the matrix property, -1 none.
    int32_t matrixProperty = -1;
};

class PropertySheet {
public:
    // One reference, held by the creator.
    PropertySheet() = default;
    PropertySheet(const PropertySheet&) = delete;
    PropertySheet& operator=(const PropertySheet&) = delete;

    void addReference() { m_references.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the sheet (kMemLabelShader) when the last reference goes.
    void release();
    int32_t referenceCount() const { return m_references.load(std::memory_order_relaxed); }

    void setFloat(int32_t nameId, float value) { floats[nameId] = value; }
    void setVector(int32_t nameId, const PropertyVector& value) { vectors[nameId] = value; }
    void markGammaColor(int32_t nameId) { gammaColors[nameId] = 1; }
    // Enters a texture initialised from the declaration.
    void addTexture(int32_t nameId, const PropertyNode& declaration);
    bool hasFloat(int32_t nameId) const { return floats.find(nameId) != floats.end(); }

    TreeMap<int32_t, float, kMemLabelShader> floats;
    TreeMap<int32_t, PropertyVector, kMemLabelShader> vectors;
    TreeMap<int32_t, TextureBinding, kMemLabelShader> textures;
    TreeMap<int32_t, uint8_t, kMemLabelShader> gammaColors;

private:
    std::atomic<int32_t> m_references{1};
};

} // namespace vireo
