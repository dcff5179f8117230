#pragma once
// Compile messages: the errors and warnings of a shader compile, each with the source line it concerns,
// kept in an ordered set that the caller owns. Any error stops the build of the parsed shader.

#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "gfx/shaders/StateValue.h"

#include <cstdint>

namespace vireo {

struct CompileMessage {
    String text;
    // Empty for every message the compile paths add.
    String secondText;
    String thirdText;
    int32_t code = -1;
    // 0 or -1 when the message concerns no particular line.
    int32_t line = 0;
    uint8_t isWarning = 0;
    // 1 keeps the message across compiles.
    uint8_t keep = 0;
};

// Errors first, then by third text (equal when length and bytes are), line, code and text.
struct CompileMessageLess {
    bool operator()(const CompileMessage& a, const CompileMessage& b) const;
};

using CompileMessageSet = TreeSet<CompileMessage, kMemLabelShader, CompileMessageLess>;

// Adds the message (empty second and third texts, code -1) unless an equal one is present.
void addCompileMessage(CompileMessageSet& set, const char* text, int32_t line, bool isWarning, bool keep);
bool hasCompileError(const CompileMessageSet& set);
// Removes every message that is not kept.
void clearCompileMessages(CompileMessageSet& set);

} // namespace vireo
