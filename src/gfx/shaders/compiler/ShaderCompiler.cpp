/*
 * Turns shader text into a syntax tree and, when no error was reported, into a parsed shader. The
 * scanner, the grammar and the helpers here communicate through one global compile state, so two
 * parses must not overlap. A parse sets up that state, the bottom state context and a token pool,
 * runs the grammar, then takes everything down again whether or not it succeeded. When token
 * memory runs out, a fixed reserve supplies zeroed blocks so that the parser can still reach its
 * end without null values. A separate entry runs the scanner alone and counts tokens.
 */
#include "gfx/shaders/compiler/ShaderCompiler.h"

#include "core/log/Assert.h"
#include "core/memory/BlockAllocator.h"
#include "core/memory/MemoryManager.h"
#include "core/strings/StringUtilities.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/compiler/ShaderCompileState.h"
#include "gfx/shaders/compiler/ShaderScanner.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vireo {

namespace {

ShaderCompileState g_shaderCompileState;
int32_t g_shaderCompileDirect3D11Tier = 3;

constexpr size_t kShaderStringPoolChunkSize = 0x8000;
// The blocks grammar values take once the token memory ran out (see compileReserveBlock).
constexpr size_t kShaderTokenReserveBytes = 0x10000;
alignas(16) unsigned char g_tokenReserve[kShaderTokenReserveBytes];
size_t g_tokenReserveUsed = 0;
// The default sets no practical limit; the pool's own refusal then decides.
size_t g_shaderTokenMemoryLimit = SIZE_MAX;
constexpr unsigned char kUtf8ByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

// The renderer words a sub-program's platform text must contain, by renderer type (null: never skipped).
struct RendererPlatformWords {
    RendererType type;
    const char* word;
};
// A renderer type without a row here never causes a sub-program to be skipped.
constexpr RendererPlatformWords kRendererPlatformWords[] = {
    {0, "desktopgl"},   {1, "direct3d9"},   {2, "direct3d11"},  {3, "renderer3"},
    {6, "renderer6"},   {8, "opengles2"},   {9, "renderer9"},   {10, "gles2class"},
    {12, "renderer12"}, {13, "renderer13"}, {14, "d3d11class"},
};
// What a Direct3D 11 sub-program must also name when the device's tier is below 3.
constexpr char kDirect3D11LowTierWord[] = "direct3d11low";
constexpr int32_t kDirect3D11FullTier = 3;

void compileFreeOpenProgramSlots(ShaderCompileState& state) {
    for (ProgramBlock*& block : state.programSlots) {
        if (block != nullptr) {
            VIREO_DELETE(block, kMemLabelShader);
            // Cleared so that a later pass over the slots cannot delete the block twice.
            block = nullptr;
        }
    }
}

// The token values of one compile come from a pool made for it.
void compileStartTokenMemory(ShaderCompileState& state) {
    state.stringPool = VIREO_NEW(BlockAllocator, kMemLabelShader, kShaderStringPoolChunkSize,
                                 "ShaderTokenStrings", kMemLabelShader);
    state.tokenBytes = 0;
    state.tokenMemoryExhausted = false;
    g_tokenReserveUsed = 0;
}

void compileEndTokenMemory(ShaderCompileState& state) {
    // All token values go with the pool, so nothing that outlives the parse may still point into
    // it.
    VIREO_DELETE(state.stringPool, kMemLabelShader);
    state.stringPool = nullptr;
    state.tokenMemoryExhausted = false;
}

void compileReleaseContexts(ShaderCompileState& state) {
    // Every block above the bottom one is a heap copy; the bottom belongs to parseShaderText.
    for (size_t i = 1; i < state.contexts.size(); ++i) {
        VIREO_DELETE(state.contexts[i], kMemLabelShader);
    }
    state.contexts = DynamicArray<PassStateBlock*>(kMemLabelShader);
}

} // namespace

ShaderCompileState& shaderCompileState() {
    return g_shaderCompileState;
}

void pushStateContext() {
    PassStateBlock* copy = VIREO_NEW(PassStateBlock, kMemLabelShader);
    // With an empty stack the new block keeps its default-constructed state.
    if (PassStateBlock* top = topStateContext()) {
        copy->copyFrom(*top);
    }
    g_shaderCompileState.contexts.pushBack(copy);
}

