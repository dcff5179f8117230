#pragma once
// Text surgery on GLSL sources before the OpenGL back ends compile them: the fog emulation's preambles
// (by the source's GLSL version, below 150 or from 150), the outputs written after the vertex position,
// the fragment output wrapped so that fog is applied at the end of the entry function; also the test for
// array uniforms by name and the turning of compiler output lines into per-line messages. The texts
// placed are fixed parts of this file; positions are byte offsets into the String, -1 when not found.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

// ---- scanning ----

// From position: skips white space (tab to carriage return, and space) and every line that starts with
// '#'; the first position that is neither.
int32_t skipLeadingDirectives(int32_t position, const String& source);
// The number after "#version" when the first non-blank character from position starts that directive,
// else 0.
int32_t glslVersionOf(int32_t position, const String& source);
// The start of the line after the line holding text (all line breaks skipped), or -1.
int32_t findLineAfterText(const char* text, const String& source);
// Moves position past the next ';' and the line breaks after it; false when no ';' follows or the end of
// the source is reached.
bool skipPastStatementEnd(int32_t& position, const String& source);
// Replaces every occurrence of oldText from position on, going on after each inserted text.
void replaceAllFrom(String& source, const char* oldText, const char* newText, int32_t position);
// True when the device's interpolant limit is at least the source's varyings plus the two fog needs.
bool hasRoomForTwoInterpolants(const String& source, int32_t interpolantLimit);

// ---- patching ----

// Output kinds: the fog modes the patch emulates.
inline constexpr int32_t kGlslOutputFogLinear = 1;
inline constexpr int32_t kGlslOutputFogExp = 2;
inline constexpr int32_t kGlslOutputFogExp2 = 3;

// After the statement that writes the vertex position, the fog outputs of the kind (the longer form with
// roomForTwo). True when the position statement was found.
bool insertOutputDeclarations(String& source, int32_t outputKind, bool roomForTwo);
// The vertex part (after its section marker): the version's preamble and the fog depth after the position.
bool patchShaderSourceStepA(String& source);
// The fragment part: the version's preamble and the fog applied after the statement writing the output.
bool patchShaderSourceStepB(String& source, int32_t outputKind);
// Step A, then step B when A succeeded.
bool patchShaderSource(String& source, int32_t outputKind);
// Writes the fragment output through a temporary and assigns the fogged temporary at the end of the entry
// function. False, with the source unchanged, when no output, entry function or closing brace is found.
bool wrapFragmentOutput(String& source, bool roomForTwo);
// Preambles into both sources (chosen by the vertex source's version with roomForTwo, else the fragment
// source's), the outputs into the vertex source and the wrapped output into the fragment source.
bool patchProgramSources(String& vertexSource, String& fragmentSource, int32_t outputKind, bool roomForTwo);

// ---- names and messages ----

inline constexpr char kGlslElementZeroSubscript[] = "[0]";

// hasElementZeroSuffix: the name is longer than three characters and ends in "[0]". True when the reported
// size is above 1 or the name has that suffix.
bool isArrayUniformName(const char* name, size_t length, int32_t reportedSize, bool& hasElementZeroSuffix);

// Compiler output kinds.
inline constexpr int32_t kGlslMessageError = 0;
inline constexpr int32_t kGlslMessageWarning = 1;
inline constexpr int32_t kGlslMessageNote = 2;

struct GlslCompilerMessage {
    String text;
    int32_t line = 0;
    int32_t kind = kGlslMessageError;
};

// The text behind its kind's prefix; errors and warnings take the line between the first '(' and the first
// ')' (0 without), notes line 0; other kinds are not recorded.
void recordShaderMessage(const char* text, int32_t kind, DynamicArray<GlslCompilerMessage>& messages);

} // namespace vireo
