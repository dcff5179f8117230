// The JPEG stream decoder kernel: a marker walk that fills the state and the scratch tables in the set-up,
// and per work item an entropy decoder (16-bit table lookups, a 64-bit bit buffer), dequantisation, an
// SSE2 inverse DCT in fixed point (two passes of 8-term dot products of 13-bit cosine weights), chroma
// upsampling by replication and a 16-bit fixed-point YCbCr to RGB conversion.

#include "proctex/kernels/ImageStreamKernel.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace vireo {
namespace {

// ---- state ----

struct StreamComponent {
    uint8_t frameIndex; // plane of the component (0 Y, 1 Cb, 2 Cr)
    uint8_t h, v;       // sampling factors (1 or 2)
    uint8_t quant;      // quantisation table 0..3
    uint8_t dcTable;    // Huffman table index class x 2 + id
    uint8_t acTable;
    uint8_t reserved[2];
};

// The kernel's state, written by the set-up from parameter word kKernelStateWord on.
struct StreamState {
    uint32_t ready; // 1: a frame and a scan are ready to decode
    uint32_t width, height;
    uint32_t components;
    uint32_t hMax, vMax;
    uint32_t restartInterval; // MCUs per interval, 0 without
    uint32_t scanOffset;      // offset of the first entropy-coded byte
    uint32_t length;
    uint32_t markersUsable;  // the marker index lists every restart marker in order
    StreamComponent scan[3]; // in scan order
};
static_assert(sizeof(StreamState) <= (kKernelParamWords - kKernelStateWord) * 4, "fits the parameter area");

StreamState* streamState(TexgenKernelJob* job) {
    return reinterpret_cast<StreamState*>(&job->params[kKernelStateWord]);
}

// Zig-zag position k -> natural index (row x 8 + column).
constexpr uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

bool imageHolds(const TexgenImage* image, uint64_t bytes) {
    return image != nullptr && image->pixels != nullptr && texgenImageByteSize(image) >= bytes;
}

uint16_t* huffmanTables(TexgenKernelJob* job) {
    return reinterpret_cast<uint16_t*>(job->images[kImageStreamHuffmanImage]->pixels);
}
uint16_t* quantTables(TexgenKernelJob* job) {
    return reinterpret_cast<uint16_t*>(job->images[kImageStreamTableImage]->pixels);
}
uint32_t* markerIndex(TexgenKernelJob* job) {
    return reinterpret_cast<uint32_t*>(job->images[kImageStreamMarkerImage]->pixels);
}

const uint8_t* streamData(const TexgenKernelJob* job) {
    uint32_t pointer = job->params[kImageStreamData];
    return pointer < kKernelParamPointers ? static_cast<const uint8_t*>(job->paramPointers[pointer])
                                          : nullptr;
}
uint32_t streamLength(const TexgenKernelJob* job) {
    return job->params[kImageStreamLength] & 0x7FFFFFFFu;
}

// ---- the marker walk ----

enum class SegmentKind : uint8_t { kRefuse, kFrame, kHuffman, kQuant, kRestart, kScan, kSkip, kEnd };

// The handler of marker 0xC0 + i: baseline and extended sequential Huffman frames, the table, restart
// interval and scan segments; application segments, JPEG extensions and comments are skipped; every other
// frame kind and stray marker refuses the stream.
constexpr SegmentKind segmentKindOf(uint32_t i) {
    uint32_t m = 0xC0 + i;
    if (m == 0xC0 || m == 0xC1) {
        return SegmentKind::kFrame;
    }
    if (m == 0xC4) {
        return SegmentKind::kHuffman;
    }
    if (m == 0xDB) {
        return SegmentKind::kQuant;
    }
    if (m == 0xDD) {
        return SegmentKind::kRestart;
    }
    if (m == 0xDA) {
        return SegmentKind::kScan;
    }
    if (m == 0xD9) {
        return SegmentKind::kEnd;
    }
    if ((m >= 0xE0 && m <= 0xEF) || (m >= 0xF0 && m <= 0xFD) || m == 0xFE) {
        return SegmentKind::kSkip;
    }
    return SegmentKind::kRefuse;
}
struct SegmentTable {
    SegmentKind kinds[63];
};
constexpr SegmentTable buildSegmentTable() {
    SegmentTable table{};
    for (uint32_t i = 0; i < 63; ++i) {
        table.kinds[i] = segmentKindOf(i);
    }
    return table;
}
constexpr SegmentTable kSegmentTable = buildSegmentTable();

uint32_t readBig16(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | p[1];
}

struct FrameComponent {
    uint8_t id, h, v, quant;
};

// What the walk has read so far.
struct HeaderWalk {
    TexgenKernelJob* job;
    const uint8_t* data;
    uint32_t length;
    bool probe;
    bool haveFrame = false;
    uint32_t huffmanDefined = 0; // bit class x 2 + id
    uint32_t quantDefined = 0;   // bit per table
    FrameComponent frame[3] = {};
};

bool readFrame(HeaderWalk& walk, StreamState& state, const uint8_t* p, uint32_t size) {
    if (walk.haveFrame || size < 6) {
        return false;
    }
    uint32_t precision = p[0], height = readBig16(p + 1), width = readBig16(p + 3), count = p[5];
    if (precision != 8 || (count != 1 && count != 3) || size != 6 + 3 * count || width == 0 || height == 0) {
        return false;
    }
    uint32_t hMax = 1, vMax = 1;
    for (uint32_t c = 0; c < count; ++c) {
        const uint8_t* q = p + 6 + 3 * c;
        uint32_t h = q[1] >> 4, v = q[1] & 15;
        if (h < 1 || h > 2 || v < 1 || v > 2 || q[2] > 3) {
            return false;
        }
        for (uint32_t other = 0; other < c; ++other) {
            if (walk.frame[other].id == q[0]) {
                return false;
            }
        }
        // A single-component scan codes one block per unit, whatever the factors say.
        walk.frame[c] = {q[0], uint8_t(count == 1 ? 1 : h), uint8_t(count == 1 ? 1 : v), q[2]};
        hMax = std::max(hMax, uint32_t(walk.frame[c].h));
        vMax = std::max(vMax, uint32_t(walk.frame[c].v));
    }
    walk.haveFrame = true;
    state.width = width;
    state.height = height;
    state.components = count;
    state.hMax = hMax;
    state.vMax = vMax;
    return true;
}

bool readHuffman(HeaderWalk& walk, const uint8_t* p, uint32_t size) {
    uint16_t* tables = huffmanTables(walk.job);
    uint32_t at = 0;
    while (at < size) {
        if (size - at < 17) {
            return false;
        }
        uint32_t tableClass = p[at] >> 4, id = p[at] & 15;
        if (tableClass > 1 || id > 1) {
            return false;
        }
        const uint8_t* counts = p + at + 1;
        uint32_t total = 0;
        for (uint32_t l = 0; l < 16; ++l) {
            total += counts[l];
        }
        if (total > 256 || size - at - 17 < total) {
            return false;
        }
        const uint8_t* symbols = p + at + 17;
        uint16_t* table = tables + (tableClass * 2 + id) * 65536;
        std::memset(table, 0, 65536 * 2);
        uint32_t code = 0, n = 0;
        for (uint32_t length = 1; length <= 16; ++length) {
            for (uint32_t i = 0; i < counts[length - 1]; ++i) {
                if (code >= (1u << length)) {
                    return false; // the counts leave the code space
                }
                uint32_t first = code << (16 - length), end = (code + 1) << (16 - length);
                uint16_t entry = uint16_t(length | uint32_t(symbols[n++]) << 8);
                for (uint32_t e = first; e < end; ++e) {
                    table[e] = entry;
                }
                ++code;
            }
            code <<= 1;
        }
        walk.huffmanDefined |= 1u << (tableClass * 2 + id);
        at += 17 + total;
    }
    return true;
}

bool readQuant(HeaderWalk& walk, const uint8_t* p, uint32_t size) {
    uint16_t* tables = quantTables(walk.job);
    uint32_t at = 0;
    while (at < size) {
        uint32_t precision = p[at] >> 4, id = p[at] & 15;
        uint32_t bytes = precision == 0 ? 64 : 128;
        if (precision > 1 || id > 3 || size - at - 1 < bytes) {
            return false;
        }
        for (uint32_t k = 0; k < 64; ++k) {
            tables[id * 64 + k] = uint16_t(precision == 0 ? p[at + 1 + k] : readBig16(p + at + 1 + 2 * k));
        }
        walk.quantDefined |= 1u << id;
        at += 1 + bytes;
    }
    return true;
}

bool readScan(HeaderWalk& walk, StreamState& state, const uint8_t* p, uint32_t size) {
    if (!walk.haveFrame || size < 1) {
        return false;
    }
    uint32_t count = p[0];
    if (count != state.components || size != 4 + 2 * count) {
        return false; // only scans of every component are decoded
    }
    uint32_t seen = 0;
    for (uint32_t s = 0; s < count; ++s) {
        uint32_t id = p[1 + 2 * s], dc = p[2 + 2 * s] >> 4, ac = p[2 + 2 * s] & 15;
        uint32_t index = 0;
        while (index < count && walk.frame[index].id != id) {
            ++index;
        }
        if (index == count || (seen & (1u << index)) != 0 || dc > 1 || ac > 1 ||
            (walk.huffmanDefined & (1u << dc)) == 0 || (walk.huffmanDefined & (1u << (2 + ac))) == 0 ||
            (walk.quantDefined & (1u << walk.frame[index].quant)) == 0) {
            return false;
        }
        seen |= 1u << index;
        state.scan[s] = {uint8_t(index),
                         walk.frame[index].h,
                         walk.frame[index].v,
                         walk.frame[index].quant,
                         uint8_t(dc),
                         uint8_t(2 + ac),
                         {0, 0}};
    }
    const uint8_t* tail = p + 1 + 2 * count;
    return tail[0] == 0 && tail[1] == 63 && tail[2] == 0; // sequential: full spectrum, no approximation
}

// Records the offsets of the restart markers of the entropy-coded data, in order, until another marker or
// the end; an index that overflows or whose markers are out of sequence is not used.
void indexMarkers(HeaderWalk& walk, StreamState& state) {
    uint32_t* index = markerIndex(walk.job);
    uint32_t count = 0;
    bool usable = true;
    for (uint32_t at = state.scanOffset; at + 1 < walk.length;) {
        if (walk.data[at] != 0xFF) {
            ++at;
            continue;
        }
        uint32_t next = walk.data[at + 1];
        if (next == 0x00) {
            at += 2;
            continue;
        }
        if (next == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (next < 0xD0 || next > 0xD7) {
            break;
        }
        if (count == kImageStreamMaxMarkers) {
            usable = false; // more markers than the index holds
            break;
        }
        if (next - 0xD0 != count % 8) {
            usable = false;
        }
        index[1 + count++] = at;
        at += 2;
    }
    index[0] = count;
    state.markersUsable = usable ? 1 : 0;
}

void streamSetup(TexgenKernelJob* job) {
    StreamState& state = *streamState(job);
    state = StreamState{};
    const uint8_t* data = streamData(job);
    uint32_t length = streamLength(job);
    bool probe = job->params[kImageStreamProbe] != 0;
    if (data == nullptr || length < 2 || data[0] != 0xFF || data[1] != 0xD8) {
        return;
    }
    if (!probe && (!imageHolds(job->images[kImageStreamHuffmanImage], kImageStreamHuffmanBytes) ||
                   !imageHolds(job->images[kImageStreamTableImage], kImageStreamTableBytes) ||
                   !imageHolds(job->images[kImageStreamMarkerImage], kImageStreamMarkerBytes))) {
        return;
    }
    HeaderWalk walk{job, data, length, probe};
    uint32_t at = 2;
    for (;;) {
        while (at < length && data[at] == 0xFF && at + 1 < length && data[at + 1] == 0xFF) {
            ++at; // fill bytes before a marker
        }
        if (at + 1 >= length || data[at] != 0xFF || data[at + 1] < 0xC0 || data[at + 1] == 0xFF) {
            return;
        }
        SegmentKind kind = kSegmentTable.kinds[data[at + 1] - 0xC0];
        at += 2;
        if (kind == SegmentKind::kRefuse || kind == SegmentKind::kEnd) {
            return;
        }
        if (length - at < 2) {
            return;
        }
        uint32_t size = readBig16(data + at);
        if (size < 2 || length - at < size) {
            return;
        }
        const uint8_t* body = data + at + 2;
        uint32_t bodySize = size - 2;
        at += size;
        switch (kind) {
        case SegmentKind::kFrame:
            if (!readFrame(walk, state, body, bodySize)) {
                return;
            }
            if (probe) {
                auto* widthOut =
                    job->params[kImageStreamWidthOut] < kKernelParamPointers
                        ? static_cast<uint32_t*>(job->paramPointers[job->params[kImageStreamWidthOut]])
                        : nullptr;
                auto* heightOut =
                    job->params[kImageStreamHeightOut] < kKernelParamPointers
                        ? static_cast<uint32_t*>(job->paramPointers[job->params[kImageStreamHeightOut]])
                        : nullptr;
                if (widthOut != nullptr) {
                    *widthOut = state.width;
                }
                if (heightOut != nullptr) {
                    *heightOut = state.height;
                }
                return;
            }
            break;
        case SegmentKind::kHuffman:
            if (probe) {
                break; // probe mode reads only the frame
            }
            if (!readHuffman(walk, body, bodySize)) {
                return;
            }
            break;
        case SegmentKind::kQuant:
            if (!probe && !readQuant(walk, body, bodySize)) {
                return;
            }
            break;
        case SegmentKind::kRestart:
            if (bodySize != 2) {
                return;
            }
            state.restartInterval = readBig16(body);
            break;
        case SegmentKind::kScan:
            if (probe || !readScan(walk, state, body, bodySize)) {
                return;
            }
            state.scanOffset = at;
            state.length = length;
            if (state.restartInterval != 0) {
                indexMarkers(walk, state);
            }
            state.ready = 1;
            return;
        default:
            break;
        }
    }
}

// ---- entropy decoding ----

struct BitReader {
    const uint8_t* data;
    uint32_t position;
    uint32_t end;
    uint64_t bits = 0;    // the next bits at the top
    uint32_t count = 0;   // valid bits in bits
    uint32_t padding = 0; // zero bits fed past a marker or the end, at the bottom of the buffer

    void fill() {
        while (count <= 56) {
            uint32_t byte = 0;
            if (position < end) {
                byte = data[position];
                if (byte == 0xFF) {
                    if (position + 1 < end && data[position + 1] == 0x00) {
                        position += 2; // a stuffed zero
                    } else {
                        byte = 0; // a marker: stop reading here
                        padding += 8;
                    }
                } else {
                    ++position;
                }
            } else {
                padding += 8;
            }
            bits |= uint64_t(byte) << (56 - count);
            count += 8;
        }
    }
    uint32_t peek16() const { return uint32_t(bits >> 48); }
    void consume(uint32_t n) {
        bits <<= n;
        count -= n;
    }
    // n bits (1..16) as an unsigned value.
    uint32_t take(uint32_t n) {
        uint32_t v = uint32_t(bits >> (64 - n));
        consume(n);
        return v;
    }
    // True when more bits were taken than the data held.
    bool overrun() const { return padding > count; }
    void restartAt(uint32_t offset) {
        position = offset;
        bits = 0;
        count = 0;
        padding = 0;
    }
};

inline int32_t extendSign(uint32_t v, uint32_t size) {
    return v < (1u << (size - 1)) ? int32_t(v) - int32_t((1u << size) - 1) : int32_t(v);
}

inline int16_t saturate16(int32_t v) {
    return int16_t(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

// AC symbols by the next 10 stream bits, built from a 16-bit table for one decoding call: codes of up to
// 10 bits, with the coefficient's value too where its bits follow within the 10. Most symbols are found
// here in one step, in 4 KB that stay in the first-level cache (the 128 KB tables do not). An entry is
// 0 for longer codes; else bits 0-4 the bits it takes, bit 5 set when bits 16-31 hold the value, bits 8-15
// the symbol.
constexpr uint32_t kAcLookaheadBits = 10;
constexpr uint32_t kAcLookaheadEntries = 1u << kAcLookaheadBits;
constexpr uint32_t kAcLookaheadLengthMask = 0x1F;
constexpr uint32_t kAcLookaheadHasValue = 0x20;
struct AcLookahead {
    uint32_t entries[kAcLookaheadEntries];
};

void buildAcLookahead(const uint16_t* acTable, AcLookahead* out) {
    for (uint32_t i = 0; i < kAcLookaheadEntries; ++i) {
        const uint32_t code = acTable[i << (16 - kAcLookaheadBits)];
        const uint32_t length = code & 0xFF, symbol = code >> 8, size = symbol & 15;
        uint32_t entry = 0;
        if (length != 0 && length <= kAcLookaheadBits) {
            entry = length | symbol << 8;
            if (size != 0 && length + size <= kAcLookaheadBits) {
                const uint32_t bits = (i >> (kAcLookaheadBits - length - size)) & ((1u << size) - 1);
                const auto value = uint16_t(int16_t(extendSign(bits, size)));
                entry = (length + size) | kAcLookaheadHasValue | symbol << 8 | uint32_t(value) << 16;
            }
        }
        out->entries[i] = entry;
    }
}

// Decodes one block's coefficients, dequantised in 32 bits, in natural order (row x 8 + column). Returns
// false on a broken code; *last receives the zig-zag index of the last coefficient set (0: only the DC one).
__attribute__((always_inline)) inline bool decodeBlockWith(BitReader& reader, const uint16_t* dcTable,
                                                           const uint16_t* acTable,
                                                           const AcLookahead& lookahead,
                                                           const uint16_t* quant, int32_t* prediction,
                                                           int32_t* block, uint32_t* last) {
    reader.fill();
    uint32_t entry = dcTable[reader.peek16()];
    uint32_t length = entry & 0xFF, size = entry >> 8;
    if (length == 0 || size > 11) {
        return false;
    }
    reader.consume(length);
    if (size != 0) {
        *prediction += extendSign(reader.take(size), size);
        *prediction = *prediction < -65536 ? -65536 : (*prediction > 65536 ? 65536 : *prediction);
    }
    // In 64 bits: a held prediction times a 16-bit quantiser passes the 32-bit range.
    const int64_t dc = int64_t(*prediction) * quant[0];
    block[0] = int16_t(dc < -32768 ? -32768 : (dc > 32767 ? 32767 : dc));
    uint32_t lastSet = 0;
    for (uint32_t k = 1; k < 64;) {
        reader.fill();
        const uint32_t known = lookahead.entries[reader.bits >> (64 - kAcLookaheadBits)];
        if (known != 0) {
            reader.consume(known & kAcLookaheadLengthMask);
            const uint32_t symbol = (known >> 8) & 0xFF, run = symbol >> 4;
            size = symbol & 15;
            if (size == 0) {
                if (run != 15) {
                    break; // end of block
                }
                k += 16;
                continue;
            }
            k += run;
            if (k > 63) {
                return false;
            }
            const int32_t coefficient = (known & kAcLookaheadHasValue) != 0
                                            ? int32_t(int16_t(known >> 16))
                                            : extendSign(reader.take(size), size);
            block[kZigZag[k]] = coefficient * int32_t(quant[k]);
            lastSet = k;
            ++k;
            continue;
        }
        entry = acTable[reader.peek16()];
        length = entry & 0xFF;
        if (length == 0) {
            return false;
        }
        reader.consume(length);
        uint32_t symbol = entry >> 8, run = symbol >> 4;
        size = symbol & 15;
        if (size == 0) {
            if (run != 15) {
                break; // end of block
            }
            k += 16;
            continue;
        }
        k += run;
        if (k > 63) {
            return false;
        }
        int32_t value = extendSign(reader.take(size), size) * int32_t(quant[k]);
        uint32_t natural = kZigZag[k];
        block[natural] = value;
        lastSet = k;
        ++k;
    }
    *last = lastSet;
    return !reader.overrun();
}

// The same on a copy of the reader, which the compiler keeps in registers (the block's stores could
// otherwise alias the reader's fields).
bool decodeBlock(BitReader& shared, const uint16_t* dcTable, const uint16_t* acTable,
                 const AcLookahead& lookahead, const uint16_t* quant, int32_t* prediction, int32_t* block,
                 uint32_t* last) {
    BitReader reader = shared;
    const bool decoded = decodeBlockWith(reader, dcTable, acTable, lookahead, quant, prediction, block, last);
    shared = reader;
    return decoded;
}

// ---- inverse DCT ----

// The accurate integer inverse DCT of JPEG decoders: the Loeffler-Ligtenberg-Moschytz factorisation of the
// 8-point transform with twelve constants rounded to 13 fraction bits, scaled by sqrt(8) per pass, run on
// the columns (2 fraction bits kept, rounded) and then on the rows (rounded, with the level shift). Its
// products are summed without rounding, so the factorisation is a matrix of integer weights: the sums of
// the constants that each coefficient meets on its way to each sample. The passes multiply by that matrix,
// which gives the samples of the factored form to the bit.
constexpr int32_t kIdct0298631336 = 2446;
constexpr int32_t kIdct0390180644 = 3196;
constexpr int32_t kIdct0541196100 = 4433;
constexpr int32_t kIdct0765366865 = 6270;
constexpr int32_t kIdct0899976223 = 7373;
constexpr int32_t kIdct1175875602 = 9633;
constexpr int32_t kIdct1501321110 = 12299;
constexpr int32_t kIdct1847759065 = 15137;
constexpr int32_t kIdct1961570560 = 16069;
constexpr int32_t kIdct2053119869 = 16819;
constexpr int32_t kIdct2562915447 = 20995;
constexpr int32_t kIdct3072711026 = 25172;
constexpr int kIdctConstantBits = 13;

// One 8-point pass of the factored transform before its final rounding (samples times 2^13).
void idctFactoredPass(const int32_t* in, int32_t* out) {
    // Even part.
    int32_t z1 = (in[2] + in[6]) * kIdct0541196100;
    const int32_t even2 = z1 - in[6] * kIdct1847759065;
    const int32_t even3 = z1 + in[2] * kIdct0765366865;
    const int32_t even0 = (in[0] + in[4]) * (1 << kIdctConstantBits);
    const int32_t even1 = (in[0] - in[4]) * (1 << kIdctConstantBits);
    const int32_t sum10 = even0 + even3, sum13 = even0 - even3;
    const int32_t sum11 = even1 + even2, sum12 = even1 - even2;
    // Odd part.
    z1 = in[7] + in[1];
    int32_t z2 = in[5] + in[3];
    int32_t z3 = in[7] + in[3];
    int32_t z4 = in[5] + in[1];
    const int32_t z5 = (z3 + z4) * kIdct1175875602;
    int32_t odd0 = in[7] * kIdct0298631336;
    int32_t odd1 = in[5] * kIdct2053119869;
    int32_t odd2 = in[3] * kIdct3072711026;
    int32_t odd3 = in[1] * kIdct1501321110;
    z1 *= -kIdct0899976223;
    z2 *= -kIdct2562915447;
    z3 = z3 * -kIdct1961570560 + z5;
    z4 = z4 * -kIdct0390180644 + z5;
    odd0 += z1 + z3;
    odd1 += z2 + z4;
    odd2 += z2 + z3;
    odd3 += z1 + z4;
    out[0] = sum10 + odd3;
    out[7] = sum10 - odd3;
    out[1] = sum11 + odd2;
    out[6] = sum11 - odd2;
    out[2] = sum12 + odd1;
    out[5] = sum12 - odd1;
    out[3] = sum13 + odd0;
    out[4] = sum13 - odd0;
}

// Weight of coefficient k at sample n of one pass, times 2^13, in pairs for the multiply-adds.
struct IdctWeights {
    alignas(16) int16_t pairs[8][4][8]; // [n][k pair][lane]: (w[n][2p], w[n][2p + 1]) repeated
};
IdctWeights buildIdctWeights() {
    IdctWeights weights{};
    for (int k = 0; k < 8; ++k) {
        int32_t impulse[8] = {};
        int32_t column[8];
        impulse[k] = 1;
        idctFactoredPass(impulse, column);
        for (int n = 0; n < 8; ++n) {
            for (int lane = 0; lane < 4; ++lane) {
                weights.pairs[n][k / 2][lane * 2 + (k & 1)] = int16_t(column[n]);
            }
        }
    }
    return weights;
}
const IdctWeights kIdctWeights = buildIdctWeights();
constexpr int32_t kIdctDcWeight = 1 << kIdctConstantBits; // the weight of coefficient 0 at every sample
constexpr int kIdctFirstShift = 11;                       // keeps 2 fraction bits between the passes
constexpr int kIdctSecondShift = 18;                      // 13 + 2 + the 3 bits of the two sqrt(8) scales

// out[n][j] = sum over k of w[n][k] in[k][j], rounded and shifted, for every n and j.
// Only the first Pairs pairs of input rows may be non-zero (the others are skipped, their products being 0).
template <int Pairs> inline void idctPass(const __m128i* in, __m128i* out, int shift, int32_t bias) {
    __m128i lo[Pairs], hi[Pairs];
    for (int p = 0; p < Pairs; ++p) {
        lo[p] = _mm_unpacklo_epi16(in[2 * p], in[2 * p + 1]);
        hi[p] = _mm_unpackhi_epi16(in[2 * p], in[2 * p + 1]);
    }
    const __m128i round = _mm_set1_epi32(bias);
    const __m128i count = _mm_cvtsi32_si128(shift);
    for (int n = 0; n < 8; ++n) {
        __m128i sumLo = round, sumHi = round;
        for (int p = 0; p < Pairs; ++p) {
            __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(kIdctWeights.pairs[n][p]));
            sumLo = _mm_add_epi32(sumLo, _mm_madd_epi16(lo[p], w));
            sumHi = _mm_add_epi32(sumHi, _mm_madd_epi16(hi[p], w));
        }
        out[n] = _mm_packs_epi32(_mm_sra_epi32(sumLo, count), _mm_sra_epi32(sumHi, count));
    }
}

inline void transpose8x8(__m128i* r) {
    __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

constexpr int32_t kIdctSecondBias = (1 << (kIdctSecondShift - 1)) + (128 << kIdctSecondShift);

// The pairs of coefficient rows and of coefficient columns that hold the zig-zag indices up to k.
struct IdctExtent {
    uint8_t rowPairs[64];
    uint8_t columnPairs[64];
};
constexpr IdctExtent buildIdctExtent() {
    IdctExtent extent{};
    uint32_t row = 0, column = 0;
    for (uint32_t k = 0; k < 64; ++k) {
        row = std::max(row, uint32_t(kZigZag[k] >> 3));
        column = std::max(column, uint32_t(kZigZag[k] & 7));
        extent.rowPairs[k] = uint8_t(row / 2 + 1);
        extent.columnPairs[k] = uint8_t(column / 2 + 1);
    }
    return extent;
}
constexpr IdctExtent kIdctExtent = buildIdctExtent();

// The butterfly weights of the factored pass, one pair per multiply-add: the even part takes coefficient
// pairs (0, 4) and (2, 6), the odd part (1, 3) and (5, 7). Expanding the odd part's shared sums z1 to z5
// gives each odd term a weight per coefficient; they all fit 16 bits.
constexpr int32_t kIdctOddShared = kIdct1175875602;              // z5's weight, met by every odd coefficient
constexpr int32_t kIdctOdd17 = kIdctOddShared - kIdct0899976223; // z1 = c7 + c1 into odd terms 0 and 3
constexpr int32_t kIdctOdd53 = kIdctOddShared - kIdct2562915447; // z2 = c5 + c3 into odd terms 1 and 2
constexpr int32_t kIdctOdd73 = kIdctOddShared - kIdct1961570560; // z3 = c7 + c3 into odd terms 0 and 2
constexpr int32_t kIdctOdd51 = kIdctOddShared - kIdct0390180644; // z4 = c5 + c1 into odd terms 1 and 3

// Sixteen-bit weights (a, b) repeated, so that a multiply-add of interleaved (x, y) gives a x + b y.
inline __m128i idctPairWeights(int32_t a, int32_t b) {
    return _mm_set1_epi32(int32_t(uint32_t(uint16_t(int16_t(a))) | uint32_t(uint16_t(int16_t(b))) << 16));
}

struct IdctHalves {
    __m128i lo, hi;
};

inline IdctHalves idctInterleave(__m128i x, __m128i y) {
    return {_mm_unpacklo_epi16(x, y), _mm_unpackhi_epi16(x, y)};
}

inline IdctHalves idctMultiplyAdd(const IdctHalves& pair, __m128i weights) {
    return {_mm_madd_epi16(pair.lo, weights), _mm_madd_epi16(pair.hi, weights)};
}

inline IdctHalves idctAdd(const IdctHalves& a, const IdctHalves& b) {
    return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)};
}

inline IdctHalves idctSubtract(const IdctHalves& a, const IdctHalves& b) {
    return {_mm_sub_epi32(a.lo, b.lo), _mm_sub_epi32(a.hi, b.hi)};
}

inline __m128i idctRoundPack(const IdctHalves& v, __m128i count) {
    return _mm_packs_epi32(_mm_sra_epi32(v.lo, count), _mm_sra_epi32(v.hi, count));
}

// The same pass as idctPass, in the factored form: 12 multiply-adds per half in place of 32. Every step is
// a ring operation on 32-bit lanes, as the weight matrix's sums are, so the two give the same integers.
void idctButterflyPass(const __m128i* in, __m128i* out, int shift, int32_t bias) {
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m128i round = _mm_set1_epi32(bias);
    const IdctHalves x04 = idctInterleave(in[0], in[4]);
    const IdctHalves x26 = idctInterleave(in[2], in[6]);
    const IdctHalves x13 = idctInterleave(in[1], in[3]);
    const IdctHalves x57 = idctInterleave(in[5], in[7]);
    // Even part, the rounding bias carried in from the start.
    constexpr int32_t unit = 1 << kIdctConstantBits;
    IdctHalves even0 = idctMultiplyAdd(x04, idctPairWeights(unit, unit));
    IdctHalves even1 = idctMultiplyAdd(x04, idctPairWeights(unit, -unit));
    even0 = {_mm_add_epi32(even0.lo, round), _mm_add_epi32(even0.hi, round)};
    even1 = {_mm_add_epi32(even1.lo, round), _mm_add_epi32(even1.hi, round)};
    const IdctHalves even3 =
        idctMultiplyAdd(x26, idctPairWeights(kIdct0541196100 + kIdct0765366865, kIdct0541196100));
    const IdctHalves even2 =
        idctMultiplyAdd(x26, idctPairWeights(kIdct0541196100, kIdct0541196100 - kIdct1847759065));
    const IdctHalves sum10 = idctAdd(even0, even3), sum13 = idctSubtract(even0, even3);
    const IdctHalves sum11 = idctAdd(even1, even2), sum12 = idctSubtract(even1, even2);
    // Odd part: each term's own constant plus the shared sums it meets.
    const IdctHalves odd0 =
        idctAdd(idctMultiplyAdd(x13, idctPairWeights(kIdctOdd17, kIdctOdd73)),
                idctMultiplyAdd(x57, idctPairWeights(kIdctOddShared, kIdct0298631336 + kIdctOdd17 +
                                                                         kIdctOdd73 - kIdctOddShared)));
    const IdctHalves odd1 = idctAdd(
        idctMultiplyAdd(x13, idctPairWeights(kIdctOdd51, kIdctOdd53)),
        idctMultiplyAdd(x57, idctPairWeights(kIdct2053119869 + kIdctOdd53 + kIdctOdd51 - kIdctOddShared,
                                             kIdctOddShared)));
    const IdctHalves odd2 =
        idctAdd(idctMultiplyAdd(x13, idctPairWeights(kIdctOddShared, kIdct3072711026 + kIdctOdd53 +
                                                                         kIdctOdd73 - kIdctOddShared)),
                idctMultiplyAdd(x57, idctPairWeights(kIdctOdd53, kIdctOdd73)));
    const IdctHalves odd3 = idctAdd(
        idctMultiplyAdd(
            x13, idctPairWeights(kIdct1501321110 + kIdctOdd17 + kIdctOdd51 - kIdctOddShared, kIdctOddShared)),
        idctMultiplyAdd(x57, idctPairWeights(kIdctOdd51, kIdctOdd17)));
    out[0] = idctRoundPack(idctAdd(sum10, odd3), count);
    out[7] = idctRoundPack(idctSubtract(sum10, odd3), count);
    out[1] = idctRoundPack(idctAdd(sum11, odd2), count);
    out[6] = idctRoundPack(idctSubtract(sum11, odd2), count);
    out[2] = idctRoundPack(idctAdd(sum12, odd1), count);
    out[5] = idctRoundPack(idctSubtract(sum12, odd1), count);
    out[3] = idctRoundPack(idctAdd(sum13, odd0), count);
    out[4] = idctRoundPack(idctSubtract(sum13, odd0), count);
}

using IdctPassFunction = void (*)(const __m128i* in, __m128i* out, int shift, int32_t bias);
// By the pairs of input rows that may be non-zero: the weight matrix's sums, and the fastest form, which
// takes the matrix for one pair (8 multiply-adds per half) and the butterflies for more.
constexpr IdctPassFunction kIdctMatrixPasses[5] = {nullptr, idctPass<1>, idctPass<2>, idctPass<3>,
                                                   idctPass<4>};
constexpr IdctPassFunction kIdctPasses[5] = {nullptr, idctPass<1>, idctButterflyPass, idctButterflyPass,
                                             idctButterflyPass};

// The coefficients of a block into 8 x 8 samples (level shifted, clamped) at out, stride apart; last is the
// zig-zag index of the last coefficient that may be non-zero. Columns pass first: a coefficient column
// that is 0 gives a 0 column, so the second pass skips the rows the transposed columns leave 0.
template <const IdctPassFunction* Passes>
void inverseDctWith(const int32_t* block, uint32_t last, uint8_t* out, uint32_t stride) {
    if (last == 0) {
        // The full passes with only the DC weight, so that the samples are the same.
        int32_t g = saturate16((kIdctDcWeight * block[0] + (1 << (kIdctFirstShift - 1))) >> kIdctFirstShift);
        int32_t s = (kIdctDcWeight * g + kIdctSecondBias) >> kIdctSecondShift;
        s = saturate16(s);
        uint8_t value = uint8_t(s < 0 ? 0 : (s > 255 ? 255 : s));
        for (uint32_t y = 0; y < 8; ++y) {
            std::memset(out + y * stride, value, 8);
        }
        return;
    }
    __m128i rows[8], pass[8];
    for (int i = 0; i < 8; ++i) {
        // Saturated to 16 bits as they are packed.
        rows[i] = _mm_packs_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(block + 8 * i)),
                                  _mm_load_si128(reinterpret_cast<const __m128i*>(block + 8 * i + 4)));
    }
    Passes[kIdctExtent.rowPairs[last]](rows, pass, kIdctFirstShift, 1 << (kIdctFirstShift - 1));
    transpose8x8(pass);
    Passes[kIdctExtent.columnPairs[last]](pass, rows, kIdctSecondShift, kIdctSecondBias);
    transpose8x8(rows);
    for (int y = 0; y < 8; ++y) {
        __m128i bytes = _mm_packus_epi16(rows[y], rows[y]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + y * stride), bytes);
    }
}

