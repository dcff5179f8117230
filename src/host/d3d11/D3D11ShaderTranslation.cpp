/*
 * Turns Direct3D 11 bytecode containers into SPIR-V for OpenGL 4.5 and, in the GLSL form, into
 * GLSL text as well. The container is read by hand through findChunk, which serves the stage
 * query, the signature reader, the tessellation reader and the mask widening.
 * translateD3D11Program joins the steps: widen a copy, scan it with vkd3d-shader for its declared
 * resources, give those OpenGL bindings, compile to SPIR-V, patch the pixel origin, then pass the
 * words to spirv-cross. A hull program's tessellation has to be read first and handed in when its
 * domain program is translated. The chosen output form is the one piece of state kept between
 * calls.
 */
#include "host/d3d11/D3D11ShaderTranslation.h"

#include "core/log/Log.h"
#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"

#include <spirv_cross/spirv_cross_c.h>
#include <vkd3d/vkd3d_shader.h>

#include <cstdio>
#include <cstring>

namespace vireo::host {

namespace {

// Read near the end of each translation, so a change affects later translations and leaves
// programs already made as they are.
D3D11ProgramForm g_programForm = D3D11ProgramForm::Glsl;

// Builds the little-endian word byte by byte, so the address needs no alignment and the host's
// byte order does not matter. The bytes 44 58 42 43 give 0x43425844.
uint32_t readWord(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Packs the first character into the lowest byte, so the result compares directly with readWord on
// the tag's four bytes. The step through uint8_t keeps a negative char from spreading its sign
// over the higher bytes.
constexpr uint32_t fourCC(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// A chunk of the container by its tag: its bytes and size, checked against the container's end; false when
// the container is unreadable or has no such chunk.
bool findChunk(const void* bytecode, size_t size, uint32_t tag, const uint8_t** chunk, uint32_t* chunkSize) {
    const uint8_t* bytes = static_cast<const uint8_t*>(bytecode);
    constexpr size_t kHeader = 32;
    if (bytecode == nullptr || size < kHeader || readWord(bytes) != fourCC('D', 'X', 'B', 'C')) {
        return false;
    }
    // The header holds the container's total size at byte 24 and the chunk count at byte 28. A
    // table of chunk offsets, one word each, follows at byte 32.
    const uint32_t total = readWord(bytes + 24);
    const uint32_t count = readWord(bytes + 28);
    if (total > size || count > (total - kHeader) / 4) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = readWord(bytes + kHeader + 4 * i);
        // The first test has to come before the subtraction, which would wrap for an offset past
        // the end. The 8 bytes are the chunk's tag and its length. One bad entry ends the search,
        // even if the wanted chunk stands later in the table.
        if (offset > total || total - offset < 8) {
            return false;
        }
        const uint32_t length = readWord(bytes + offset + 4);
        // The length excludes the 8 bytes of tag and length, so it is held against what remains
        // after them: at offset 100 in a container of 200 bytes, at most 92.
        if (length > total - offset - 8) {
            return false;
        }
        // The first chunk with the tag wins. The pointer handed back lies inside the caller's
        // bytecode and lasts no longer than it; the entries after the match go unchecked.
        if (readWord(bytes + offset) == tag) {
            *chunk = bytes + offset + 8;
            *chunkSize = length;
            return true;
        }
    }
    return false;
}

void putWord(uint8_t* bytes, uint32_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value >> 16);
    bytes[3] = static_cast<uint8_t>(value >> 24);
}

// Needs bits from 1 to 31: with 0 the right shift would be by 32, which C++ leaves undefined. The
// shifts used here run from 4 to 23.
uint32_t rotateLeft(uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

// The MD5 block function (RFC 1321) over one 64-byte block.
void checksumBlock(uint32_t state[4], const uint8_t* block) {
    static const uint32_t kSines[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    // Four shifts for each of the four rounds, picked by (i / 16) * 4 + i % 4. Step 21 is in round
    // 1 at place 1, so it takes entry 5, a shift of 9.
    static const int kShifts[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};
    uint32_t words[16];
    for (int i = 0; i < 16; ++i) {
        words[i] = readWord(block + 4 * i);
    }
    uint32_t a = state[0];
    uint32_t b = state[1];
    uint32_t c = state[2];
    uint32_t d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f = 0;
        int g = 0;
        switch (i / 16) {
        case 0:
            f = (b & c) | (~b & d);
            g = i;
            break;
        case 1:
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
            break;
        }
        // Saves d before the four values move along by one place; a takes it only after the new b
        // has been computed from the old a.
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + rotateLeft(a + f + kSines[i] + words[g], kShifts[(i / 16) * 4 + i % 4]);
        a = next;
    }
    // Adds to the incoming state instead of replacing it, which chains the blocks: they must be
    // passed in order, with the same state array.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// Writes the container's checksum (bytes 4-19) over the bytes from the version field on: MD5's blocks, then
// a last block of the bit length, the remainder, 0x80, zeros and 2L + 1 in its last word.
void writeContainerChecksum(uint8_t* container, uint32_t total) {
    // Skips the 4-byte tag and the 16-byte checksum, which cannot cover itself. The total must
    // therefore be at least 20.
    const uint8_t* data = container + 20;
    const uint32_t length = total - 20;
    uint32_t state[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    uint32_t done = 0;
    for (; length - done >= 64; done += 64) {
        checksumBlock(state, data + done);
    }
    uint8_t buffer[64] = {};
    const uint32_t remainder = length - done;
    std::memcpy(buffer, data + done, remainder);
    buffer[remainder] = 0x80;
    // The last block has room for 56 bytes of remainder and marker before its closing word. With a
    // remainder of 56 or more the 0x80 falls at byte 56 or later, so that buffer is hashed as a
    // block of its own and the last one starts from zeros.
    if (remainder >= 56) {
        checksumBlock(state, buffer);
        std::memset(buffer, 0, sizeof(buffer));
    }
    // The buffer moves up by 4 bytes in the last block to make room for the bit length, so its
    // word at 56 ends up at 60. For 100 bytes, one full block is hashed, 36 bytes remain, the last
    // block starts with 800 and ends with 201.
    putWord(buffer + 56, 2 * length + 1);
    uint8_t last[64];
    putWord(last, 8 * length);
    std::memcpy(last + 4, buffer, 60);
    checksumBlock(state, last);
    for (int i = 0; i < 4; ++i) {
        putWord(container + 4 + 4 * i, state[i]);
    }
}

// Direct3D links stages by register: a pixel program may read fewer components of an input than the
// vertex program writes. OpenGL links the translated variables by type as well, so every element that
// has its register to itself (not a system value) is widened to the whole register on both sides: the
// vertex (or domain) program's outputs and the pixel program's inputs. Returns false (nothing changed) when
// the bytecode has nothing to widen.
bool widenInterfaceMasks(DynamicArray<uint8_t>& bytes, D3D11ProgramStage stage) {
    uint32_t tag = 0;
    if (stage == D3D11ProgramStage::Vertex || stage == D3D11ProgramStage::Domain) {
        tag = fourCC('O', 'S', 'G', 'N');
    } else if (stage == D3D11ProgramStage::Pixel) {
        tag = fourCC('I', 'S', 'G', 'N');
    } else {
        return false;
    }
    const uint8_t* found = nullptr;
    uint32_t chunkSize = 0;
    if (!findChunk(bytes.data(), bytes.size(), tag, &found, &chunkSize) || chunkSize < 8) {
        return false;
    }
    // findChunk hands back a read-only pointer; its distance from the start gives the same place
    // in the writable array.
    uint8_t* chunk = bytes.data() + (found - bytes.data());
    const uint32_t count = readWord(chunk);
    const uint32_t first = readWord(chunk + 4);
    // Dividing the room by the 24-byte element size avoids the overflow that multiplying a huge
    // count could cause. A table that does not fit leaves the bytes untouched.
    if (first > chunkSize || count > (chunkSize - first) / 24) {
        return false;
    }
    bool changed = false;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* entry = chunk + first + 24 * i;
        // Within an element, the system value is at byte 8, the register at byte 16 and the
        // component mask in the single byte at 20. An element with a full mask needs no change.
        const uint32_t systemValue = readWord(entry + 8);
        const uint32_t reg = readWord(entry + 16);
        if (systemValue != 0 || entry[20] == 0xF) {
            continue;
        }
        // Compares with every other element, system values included. Two elements sharing register
        // 1 with masks 0x3 and 0xC both keep their masks, since widening either would overlap the
        // other; a lone 0x3 becomes 0xF.
        bool alone = true;
        for (uint32_t j = 0; j < count; ++j) {
            alone = alone && (j == i || readWord(chunk + first + 24 * j + 16) != reg);
        }
        if (alone) {
            entry[20] = 0xF;
            changed = true;
        }
    }
    // The masks lie in the checksummed range, so the stored checksum no longer matches once one
    // has changed. It is rewritten once, after the last edit.
    if (changed) {
        writeContainerChecksum(bytes.data(), readWord(bytes.data() + 24));
    }
    return changed;
}

} // namespace

D3D11ProgramForm d3d11ProgramForm() {
    return g_programForm;
}

void setD3D11ProgramForm(D3D11ProgramForm form) {
    g_programForm = form;
}

bool d3d11BytecodeStage(const void* bytecode, size_t size, D3D11ProgramStage* stage) {
    const uint8_t* chunk = nullptr;
    uint32_t chunkSize = 0;
    // The same program data sits under either tag, so SHDR is tried when SHEX is absent. If
    // neither is found, the caller's stage is left untouched.
    if (!findChunk(bytecode, size, fourCC('S', 'H', 'E', 'X'), &chunk, &chunkSize) &&
        !findChunk(bytecode, size, fourCC('S', 'H', 'D', 'R'), &chunk, &chunkSize)) {
        return false;
    }
    if (chunkSize < 8) {
        return false;
    }
    // The upper half of the first word is the program's type, the lower half its version.
    // 0x00010050 gives 1, a vertex program.
    switch (readWord(chunk) >> 16) {
    case 0:
        *stage = D3D11ProgramStage::Pixel;
        return true;
    case 1:
        *stage = D3D11ProgramStage::Vertex;
        return true;
    case 2:
        *stage = D3D11ProgramStage::Geometry;
        return true;
    case 3:
        *stage = D3D11ProgramStage::Hull;
        return true;
    case 4:
        *stage = D3D11ProgramStage::Domain;
        return true;
    case 5:
        *stage = D3D11ProgramStage::Compute;
        return true;
    default:
        return false;
    }
}

// Reads the input or output signature into the caller's list, replacing its contents. A false
// result can come before the list is cleared or after some elements have been added, so the list
// means something only on true.
bool readD3D11Signature(const void* bytecode, size_t size, bool output,
                        DynamicArray<D3D11SignatureElement>* elements) {
    const uint8_t* chunk = nullptr;
    uint32_t chunkSize = 0;
    // Elements of 24 bytes, or 28 with their stream first (the shader model 5 output chunk).
    bool withStream = false;
    if (output) {
        if (findChunk(bytecode, size, fourCC('O', 'S', 'G', '5'), &chunk, &chunkSize)) {
            withStream = true;
        } else if (!findChunk(bytecode, size, fourCC('O', 'S', 'G', 'N'), &chunk, &chunkSize)) {
            return false;
        }
    } else if (!findChunk(bytecode, size, fourCC('I', 'S', 'G', 'N'), &chunk, &chunkSize)) {
        return false;
    }
    if (chunkSize < 8) {
        return false;
    }
    const uint32_t count = readWord(chunk);
    const uint32_t elementSize = withStream ? 28 : 24;
    const uint32_t first = readWord(chunk + 4);
    if (first > chunkSize || count > (chunkSize - first) / elementSize) {
        return false;
    }
    elements->clear();
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = chunk + first + i * elementSize;
        D3D11SignatureElement element{};
        uint32_t at = 0;
        // The stream word comes first in the 28-byte form and pushes the other fields back by 4,
        // which the variable offset absorbs: the register is at byte 20 instead of 16.
        if (withStream) {
            element.stream = readWord(entry);
            at = 4;
        }
        const uint32_t nameOffset = readWord(entry + at);
        element.semanticIndex = readWord(entry + at + 4);
        element.systemValue = readWord(entry + at + 8);
        element.componentType = readWord(entry + at + 12);
        element.registerIndex = readWord(entry + at + 16);
        element.mask = entry[at + 20];
        // Name offsets count from the start of the chunk's data, not from the element or the
        // container.
        if (nameOffset >= chunkSize) {
            return false;
        }
        // The name: terminated inside the chunk, cut to the field.
        uint32_t length = 0;
        while (nameOffset + length < chunkSize && chunk[nameOffset + length] != 0) {
            ++length;
        }
        // Reaching the chunk's end without a zero byte means the name is unterminated, and the
        // whole signature is refused.
        if (nameOffset + length >= chunkSize) {
            return false;
        }
        const uint32_t copied =
            length < sizeof(element.semanticName) - 1 ? length : sizeof(element.semanticName) - 1;
        std::memcpy(element.semanticName, chunk + nameOffset, copied);
        element.semanticName[copied] = '\0';
        elements->pushBack(element);
    }
    return true;
}

namespace {

enum vkd3d_shader_visibility stageVisibility(D3D11ProgramStage stage) {
    switch (stage) {
    case D3D11ProgramStage::Vertex:
        return VKD3D_SHADER_VISIBILITY_VERTEX;
    case D3D11ProgramStage::Pixel:
        return VKD3D_SHADER_VISIBILITY_PIXEL;
    case D3D11ProgramStage::Geometry:
        return VKD3D_SHADER_VISIBILITY_GEOMETRY;
    case D3D11ProgramStage::Hull:
        return VKD3D_SHADER_VISIBILITY_HULL;
    case D3D11ProgramStage::Domain:
        return VKD3D_SHADER_VISIBILITY_DOMAIN;
    default:
        return VKD3D_SHADER_VISIBILITY_COMPUTE;
    }
}

// The range of bindings a stage's uniform buffers and texture units take (the compute stage shares the
// vertex stage's: it never runs in the same program).
uint32_t stageRange(D3D11ProgramStage stage) {
    // Multiplied by the bindings or units per stage, this gives the start of the stage's share, so
    // stages used together do not collide. A geometry program's constant buffer 3 lands at 2 *
    // kD3D11UniformBindingsPerStage + 3.
    switch (stage) {
    case D3D11ProgramStage::Pixel:
        return 1;
    case D3D11ProgramStage::Geometry:
        return 2;
    case D3D11ProgramStage::Hull:
        return 3;
    case D3D11ProgramStage::Domain:
        return 4;
    default:
        return 0;
    }
}

// Accepts null messages and then leaves out the colon. Text beyond 511 characters is cut by
// snprintf.
void reportTranslation(const char* what, const char* messages) {
    char text[512];
    std::snprintf(text, sizeof(text), "Direct3D 11 layer: %s%s%s", what, messages != nullptr ? ": " : "",
                  messages != nullptr ? messages : "");
    VIREO_REPORT_ERROR(text);
}

// The pixel stage's position counts rows from the picture's top, which the clip control puts at the
// first row of every target: OpenGL's lower-left origin, so a program asking for the upper-left one (as
// the translation does) would count them from the other end.
void placeFragmentOriginAtTheFirstRow(DynamicArray<uint32_t>& words) {
    constexpr uint32_t kOpExecutionMode = 16;
    constexpr uint32_t kOriginUpperLeft = 7;
    constexpr uint32_t kOriginLowerLeft = 8;
    size_t at = 5; // past the header
    while (at < words.size()) {
        // A SPIR-V instruction starts with its word count in the upper half and its opcode in the
        // lower. The count includes this first word, so adding it leads to the next instruction.
        const uint32_t count = words[at] >> 16;
        const uint32_t opcode = words[at] & 0xFFFFu;
        // A count of zero would keep the loop on the same word for ever, and one past the end
        // would read outside the array.
        if (count == 0 || count > words.size() - at) {
            return;
        }
        // The mode follows the entry point's id in the instruction. Swapping one mode for the
        // other keeps the instruction's length, so nothing else has to move.
        if (opcode == kOpExecutionMode && count >= 3 && words[at + 2] == kOriginUpperLeft) {
            words[at + 2] = kOriginLowerLeft;
        }
        at += count;
    }
}

// Whether a stage other than the geometry stage writes the viewport index or the layer, which GLSL 4.50
// lets only a geometry program do without an extension.
bool spirvWritesViewportOutsideGeometry(const DynamicArray<uint32_t>& words) {
    constexpr uint32_t kOpEntryPoint = 15;
    constexpr uint32_t kOpDecorate = 71;
    constexpr uint32_t kDecorationBuiltIn = 11;
    constexpr uint32_t kBuiltInLayer = 9;
    constexpr uint32_t kBuiltInViewportIndex = 10;
    constexpr uint32_t kExecutionModelGeometry = 3;
    constexpr uint32_t kSpirvHeaderWords = 5;
    bool geometry = false;
    bool writes = false;
    for (size_t at = kSpirvHeaderWords; at < words.size();) {
        const uint32_t opcode = words[at] & 0xFFFFu;
        const uint32_t count = words[at] >> 16;
        if (count == 0 || count > words.size() - at) {
            return false;
        }
        if (opcode == kOpEntryPoint && count >= 2) {
            // The operand after the opcode word is the entry point's execution model. The answer
            // waits until the whole module has been walked, because both facts are needed.
            geometry = words[at + 1] == kExecutionModelGeometry;
        } else if (opcode == kOpDecorate && count >= 4 && words[at + 2] == kDecorationBuiltIn &&
                   (words[at + 3] == kBuiltInViewportIndex || words[at + 3] == kBuiltInLayer)) {
            // The built-in decoration alone counts, without a look at whether the variable is an
            // input or an output.
            writes = true;
        }
        at += count;
    }
    return writes && !geometry;
}

} // namespace

// Returns zero-terminated text that the caller owns, allocated under kMemLabelHostD3D11 and to be
// freed under that label, or null after reporting the error.
char* d3d11GlslFromSpirv(const DynamicArray<uint32_t>& spirv) {
    spvc_context context = nullptr;
    if (spvc_context_create(&context) != SPVC_SUCCESS) {
        return nullptr;
    }
    char* text = nullptr;
    spvc_parsed_ir ir = nullptr;
    spvc_compiler compiler = nullptr;
    spvc_compiler_options options = nullptr;
    const char* source = nullptr;
    // The calls depend on one another in this order, and the first failure skips the rest, leaving
    // the text null for the report below. The compiler takes over the parsed module.
    if (spvc_context_parse_spirv(context, spirv.data(), spirv.size(), &ir) == SPVC_SUCCESS &&
        spvc_context_create_compiler(context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                     &compiler) == SPVC_SUCCESS &&
        spvc_compiler_create_compiler_options(compiler, &options) == SPVC_SUCCESS) {
        spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 450);
        spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
        spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_VULKAN_SEMANTICS, SPVC_FALSE);
        spvc_compiler_install_compiler_options(compiler, options);
        // The extension has to be requested before compiling, so that its directive is part of the
        // text.
        if (spirvWritesViewportOutsideGeometry(spirv)) {
            spvc_compiler_require_extension(compiler, "GL_ARB_shader_viewport_layer_array");
        }
        // The source belongs to the spirv-cross context and goes away with it, so it is copied,
        // terminator included, before the context is destroyed.
        if (spvc_compiler_compile(compiler, &source) == SPVC_SUCCESS && source != nullptr) {
            const size_t length = std::strlen(source);
            text = static_cast<char*>(VIREO_MALLOC(kMemLabelHostD3D11, length + 1));
            std::memcpy(text, source, length + 1);
        }
    }
    // The error string belongs to the context too, so the report has to come before the
    // destruction.
    if (text == nullptr) {
        reportTranslation("spirv-cross could not write GLSL for a program",
                          spvc_context_get_last_error_string(context));
    }
    spvc_context_destroy(context);
    return text;
}

