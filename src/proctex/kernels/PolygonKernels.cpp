// Polygon fill: every block walks the command list within its bounds, builds a coverage mask of 16 rows of
// 16 bits from the polygons' edges and fills the covered pixels with the current colour.

#include "proctex/kernels/PolygonKernels.h"

#include "core/containers/NumericHelpers.h"

#include <cstring>

namespace vireo {
namespace {

// A pixel centre lies half a pixel into it: 0x8000 in 16.16.
constexpr int64_t kPolygonHalfPixel = 0x8000;
constexpr uint16_t kPolygonFullRow = 0xFFFF;

// Crossings multiply two 33-bit differences.
__extension__ typedef __int128 PolygonWide;

uint32_t polygonWord(const uint8_t* at) {
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

// floor(n / d) for d != 0.
template <typename Integer> Integer polygonFloorDivide(Integer n, Integer d) {
    Integer q = n / d;
    if (n % d != 0 && ((n < 0) != (d < 0))) {
        --q;
    }
    return q;
}

// The x of edge a-b at height y, rounded down (a.y != b.y). The crossing lies between the ends, so it fits
// 64 bits; the product before the division does only while both differences stay below 2^31, as they do
// for every point inside the image.
int64_t polygonCrossing(int64_t y, int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    int64_t dy = y - ay;
    int64_t dx = bx - ax;
    constexpr int64_t kNarrow = int64_t(1) << 31;
    if (dy > -kNarrow && dy < kNarrow && dx > -kNarrow && dx < kNarrow) {
        return ax + polygonFloorDivide<int64_t>(dy * dx, by - ay);
    }
    return ax + static_cast<int64_t>(polygonFloorDivide<PolygonWide>(PolygonWide(dy) * dx, by - ay));
}

// One block's view of the image: the scales into 16.16 pixels and the centres of its first pixel.
struct PolygonBlock {
    float scaleX;
    float scaleY;
    int64_t firstCentreX; // 16.16 centre of the block's first column
    int64_t firstCentreY; // and of its first row
    uint16_t rows[kBlockSize];
};

struct PolygonPoint {
    int64_t x;
    int64_t y;
};

PolygonPoint polygonPointAt(const PolygonBlock& block, const uint8_t* at) {
    float x;
    float y;
    std::memcpy(&x, at, 4);
    std::memcpy(&y, at + 4, 4);
    return {truncateToInt(x * block.scaleX), truncateToInt(y * block.scaleY)};
}

// Toggles, in every row whose centre the edge spans (from its lower end up to its upper one, the upper end
// excluded), the pixels whose centre lies strictly right of the edge's crossing at that centre.
void polygonToggleEdge(PolygonBlock* block, PolygonPoint a, PolygonPoint b) {
    if (a.y == b.y) {
        return;
    }
    int64_t low = a.y < b.y ? a.y : b.y;
    int64_t high = a.y < b.y ? b.y : a.y;
    int64_t lastCentreY = block->firstCentreY + int64_t(kBlockSize - 1) * 65536;
    if (high <= block->firstCentreY || low > lastCentreY) {
        return; // wholly above or below the block's row centres
    }
    int64_t lastCentreX = block->firstCentreX + int64_t(kBlockSize - 1) * 65536;
    int64_t left = a.x < b.x ? a.x : b.x;
    int64_t right = a.x < b.x ? b.x : a.x;
    if (left >= lastCentreX) {
        return; // wholly right: no centre of the block lies right of a crossing
    }
    bool wholeRows = right < block->firstCentreX; // wholly left: every pixel of a spanned row
    for (uint32_t row = 0; row < kBlockSize; ++row) {
        int64_t centreY = block->firstCentreY + int64_t(row) * 65536;
        if (centreY < low || centreY >= high) {
            continue;
        }
        if (wholeRows) {
            block->rows[row] ^= kPolygonFullRow;
            continue;
        }
        // The crossing rounded down: a centre lies strictly right of the crossing exactly when it lies right
        // of its floor, since centres are integers in 16.16.
        int64_t crossing = polygonCrossing(centreY, a.x, a.y, b.x, b.y);
        int64_t firstColumn = ((crossing - block->firstCentreX) >> 16) + 1; // the shift rounds down
        if (firstColumn >= int64_t(kBlockSize)) {
            continue;
        }
        uint32_t first = firstColumn <= 0 ? 0 : static_cast<uint32_t>(firstColumn);
        block->rows[row] ^= static_cast<uint16_t>(kPolygonFullRow << first);
    }
}

// The edges of a polygon of count points at points, closed from the last point to the first.
void polygonToggle(PolygonBlock* block, const uint8_t* points, uint32_t count) {
    if (count < 2) {
        return;
    }
    PolygonPoint first = polygonPointAt(*block, points);
    PolygonPoint previous = first;
    for (uint32_t i = 1; i < count; ++i) {
        PolygonPoint next = polygonPointAt(*block, points + size_t(i) * kPolygonPointBytes);
        polygonToggleEdge(block, previous, next);
        previous = next;
    }
    polygonToggleEdge(block, previous, first);
}

template <bool Colour> uint32_t polygonColourOf(uint32_t word) {
    if (Colour) {
        return (word >> 8) | 0xFF000000u;
    }
    return (((word >> 8) & 0xFF) * 257) >> 1;
}

// Writes the colour to the covered pixels of the block (every pixel when the mask is full).
template <bool Colour> void polygonPaint(const PolygonBlock& block, uint32_t colour, uint8_t* out) {
    uint16_t all = kPolygonFullRow;
    uint16_t any = 0;
    for (uint16_t row : block.rows) {
        all &= row;
        any |= row;
    }
    if (any == 0) {
        return;
    }
    constexpr uint32_t kPixelBytes = Colour ? 4 : 2;
    auto grey = static_cast<uint16_t>(colour);
    for (uint32_t row = 0; row < kBlockSize; ++row) {
        for (uint32_t column = 0; column < kBlockSize; ++column) {
            if (all != kPolygonFullRow && ((block.rows[row] >> column) & 1) == 0) {
                continue;
            }
            uint8_t* pixel = out + tiledPixelIndex(column, row, kLog2MinImageSize) * kPixelBytes;
            if (Colour) {
                std::memcpy(pixel, &colour, 4);
            } else {
                std::memcpy(pixel, &grey, 2);
            }
        }
    }
}

// The bytes a command at the walk's position takes, or 0 when it ends the walk (the end command, an
// unknown opcode, or a command that does not fit in the bytes left).
uint64_t polygonCommandBytes(const uint8_t* at, uint64_t left) {
    if (left < 4) {
        return 0;
    }
    uint64_t bytes = 0;
    switch (polygonWord(at) & 0xFF) {
    case kPolygonOpSkip:
        bytes = kPolygonSkipBytes;
        break;
    case kPolygonOpColour:
    case kPolygonOpMarker:
        bytes = 4;
        break;
    case kPolygonOpPointsSkipped:
    case kPolygonOpFill:
        if (left < kPolygonHeaderBytes) {
            return 0;
        }
        bytes = kPolygonHeaderBytes + uint64_t(polygonWord(at + 4)) * kPolygonPointBytes;
        break;
    default:
        return 0; // the end command, or an opcode above it
    }
    return bytes <= left ? bytes : 0;
}

template <bool Colour> void polygonBlock(TexgenKernelCall* call) {
    TexgenKernelJob* job = call->job;
    uint8_t* out = call->blockData[kKernelImageDestination];
    uint32_t pointer = job->params[kPolygonListPointer];
    if (out == nullptr || pointer >= kKernelParamPointers || job->paramPointers[pointer] == nullptr) {
        return;
    }
    const auto* at = static_cast<const uint8_t*>(job->paramPointers[pointer]);
    uint64_t left = job->params[kPolygonListBytes];
    const TexgenImage* destination = job->images[kKernelImageDestination];
    PolygonBlock block;
    block.scaleX = 65536.0f * static_cast<float>(1u << destination->log2Width);
    block.scaleY = 65536.0f * static_cast<float>(1u << destination->log2Height);
    block.firstCentreX = (int64_t(call->blockColumn) * kBlockSize << 16) + kPolygonHalfPixel;
    block.firstCentreY = (int64_t(call->blockRow) * kBlockSize << 16) + kPolygonHalfPixel;
    uint32_t colour = 0;
    for (uint64_t bytes = polygonCommandBytes(at, left); bytes != 0; bytes = polygonCommandBytes(at, left)) {
        uint32_t word = polygonWord(at);
        if ((word & 0xFF) == kPolygonOpColour) {
            colour = polygonColourOf<Colour>(word);
        } else if ((word & 0xFF) == kPolygonOpFill) {
            std::memset(block.rows, 0, sizeof(block.rows));
            polygonToggle(&block, at + kPolygonHeaderBytes, polygonWord(at + 4));
            polygonPaint<Colour>(block, colour, out);
        }
        at += bytes;
        left -= bytes;
    }
}

template <bool Colour> void polygonKernel(TexgenKernelCall* call) {
    if ((call->phase & kPhaseBlock) != 0) {
        polygonBlock<Colour>(call);
    }
}

} // namespace

void fillPolygonsGrey(TexgenKernelCall* call) {
    polygonKernel<false>(call);
}

void fillPolygonsColour(TexgenKernelCall* call) {
    polygonKernel<true>(call);
}

} // namespace vireo