void inverseDct(const int32_t* block, uint32_t last, uint8_t* out, uint32_t stride) {
    inverseDctWith<kIdctPasses>(block, last, out, stride);
}

// ---- colour and output ----

// YCbCr to RGB factors times 2^16 (1.402, 0.344136, 0.714136, 1.772).
constexpr int32_t kCrToRed = 91881;
constexpr int32_t kCbToGreen = 22554;
constexpr int32_t kCrToGreen = 46802;
constexpr int32_t kCbToBlue = 116130;

inline uint32_t clampByte(int32_t v) {
    return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline uint32_t ycbcrToRgba(int32_t y, int32_t cb, int32_t cr) {
    cb -= 128;
    cr -= 128;
    uint32_t r = clampByte(y + ((kCrToRed * cr + 32768) >> 16));
    uint32_t g = clampByte(y + ((-kCbToGreen * cb - kCrToGreen * cr + 32768) >> 16));
    uint32_t b = clampByte(y + ((kCbToBlue * cb + 32768) >> 16));
    return r | g << 8 | b << 16 | 0xFF000000u;
}

// Samples of one MCU, a plane per component (16 x 16 at most).
struct McuPlanes {
    alignas(16) uint8_t plane[3][256];
};
constexpr uint32_t kPlaneStride = 16;

struct DecodeRun {
    TexgenKernelJob* job;
    const StreamState* state;
    uint8_t* destination;
    uint32_t log2Width;
    uint32_t mcuWidth, mcuHeight, mcusPerRow, mcuCount;
    uint32_t visibleWidth;
    uint32_t writeFirstRow, writeEndRow; // destination pixel rows this call writes
};

// Four grey samples as four opaque RGBA pixels.
inline __m128i greyToRgba4(const uint8_t* luma) {
    uint32_t four;
    std::memcpy(&four, luma, 4);
    __m128i v = _mm_cvtsi32_si128(int32_t(four));
    v = _mm_unpacklo_epi8(v, v);
    v = _mm_unpacklo_epi16(v, v);
    return _mm_or_si128(v, _mm_set1_epi32(int32_t(0xFF000000u)));
}

// Four pixels of ycbcrToRgba at once, split so that every product fits 16-bit factors: 91881 = 65536 +
// 26345, 46802 = 65536 - 18734, 116130 = 2 x 65536 - 14942, each rounded sum formed by one multiply-add of
// (value, 2) pairs with (factor, 16384) or of (cb, cr) pairs; equal to the scalar conversion.
inline __m128i ycbcrToRgba4(__m128i y, __m128i cb, __m128i cr) {
    const __m128i bias = _mm_set1_epi32(128);
    cb = _mm_sub_epi32(cb, bias);
    cr = _mm_sub_epi32(cr, bias);
    const __m128i low = _mm_set1_epi32(0xFFFF);
    const __m128i two = _mm_set1_epi32(2 << 16); // 2 in the high half of each 32-bit lane
    const __m128i crPairs = _mm_or_si128(_mm_and_si128(cr, low), two);
    const __m128i cbPairs = _mm_or_si128(_mm_and_si128(cb, low), two);
    const __m128i cbCr = _mm_or_si128(_mm_and_si128(cb, low), _mm_slli_epi32(cr, 16));
    const __m128i red =
        _mm_add_epi32(_mm_add_epi32(y, cr),
                      _mm_srai_epi32(_mm_madd_epi16(crPairs, _mm_set1_epi32(26345 | 16384 << 16)), 16));
    const __m128i green = _mm_add_epi32(
        _mm_sub_epi32(y, cr),
        _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(cbCr, _mm_set1_epi32(int32_t(uint32_t(uint16_t(-22554)) |
                                                                                 18734u << 16))),
                                     _mm_set1_epi32(32768)),
                       16));
    const __m128i blue = _mm_add_epi32(
        _mm_add_epi32(y, _mm_add_epi32(cb, cb)),
        _mm_srai_epi32(
            _mm_madd_epi16(cbPairs, _mm_set1_epi32(int32_t(uint32_t(uint16_t(-14942)) | 16384u << 16))), 16));
    const __m128i rg = _mm_packs_epi32(red, green);
    const __m128i ba = _mm_packs_epi32(blue, _mm_set1_epi32(255));
    const __m128i planes = _mm_packus_epi16(rg, ba); // R0-3 G0-3 B0-3 A0-3
    const __m128i rgPairs = _mm_unpacklo_epi8(planes, _mm_srli_si128(planes, 4));
    const __m128i baPairs = _mm_unpacklo_epi8(_mm_srli_si128(planes, 8), _mm_srli_si128(planes, 12));
    return _mm_unpacklo_epi16(rgPairs, baPairs);
}

