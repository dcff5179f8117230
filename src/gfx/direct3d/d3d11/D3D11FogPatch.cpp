// The fog patch of compiled programs and the partial-precision strip of level-9 chunks.

#include "gfx/direct3d/d3d11/D3D11FogPatch.h"

#include "core/log/Log.h"
#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunction.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunctionLayout.h"
#include "gfx/direct3d/dxbc/DxbcContainer.h"
#include "gfx/direct3d/dxbc/DxbcShaderBuilder.h"

#include <cstring>
#include <utility>

namespace vireo {
namespace {

// Adds distance fog to already compiled shader containers by editing their token streams, and
// clears partial-precision flags in level-9 bytecode. Both fog entry points open the container,
// build a widened signature chunk, copy the program body into a word array, declare what the fog
// needs, and send writes of the chosen output to a temporary. They then append closing
// instructions and rebuild the container. The edits happen on copies, so a refusal returns false
// with the caller's bytes unchanged. The level-9 strip instead works in place and refreshes the
// container checksum.
constexpr MemoryLabel kFogPatchLabel = kMemLabelScriptHandlers;

// ---- token fields ----
constexpr uint32_t kPatchExtendedBit = 0x80000000u;
// An operand token holds its type in bits 12 to 19, its index dimension in bits 20 and 21, and a
// three-bit representation for each index from bit 22 up.
constexpr uint32_t kPatchOperandTypeShift = 12;
constexpr uint32_t kPatchOperandTypeMask = 0xFFu << 12;
constexpr uint32_t kPatchOperandImmediate32 = 4;
constexpr uint32_t kPatchOperandImmediate64 = 5;
constexpr uint32_t kPatchOperandTemp = 0;
constexpr uint32_t kPatchOperandOutput = 2;
// Index representations the walk follows (the others stop it): immediate, immediate plus a register.
constexpr uint32_t kPatchIndexImmediate32 = 0;
constexpr uint32_t kPatchIndexImmediate32Relative = 3;
// How deep relative indices may nest before the walk gives up.
constexpr uint32_t kPatchMaxIndexNesting = 4;
constexpr uint32_t kPatchSystemValuePosition = 1;

// The top byte of these declaration tokens is the length in words and the low bits are the opcode.
// 0x03000065 is three words of opcode 0x65, or 101, which patchIsDeclaration accepts, so a
// declaration added here still counts as part of the block when declarationEnd runs again.
constexpr uint32_t kPatchDclOutputX = 0x03000065;
// Split by the operand fields, 0x00102012 has type 2 (output), dimension 1, an immediate index,
// and a component mask with just x set. The register number follows as a separate word.
constexpr uint32_t kPatchOutputXOperand = 0x00102012;
constexpr uint32_t kPatchDclInputLinearX = 0x03001062;
constexpr uint32_t kPatchInputXOperand = 0x00101012;
constexpr uint32_t kPatchDclConstantBuffer = 0x04000059;
constexpr uint32_t kPatchConstantBufferOperand = 0x00208002;
constexpr uint32_t kPatchDclTemps = 0x02000068;

// ---- signatures ----
constexpr uint32_t kPatchSignatureElementBytes = 24;
// The element count and this offset fill the first two payload words, so the element table starts
// at byte 8. Signatures that store another offset are refused.
constexpr uint32_t kPatchSignatureElementOffset = 8;
constexpr uint8_t kPatchSignaturePadding = 0xAB;
constexpr uint32_t kPatchFloat32 = 3;
constexpr uint8_t kPatchFogInputMask = 1;
constexpr uint8_t kPatchFogUnwrittenMask = 0xE;

// ---- level 9 ----
constexpr uint32_t kLevel9EndToken = 0x0000FFFF;
constexpr uint32_t kLevel9CommentOpcode = 0xFFFE;
constexpr uint32_t kLevel9Dcl = 31;
constexpr uint32_t kLevel9PartialPrecision = 0x00200000;
// Header words before the program: the payload size, the version, the program's byte size, its offset.
constexpr uint32_t kLevel9ProgramSizeWord = 2;
constexpr uint32_t kLevel9ProgramOffsetWord = 3;
constexpr uint32_t kLevel9HeaderMinimumBytes = 16;
constexpr uint32_t kLevel9PassedOver[] = {26, 27, 41, 45, 47, 48, 81, 96};

void patchReport(const char* message) {
    VIREO_REPORT_ERROR(message);
}

// The declaration block ends at the first opcode this rejects. New declarations are inserted at
// that point and operand rewriting starts there, so a wrong answer here would move both.
bool patchIsDeclaration(uint32_t opcode) {
    return (opcode >= 88 && opcode <= 106) || (opcode >= 143 && opcode <= 162) || opcode == 206;
}

// The length of the instruction at `at`: custom-data blocks carry theirs in the following word. 0 when
// the instruction's length is 0 or runs past the end.
size_t patchInstructionLength(const DynamicArray<uint32_t>& tokens, size_t at) {
    const uint32_t token = tokens[at];
    size_t length = getSm4InstructionLength(token);
    if (getSm4Opcode(token) == kSm4OpCustomData) {
        if (at + 1 >= tokens.size()) {
            return 0;
        }
        // The block's length word counts the two leading words as well, so a value below 2 cannot
        // be valid.
        length = tokens[at + 1];
        if (length < 2) {
            return 0;
        }
    }
    // Callers pass a position below the token count, so the subtraction cannot wrap. The 0
    // returned here also keeps walking loops from standing still on a zero-length instruction.
    if (length == 0 || length > tokens.size() - at) {
        return 0;
    }
    return length;
}

// Steps over one operand at `at` (below end), changing it to the temporary when it is a one-dimensional
// immediate-indexed operand of fileType with the index. False when the operand cannot be walked (an index
// representation other than immediate or immediate-plus-relative, or it runs past end).
bool patchWalkOperand(DynamicArray<uint32_t>& tokens, size_t& at, size_t end, uint32_t fileType,
                      uint32_t index, uint32_t temporary, uint32_t depth) {
    if (at >= end || depth > kPatchMaxIndexNesting) {
        return false;
    }
    const size_t operandAt = at;
    const uint32_t operand = tokens[at++];
    uint32_t extended = operand;
    // Bit 31 says that another extended token follows, and that token can carry the same bit, so
    // the whole chain is skipped before the indices are read.
    while ((extended & kPatchExtendedBit) != 0) {
        if (at >= end) {
            return false;
        }
        extended = tokens[at++];
    }
    const uint32_t type = operand >> kPatchOperandTypeShift & 0xFFu;
    if (type == kPatchOperandImmediate32 || type == kPatchOperandImmediate64) {
        // Immediate operands carry their values inline and have no register index to compare. A
        // four-component 32-bit immediate steps over four words, a single-component one over one.
        const size_t components = (operand & 3u) == 2 ? 4 : 1;
        at += components * (type == kPatchOperandImmediate64 ? 2 : 1);
        return at <= end;
    }
    const uint32_t dimension = operand >> 20 & 3u;
    for (uint32_t d = 0; d < dimension; ++d) {
        const uint32_t representation = operand >> (22 + 3 * d) & 7u;
        if (representation != kPatchIndexImmediate32 && representation != kPatchIndexImmediate32Relative) {
            return false;
        }
        if (at >= end) {
            return false;
        }
        const size_t indexAt = at++;
        // A relative index is followed by a complete operand naming the register that is added, so
        // the walk recurses. The nested operand gets the same comparison and can itself be
        // redirected.
        if (representation == kPatchIndexImmediate32Relative &&
            !patchWalkOperand(tokens, at, end, fileType, index, temporary, depth + 1)) {
            return false;
        }
        // The two-dimensional case is excluded because its first index selects something other
        // than a plain register, and a relative index has no fixed register to compare.
        if (d == 0 && dimension == 1 && representation == kPatchIndexImmediate32 && type == fileType &&
            tokens[indexAt] == index) {
            // Only the type field is replaced, so the write mask or swizzle survives. With output
            // 0 redirected to temporary 3, the words 0x001020F2, 0 become 0x001000F2, 3.
            tokens[operandAt] = (tokens[operandAt] & ~kPatchOperandTypeMask) | kPatchOperandTemp
                                                                                   << kPatchOperandTypeShift;
            tokens[indexAt] = temporary;
        }
    }
    return at <= end;
}

void patchAppend(DynamicArray<uint32_t>& tokens, size_t position, std::initializer_list<uint32_t> words) {
    insertWords(tokens, position, words.begin(), words.end());
}

// ---- chunks ----

struct PatchChunks {
    // Owned by this struct and released when it goes out of scope, so pointers obtained from the
    // reader must not be used after that.
    DxbcContainerReader* reader = nullptr;
    int32_t inputSignature = -1;
    int32_t outputSignature = -1;
    int32_t program = -1;
    ~PatchChunks() { DxbcContainerReader::destroy(reader); }
};

bool patchFindChunks(const DynamicArray<uint8_t>& bytes, PatchChunks& chunks) {
    chunks.reader = DxbcContainerReader::create(bytes.data(), bytes.size());
    if (chunks.reader == nullptr) {
        return false;
    }
    chunks.inputSignature = chunks.reader->findChunkIndex(kDxbcTagInputSignature);
    chunks.outputSignature = chunks.reader->findChunkIndex(kDxbcTagOutputSignature);
    chunks.program = chunks.reader->findChunkIndex(kDxbcTagShaderModel4);
    // A container holds its program under either the shader model 4 or the shader model 5 tag. The
    // second is looked up just when the first is absent, and the rebuild later replaces whichever
    // index was found.
    if (chunks.program < 0) {
        chunks.program = chunks.reader->findChunkIndex(kDxbcTagShaderModel5);
    }
    return chunks.inputSignature >= 0 && chunks.outputSignature >= 0 && chunks.program >= 0;
}

// The program body of the chunk, after its version and length words; false (reported) when the length
// word does not fit the chunk.
bool patchReadBody(const uint8_t* chunk, uint32_t& version, DynamicArray<uint32_t>& body) {
    const uint32_t payload = getDxbcChunkPayloadSize(chunk);
    if (payload < 8) {
        patchReport("A program chunk is too short for its version and length; the fog patch is refused");
        return false;
    }
    version = readDxbcWord(chunk + 8);
    const uint32_t length = readDxbcWord(chunk + 12);
    // The length counts words and includes the version word and itself. A 40-byte payload allows
    // at most 10 words, which leaves 8 for the body, and the upper bound keeps the copy below
    // inside the chunk.
    if (length < 2 || length > payload / 4) {
        patchReport("A program chunk's length does not fit the chunk; the fog patch is refused");
        return false;
    }
    body.resizeUninitialized(length - 2);
    for (uint32_t i = 0; i + 2 < length; ++i) {
        body[i] = readDxbcWord(chunk + 16 + 4 * i);
    }
    // Checking the whole walk once up front means the later helpers start from a body whose
    // instruction lengths add up exactly to its end.
    return checkInstructionWalk(body);
}

// Inverse of patchReadBody: both length fields are computed again from the edited body. Ten body
// words give a length of 12, a payload of 48 bytes and an allocation of 56 with the tag and size
// header. The caller owns the result and must free it under kFogPatchLabel.
uint8_t* patchBuildProgramChunk(uint32_t tag, uint32_t version, const DynamicArray<uint32_t>& body) {
    const uint32_t length = static_cast<uint32_t>(body.size() + 2);
    uint8_t* chunk = static_cast<uint8_t*>(VIREO_MALLOC(kFogPatchLabel, 8 + 4 * length));
    writeDxbcWord(chunk, tag);
    writeDxbcWord(chunk + 4, 4 * length);
    writeDxbcWord(chunk + 8, version);
    writeDxbcWord(chunk + 12, length);
    for (size_t i = 0; i < body.size(); ++i) {
        writeDxbcWord(chunk + 16 + 4 * i, body[i]);
    }
    return chunk;
}

// Rebuilds the container with the two replaced chunks into bytes.
void patchRebuild(DynamicArray<uint8_t>& bytes, const PatchChunks& chunks, int32_t signatureIndex,
                  const uint8_t* signature, const uint8_t* program) {
    DynamicArray<const uint8_t*> list(kFogPatchLabel);
    for (uint32_t i = 0; i < chunks.reader->getChunkCount(); ++i) {
        const int32_t index = static_cast<int32_t>(i);
        list.pushBack(index == signatureIndex
                          ? signature
                          : (index == chunks.program ? program : chunks.reader->getChunk(i)));
    }
    // The reader was opened on the data of bytes, so the new container is assembled in a separate
    // array and bytes is replaced only once every chunk has been consumed.
    DynamicArray<uint8_t> rebuilt(kFogPatchLabel);
    buildDxbcContainer(list.data(), static_cast<uint32_t>(list.size()), rebuilt);
    bytes = std::move(rebuilt);
}

// Removes the closing return so that instructions appended afterwards are reached. The callers
// emit a new return at the end, and a body that does not end in one is left as it is.
void patchDropFinalRet(DynamicArray<uint32_t>& body) {
    if (!body.empty() && body.back() == makeSm4OpcodeToken(kSm4OpRet, 1)) {
        body.popBack();
    }
}

struct PatchParts {
    // Both chunks are allocated by the helpers and belong to this struct, so the early returns in
    // the patch functions release whatever was already built.
    uint8_t* signature = nullptr;
    uint8_t* program = nullptr;
    ~PatchParts() {
        if (signature != nullptr) {
            VIREO_FREE(kFogPatchLabel, signature);
        }
        if (program != nullptr) {
            VIREO_FREE(kFogPatchLabel, program);
        }
    }
};

// Writes the fog factor, clamped to 0..1, into f.x: 1 keeps the shaded colour and 0 gives pure
// fog. The linear mode is one multiply-add of the interpolated depth with the z and w parameters,
// while the other two modes scale the depth first and then take an exponential.
void patchEmitFogFactor(DualProgramEmitter& e, uint32_t f, uint32_t mode) {
    const uint32_t parameters = makeConstantRegister(kFogPatchConstantSlot, kFogPatchParametersOffset / 16);
    if (mode == kFixedFunctionFogLinear) {
        e.beginInstructionSaturate(kSm4OpMad, 0)
            .destination('r', f, kMaskX)
            .source('v', kFogPatchRegister, kSwizzleXXXX)
            .source('c', parameters, kSwizzleZZZZ)
            .source('c', parameters, kSwizzleWWWW);
        return;
    }
    // Exponential reads the density / ln 2 slot (x), exponential squared the density / sqrt(ln 2) slot (y).
    const bool squared = mode == kFixedFunctionFogExp2;
    e.beginInstruction(kSm4OpMul)
        .destination('r', f, kMaskX)
        .source('c', parameters, squared ? kSwizzleYYYY : kSwizzleXXXX)
        .source('v', kFogPatchRegister, kSwizzleXXXX);
    // Squaring after the scale turns density / sqrt(ln 2) into density squared / ln 2, which is
    // the factor the base-2 exponential needs.
    if (squared) {
        e.beginInstruction(kSm4OpMul)
            .destination('r', f, kMaskX)
            .source('r', f, kSwizzleXXXX)
            .source('r', f, kSwizzleXXXX);
    }
    // The shader instruction raises 2, not e, to its operand. The ln 2 already divided into the
    // parameter cancels that: 2^-(d * z / ln 2) equals e^-(d * z).
    e.beginInstructionSaturate(kSm4OpExp, 0).destination('r', f, kMaskX).source('r', f, kSwizzleXXXX, true);
}

} // namespace

// ---- token helpers ----

void insertWords(DynamicArray<uint32_t>& array, size_t position, const uint32_t* first,
                 const uint32_t* last) {
    const size_t count = static_cast<size_t>(last - first);
    const size_t oldSize = array.size();
    const size_t needed = oldSize + count;
    if (needed > array.capacity()) {
        // Growth at least doubles the capacity, so repeated small insertions do not reallocate
        // each time. From a capacity of 100, needing 103 reserves 200, while from a capacity of 2,
        // needing 10 reserves exactly 10.
        array.reserve(needed > 2 * array.capacity() ? needed : 2 * array.capacity());
    }
    array.resizeUninitialized(needed);
    // Source and destination overlap whenever the tail is longer than the insertion, which memmove
    // allows and memcpy does not.
    std::memmove(array.data() + position + count, array.data() + position,
                 (oldSize - position) * sizeof(uint32_t));
    if (count != 0) {
        std::memcpy(array.data() + position, first, count * sizeof(uint32_t));
    }
}

// An empty body passes. A body passes otherwise only if stepping by instruction lengths lands
// exactly on its end.
bool checkInstructionWalk(const DynamicArray<uint32_t>& tokens) {
    for (size_t at = 0; at < tokens.size();) {
        const size_t length = patchInstructionLength(tokens, at);
        if (length == 0) {
            patchReport(
                "A program instruction has a length of 0 or runs past its chunk; the fog patch is refused");
            return false;
        }
        at += length;
    }
    return true;
}

int32_t findOutputRegister(const DynamicArray<uint32_t>& tokens, bool wantPosition) {
    for (size_t at = 0; at < tokens.size();) {
        const size_t length = patchInstructionLength(tokens, at);
        if (length == 0) {
            return -1;
        }
        const uint32_t opcode = getSm4Opcode(tokens[at]);
        // A system-value output takes four words: opcode, operand, register index and system
        // value. The length test comes before the read of the fourth word, so that read stays
        // within the instruction.
        if (wantPosition && opcode == kSm4OpDclOutputSiv && length == 4 &&
            tokens[at + 3] == kPatchSystemValuePosition) {
            return static_cast<int32_t>(tokens[at + 2]);
        }
        // The first plain three-word output declaration wins, so for a pixel program with several
        // colour outputs only that one receives fog.
        if (!wantPosition && opcode == kSm4OpDclOutput && length == 3) {
            return static_cast<int32_t>(tokens[at + 2]);
        }
        at += length;
    }
    return -1;
}

// Returns the index of the first word after the leading declarations, or the array size when
// nothing else follows. Each insertion shifts this position, so the helpers compute it afresh
// instead of sharing a saved value.
size_t declarationEnd(const DynamicArray<uint32_t>& tokens) {
    size_t at = 0;
    while (at < tokens.size()) {
        const size_t length = patchInstructionLength(tokens, at);
        if (length == 0 || !patchIsDeclaration(getSm4Opcode(tokens[at]))) {
            break;
        }
        at += length;
    }
    return at;
}

// Reserves n consecutive temporaries beyond those the program already uses and returns the first.
// A declared count of 3 with n = 2 becomes 5 and yields 3, so registers 3 and 4 are new. Without a
// declaration one is added and numbering starts at 0.
uint32_t addTemporaries(DynamicArray<uint32_t>& tokens, uint32_t n) {
    const size_t end = declarationEnd(tokens);
    for (size_t at = 0; at < end;) {
        const size_t length = patchInstructionLength(tokens, at);
        if (getSm4Opcode(tokens[at]) == kSm4OpDclTemps && length == 2) {
            const uint32_t first = tokens[at + 1];
            tokens[at + 1] = first + n;
            return first;
        }
        at += length;
    }
    patchAppend(tokens, end, {kPatchDclTemps, n});
    return 0;
}

void declareFogRegister(DynamicArray<uint32_t>& tokens, bool isOutput) {
    if (isOutput) {
        patchAppend(tokens, declarationEnd(tokens),
                    {kPatchDclOutputX, kPatchOutputXOperand, kFogPatchRegister});
    } else {
        patchAppend(tokens, declarationEnd(tokens),
                    {kPatchDclInputLinearX, kPatchInputXOperand, kFogPatchRegister});
    }
}

bool declareFogConstants(DynamicArray<uint32_t>& tokens) {
    const size_t end = declarationEnd(tokens);
    for (size_t at = 0; at < end;) {
        const size_t length = patchInstructionLength(tokens, at);
        // A program that already declares this slot would read its own data where the fog
        // parameters are expected, so the patch is refused instead of sharing the buffer.
        if (getSm4Opcode(tokens[at]) == kSm4OpDclConstantBuffer && length == 4 &&
            tokens[at + 2] == kFogPatchConstantSlot) {
            return false;
        }
        at += length;
    }
    // The last word is the buffer size in 16-byte registers, hence the division.
    patchAppend(tokens, end,
                {kPatchDclConstantBuffer, kPatchConstantBufferOperand, kFogPatchConstantSlot,
                 kFogPatchConstantBytes / 16});
    return true;
}

void redirectOperand(DynamicArray<uint32_t>& tokens, uint32_t fileType, uint32_t index, uint32_t temporary) {
    // Starting after the declarations keeps the output's own declaration intact. It must remain,
    // since the appended code still writes that register.
    for (size_t at = declarationEnd(tokens); at < tokens.size();) {
        const size_t length = patchInstructionLength(tokens, at);
        if (length == 0) {
            return;
        }
        const size_t end = at + length;
        // Custom data is raw payload, and reading it as operands could change words that merely
        // look like a match.
        if (getSm4Opcode(tokens[at]) != kSm4OpCustomData) {
            size_t operand = at + 1;
            uint32_t opcodeToken = tokens[at];
            while ((opcodeToken & kPatchExtendedBit) != 0 && operand < end) {
                opcodeToken = tokens[operand++];
            }
            while (operand < end && patchWalkOperand(tokens, operand, end, fileType, index, temporary, 0)) {
            }
        }
        // The next position comes from the instruction length and not from where the operand walk
        // stopped, so an operand that cannot be walked does not put the following instructions out
        // of step.
        at = end;
    }
}

// Returns a new chunk with one more element for the fog register, or null on refusal; the caller
// frees it. The element table grows by 24 bytes, the existing names move up by the same amount,
// and the fog name goes after them.
uint8_t* addFogSignatureElement(const uint8_t* chunk, bool isInput) {
    const uint32_t payload = getDxbcChunkPayloadSize(chunk);
    const uint8_t* data = chunk + kDxbcChunkHeaderBytes;
    if (payload < 8 || readDxbcWord(data + 4) != kPatchSignatureElementOffset) {
        patchReport(
            "A signature chunk is too short or lays out its elements elsewhere; the fog patch is refused");
        return nullptr;
    }
    const uint32_t count = readDxbcWord(data);
    // Dividing the space that is left, instead of multiplying the count, avoids overflow with a
    // huge count and guarantees that the name area computed below has no negative size.
    if (count > (payload - 8) / kPatchSignatureElementBytes) {
        patchReport("A signature chunk's element count does not fit the chunk; the fog patch is refused");
        return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // An element at the fog register or above it means the register may be taken or the
        // ordering by register would break, so the shader is refused without a report.
        if (readDxbcWord(data + 8 + kPatchSignatureElementBytes * i + 16) >= kFogPatchRegister) {
            return nullptr;
        }
    }
    const uint32_t oldTotal = payload + kDxbcChunkHeaderBytes;
    // Room for the old chunk, one element and four bytes of name, rounded up to a whole word. An
    // old chunk of 52 bytes gives 80. The fog name with its terminator must therefore fit in four
    // bytes.
    const uint32_t total = (oldTotal + kPatchSignatureElementBytes + 4 + 3) & ~3u;
    uint8_t* out = static_cast<uint8_t*>(VIREO_MALLOC(kFogPatchLabel, total));
    std::memset(out, kPatchSignaturePadding, total);
    writeDxbcWord(out, readDxbcWord(chunk));
    writeDxbcWord(out + 4, total - kDxbcChunkHeaderBytes);
    uint8_t* outData = out + kDxbcChunkHeaderBytes;
    writeDxbcWord(outData, count + 1);
    writeDxbcWord(outData + 4, kPatchSignatureElementOffset);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* element = data + 8 + kPatchSignatureElementBytes * i;
        uint8_t* copy = outData + 8 + kPatchSignatureElementBytes * i;
        std::memcpy(copy, element, kPatchSignatureElementBytes);
        // Name offsets count from the start of the payload, and the names now sit one element
        // later. Without this shift each element would point 24 bytes before its name.
        writeDxbcWord(copy, readDxbcWord(element) + kPatchSignatureElementBytes);
    }
    uint8_t* fog = outData + 8 + kPatchSignatureElementBytes * count;
    // The old payload ends at this offset once the extra element has pushed it up, which is where
    // the fog name is copied below.
    writeDxbcWord(fog, payload + kPatchSignatureElementBytes);
    writeDxbcWord(fog + 4, 0);
    writeDxbcWord(fog + 8, 0);
    writeDxbcWord(fog + 12, kPatchFloat32);
    writeDxbcWord(fog + 16, kFogPatchRegister);
    fog[20] = kPatchFogInputMask;
    // This byte means different things by direction: for an input it marks the components that are
    // read, here x, and for an output the components that are not written, here y, z and w.
    fog[21] = isInput ? kPatchFogInputMask : kPatchFogUnwrittenMask;
    fog[22] = 0;
    fog[23] = 0;
    const uint32_t namesAt = 8 + kPatchSignatureElementBytes * count;
    std::memcpy(fog + kPatchSignatureElementBytes, data + namesAt, payload - namesAt);
    std::memcpy(outData + payload + kPatchSignatureElementBytes, kDxbcFogName, std::strlen(kDxbcFogName) + 1);
    return out;
}

