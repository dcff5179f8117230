// The fragment linker of the emulated fixed-function vertex programs (input registers, token lifetimes,
// temporaries, placeholder substitution) and the process-wide cache of the programs by key.
#include "core/containers/TreeMap.h"
#include "core/log/Log.h"
#include "core/strings/StringHelpers.h"
#include "gfx/direct3d/d3d9/D3D9FixedFunctionPrograms.h"
#include "gfx/direct3d/d3d9/D3D9GpuProgram.h"
#include "host/d3d9/D3D9ShaderAssembler.h"

#include <cstdio>
#include <cstring>

namespace vireo {

using namespace host;

namespace {

// Turns a fixed-function key into a linked vs_2_0 vertex shader and keeps the result for later
// draws. A cache miss selects the key's fragments, links them into one text, assembles that text
// and creates the native shader from it. Linking takes several passes over the same list: input
// registers are numbered and declared, token lifetimes are gathered, temporaries are handed out,
// and only then is each fragment's text filled in and appended. One map serves the lookup, the
// text query, the count and the release, and it owns the shaders that callers receive as plain
// pointers.
constexpr const char* kLinkerVersionLine = "vs_2_0\n";
// The input kinds' placeholders and declarations, in kind order.
constexpr const char* kLinkerInputPlaceholders[kFragmentInputKinds] = {"#POS", "#NRM", "#COL", "#UV0",
                                                                       "#UV1"};
constexpr const char* kLinkerInputDeclarations[kFragmentInputKinds] = {
    "dcl_position", "dcl_normal", "dcl_color", "dcl_texcoord0", "dcl_texcoord1"};
constexpr int32_t kLinkerMaxTokens = 64;
constexpr size_t kLinkerInitialCapacity = 1024;

// Lower-case letters and punctuation count as separators, and so does the terminating zero, which
// is why the scan for a word's end needs no separate check for the end of the list.
bool linkerIsTokenCharacter(char c) {
    return c == '$' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

// Calls visit(word, length) for each word of the list.
template <typename Visit> void linkerForEachWord(const char* list, Visit visit) {
    if (list == nullptr) {
        return;
    }
    const char* p = list;
    while (*p != '\0') {
        while (*p != '\0' && !linkerIsTokenCharacter(*p)) {
            ++p;
        }
        const char* start = p;
        while (linkerIsTokenCharacter(*p)) {
            ++p;
        }
        // Separators at the end of the list leave an empty stretch here, which is not visited.
        if (p > start) {
            visit(std::string_view(start, static_cast<size_t>(p - start)));
        }
    }
}

// The N-th word of the argument text (empty when there is none).
std::string_view linkerArgumentWord(const char* argument, int32_t n) {
    std::string_view found;
    int32_t index = 0;
    linkerForEachWord(argument, [&](std::string_view word) {
        if (index++ == n) {
            found = word;
        }
    });
    return found;
}

// A read token's name: "$N" resolved through the argument text.
std::string_view linkerResolve(std::string_view word, const char* argument) {
    // One digit follows the dollar sign, so ten argument words can be reached: with the argument
    // text "A B", "$1" gives "B". A missing word gives an empty name, which no token has, so the
    // later lookup finds nothing.
    if (word.size() == 2 && word[0] == '$' && word[1] >= '0' && word[1] <= '9') {
        return linkerArgumentWord(argument, word[1] - '0');
    }
    return word;
}

// The tokens of one link, in the order they were first defined. Their first and last are indices
// into the fragment list, both inclusive. Entries from count onwards are uninitialized.
struct LinkerTokens {
    FragmentToken entries[kLinkerMaxTokens];
    int32_t count = 0;

    FragmentToken* find(std::string_view name) {
        for (int32_t i = 0; i < count; ++i) {
            if (name == entries[i].name) {
                return &entries[i];
            }
        }
        return nullptr;
    }
    void define(std::string_view name, int32_t fragment) {
        // A second definition stretches the existing lifetime instead of opening a new one, so the
        // token keeps one register: defined by fragments 1 and 4, it lives from 1 to 4.
        if (FragmentToken* token = find(name)) {
            token->last = fragment;
            return;
        }
        // The stored name needs room for its terminating zero, as find compares it as a C string,
        // so 27 characters is the longest accepted. A token that does not fit is not entered.
        if (count >= kLinkerMaxTokens || name.size() >= sizeof(FragmentToken::name)) {
            return;
        }
        FragmentToken& token = entries[count++];
        std::memset(token.name, 0, sizeof(token.name));
        std::memcpy(token.name, name.data(), name.size());
        token.first = fragment;
        token.last = fragment;
        token.temporary = -1;
    }
};

void linkerRegisterName(char prefix, int32_t number, char* out, size_t size) {
    std::snprintf(out, size, "%c%d", prefix, number);
}

// Each token takes the lowest temporary free over its whole lifetime.
void linkerAllocate(LinkerTokens& tokens, bool (&used)[kFragmentListCapacity][kFragmentTemporaries]) {
    for (int32_t t = 0; t < tokens.count; ++t) {
        FragmentToken& token = tokens.entries[t];
        for (int32_t r = 0; r < kFragmentTemporaries && token.temporary < 0; ++r) {
            bool free = true;
            // Both ends count as occupied, so a token last read by a fragment never shares a
            // register with one that fragment defines. Lifetimes 0 to 2, 1 to 3 and 3 to 4 get r0,
            // r1 and r0 again.
            for (int32_t row = token.first; row <= token.last && free; ++row) {
                free = !used[row][r];
            }
            if (free) {
                token.temporary = r;
                for (int32_t row = token.first; row <= token.last; ++row) {
                    used[row][r] = true;
                }
            }
        }
    }
}

void linkerReplaceToken(String& text, std::string_view name, const FragmentToken* token) {
    // For an unknown token, or one that found no free temporary, the text keeps the placeholder.
    if (token == nullptr || token->temporary < 0) {
        return;
    }
    char reg[16];
    linkerRegisterName('r', token->temporary, reg, sizeof(reg));
    replaceAllInString(text, name, reg, 0);
}

} // namespace

// The flags pointer must not be null. A fragment's position in the list serves as its time in the
// token lifetimes and as its row in the table of used temporaries.
String linkShaderFragments(const FragmentList& list, uint32_t* programFlags) {
    String out;
    out.reserve(kLinkerInitialCapacity);
    out.append(kLinkerVersionLine);
    // Input registers in order of first need.
    int32_t inputRegister[kFragmentInputKinds] = {-1, -1, -1, -1, -1};
    int32_t inputCount = 0;
    for (int32_t k = 0; k < list.count; ++k) {
        for (uint32_t kind = 0; kind < kFragmentInputKinds; ++kind) {
            // Fragments are walked first and kinds second: if the first fragment needs position
            // and colour and the next one the normal, then position, colour and normal become v0,
            // v1 and v2.
            if ((list.entries[k].fragment->inputs >> kind & 1u) != 0 && inputRegister[kind] < 0) {
                inputRegister[kind] = inputCount++;
            }
        }
    }
    for (int32_t reg = 0; reg < inputCount; ++reg) {
        for (uint32_t kind = 0; kind < kFragmentInputKinds; ++kind) {
            if (inputRegister[kind] == reg) {
                char line[40];
                std::snprintf(line, sizeof(line), "%s v%d\n", kLinkerInputDeclarations[kind], reg);
                out.append(line);
            }
        }
    }
    // Token lifetimes, scratch needs and flags.
    LinkerTokens tokens;
    uint32_t flags = 0;
    for (int32_t k = 0; k < list.count; ++k) {
        const ShaderFragment& fragment = *list.entries[k].fragment;
        const char* argument = list.entries[k].argument;
        // Definitions are entered before the same fragment's reads are looked up, so a fragment
        // may read a token it defines itself. Reads go through the argument text; defined names
        // are taken literally.
        linkerForEachWord(fragment.defines, [&](std::string_view word) { tokens.define(word, k); });
        linkerForEachWord(fragment.reads, [&](std::string_view word) {
            // A token no earlier fragment defines is left alone.
            if (FragmentToken* token = tokens.find(linkerResolve(word, argument))) {
                token->last = k;
            }
        });
        flags |= fragment.flags;
    }
    bool used[kFragmentListCapacity][kFragmentTemporaries] = {};
    linkerAllocate(tokens, used);
    // The text of each fragment with its placeholders filled in.
    for (int32_t k = 0; k < list.count; ++k) {
        const FragmentList::Entry& entry = list.entries[k];
        const ShaderFragment& fragment = *entry.fragment;
        String text(fragment.text);
        for (uint32_t kind = 0; kind < kFragmentInputKinds; ++kind) {
            if (inputRegister[kind] >= 0) {
                char reg[16];
                linkerRegisterName('v', inputRegister[kind], reg, sizeof(reg));
                replaceAllInString(text, kLinkerInputPlaceholders[kind], reg, 0);
            }
        }
        linkerForEachWord(fragment.reads, [&](std::string_view word) {
            const std::string_view name = linkerResolve(word, entry.argument);
            // The text holds the word as it was written, "$0" for instance, while the register
            // belongs to the token it resolves to. So the word is what gets replaced and the
            // resolved name is what gets looked up.
            linkerReplaceToken(text, word, tokens.find(name));
        });
        if (fragment.defines != nullptr && fragment.defines[0] != '\0') {
            for (int32_t t = 0; t < tokens.count; ++t) {
                linkerReplaceToken(text, tokens.entries[t].name, &tokens.entries[t]);
            }
        }
        int32_t scratch = 0;
        for (int32_t r = 0; r < kFragmentTemporaries && scratch < static_cast<int32_t>(fragment.scratch);
             ++r) {
            // Scratch registers are those no live token holds in this fragment's row, so they
            // cannot overwrite a value that a later fragment reads. With r0 and r2 taken and two
            // wanted, #T0 becomes r1 and #T1 becomes r3. They are not marked as used, because
            // their contents end with the fragment.
            if (!used[k][r]) {
                char placeholder[16];
                char reg[16];
                std::snprintf(placeholder, sizeof(placeholder), "#T%d", scratch);
                linkerRegisterName('r', r, reg, sizeof(reg));
                replaceAllInString(text, placeholder, reg, 0);
                ++scratch;
            }
        }
        if (entry.stage >= 0) {
            char digit[16];
            std::snprintf(digit, sizeof(digit), "%d", entry.stage);
            replaceAllInString(text, "#S", digit, 0);
            if (fragment.textureMatrix) {
                for (int32_t row = 0; row < 4; ++row) {
                    char placeholder[16];
                    char reg[16];
                    std::snprintf(placeholder, sizeof(placeholder), "#M%d", row);
                    // Stage 2, row 1 gives 12 + 4 * 2 + 1, written as c21.
                    std::snprintf(reg, sizeof(reg), "c%02d",
                                  kFixedRegisterTextureMatrices + kFixedRegistersPerMatrix * entry.stage +
                                      row);
                    replaceAllInString(text, placeholder, reg, 0);
                }
            }
        }
        out.append("\n");
        out.append(text);
    }
    *programFlags = flags;
    return out;
}

// ---- the program cache ----

namespace {

struct LinkerCachedProgram {
    FixedFunctionKey key;
    ComHolder<IDirect3DVertexShader9> shader;
    uint32_t flags = 0;
    String text;
};

// Ordered by the key's high word, then its low word: the 64-bit value.
TreeMap<uint64_t, LinkerCachedProgram, kMemLabelGfxDevice>& linkerCache() {
    static TreeMap<uint64_t, LinkerCachedProgram, kMemLabelGfxDevice> cache;
    return cache;
}

} // namespace

FixedFunctionProgram getFixedFunctionVertexProgram(const FixedFunctionKey& key, IDirect3DDevice9* device) {
    auto& cache = linkerCache();
    const auto found = cache.find(key.value());
    if (found != cache.end()) {
        return FixedFunctionProgram{found->second.shader, found->second.flags};
    }
    FragmentList list;
    selectShaderFragments(key, list);
    LinkerCachedProgram program;
    program.key = key;
    program.text = linkShaderFragments(list, &program.flags);
    // A program that does not assemble or is refused is cached with a null shader all the same.
    // Later draws with this key find that entry and neither link nor report again until the cache
    // is released.
    if (const ComHolder<ID3DXBuffer> code = assembleShaderText(program.text)) {
        if (device != nullptr &&
            device->CreateVertexShader(static_cast<const uint32_t*>(code->GetBufferPointer()),
                                       program.shader.put()) != D3D_OK) {
            program.shader = nullptr;
            VIREO_REPORT_ERROR("Direct3D 9: a fixed-function vertex program was refused by the device");
        }
    }
    // Taken before the program is moved into the cache, after which the local one must not be
    // read. The pointer carries no reference of its own: the cache entry keeps the shader alive.
    const FixedFunctionProgram result{program.shader, program.flags};
    cache.emplace(key.value(), std::move(program));
    return result;
}

String fixedFunctionProgramText(const FixedFunctionKey& key) {
    const auto& cache = linkerCache();
    const auto found = cache.find(key.value());
    // The text is there even when no shader came of it, which helps when looking into a refused
    // program.
    return found != cache.end() ? found->second.text : String();
}

void releaseFixedFunctionVertexPrograms() {
    auto& cache = linkerCache();
    // Pointers handed out earlier by getFixedFunctionVertexProgram lose the reference the cache
    // held for them, so they must not be used after this.
    cache.clear();
}

int32_t fixedFunctionProgramCount() {
    return static_cast<int32_t>(linkerCache().size());
}

} // namespace vireo
