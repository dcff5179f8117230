#pragma once
// Drawing with a replacement shader: the camera's depth and depth-normals textures draw their objects with
// one shader in place of each material's own. Every material slot of a drawn renderer picks the override
// shader's sub-shader whose tag value matches the one its own shader gives that tag; slots without a match
// are not drawn. With no tag every slot draws with sub-shader 0. The draws are sorted (layer, order,
// sub-shader, then nearer first) but neither batched nor lit.

#include "core/containers/DynamicArray.h"
#include "render/RenderQueue.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class Material;
class Shader;
struct Matrix4x4;
struct VisibleNode;

// One draw of a material slot with the override shader.
struct OverrideDrawRecord {
    // The node's view-space z (node lists) or the item's sort distance (item lists); larger is nearer.
    float distance;
    // The override shader's sub-shader to draw with (0 without a tag).
    int32_t subShaderIndex;
    // The slot's material (the default material for an empty slot).
    Material* material;
    VisibleNode* node;
    // The override shader.
    Shader* shader;
    int32_t materialIndex;
    // Low 16 bits the sorting-layer value, high 16 bits the sorting order (each compared as i16).
    uint32_t sortKey;
    int16_t secondaryKey;
};

// The records of one call: on the calling thread's temporary allocator, freed at the end of the call.
using OverrideDrawRecordArray = DynamicArray<OverrideDrawRecord>;

// Draws the nodes of a visible set with the override shader; an empty or null tagName means no tag. The
// view matrix is the current camera's (the device's without one).
void renderWithOverrideShader(VisibleNode* nodes, size_t count, Shader* shader, const char* tagName);
// The same for render-queue items: each item's slot, its material resolved again from the renderer and its
// sort distance.
void renderItemsWithOverrideShader(DrawRecordArray& items, Shader* shader, const char* tagName);

// The per-slot step: a null material becomes the default material; with a tag, the material shader's value
// for it must exist and name a sub-shader of the override shader, else no record is added.
void appendOverrideRecord(int32_t tagId, OverrideDrawRecordArray& records, Material* material, Shader* shader,
                          bool noTag, VisibleNode* node, float distance, int32_t materialIndex,
                          uint32_t sortKey, int16_t secondaryKey);
// Sorts the records and draws each pass of each record's sub-shader with the node's world matrix and the
// renderer's property block. No records, no device calls.
void drawOverrideRecords(const Matrix4x4& viewMatrix, OverrideDrawRecordArray& records);
// True when a draws before b: layer value, then sorting order (both ascending, signed), then sub-shader
// ascending; then, for equal distances, the secondary key descending (unsigned), else the nearer first.
bool compareOverrideRecords(const OverrideDrawRecord& a, const OverrideDrawRecord& b);

} // namespace vireo
