#pragma once
// The state that the scanner, the grammar's actions and the compile entry share during one compile: the
// tree being built, the program slots of the open pass, the renderer filter's skip flag, the active
// message set, the token string pool and the stack of state contexts through which render state is
// inherited. Only the compiler's own sources include this header.

#include "gfx/device/DeviceTypes.h"
#include "gfx/shaders/compiler/CompileMessages.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"

#include <cstddef>

namespace vireo {

class BlockAllocator;

struct ShaderCompileState {
    ShaderSyntaxTree* tree = nullptr;
    ProgramBlock* programSlots[kProgramSlotCount] = {};
    bool skipSubProgram = false;
    RendererType rendererType = kRendererNull;
    CompileMessageSet* messages = nullptr;
    BlockAllocator* stringPool = nullptr;
    DynamicArray<PassStateBlock*> contexts{kMemLabelShader};
    int32_t errorCount = 0;
    // The scanner ended the input after reporting why (an unclosed comment or program text, an empty
    // directive): the grammar's complaint about the unfinished text would only repeat it.
    bool scannerStoppedWithError = false;
    // Bytes the compile's token values took, and whether they ran out (the limit or the memory manager
    // refused): the compile then fails with an error and the scanner ends the text.
    size_t tokenBytes = 0;
    bool tokenMemoryExhausted = false;
};

ShaderCompileState& shaderCompileState();

// Pushes a heap copy of the top context.
void pushStateContext();
// Pops the top context, destroying it unless it is the bottom block (which its owner keeps).
void popStateContext();
PassStateBlock* topStateContext();

// A NUL-terminated copy of count bytes from the compile's string pool. Never null: when the token memory
// runs out the compile gets an error, the scanner ends the text, and the copy is an empty string.
char* poolString(const char* bytes, size_t count);
// Grammar values that need no destructor come from the pool too; once the token memory ran out they are
// zeroed blocks of a small reserve.
void* poolAllocate(size_t size);
// Adds an error at the scanner's current line.
void addShaderErrorAtCurrentLine(const char* text);

// Writes the scanner's fatal message to the standard error stream and ends the process with exit code 2.
// Only the generated reader's own inconsistencies and its small fixed allocations come here; the text's
// size and the token memory fail the compile instead.
[[noreturn]] void reportScannerFatalError(const char* message);

// The grammar: 0 accepted, 1 aborted after an error recovery could not absorb, 2 stacks exhausted.
int runShaderGrammar();

} // namespace vireo
