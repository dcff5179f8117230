#include "gfx/shaders/compiler/ShaderCompiler.h"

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
constexpr unsigned char kUtf8ByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

// The renderer words a sub-program's platform text must contain, by renderer type (null: never skipped).
struct RendererPlatformWords {
    RendererType type;
    const char* word;
};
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
            block = nullptr;
        }
    }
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

void* poolAllocate(size_t size) {
    BlockAllocator* pool = g_shaderCompileState.stringPool;
    void* block = pool != nullptr ? pool->allocate(size, 16) : nullptr;
    if (block == nullptr) {
        reportScannerFatalError("The shader compiler ran out of memory for its token values.");
    }
    return block;
}

char* poolString(const char* bytes, size_t count) {
    auto* text = static_cast<char*>(poolAllocate(count + 1));
    if (count != 0) {
        std::memcpy(text, bytes, count);
    }
    text[count] = '\0';
    return text;
}

void addShaderErrorAtCurrentLine(const char* text) {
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
    state.stringPool = VIREO_NEW(BlockAllocator, kMemLabelShader, kShaderStringPoolChunkSize,
                                 "ShaderTokenStrings", kMemLabelShader);

    beginShaderScan(length != 0 ? text : "", length);
    const int result = runShaderGrammar();
    deleteScanBuffer();

    VIREO_DELETE(state.stringPool, kMemLabelShader);
    state.stringPool = nullptr;
    // An aborted parse can leave a pass open with program blocks in its slots.
    compileFreeOpenProgramSlots(state);
    ShaderSyntaxTree* tree = state.tree;
    state.tree = nullptr;
    state.messages = nullptr;
    compileReleaseContexts(state);
    if (result != 0) {
        deleteShaderSyntaxTree(tree);
        tree = nullptr;
    }
    bottom.destroy();
    return tree;
}

int64_t scanShaderTextOnly(const char* text, size_t length, CompileMessageSet& messages) {
    ShaderCompileState& state = g_shaderCompileState;
    state.messages = &messages;
    state.scannerStoppedWithError = false;
    state.stringPool = VIREO_NEW(BlockAllocator, kMemLabelShader, kShaderStringPoolChunkSize,
                                 "ShaderTokenStrings", kMemLabelShader);
    beginShaderScan(length != 0 ? text : "", length);
    int64_t tokens = 0;
    while (nextShaderToken() > 0) {
        ++tokens;
    }
    deleteScanBuffer();
    VIREO_DELETE(state.stringPool, kMemLabelShader);
    state.stringPool = nullptr;
    state.messages = nullptr;
    return tokens;
}

ParsedShader* compileShaderSource(const char* text, size_t length, DynamicArray<int32_t>& referencedShaders,
                                  bool resolveFromList, ShaderSyntaxTree*& outTree,
                                  CompileMessageSet& messages, RendererType rendererType, Shader* shader) {
    clearCompileMessages(messages);
    ShaderSyntaxTree* tree = parseShaderText(text, length, rendererType, messages);
    outTree = tree;
    if (tree == nullptr || hasCompileError(messages)) {
        return nullptr;
    }
    return buildParsedShader(*tree, referencedShaders, resolveFromList, messages, shader);
}

} // namespace vireo