void popStateContext() {
    DynamicArray<PassStateBlock*>& contexts = g_shaderCompileState.contexts;
    if (contexts.size() <= 1) {
        // The bottom block stays until parseShaderText removes it.
        return;
    }
    PassStateBlock* top = contexts.back();
    contexts.popBack();
    if (top != nullptr) {
        VIREO_DELETE(top, kMemLabelShader);
    }
}

PassStateBlock* topStateContext() {
    DynamicArray<PassStateBlock*>& contexts = g_shaderCompileState.contexts;
    return contexts.empty() ? nullptr : contexts.back();
}

namespace {

// Marks the compile as out of token memory (the scanner then ends the text) and reports it once.
void compileTokenMemoryExhausted() {
    // The flag limits the report to one error per compile, however many further allocations fail.
    if (!g_shaderCompileState.tokenMemoryExhausted) {
        reportShaderSyntaxError("the shader compiler ran out of memory for its token values");
        g_shaderCompileState.tokenMemoryExhausted = true;
        g_shaderCompileState.scannerStoppedWithError = true;
    }
}

// A zeroed block of the reserve for a grammar value made after the token memory ran out. The scanner ends
// the text at once, so only the reductions the parser makes on its way to that end take blocks here.
void* compileReserveBlock(size_t size) {
    VIREO_ASSERT(size <= kShaderTokenReserveBytes, "a grammar value larger than the token reserve");
    // Rounding up to 16 keeps the next block aligned like the reserve itself: 1 becomes 16, 16
    // stays 16, 17 becomes 32.
    size = (size + 15) & ~size_t{15};
    if (g_tokenReserveUsed + size > kShaderTokenReserveBytes) {
        // Each block has been handed out long before: those values are long consumed.
        g_tokenReserveUsed = 0;
    }
    void* block = g_tokenReserve + g_tokenReserveUsed;
    g_tokenReserveUsed += size;
    // Needed on every call, since a block may hold old data after the reserve has wrapped. The
    // zero bytes also make poolString's one-byte fallback an empty string.
    std::memset(block, 0, size);
    return block;
}

void* compilePoolTake(size_t size) {
    ShaderCompileState& state = g_shaderCompileState;
    BlockAllocator* pool = state.stringPool;
    // Comparing with the remaining room avoids an overflow in tokenBytes + size. With a limit of
    // 100 and 90 bytes taken, 10 more pass and 11 are refused. This relies on the limit not being
    // lowered below tokenBytes during a compile. Once exhausted, even small requests that would
    // fit are refused.
    if (pool == nullptr || state.tokenMemoryExhausted || size > g_shaderTokenMemoryLimit - state.tokenBytes) {
        return nullptr;
    }
    void* block = pool->allocate(size, 16);
    if (block != nullptr) {
        // Counts requested bytes only, without alignment padding or the pool's own overhead.
        state.tokenBytes += size;
    }
    return block;
}

} // namespace

void* poolAllocate(size_t size) {
    if (void* block = compilePoolTake(size)) {
        return block;
    }
    compileTokenMemoryExhausted();
    return compileReserveBlock(size);
}

char* poolString(const char* bytes, size_t count) {
    // A count of SIZE_MAX would make count + 1 wrap to zero, so it is treated as exhausted memory.
    auto* text = count < SIZE_MAX ? static_cast<char*>(compilePoolTake(count + 1)) : nullptr;
    if (text == nullptr) {
        compileTokenMemoryExhausted();
        return static_cast<char*>(compileReserveBlock(1));
    }
    if (count != 0) {
        std::memcpy(text, bytes, count);
    }
    text[count] = '\0';
    return text;
}

void setShaderTokenMemoryLimit(size_t bytes) {
    g_shaderTokenMemoryLimit = bytes;
}

void addShaderErrorAtCurrentLine(const char* text) {
    // The set is attached only while a parse or a scan runs; an error reported at another time is
    // dropped.
    if (g_shaderCompileState.messages != nullptr) {
        addCompileMessage(*g_shaderCompileState.messages, text, currentShaderScanLine(), false, false);
    }
}

void reportScannerFatalError(const char* message) {
    std::fprintf(stderr, "Shader scanner failure: %s\n", message);
    std::fflush(stderr);
    std::exit(2);
}

String& currentShaderName() {
    // Emptied at the start of each parse and not at its end, so the name can still be read
    // afterwards.
    static String name;
    return name;
}

int reportShaderSyntaxError(const char* text) {
    String message;
    formatString(message, "Shader error: %s", text != nullptr ? text : "");
    addShaderErrorAtCurrentLine(message.c_str());
    return 0;
}