// Resets the result to its defaults first, so they remain when no program chunk is found. A true
// result means the chunk was there, not that both declarations were.
bool readD3D11HullTessellation(const void* bytecode, size_t size, D3D11Tessellation* tessellation) {
    constexpr uint32_t kOpDclTessPartitioning = 150;
    constexpr uint32_t kOpDclTessOutputPrimitive = 151;
    constexpr uint32_t kOpCustomData = 53;
    *tessellation = D3D11Tessellation();
    const uint8_t* chunk = nullptr;
    uint32_t chunkSize = 0;
    if ((!findChunk(bytecode, size, fourCC('S', 'H', 'E', 'X'), &chunk, &chunkSize) &&
         !findChunk(bytecode, size, fourCC('S', 'H', 'D', 'R'), &chunk, &chunkSize)) ||
        chunkSize < 8) {
        return false;
    }
    const uint32_t words = chunkSize / 4;
    // Starts after the version word and the program's length word, then steps from instruction to
    // instruction.
    for (uint32_t at = 2; at < words;) {
        const uint32_t token = readWord(chunk + 4 * at);
        const uint32_t opcode = token & 0x7FFu;
        // Custom data blocks carry their length in the next word.
        const uint32_t length = opcode == kOpCustomData
                                    ? (at + 1 < words ? readWord(chunk + 4 * (at + 1)) : 0)
                                    : token >> 24 & 0x7Fu;
        // A zero length could not advance, and an overlong one would leave the chunk. The walk
        // stops there, and what was found up to that point stands.
        if (length == 0 || length > words - at) {
            break;
        }
        // The opcode takes bits 0 to 10, the declared value bits 11 to 13 and the length bits 24
        // to 30. In 0x01001896 the opcode is 150, the partitioning 3 and the length 1.
        if (opcode == kOpDclTessPartitioning) {
            tessellation->partitioning = token >> 11 & 7u;
        } else if (opcode == kOpDclTessOutputPrimitive) {
            tessellation->outputPrimitive = token >> 11 & 7u;
        }
        at += length;
    }
    return true;
}