// ---- the patches ----

bool addFogToVertexProgram(DynamicArray<uint8_t>& bytes) {
    PatchChunks chunks;
    if (!patchFindChunks(bytes, chunks)) {
        return false;
    }
    PatchParts parts;
    parts.signature =
        addFogSignatureElement(chunks.reader->getChunk(static_cast<uint32_t>(chunks.outputSignature)), false);
    const uint8_t* programChunk = chunks.reader->getChunk(static_cast<uint32_t>(chunks.program));
    uint32_t version = 0;
    DynamicArray<uint32_t> body(kFogPatchLabel);
    if (parts.signature == nullptr || !patchReadBody(programChunk, version, body)) {
        return false;
    }
    const int32_t position = findOutputRegister(body, true);
    if (position < 0) {
        return false;
    }
    declareFogRegister(body, true);
    const uint32_t t = addTemporaries(body, 1);
    // Output registers cannot be read back in this shader model, so the position is gathered in a
    // temporary first. Partial writes keep their masks and accumulate there.
    redirectOperand(body, kPatchOperandOutput, static_cast<uint32_t>(position), t);
    patchDropFinalRet(body);
    ShaderTokenWriter writer(&body);
    // The full position goes to its real output and its z to the fog register's x, the one
    // component the new signature element declares.
    writer.beginInstruction(kSm4OpMov, false);
    writer.destOperand('o', static_cast<uint32_t>(position), kMaskXYZW);
    writer.sourceOperand('r', t, kSwizzleXYZW, false);
    writer.beginInstruction(kSm4OpMov, false);
    writer.destOperand('o', kFogPatchRegister, kMaskX);
    writer.sourceOperand('r', t, kSwizzleZZZZ, false);
    writer.beginInstruction(kSm4OpRet, false);
    parts.program = patchBuildProgramChunk(readDxbcWord(programChunk), version, body);
    patchRebuild(bytes, chunks, chunks.outputSignature, parts.signature, parts.program);
    return true;
}