// Four samples of a plane row from luma column lx, replicated when the plane has half the columns.
inline __m128i planeSamples4(const uint8_t* row, uint32_t lx, uint32_t shift) {
    const __m128i zero = _mm_setzero_si128();
    __m128i bytes;
    if (shift == 0) {
        uint32_t four;
        std::memcpy(&four, row + lx, 4);
        bytes = _mm_cvtsi32_si128(int32_t(four));
    } else {
        uint16_t two;
        std::memcpy(&two, row + (lx >> 1), 2);
        bytes = _mm_cvtsi32_si128(two);
        bytes = _mm_unpacklo_epi8(bytes, bytes);
    }
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
}

// Writes the MCU's pixels that lie inside the visible frame and the call's rows. MCUs start at multiples
// of 8 pixels, so whole groups of 4 pixels are 4 consecutive pixels of one tile.
void writeMcu(const DecodeRun& run, const McuPlanes& planes, uint32_t mcu) {
    uint32_t x0 = (mcu % run.mcusPerRow) * run.mcuWidth, y0 = (mcu / run.mcusPerRow) * run.mcuHeight;
    uint32_t yBegin = std::max(y0, run.writeFirstRow), yEnd = std::min(y0 + run.mcuHeight, run.writeEndRow);
    uint32_t xEnd = std::min(x0 + run.mcuWidth, run.visibleWidth);
    if (yBegin >= yEnd || x0 >= xEnd) {
        return;
    }
    const StreamState& s = *run.state;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(run.destination);
    const uint32_t groupsEnd = x0 + ((xEnd - x0) & ~3u);
    if (s.components == 1) {
        for (uint32_t y = yBegin; y < yEnd; ++y) {
            const uint8_t* luma = planes.plane[0] + (y - y0) * kPlaneStride;
            uint32_t x = x0;
            for (; x < groupsEnd; x += 4) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + tiledPixelIndex(x, y, run.log2Width)),
                                 greyToRgba4(luma + (x - x0)));
            }
            for (; x < xEnd; ++x) {
                uint32_t v = luma[x - x0];
                pixels[tiledPixelIndex(x, y, run.log2Width)] = v | v << 8 | v << 16 | 0xFF000000u;
            }
        }
        return;
    }
    // Shifts from luma positions to each plane's samples (0 or 1 per axis).
    uint32_t shiftX[3] = {}, shiftY[3] = {};
    for (uint32_t c = 0; c < 3; ++c) {
        const StreamComponent& sc = s.scan[c];
        shiftX[sc.frameIndex] = sc.h < s.hMax ? 1 : 0;
        shiftY[sc.frameIndex] = sc.v < s.vMax ? 1 : 0;
    }
    for (uint32_t y = yBegin; y < yEnd; ++y) {
        uint32_t ly = y - y0;
        const uint8_t* luma = planes.plane[0] + (ly >> shiftY[0]) * kPlaneStride;
        const uint8_t* cb = planes.plane[1] + (ly >> shiftY[1]) * kPlaneStride;
        const uint8_t* cr = planes.plane[2] + (ly >> shiftY[2]) * kPlaneStride;
        uint32_t x = x0;
        for (; x < groupsEnd; x += 4) {
            uint32_t lx = x - x0;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + tiledPixelIndex(x, y, run.log2Width)),
                             ycbcrToRgba4(planeSamples4(luma, lx, shiftX[0]),
                                          planeSamples4(cb, lx, shiftX[1]),
                                          planeSamples4(cr, lx, shiftX[2])));
        }
        for (; x < xEnd; ++x) {
            uint32_t lx = x - x0;
            pixels[tiledPixelIndex(x, y, run.log2Width)] =
                ycbcrToRgba(luma[lx >> shiftX[0]], cb[lx >> shiftX[1]], cr[lx >> shiftX[2]]);
        }
    }
}

