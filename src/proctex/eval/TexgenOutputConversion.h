#pragma once
// Output conversion: a finished result becomes an output's mip chain in its output format, laid out row by
// row (block row by block row for the compressed formats) in memory the host gives level by level
// (callback 8) or the runtime allocates in one block (callback 5, alignment 128). It lives with the node
// image operations whose size steps and exports it uses; the runtime calls it through its hooks.

#include <cstdint>

namespace vireo {

struct TexgenPackage;
struct TexgenImage;
struct TexgenOutputState;

// What an output format code (bits 4-11 of the format word; its low five bits select) converts into.
struct TexgenOutputTriple {
    uint32_t kernelId;     // compressed codes: the compression kernel
    uint8_t format;        // the internal (host-form) format byte
    uint32_t elementBytes; // bytes per pixel, or per 4 x 4 block for compressed codes
};
TexgenOutputTriple texgenOutputTriple(uint32_t code);
bool texgenOutputIsCompressed(uint32_t code);
// The channel order: 228 (identity) when the code's low nibble is 0, 4 or 8, else 0.
uint8_t texgenOutputChannelOrder(uint32_t code);

// 0 on success with the record filled up to its state byte; 1 when the result is null or the destination
// memory could not be had (no level is then written).
int32_t texgenConvertOutput(TexgenPackage* package, TexgenImage* result, TexgenOutputState* record,
                            uint32_t outputIndex, uint32_t formatWord, bool* takeOver);

} // namespace vireo