bool addFogToPixelProgram(DynamicArray<uint8_t>& bytes, uint32_t fogMode) {
    // Any mode outside the linear to exponential-squared range is refused before the container is
    // opened, so patchEmitFogFactor meets just the modes it handles.
    if (fogMode < kFixedFunctionFogLinear || fogMode > kFixedFunctionFogExp2) {
        return false;
    }
    PatchChunks chunks;
    if (!patchFindChunks(bytes, chunks)) {
        return false;
    }
    PatchParts parts;
    parts.signature =
        addFogSignatureElement(chunks.reader->getChunk(static_cast<uint32_t>(chunks.inputSignature)), true);
    const uint8_t* programChunk = chunks.reader->getChunk(static_cast<uint32_t>(chunks.program));
    uint32_t version = 0;
    DynamicArray<uint32_t> body(kFogPatchLabel);
    if (parts.signature == nullptr || !patchReadBody(programChunk, version, body)) {
        return false;
    }
    const int32_t color = findOutputRegister(body, false);
    if (color < 0) {
        return false;
    }
    declareFogRegister(body, false);
    // The fog input has already been added at this point, but only to the local body, so refusing
    // here still leaves bytes as they were.
    if (!declareFogConstants(body)) {
        return false;
    }
    // Two adjacent temporaries are reserved together: t collects the shaded colour and f, the next
    // one, holds the fog factor.
    const uint32_t t = addTemporaries(body, 2);
    const uint32_t f = t + 1;
    redirectOperand(body, kPatchOperandOutput, static_cast<uint32_t>(color), t);
    patchDropFinalRet(body);
    ShaderTokenWriter writer(&body);
    DualProgramEmitter e(nullptr, &writer);
    e.sm4Only = 1;
    patchEmitFogFactor(e, f, fogMode);
    const uint32_t fogColor = makeConstantRegister(kFogPatchConstantSlot, kFogPatchColorOffset / 16);
    // The subtraction and the multiply-add form a blend, (colour - fog) * f + fog. With colour
    // 0.8, fog 0.2 and f 0.25 the result is 0.35. The xyz mask leaves the alpha the program
    // computed unchanged for the final move.
    e.beginInstruction(kSm4OpAdd)
        .destination('r', t, kMaskXYZ)
        .source('r', t, kSwizzleXYZX)
        .source('c', fogColor, kSwizzleXYZX, true);
    e.beginInstruction(kSm4OpMad)
        .destination('r', t, kMaskXYZ)
        .source('r', t, kSwizzleXYZX)
        .source('r', f, kSwizzleXXXX)
        .source('c', fogColor, kSwizzleXYZX);
    e.beginInstruction(kSm4OpMov)
        .destination('o', static_cast<uint32_t>(color), kMaskXYZW)
        .source('r', t, kSwizzleXYZW);
    e.beginInstruction(kSm4OpRet);
    parts.program = patchBuildProgramChunk(readDxbcWord(programChunk), version, body);
    patchRebuild(bytes, chunks, chunks.inputSignature, parts.signature, parts.program);
    return true;
}