// Decodes MCUs [first, end) from the reader's position, resetting the predictions at each restart
// interval (the first MCU starts one), and writes what lies in the run's rows. A broken code ends its
// restart interval (with a marker index the next interval starts behind its marker, so the image does not
// depend on where work items begin) or, without one, the decoding.
void decodeMcus(const DecodeRun& run, BitReader& reader, uint32_t first, uint32_t end) {
    const StreamState& s = *run.state;
    const uint16_t* huffman = huffmanTables(run.job);
    const uint16_t* quant = quantTables(run.job);
    const uint32_t* index = markerIndex(run.job);
    int32_t prediction[3] = {};
    AcLookahead lookahead[2];
    for (uint32_t c = 0; c < s.components; ++c) {
        // Only the tables the scan uses (AC tables 2 and 3 of the four) are complete.
        const uint32_t table = s.scan[c].acTable;
        buildAcLookahead(huffman + table * 65536, &lookahead[table - 2]);
    }
    McuPlanes planes;
    alignas(16) int32_t block[64];
    for (uint32_t mcu = first; mcu < end; ++mcu) {
        if (s.restartInterval != 0 && mcu % s.restartInterval == 0 && mcu != first) {
            uint32_t interval = mcu / s.restartInterval;
            if (s.markersUsable != 0) {
                if (interval > index[0]) {
                    return; // the stream ends before this interval
                }
                reader.restartAt(index[interval] + 2);
            } else {
                // Find the next restart marker from where the reader stopped.
                uint32_t at = reader.position;
                while (at + 1 < reader.end && !(reader.data[at] == 0xFF && reader.data[at + 1] >= 0xD0 &&
                                                reader.data[at + 1] <= 0xD7)) {
                    ++at;
                }
                if (at + 1 >= reader.end) {
                    return;
                }
                reader.restartAt(at + 2);
            }
            prediction[0] = prediction[1] = prediction[2] = 0;
        }
        bool broken = false;
        for (uint32_t c = 0; c < s.components && !broken; ++c) {
            const StreamComponent& sc = s.scan[c];
            const uint16_t* dcTable = huffman + sc.dcTable * 65536;
            const uint16_t* acTable = huffman + sc.acTable * 65536;
            const uint16_t* q = quant + sc.quant * 64;
            for (uint32_t by = 0; by < sc.v && !broken; ++by) {
                for (uint32_t bx = 0; bx < sc.h; ++bx) {
                    std::memset(block, 0, sizeof(block));
                    uint32_t last = 0;
                    if (!decodeBlock(reader, dcTable, acTable, lookahead[sc.acTable - 2], q, &prediction[c],
                                     block, &last)) {
                        broken = true; // a broken code or the data's end: the interval stops here
                        break;
                    }
                    inverseDct(block, last, planes.plane[sc.frameIndex] + by * 8 * kPlaneStride + bx * 8,
                               kPlaneStride);
                }
            }
        }
        if (broken) {
            if (s.restartInterval == 0 || s.markersUsable == 0) {
                return;
            }
            // Go on at the next interval, as an item that starts there does.
            mcu = (mcu / s.restartInterval + 1) * s.restartInterval - 1;
            continue;
        }
        writeMcu(run, planes, mcu);
    }
}

