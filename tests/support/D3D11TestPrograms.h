#pragma once
// Tiny shader model 4 programs for the Direct3D 11 host layer's tests, written token by token into DXBC
// containers (signatures and code chunks) whose checksum is computed here, independently of the layer:
// the MD5 block function with the container's own last block.
//
// - passThroughVertexProgram: POSITION (v0) to SV_Position (o0), COLOR (v1) to COLOR (o1).
// - viewportIndexVertexProgram: the same, with a fixed SV_ViewportArrayIndex (o2.x).
// - colorPixelProgram: the interpolated COLOR (v1) to SV_Target0.
// - constantPixelProgram: cb0[0] to SV_Target0.
// - texturePixelProgram: t0 sampled with s0 at the interpolated COLOR's x and y (declared whole, or with
//   only the two components it reads).
// - positionPixelProgram: SV_Position (v0) divided by 32 to SV_Target0.
// - storingComputeProgram: one thread writing 42 into the first word of the raw access view u0.
// - storedProgramText: a program's bytes as the text a material stores.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vireo::d3d11test {

inline uint32_t rotateLeft(uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

// RFC 1321's block function over one 64-byte block.
inline void md5Block(uint32_t state[4], const uint8_t block[64]) {
    static const uint32_t kSines[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static const int kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    uint32_t words[16];
    for (int i = 0; i < 16; ++i) {
        words[i] = static_cast<uint32_t>(block[4 * i]) | static_cast<uint32_t>(block[4 * i + 1]) << 8 |
                   static_cast<uint32_t>(block[4 * i + 2]) << 16 |
                   static_cast<uint32_t>(block[4 * i + 3]) << 24;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f = 0;
        int g = 0;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + rotateLeft(a + f + kSines[i] + words[g], kShifts[i]);
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

inline void putWord(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

// The container checksum over `length` bytes: MD5's blocks, then a last block of the bit length, the
// remainder, 0x80, zeros and 2L + 1.
inline void containerChecksum(const uint8_t* data, uint32_t length, uint8_t digest[16]) {
    uint32_t state[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    uint32_t done = 0;
    for (; length - done >= 64; done += 64) {
        md5Block(state, data + done);
    }
    uint8_t buffer[64] = {};
    const uint32_t remainder = length - done;
    std::memcpy(buffer, data + done, remainder);
    buffer[remainder] = 0x80;
    if (remainder >= 56) {
        md5Block(state, buffer);
        std::memset(buffer, 0, sizeof(buffer));
    }
    putWord(buffer + 56, 2 * length + 1);
    uint8_t last[64];
    putWord(last, 8 * length);
    std::memcpy(last + 4, buffer, 60);
    md5Block(state, last);
    for (int i = 0; i < 4; ++i) {
        putWord(digest + 4 * i, state[i]);
    }
}

struct SignatureElement {
    const char* name;
    uint32_t index;
    uint32_t systemValue;
    uint32_t reg;
    uint8_t mask;
    uint8_t usedMask;
    uint32_t componentType = 3; // float; 1 unsigned
};

inline std::vector<uint8_t> signatureChunk(const std::vector<SignatureElement>& elements) {
    std::vector<uint8_t> payload(8 + 24 * elements.size());
    putWord(payload.data(), static_cast<uint32_t>(elements.size()));
    putWord(payload.data() + 4, 8);
    for (size_t i = 0; i < elements.size(); ++i) {
        const SignatureElement& e = elements[i];
        uint8_t* entry = payload.data() + 8 + 24 * i;
        putWord(entry, static_cast<uint32_t>(payload.size()));
        const std::string name = e.name;
        payload.insert(payload.end(), name.begin(), name.end());
        payload.push_back(0);
        entry = payload.data() + 8 + 24 * i; // the insert may have moved the bytes
        putWord(entry + 4, e.index);
        putWord(entry + 8, e.systemValue);
        putWord(entry + 12, e.componentType);
        putWord(entry + 16, e.reg);
        entry[20] = e.mask;
        entry[21] = e.usedMask;
    }
    while (payload.size() % 4 != 0) {
        payload.push_back(0xAB);
    }
    return payload;
}

inline std::vector<uint8_t> codeChunk(uint32_t version, const std::vector<uint32_t>& instructions) {
    std::vector<uint8_t> payload(8 + 4 * instructions.size());
    putWord(payload.data(), version);
    putWord(payload.data() + 4, static_cast<uint32_t>(2 + instructions.size()));
    for (size_t i = 0; i < instructions.size(); ++i) {
        putWord(payload.data() + 8 + 4 * i, instructions[i]);
    }
    return payload;
}

struct Chunk {
    char tag[5];
    std::vector<uint8_t> payload;
};

inline std::vector<uint8_t> container(const std::vector<Chunk>& chunks) {
    uint32_t total = 32;
    for (const Chunk& chunk : chunks) {
        total += 12 + static_cast<uint32_t>(chunk.payload.size());
    }
    std::vector<uint8_t> bytes(total);
    std::memcpy(bytes.data(), "DXBC", 4);
    putWord(bytes.data() + 20, 1);
    putWord(bytes.data() + 24, total);
    putWord(bytes.data() + 28, static_cast<uint32_t>(chunks.size()));
    uint32_t offset = 32 + 4 * static_cast<uint32_t>(chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i) {
        putWord(bytes.data() + 32 + 4 * i, offset);
        std::memcpy(bytes.data() + offset, chunks[i].tag, 4);
        putWord(bytes.data() + offset + 4, static_cast<uint32_t>(chunks[i].payload.size()));
        std::memcpy(bytes.data() + offset + 8, chunks[i].payload.data(), chunks[i].payload.size());
        offset += 8 + static_cast<uint32_t>(chunks[i].payload.size());
    }
    containerChecksum(bytes.data() + 20, total - 20, bytes.data() + 4);
    return bytes;
}

// Tokens of shader model 4: operands of four components with a full mask or the identity swizzle.
constexpr uint32_t kOutputMask = 0x001020F2u;      // o#.xyzw
constexpr uint32_t kInputMask = 0x001010F2u;       // v#.xyzw (declarations)
constexpr uint32_t kInputSwizzle = 0x00101E46u;    // v#.xyzw
constexpr uint32_t kConstantSwizzle = 0x00208E46u; // cb#[#].xyzw
constexpr uint32_t kVertexVersion = 0x00010040u;   // vs_4_0
constexpr uint32_t kPixelVersion = 0x00000040u;    // ps_4_0

inline uint32_t opcode(uint32_t code, uint32_t length, uint32_t extra = 0) {
    return code | (length << 24) | extra;
}

inline std::vector<uint8_t> passThroughVertexProgram() {
    const std::vector<uint32_t> code = {opcode(0x5F, 3),
                                        kInputMask,
                                        0, // dcl_input v0.xyzw
                                        opcode(0x5F, 3),
                                        kInputMask,
                                        1, // dcl_input v1.xyzw
                                        opcode(0x67, 4),
                                        kOutputMask,
                                        0,
                                        1, // dcl_output_siv o0.xyzw, position
                                        opcode(0x65, 3),
                                        kOutputMask,
                                        1, // dcl_output o1.xyzw
                                        opcode(0x36, 5),
                                        kOutputMask,
                                        0,
                                        kInputSwizzle,
                                        0, // mov o0, v0
                                        opcode(0x36, 5),
                                        kOutputMask,
                                        1,
                                        kInputSwizzle,
                                        1,                // mov o1, v1
                                        opcode(0x3E, 1)}; // ret
    return container(
        {{"ISGN", signatureChunk({{"POSITION", 0, 0, 0, 0xF, 0xF}, {"COLOR", 0, 0, 1, 0xF, 0xF}})},
         {"OSGN", signatureChunk({{"SV_Position", 0, 1, 0, 0xF, 0}, {"COLOR", 0, 0, 1, 0xF, 0}})},
         {"SHDR", codeChunk(kVertexVersion, code)}});
}

// passThroughVertexProgram that also writes `viewport` as SV_ViewportArrayIndex (o2.x).
inline std::vector<uint8_t> viewportIndexVertexProgram(uint32_t viewport) {
    constexpr uint32_t kOutputX = 0x00102012u; // o#.x
    const std::vector<uint32_t> code = {opcode(0x5F, 3),
                                        kInputMask,
                                        0,
                                        opcode(0x5F, 3),
                                        kInputMask,
                                        1,
                                        opcode(0x67, 4),
                                        kOutputMask,
                                        0,
                                        1,
                                        opcode(0x65, 3),
                                        kOutputMask,
                                        1,
                                        opcode(0x67, 4),
                                        kOutputX,
                                        2,
                                        5, // dcl_output_siv o2.x, viewport index
                                        opcode(0x36, 5),
                                        kOutputMask,
                                        0,
                                        kInputSwizzle,
                                        0,
                                        opcode(0x36, 5),
                                        kOutputMask,
                                        1,
                                        kInputSwizzle,
                                        1,
                                        opcode(0x36, 5),
                                        kOutputX,
                                        2,
                                        0x00004001u,
                                        viewport, // mov o2.x, l(viewport)
                                        opcode(0x3E, 1)};
    return container(
        {{"ISGN", signatureChunk({{"POSITION", 0, 0, 0, 0xF, 0xF}, {"COLOR", 0, 0, 1, 0xF, 0xF}})},
         {"OSGN", signatureChunk({{"SV_Position", 0, 1, 0, 0xF, 0},
                                  {"COLOR", 0, 0, 1, 0xF, 0},
                                  {"SV_ViewportArrayIndex", 0, 5, 2, 0x1, 0xE, 1}})},
         {"SHDR", codeChunk(kVertexVersion, code)}});
}

// Shader model 5 tessellation: a hull program passing three control points through (it has no control
// point phase) with every tessellation factor 1, and a domain program placing SV_Position at the domain
// point's weights of the three positions and passing the first point's COLOR on.
constexpr uint32_t kHullVersion = 0x00030050u;   // hs_5_0
constexpr uint32_t kDomainVersion = 0x00040050u; // ds_5_0

inline std::vector<uint8_t> tessellationFactorsSignature() {
    return signatureChunk({{"SV_TessFactor", 0, 13, 0, 0x1, 0xE},
                           {"SV_TessFactor", 1, 13, 1, 0x1, 0xE},
                           {"SV_TessFactor", 2, 13, 2, 0x1, 0xE},
                           {"SV_InsideTessFactor", 0, 14, 3, 0x1, 0xE}});
}

// outputPrimitive: 3 clockwise triangles, 4 counter-clockwise ones.
inline std::vector<uint8_t> passThroughHullProgram(uint32_t outputPrimitive = 3) {
    constexpr uint32_t kOutputX = 0x00102012u; // o#.x
    constexpr uint32_t kOne = 0x3F800000u;
    std::vector<uint32_t> code = {
        opcode(0x71, 1),                        // hs_decls
        opcode(0x93, 1, 3u << 11),              // dcl_input_control_point_count 3
        opcode(0x94, 1, 3u << 11),              // dcl_output_control_point_count 3
        opcode(0x95, 1, 2u << 11),              // dcl_tessellator_domain domain_tri
        opcode(0x96, 1, 1u << 11),              // dcl_tessellator_partitioning integer
        opcode(0x97, 1, outputPrimitive << 11), // dcl_tessellator_output_primitive cw
        opcode(0x73, 1)};                       // hs_fork_phase
    const uint32_t names[4] = {17, 18, 19, 20}; // the three edge factors, the inside factor
    for (uint32_t i = 0; i < 4; ++i) {
        code.insert(code.end(), {opcode(0x67, 4), kOutputX, i, names[i]}); // dcl_output_siv o#.x
    }
    for (uint32_t i = 0; i < 4; ++i) {
        code.insert(code.end(), {opcode(0x36, 5), kOutputX, i, 0x00004001u, kOne}); // mov o#.x, l(1.0)
    }
    code.push_back(opcode(0x3E, 1));
    const std::vector<SignatureElement> points = {{"SV_Position", 0, 1, 0, 0xF, 0xF},
                                                  {"COLOR", 0, 0, 1, 0xF, 0xF}};
    return container(
        {{"ISGN", signatureChunk(points)},
         {"OSGN", signatureChunk({{"SV_Position", 0, 1, 0, 0xF, 0}, {"COLOR", 0, 0, 1, 0xF, 0}})},
         {"PCSG", tessellationFactorsSignature()},
         {"SHEX", codeChunk(kHullVersion, code)}});
}

inline std::vector<uint8_t> blendingDomainProgram() {
    // vicp[i][r]: control point i's input register r; vDomain.
    auto point = [](uint32_t index, uint32_t reg) {
        return std::vector<uint32_t>{0x00219E46u, index, reg}; // 2D, four components, xyzw
    };
    auto domain = [](uint32_t component) { return 0x0001C006u | component * 0x55u << 4; }; // vDomain.cccc
    std::vector<uint32_t> code = {opcode(0x93, 1, 3u << 11), // dcl_input_control_point_count 3
                                  opcode(0x95, 1, 2u << 11), // dcl_tessellator_domain domain_tri
                                  opcode(0x5F, 2),
                                  0x0001C072u, // dcl_input vDomain.xyz
                                  opcode(0x5F, 4),
                                  0x002190F2u,
                                  3,
                                  0, // dcl_input vicp[3][0].xyzw
                                  opcode(0x5F, 4),
                                  0x002190F2u,
                                  3,
                                  1, // dcl_input vicp[3][1].xyzw
                                  opcode(0x67, 4),
                                  kOutputMask,
                                  0,
                                  1, // dcl_output_siv o0.xyzw, position
                                  opcode(0x65, 3),
                                  kOutputMask,
                                  1, // dcl_output o1.xyzw
                                  opcode(0x68, 2),
                                  1};   // dcl_temps 1
    const uint32_t kTemp = 0x001000F2u; // r#.xyzw
    const uint32_t kTempSwizzle = 0x00100E46u;
    // mul r0, vDomain.yyyy, vicp[1][0]
    code.insert(code.end(), {opcode(0x38, 7), kTemp, 0, domain(1)});
    for (uint32_t w : point(1, 0)) {
        code.push_back(w);
    }
    // mad r0, vDomain.xxxx, vicp[0][0], r0
    code.insert(code.end(), {opcode(0x32, 9), kTemp, 0, domain(0)});
    for (uint32_t w : point(0, 0)) {
        code.push_back(w);
    }
    code.insert(code.end(), {kTempSwizzle, 0});
    // mad o0, vDomain.zzzz, vicp[2][0], r0
    code.insert(code.end(), {opcode(0x32, 9), kOutputMask, 0, domain(2)});
    for (uint32_t w : point(2, 0)) {
        code.push_back(w);
    }
    code.insert(code.end(), {kTempSwizzle, 0});
    // mov o1, vicp[0][1]
    code.insert(code.end(), {opcode(0x36, 6), kOutputMask, 1});
    for (uint32_t w : point(0, 1)) {
        code.push_back(w);
    }
    code.push_back(opcode(0x3E, 1));
    return container(
        {{"ISGN", signatureChunk({{"SV_Position", 0, 1, 0, 0xF, 0xF}, {"COLOR", 0, 0, 1, 0xF, 0xF}})},
         {"PCSG", tessellationFactorsSignature()},
         {"OSGN", signatureChunk({{"SV_Position", 0, 1, 0, 0xF, 0}, {"COLOR", 0, 0, 1, 0xF, 0}})},
         {"SHEX", codeChunk(kDomainVersion, code)}});
}

inline std::vector<uint8_t> colorPixelProgram() {
    const std::vector<uint32_t> code = {opcode(0x62, 3, 2u << 11),
                                        kInputMask,
                                        1, // dcl_input_ps linear v1.xyzw
                                        opcode(0x65, 3),
                                        kOutputMask,
                                        0, // dcl_output o0.xyzw
                                        opcode(0x36, 5),
                                        kOutputMask,
                                        0,
                                        kInputSwizzle,
                                        1, // mov o0, v1
                                        opcode(0x3E, 1)};
    return container(
        {{"ISGN", signatureChunk({{"SV_Position", 0, 1, 0, 0xF, 0}, {"COLOR", 0, 0, 1, 0xF, 0xF}})},
         {"OSGN", signatureChunk({{"SV_Target", 0, 0, 0, 0xF, 0}})},
         {"SHDR", codeChunk(kPixelVersion, code)}});
}

inline std::vector<uint8_t> constantPixelProgram() {
    const std::vector<uint32_t> code = {opcode(0x59, 4),
                                        kConstantSwizzle,
                                        0,
                                        1, // dcl_constantbuffer cb0[1], immediateIndexed
                                        opcode(0x65, 3),
                                        kOutputMask,
                                        0, // dcl_output o0.xyzw
                                        opcode(0x36, 6),
                                        kOutputMask,
                                        0,
                                        kConstantSwizzle,
                                        0,
                                        0, // mov o0, cb0[0]
                                        opcode(0x3E, 1)};
    return container({{"ISGN", signatureChunk({{"SV_Position", 0, 1, 0, 0xF, 0}})},
                      {"OSGN", signatureChunk({{"SV_Target", 0, 0, 0, 0xF, 0}})},
                      {"SHDR", codeChunk(kPixelVersion, code)}});
}

// narrowInput: the COLOR input is declared with x and y only (the vertex program writes all four).
inline std::vector<uint8_t> texturePixelProgram(bool narrowInput = false) {
    const uint32_t inputMask = narrowInput ? 0x00101032u : kInputMask; // v1.xy or v1.xyzw
    const std::vector<uint32_t> code = {
        opcode(0x58, 4, 3u << 11), 0x00107000u, 0, 0x5555u, // dcl_resource_texture2d (float x4) t0
        opcode(0x5A, 3), 0x00106000u, 0,                    // dcl_sampler s0, mode_default
        opcode(0x62, 3, 2u << 11), inputMask, 1,            // dcl_input_ps linear v1
        opcode(0x65, 3), kOutputMask, 0,                    // dcl_output o0.xyzw
        // sample o0.xyzw, v1.xyxx, t0.xyzw, s0
        opcode(0x45, 9), kOutputMask, 0, 0x00101046u, 1, 0x00107E46u, 0, 0x00106000u, 0, opcode(0x3E, 1)};
    const uint8_t colorMask = narrowInput ? 0x3 : 0xF;
    return container(
        {{"ISGN", signatureChunk({{"SV_Position", 0, 1, 0, 0xF, 0}, {"COLOR", 0, 0, 1, colorMask, 0x3}})},
         {"OSGN", signatureChunk({{"SV_Target", 0, 0, 0, 0xF, 0}})},
         {"SHDR", codeChunk(kPixelVersion, code)}});
}

inline std::vector<uint8_t> positionPixelProgram() {
    const uint32_t eighth = 0x3D000000u; // 1/32 as a float
    const std::vector<uint32_t> code = {opcode(0x64, 4, 4u << 11), kInputMask, 0,
                                        1, // dcl_input_ps_siv linear_noperspective v0.xyzw, position
                                        opcode(0x65, 3), kOutputMask, 0, // dcl_output o0.xyzw
                                        // mul o0.xyzw, v0.xyzw, l(1/32, 1/32, 1/32, 1/32)
                                        opcode(0x38, 10), kOutputMask, 0, kInputSwizzle, 0, 0x00004E46u,
                                        eighth, eighth, eighth, eighth, opcode(0x3E, 1)};
    return container({{"ISGN", signatureChunk({{"SV_Position", 0, 1, 0, 0xF, 0xF}})},
                      {"OSGN", signatureChunk({{"SV_Target", 0, 0, 0, 0xF, 0}})},
                      {"SHDR", codeChunk(kPixelVersion, code)}});
}

inline std::vector<uint8_t> storingComputeProgram() {
    const std::vector<uint32_t> code = {opcode(0x9D, 3), 0x0011E000u, 0,    // dcl_uav_raw u0
                                        opcode(0x9B, 4), 1,           1, 1, // dcl_thread_group 1, 1, 1
                                        opcode(0xA6, 7), 0x0011E012u, 0, 0x00004001u, 0,
                                        0x00004001u,     42, // store_raw u0.x, l(0), l(42)
                                        opcode(0x3E, 1)};
    return container(
        {{"ISGN", signatureChunk({})}, {"OSGN", signatureChunk({})}, {"SHEX", codeChunk(0x00050050u, code)}});
}

// The program's bytes as a stored program text after the tag (each byte as two letters from 'a').
inline std::string storedProgramText(const char* tag, const std::vector<uint8_t>& bytes) {
    std::string text(tag);
    for (const uint8_t byte : bytes) {
        text += static_cast<char>('a' + (byte >> 4));
        text += static_cast<char>('a' + (byte & 15));
    }
    return text;
}

} // namespace vireo::d3d11test
