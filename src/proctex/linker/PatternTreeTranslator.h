#pragma once
// Nodes of opcodes 8 and 9 draw an image by walking a tree of pattern items stored in the package: items
// that place a pattern (built in, or the image of one of the node's image inputs) and items that hold
// sub-items with one parameter. Each item becomes a chunk; an item referenced twice is written once. An
// item that is its own descendant, or a tree deeper than a fixed bound, abandons the link with a message.

#include "proctex/linker/NodeRecordTranslator.h"

namespace vireo {

// The box of a rotated pattern: rotations are in turns, repeating every half turn.
inline constexpr float kPatternRotationPeriod = 0.5f;
inline constexpr float kPatternRotationQuarter = 0.25f;
inline constexpr float kPatternAngleFactor = 3.14159265358979f;

void translatePatternNode(NodeTranslation& translation, NodeParamEncoder& encoder);

// The bounding box of a pattern of size (sx, sy) rotated by r turns.
void patternBox(float sx, float sy, float r, float& width, float& height);

} // namespace vireo