void streamRange(TexgenKernelCall* call) {
    TexgenKernelJob* job = call->job;
    const StreamState& s = *streamState(job);
    const TexgenImage* destination = job->images[kKernelImageDestination];
    const uint8_t* data = streamData(job);
    if (s.ready == 0 || data == nullptr || destination->pixels == nullptr ||
        (destination->format & (kTexFormatVariantKeyMask | kTexFormatHostForm)) != kTexFormatRgba8 ||
        destination->log2Width < kLog2MinImageSize || destination->log2Height < kLog2MinImageSize ||
        s.length > streamLength(job)) {
        return;
    }
    DecodeRun run{};
    run.job = job;
    run.state = &s;
    run.destination = destination->pixels;
    run.log2Width = destination->log2Width;
    run.mcuWidth = 8 * s.hMax;
    run.mcuHeight = 8 * s.vMax;
    run.mcusPerRow = (s.width + run.mcuWidth - 1) / run.mcuWidth;
    uint32_t mcuRows = (s.height + run.mcuHeight - 1) / run.mcuHeight;
    run.mcuCount = run.mcusPerRow * mcuRows;
    run.visibleWidth = std::min(s.width, 1u << destination->log2Width);
    uint32_t visibleHeight = std::min(s.height, 1u << destination->log2Height);

    uint32_t firstRow, endRow;
    texgenRangeRows(call, &firstRow, &endRow);
    BitReader reader{data, s.scanOffset, s.length};
    if (s.restartInterval == 0 || s.markersUsable == 0) {
        if (firstRow != 0) {
            return; // the item that starts at row 0 decodes the whole image
        }
        run.writeFirstRow = 0;
        run.writeEndRow = visibleHeight;
        uint32_t endMcu =
            std::min(run.mcuCount, ((visibleHeight + run.mcuHeight - 1) / run.mcuHeight) * run.mcusPerRow);
        decodeMcus(run, reader, 0, endMcu);
        return;
    }
    run.writeFirstRow = firstRow * kBlockSize;
    run.writeEndRow = std::min(endRow * kBlockSize, visibleHeight);
    if (run.writeFirstRow >= run.writeEndRow) {
        return;
    }
    uint32_t firstMcuRow = run.writeFirstRow / run.mcuHeight;
    uint32_t endMcuRow = (run.writeEndRow + run.mcuHeight - 1) / run.mcuHeight;
    uint32_t firstMcu = firstMcuRow * run.mcusPerRow;
    uint32_t endMcu = std::min(run.mcuCount, endMcuRow * run.mcusPerRow);
    uint32_t interval = firstMcu / s.restartInterval;
    const uint32_t* index = markerIndex(job);
    if (interval > index[0]) {
        return;
    }
    if (interval > 0) {
        reader.restartAt(index[interval] + 2);
    }
    decodeMcus(run, reader, interval * s.restartInterval, endMcu);
}

} // namespace

void decodeImageStream(TexgenKernelCall* call) {
    if ((call->phase & kPhaseSetup) != 0) {
        streamSetup(call->job);
    }
    if ((call->phase & kPhaseRange) != 0) {
        streamRange(call);
    }
}

void inverseDctBlock(const int32_t* coefficients, uint32_t last, uint8_t* samples, uint32_t stride,
                     bool butterflies) {
    if (butterflies) {
        inverseDctWith<kIdctPasses>(coefficients, last, samples, stride);
    } else {
        inverseDctWith<kIdctMatrixPasses>(coefficients, last, samples, stride);
    }
}

} // namespace vireo