void setShaderCompileDirect3D11Tier(int32_t tier) {
    g_shaderCompileDirect3D11Tier = tier;
}

// Returns true when the sub-program is to be skipped. Words are matched as plain substrings, so
// "direct3d11low" also satisfies "direct3d11". For a Direct3D 11 device of tier 2, a text naming
// just "direct3d11" is skipped while one naming "direct3d11low" is kept; at tier 3 both are kept.
bool filterSubProgramByRenderer(RendererType rendererType, const char* platformText) {
    if (platformText == nullptr) {
        return false;
    }
    for (const RendererPlatformWords& entry : kRendererPlatformWords) {
        if (entry.type != rendererType) {
            continue;
        }
        if (std::strstr(platformText, entry.word) == nullptr) {
            return true;
        }
        return rendererType == kRendererDirect3D11 && g_shaderCompileDirect3D11Tier < kDirect3D11FullTier &&
               std::strstr(platformText, kDirect3D11LowTierWord) == nullptr;
    }
    return false;
}

ShaderSyntaxTree* parseShaderText(const char* text, size_t length, RendererType rendererType,
                                  CompileMessageSet& messages) {
    if (length >= 3 && std::memcmp(text, kUtf8ByteOrderMark, 3) == 0) {
        text += 3;
        length -= 3;
    }
    ShaderCompileState& state = g_shaderCompileState;
    state.rendererType = rendererType;
    // Lives on this function's stack while the global context array points to it, so the contexts
    // must be released before returning.
    PassStateBlock bottom;
    bottom.setDefaults();
    currentShaderName().clear();
    state.contexts.clear();
    state.contexts.pushBack(&bottom);
    state.messages = &messages;
    state.tree = VIREO_NEW(ShaderSyntaxTree, kMemLabelShader);
    state.skipSubProgram = false;
    state.errorCount = 0;
    state.scannerStoppedWithError = false;
    for (ProgramBlock*& block : state.programSlots) {
        block = nullptr;
    }
    compileStartTokenMemory(state);

    // Starts as a failure, so a scan that cannot begin takes the same path as an aborted parse and
    // returns null.
    int result = 1;
    if (beginShaderScan(length != 0 ? text : "", length)) {
        result = runShaderGrammar();
        deleteScanBuffer();
    }

    compileEndTokenMemory(state);
    // An aborted parse can leave a pass open with program blocks in its slots.
    compileFreeOpenProgramSlots(state);
    ShaderSyntaxTree* tree = state.tree;
    state.tree = nullptr;
    state.messages = nullptr;
    compileReleaseContexts(state);
    // A partly built tree is never handed out. Errors that the grammar recovered from still give
    // result 0 and a tree, so callers must check the messages too.
    if (result != 0) {
        deleteShaderSyntaxTree(tree);
        tree = nullptr;
    }
    bottom.destroy();
    return tree;
}

// Needs no tree, contexts or program slots, and returns 0 when the scan cannot begin. Messages
// already in the set stay there.
int64_t scanShaderTextOnly(const char* text, size_t length, CompileMessageSet& messages) {
    ShaderCompileState& state = g_shaderCompileState;
    state.messages = &messages;
    state.scannerStoppedWithError = false;
    compileStartTokenMemory(state);
    int64_t tokens = 0;
    if (beginShaderScan(length != 0 ? text : "", length)) {
        while (nextShaderToken() > 0) {
            ++tokens;
        }
        deleteScanBuffer();
    }
    compileEndTokenMemory(state);
    state.messages = nullptr;
    return tokens;
}

ParsedShader* compileShaderSource(const char* text, size_t length, DynamicArray<int32_t>& referencedShaders,
                                  bool resolveFromList, ShaderSyntaxTree*& outTree,
                                  CompileMessageSet& messages, RendererType rendererType, Shader* shader) {
    // Must come before the parse, which only adds messages: an unkept error from an earlier
    // compile would otherwise stop this build.
    clearCompileMessages(messages);
    ShaderSyntaxTree* tree = parseShaderText(text, length, rendererType, messages);
    // Set before the error check, so the caller receives the tree even when null is returned
    // because of reported errors. Kept errors from earlier compiles stop the build as well;
    // warnings alone do not.
    outTree = tree;
    if (tree == nullptr || hasCompileError(messages)) {
        return nullptr;
    }
    return buildParsedShader(*tree, referencedShaders, resolveFromList, messages, shader);
}

} // namespace vireo
