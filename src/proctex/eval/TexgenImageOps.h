#pragma once
// What every node evaluator does with images: make the output image its header describes, take an input's
// image and bring it to the output's size, make a small parameter image, and queue the copies and exports
// of the output stage. Sizes change only in octave steps per axis (halvings and doublings by the 2x
// resampling kernels), so every size change of a graph is a chain of exact steps.

#include "proctex/eval/TexgenExpression.h"

#include <cstdint>

namespace vireo {

struct TexgenInstance;
struct TexgenPackage;
struct TexgenImage;
struct TexgenEvalFrame;

// Node sides are clamped to 16 .. 2048 pixels.
inline constexpr uint32_t kNodeMinLog2Side = 4;
inline constexpr uint32_t kNodeMaxLog2Side = 11;

// The step kernels (op = base + working format - 1) and the block copy (base + format).
inline constexpr uint32_t kStepDoubleBoth = 0x0F02;
inline constexpr uint32_t kStepDoubleWidth = 0x0F04;
inline constexpr uint32_t kStepDoubleHeight = 0x0F06;
inline constexpr uint32_t kStepHalveBoth = 0x0F08;
inline constexpr uint32_t kStepHalveWidth = 0x0F0A;
inline constexpr uint32_t kStepHalveHeight = 0x0F0C;
inline constexpr uint32_t kStepCopy = 0x0F12;
inline constexpr uint32_t kOutputCopyKernel = 0x0608;
inline constexpr uint32_t kOutputExportKernel = 0x0604;

// Mode bits of a resize: the clamp bits (bit 0 x, bit 1 y) and bit 2, which these operations always set.
inline constexpr uint32_t kResizeClampBoth = 3;
inline constexpr uint32_t kResizeAlways = 4;

// True for the kernels' working formats, 16-bit grey (15-bit values) and 8-bit RGBA.
bool texgenIsWorkingFormat(uint8_t format);

// The clamped log2 sides of a size byte (width in the high nibble); returns the width's.
uint32_t getNodeLog2Size(uint8_t* out, uint8_t sizeByte);
// The output format of a node: (kind bit 0) + 1 when byte 2's low nibble is 0 or 1, else 0 (8-bit grey).
uint8_t getNodeOutputFormat(const uint8_t* code);
uint32_t getNodeFormatClass(const uint8_t* code);

// A new image (no pixels) of the node's clamped size and output format; null when none could be had.
TexgenImage* createNodeOutputImage(TexgenInstance* instance, const uint8_t* code, uint8_t sizeByte);
// The slot's image (a child frame's result, or the slot's own), or null; no reference is taken.
TexgenImage* fetchInput(TexgenEvalFrame* frame, uint32_t slot);
// A referenced image of the given size made from the slot's image (mode 3), or null for an empty slot.
TexgenImage* fetchInputAtOutputSize(TexgenPackage* package, TexgenEvalFrame* frame, uint32_t slot,
                                    uint32_t log2Width, uint32_t log2Height);
// A referenced image of that size: the source with one more reference when it has it already, else a new
// image reached by size steps. Null in (or no memory for a step), null out.
TexgenImage* resizeImageTo(TexgenPackage* package, TexgenImage* source, uint32_t log2Width,
                           uint32_t log2Height, uint32_t mode);
// Fills an existing destination from the source by size steps (one copy job when the sizes are equal);
// false when a step could not be queued (no memory), the destination then not fully written.
bool resizeImageInto(TexgenPackage* package, TexgenImage* destination, TexgenImage* source, uint32_t mode);
// An 8 x 8 colour image with 256 bytes of pixels for kernel parameters; null when none could be had.
TexgenImage* createParamImage(TexgenPackage* package);
void releaseNodeImage(TexgenPackage* package, TexgenImage* image);
// False when the job could not be had.
bool queueOutputCopy(TexgenPackage* package, TexgenImage* destination, TexgenImage* source);
// Exports into the destination, or into a new linear image of the source's size and working format when
// it is null; returns the destination (null when it or the job could not be had).
TexgenImage* queueOutputExport(TexgenPackage* package, TexgenImage* destination, TexgenImage* source);

// The step from one size to another, per axis -1, 0 or +1 (see the rule in the source).
struct TexgenSizeStep {
    int32_t width;
    int32_t height;
};
TexgenSizeStep texgenSizeStep(uint32_t log2Width, uint32_t log2Height, uint32_t targetWidth,
                              uint32_t targetHeight);

struct UniformColorRecord {
    NodeHeader header;
    float color[4];
};
// The built-in colour of a uniform colour node without a colour parameter.
inline constexpr float kUniformColorDefault[4] = {0.5f, 0.5f, 0.5f, 1.0f};
void decodeUniformColorNode(TexgenEvalContext* context, const uint8_t** cursor, UniformColorRecord* record);

} // namespace vireo
