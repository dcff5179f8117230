#pragma once
// Fog for material programs compiled elsewhere: while the device's fog is on, a stored program gets a
// fogged copy of its bytecode. The vertex program gains an output (register 14, x) carrying its clip-space
// depth; the pixel program reads it and blends its colour towards the fog colour of constant buffer 11.
// The edit works on the shader-model-4 token stream and rebuilds the container with a fresh checksum; the
// level-9 chunk is carried over. The same file strips partial-precision modifiers from a level-9 chunk.
//
// The programs are stored data: every walk is bounded by the chunk, and an instruction length of 0 or one
// running past the end refuses the patch with a report.

#include "core/containers/DynamicArray.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

inline constexpr uint32_t kFogPatchRegister = 14;

// Replace the container in bytes with its fogged copy and return true; false (bytes untouched) when the
// program cannot take the patch: a chunk missing, register 14 taken, no position (vertex) or colour
// (pixel) output, constant buffer 11 declared already, a fog mode outside 1-3, or damaged bytes (reported).
bool addFogToVertexProgram(DynamicArray<uint8_t>& bytes);
bool addFogToPixelProgram(DynamicArray<uint8_t>& bytes, uint32_t fogMode);

// Clears the partial-precision bit of the level-9 chunk's destinations in place (and recomputes the
// checksum when anything changed). False when there is no level-9 chunk, it is too short to hold a
// program, or its header's program offset and size do not fit it (reported).
bool stripPartialPrecision(uint8_t* container, size_t size);

// ---- token helpers, on a program body (the tokens after the version and length words) ----

// True when every instruction's length is non-zero and within the body (a report otherwise).
bool checkInstructionWalk(const DynamicArray<uint32_t>& tokens);
// The register of the first position output (dcl_output_siv with system value 1) or of the first plain
// dcl_output; -1 when there is none.
int32_t findOutputRegister(const DynamicArray<uint32_t>& tokens, bool wantPosition);
// The offset of the first instruction that is not a declaration.
size_t declarationEnd(const DynamicArray<uint32_t>& tokens);
// Raises dcl_temps by n and returns the first new temporary, or inserts dcl_temps n and returns 0.
uint32_t addTemporaries(DynamicArray<uint32_t>& tokens, uint32_t n);
void declareFogRegister(DynamicArray<uint32_t>& tokens, bool isOutput);
// False when constant buffer 11 is declared already.
bool declareFogConstants(DynamicArray<uint32_t>& tokens);
// Every operand after the declarations of register file fileType with the immediate index becomes the
// temporary.
void redirectOperand(DynamicArray<uint32_t>& tokens, uint32_t fileType, uint32_t index, uint32_t temporary);
void insertWords(DynamicArray<uint32_t>& array, size_t position, const uint32_t* first, const uint32_t* last);

// A new signature chunk (label 58, the caller frees it) with the fog element appended; null when an
// element already uses register 14 or above, or the chunk's elements do not fit it (reported).
uint8_t* addFogSignatureElement(const uint8_t* chunk, bool isInput);

} // namespace vireo