// ---- partial precision ----

namespace {

bool patchLevel9IsPassedOver(uint32_t opcode) {
    for (uint32_t passed : kLevel9PassedOver) {
        if (opcode == passed) {
            return true;
        }
    }
    return false;
}

} // namespace

// True means a level-9 chunk with a fitting header was found, even if no flag needed clearing.
// False means there is no such chunk or its header was rejected.
bool stripPartialPrecision(uint8_t* container, size_t size) {
    const uint8_t* found = findDxbcChunk(container, size, kDxbcTagLevel9);
    if (found == nullptr) {
        return false;
    }
    // The search returns a const pointer, so the same position is derived again from the writable
    // container.
    uint8_t* chunk = container + (found - container);
    const uint32_t payloadBytes = getDxbcChunkPayloadSize(chunk);
    uint8_t* payload = chunk + kDxbcChunkHeaderBytes;
    if (payloadBytes < kLevel9HeaderMinimumBytes) {
        return false;
    }
    const uint32_t programBytes = readDxbcWord(payload + 4 * kLevel9ProgramSizeWord);
    const uint32_t offset = readDxbcWord(payload + 4 * kLevel9ProgramOffsetWord);
    // The order of these tests matters: the offset is known not to exceed the payload before it is
    // subtracted, so the unsigned difference cannot wrap. The four-byte minimum guarantees a
    // version token.
    if (offset < kLevel9HeaderMinimumBytes || offset > payloadBytes || programBytes > payloadBytes - offset ||
        programBytes < 4) {
        patchReport("A level-9 chunk's program offset or size does not fit the chunk; it is not stripped");
        return false;
    }
    uint8_t* program = payload + offset;
    const size_t words = programBytes / 4;
    bool changed = false;
    // The version token comes first; instructions follow until the end token or the program's end.
    for (size_t at = 1; at < words;) {
        const uint32_t token = readDxbcWord(program + 4 * at);
        if (token == kLevel9EndToken) {
            break;
        }
        const uint32_t opcode = token & 0xFFFFu;
        size_t length = token >> 24 & 0xFu;
        if (opcode == kLevel9CommentOpcode) {
            // Comments use a wider length field, bits 16 to 30, than the four bits of ordinary
            // instructions. Their contents are skipped whole so that data inside is not taken for
            // tokens.
            length = token >> 16 & 0x7FFFu;
        }
        // The length excludes the opcode token itself, hence the extra 1 here and in the step
        // below. An instruction that would run past the program ends the walk, and flags cleared
        // before it stay cleared.
        if (length > words - at - 1) {
            break;
        }
        if (opcode != kLevel9CommentOpcode && !patchLevel9IsPassedOver(opcode) && length >= 1) {
            // A two-parameter declaration has its usage token first and the register second, so
            // its flag is looked for one word later than in other instructions.
            const size_t parameter = at + 1 + (opcode == kLevel9Dcl && length == 2 ? 1 : 0);
            const uint32_t value = readDxbcWord(program + 4 * parameter);
            if ((value & kLevel9PartialPrecision) != 0) {
                writeDxbcWord(program + 4 * parameter, value & ~kLevel9PartialPrecision);
                changed = true;
            }
        }
        at += 1 + length;
    }
    const uint32_t total = readDxbcWord(container + kDxbcTotalSizeOffset);
    // The checksum covers the bytes just edited, so it must be computed after the last write. The
    // size test also keeps the subtraction from wrapping on a very small stored total.
    if (changed && total > kDxbcChecksummedFrom) {
        computeDxbcChecksum(container + kDxbcChecksummedFrom, total - kDxbcChecksummedFrom,
                            container + kDxbcChecksumOffset);
    }
    return true;
}

} // namespace vireo