// Returns a program the caller must release with destroyD3D11GlProgram, or null after reporting
// why. The stream output and the hull tessellation may be null; the latter matters for domain
// programs.
D3D11GlProgram* translateD3D11Program(D3D11ProgramStage stage, const void* bytecode, size_t size,
                                      const D3D11StreamOutputInfo* streamOutput,
                                      const D3D11Tessellation* hullTessellation) {
    // The stages' interfaces widened to whole registers (a copy; the caller's bytes stay as given). Streamed
    // outputs are not: their components are laid out in the buffers exactly as the declaration says, and a
    // widened output would overlap the next one there.
    DynamicArray<uint8_t> widened(kMemLabelTemp);
    // Fewer than 32 bytes cannot hold the container's header. Above 16 MiB no copy is made and the
    // program goes on with its masks as given.
    if (streamOutput == nullptr && size >= 32 && size <= 16u << 20) {
        widened.resize(size);
        std::memcpy(widened.data(), bytecode, size);
        if (widenInterfaceMasks(widened, stage)) {
            // From here on the scan, the signatures and the compilation read the copy, so the
            // array must outlive them. The signature lists stored in the program therefore show
            // the widened masks.
            bytecode = widened.data();
        }
    }
    vkd3d_shader_compile_info compile{};
    compile.type = VKD3D_SHADER_STRUCTURE_TYPE_COMPILE_INFO;
    compile.source.code = bytecode;
    compile.source.size = size;
    compile.source_type = VKD3D_SHADER_SOURCE_DXBC_TPF;
    compile.target_type = VKD3D_SHADER_TARGET_SPIRV_BINARY;
    compile.log_level = VKD3D_SHADER_LOG_ERROR;
    compile.source_name = "program";

    // What the program declares: its constant buffers, resources, samplers and access views.
    vkd3d_shader_scan_descriptor_info scan{};
    scan.type = VKD3D_SHADER_STRUCTURE_TYPE_SCAN_DESCRIPTOR_INFO;
    compile.next = &scan;
    char* messages = nullptr;
    if (vkd3d_shader_scan(&compile, &messages) < 0) {
        reportTranslation("a program's bytecode could not be read", messages);
        vkd3d_shader_free_messages(messages);
        return nullptr;
    }
    // Messages can be present after a success as well, so they are freed on both paths. The
    // pointer is cleared for its second use in the compile call.
    vkd3d_shader_free_messages(messages);
    messages = nullptr;

    D3D11GlProgram* program = VIREO_NEW(D3D11GlProgram, kMemLabelHostD3D11);
    program->stage = stage;
    program->spirv.setLabel(kMemLabelHostD3D11);
    program->inputs.setLabel(kMemLabelHostD3D11);
    program->outputs.setLabel(kMemLabelHostD3D11);
    program->samplerPairs.setLabel(kMemLabelHostD3D11);
    // The results are ignored on purpose here: a program without a signature chunk is still
    // translated.
    readD3D11Signature(bytecode, size, false, &program->inputs);
    readD3D11Signature(bytecode, size, true, &program->outputs);

    const enum vkd3d_shader_visibility visibility = stageVisibility(stage);
    const uint32_t range = stageRange(stage);
    DynamicArray<vkd3d_shader_resource_binding> bindings(kMemLabelTemp);
    DynamicArray<uint32_t> textures(kMemLabelTemp);
    DynamicArray<uint32_t> textureDimensions(kMemLabelTemp);
    DynamicArray<uint32_t> samplers(kMemLabelTemp);
    for (unsigned int i = 0; i < scan.descriptor_count; ++i) {
        const vkd3d_shader_descriptor_info& descriptor = scan.descriptors[i];
        // Registers in other spaces get no binding; the layer's numbering has room for space 0.
        if (descriptor.register_space != 0) {
            continue;
        }
        vkd3d_shader_resource_binding binding{};
        binding.type = descriptor.type;
        binding.register_space = 0;
        binding.register_index = descriptor.register_index;
        binding.shader_visibility = visibility;
        binding.binding.count = 1;
        switch (descriptor.type) {
        case VKD3D_SHADER_DESCRIPTOR_TYPE_CBV:
            // The mask records the registers that received a binding. A register at or past the
            // stage's share is left out of both, as its number would run into the next stage's
            // range.
            if (descriptor.register_index < kD3D11UniformBindingsPerStage) {
                binding.flags = VKD3D_SHADER_BINDING_FLAG_BUFFER;
                binding.binding.binding = range * kD3D11UniformBindingsPerStage + descriptor.register_index;
                bindings.pushBack(binding);
                program->constantBuffers |= 1u << descriptor.register_index;
            }
            break;
        // Textures and samplers are just collected here, since pairing them needs the complete
        // lists of both.
        case VKD3D_SHADER_DESCRIPTOR_TYPE_SRV:
            textures.pushBack(descriptor.register_index);
            textureDimensions.pushBack(descriptor.resource_type);
            break;
        case VKD3D_SHADER_DESCRIPTOR_TYPE_SAMPLER:
            samplers.pushBack(descriptor.register_index);
            break;
        case VKD3D_SHADER_DESCRIPTOR_TYPE_UAV:
            // The binding is the register number itself, with no stage offset, so unlike uniform
            // buffers these numbers are shared between the stages. Registers 0 to 7 fit; the rest
            // are skipped.
            if (descriptor.register_index < 8) {
                binding.flags = descriptor.resource_type == VKD3D_SHADER_RESOURCE_BUFFER
                                    ? VKD3D_SHADER_BINDING_FLAG_BUFFER
                                    : VKD3D_SHADER_BINDING_FLAG_IMAGE;
                binding.binding.binding = descriptor.register_index;
                bindings.pushBack(binding);
                program->accessViews |= 1u << descriptor.register_index;
            }
            break;
        default:
            break;
        }
    }
    // The descriptors belong to the scan result, so it is freed only after the loop has copied
    // what it needs.
    vkd3d_shader_free_scan_descriptor_info(&scan);

    // Every texture with every sampler (and alone, for loads) is one combined unit of the stage's range;
    // the pairs the program never samples with cost nothing but their binding.
    DynamicArray<vkd3d_shader_combined_resource_sampler> combined(kMemLabelTemp);
    // The unit comes from the number of pairs made so far, so the two lists must grow together.
    // Once the stage's units are used up, further pairs are dropped, which makes the order of the
    // calls below a priority.
    auto addPair = [&](uint32_t texture, uint32_t dimension, uint32_t sampler) {
        const uint32_t unit =
            range * kD3D11TextureUnitsPerStage + static_cast<uint32_t>(program->samplerPairs.size());
        if (program->samplerPairs.size() >= kD3D11TextureUnitsPerStage) {
            return;
        }
        vkd3d_shader_combined_resource_sampler pair{};
        pair.resource_index = texture;
        pair.sampler_index = sampler;
        pair.shader_visibility = visibility;
        pair.flags = dimension == VKD3D_SHADER_RESOURCE_BUFFER ? VKD3D_SHADER_BINDING_FLAG_BUFFER
                                                               : VKD3D_SHADER_BINDING_FLAG_IMAGE;
        pair.binding.binding = unit;
        pair.binding.count = 1;
        combined.pushBack(pair);
        program->samplerPairs.pushBack(D3D11SamplerPair{texture, sampler, unit, dimension});
    };
    // The pairs of the same number first (the usual ones), then every texture alone (for loads), then the
    // other pairs while units last.
    for (size_t t = 0; t < textures.size(); ++t) {
        for (uint32_t sampler : samplers) {
            if (sampler == textures[t]) {
                addPair(textures[t], textureDimensions[t], sampler);
            }
        }
    }
    for (size_t t = 0; t < textures.size(); ++t) {
        addPair(textures[t], textureDimensions[t], VKD3D_SHADER_DUMMY_SAMPLER_INDEX);
    }
    for (size_t t = 0; t < textures.size(); ++t) {
        for (uint32_t sampler : samplers) {
            if (sampler != textures[t]) {
                addPair(textures[t], textureDimensions[t], sampler);
            }
        }
    }

    // Holds plain pointers into the two arrays, so neither may grow between here and the compile
    // call.
    vkd3d_shader_interface_info interface {};
    interface.type = VKD3D_SHADER_STRUCTURE_TYPE_INTERFACE_INFO;
    interface.bindings = bindings.data();
    interface.binding_count = static_cast<unsigned int>(bindings.size());
    interface.combined_samplers = combined.data();
    interface.combined_sampler_count = static_cast<unsigned int>(combined.size());

    DynamicArray<vkd3d_shader_transform_feedback_element> feedback(kMemLabelTemp);
    vkd3d_shader_transform_feedback_info feedbackInfo{};
    if (streamOutput != nullptr) {
        for (uint32_t i = 0; i < streamOutput->entryCount; ++i) {
            const D3D11_SO_DECLARATION_ENTRY& entry = streamOutput->entries[i];
            // The semantic name is passed on as the caller's pointer, so the declaration must stay
            // alive until the compilation is done.
            feedback.pushBack(vkd3d_shader_transform_feedback_element{
                entry.Stream, entry.SemanticName, entry.SemanticIndex, entry.StartComponent,
                entry.ComponentCount, entry.OutputSlot});
        }
        feedbackInfo.type = VKD3D_SHADER_STRUCTURE_TYPE_TRANSFORM_FEEDBACK_INFO;
        // Taken after the last element is in, because growing the array could move its storage.
        feedbackInfo.elements = feedback.data();
        feedbackInfo.element_count = static_cast<unsigned int>(feedback.size());
        feedbackInfo.buffer_strides = streamOutput->strides;
        feedbackInfo.buffer_stride_count = streamOutput->strideCount;
        interface.next = &feedbackInfo;
        program->streams = true;
    }

    // OpenGL's evaluation stage declares the tessellator's output primitive and spacing, which Direct3D's
    // hull program does: a domain program is translated for the hull program's (clockwise triangles in
    // integer steps until one is known). OpenGL's domain has its origin at the other corner, so Direct3D's
    // clockwise is its counter-clockwise.
    const D3D11Tessellation declared = hullTessellation != nullptr ? *hullTessellation : D3D11Tessellation();
    vkd3d_shader_spirv_domain_shader_target_info tessellation{};
    tessellation.type = VKD3D_SHADER_STRUCTURE_TYPE_SPIRV_DOMAIN_SHADER_TARGET_INFO;
    tessellation.next = &interface;
    // The two triangle windings trade places; points and lines pass through unchanged.
    tessellation.output_primitive =
        declared.outputPrimitive == VKD3D_SHADER_TESSELLATOR_OUTPUT_TRIANGLE_CW
            ? VKD3D_SHADER_TESSELLATOR_OUTPUT_TRIANGLE_CCW
        : declared.outputPrimitive == VKD3D_SHADER_TESSELLATOR_OUTPUT_TRIANGLE_CCW
            ? VKD3D_SHADER_TESSELLATOR_OUTPUT_TRIANGLE_CW
            : static_cast<vkd3d_shader_tessellator_output_primitive>(declared.outputPrimitive);
    // The casts rely on the values read from the hull program's tokens having the same numbering
    // as vkd3d-shader's enumerations.
    tessellation.partitioning = static_cast<vkd3d_shader_tessellator_partitioning>(declared.partitioning);

    vkd3d_shader_spirv_target_info target{};
    target.type = VKD3D_SHADER_STRUCTURE_TYPE_SPIRV_TARGET_INFO;
    // The structures form a chain: the target, then for a domain program the tessellation, then
    // the interface, then the stream output if there is one. Other stages skip the tessellation
    // link.
    target.next = stage == D3D11ProgramStage::Domain ? static_cast<const void*>(&tessellation) : &interface;
    target.entry_point = "main";
    target.environment = VKD3D_SHADER_SPIRV_ENVIRONMENT_OPENGL_4_5;
    // Replaces the scan structure of the first call, as the same compile description serves both.
    compile.next = &target;

    vkd3d_shader_code spirv{};
    // The result is copied as 32-bit words, so a size that is not a multiple of 4 counts as a
    // failure. This path releases the messages, the code and the half-built program.
    if (vkd3d_shader_compile(&compile, &spirv, &messages) < 0 || spirv.size % 4 != 0) {
        reportTranslation("a program could not be translated", messages);
        vkd3d_shader_free_messages(messages);
        vkd3d_shader_free_shader_code(&spirv);
        destroyD3D11GlProgram(program);
        return nullptr;
    }
    vkd3d_shader_free_messages(messages);
    program->spirv.resize(spirv.size / 4);
    std::memcpy(program->spirv.data(), spirv.code, spirv.size);
    vkd3d_shader_free_shader_code(&spirv);
    // Has to happen before the GLSL is written, so that the text and the stored SPIR-V agree on
    // the origin.
    if (stage == D3D11ProgramStage::Pixel) {
        placeFragmentOriginAtTheFirstRow(program->spirv);
    }

    // The SPIR-V is kept in this form too. A failure to write the text fails the whole
    // translation.
    if (g_programForm == D3D11ProgramForm::Glsl) {
        program->glsl = d3d11GlslFromSpirv(program->spirv);
        if (program->glsl == nullptr) {
            destroyD3D11GlProgram(program);
            return nullptr;
        }
    }
    return program;
}

// Accepts null. The text is freed first, under the label d3d11GlslFromSpirv allocated it with,
// because the pointer to it is lost with the program.
void destroyD3D11GlProgram(D3D11GlProgram* program) {
    if (program == nullptr) {
        return;
    }
    if (program->glsl != nullptr) {
        freeLabeled(program->glsl, kMemLabelHostD3D11);
    }
    VIREO_DELETE(program, kMemLabelHostD3D11);
}

} // namespace vireo::host
