#pragma once
// Images and a job runner for the kernel tests: images that own 128-byte aligned pixels, pixel access by
// (x, y) through the tiled layout or linear rows, seeded random fills, and a runner that drives one job the
// way the runtime runs it alone on one thread (set-up, then every block with block rows outer, or one call
// of set-up and range over all blocks), optionally as several work items over parts of the image.

#include "proctex/kernels/KernelCall.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace vireo {

struct KernelTestImageFree {
    void operator()(uint8_t* p) const { std::free(p); }
};

// A TexgenImage with pixels of its own (zeroed).
class KernelTestImage {
public:
    KernelTestImage() = default;
    KernelTestImage(uint32_t log2Width, uint32_t log2Height, TexPixelFormat format) {
        reset(log2Width, log2Height, format);
    }

    void reset(uint32_t log2Width, uint32_t log2Height, TexPixelFormat format) {
        size_t bytes = static_cast<size_t>(texgenImageByteSize(log2Width, log2Height, format));
        size_t rounded = (bytes + 127) / 128 * 128;
        m_pixels.reset(static_cast<uint8_t*>(std::aligned_alloc(128, rounded)));
        std::memset(m_pixels.get(), 0, rounded);
        m_bytes = bytes;
        m_linearRows = (format & kTexFormatHostForm) != 0;
        image.pixels = m_pixels.get();
        image.log2Width = static_cast<uint8_t>(log2Width);
        image.log2Height = static_cast<uint8_t>(log2Height);
        image.format = format;
        image.referenceCount = 1;
    }

    uint32_t width() const { return 1u << image.log2Width; }
    uint32_t height() const { return 1u << image.log2Height; }
    size_t bytes() const { return m_bytes; }
    uint8_t* data() { return m_pixels.get(); }
    const uint8_t* data() const { return m_pixels.get(); }

    // Byte offset of pixel (x, y): tiled for working images, rows for images made in host form (a test may
    // set the host-form bit of a tiled image afterwards, for full-range values in the tiled layout).
    size_t offset(uint32_t x, uint32_t y) const {
        uint32_t shift = texFormatPixelShift(image.format);
        if (m_linearRows) {
            return (size_t(y) * width() + x) << shift;
        }
        return size_t(tiledPixelIndex(x, y, image.log2Width)) << shift;
    }
    uint16_t grey(uint32_t x, uint32_t y) const {
        uint16_t v;
        std::memcpy(&v, data() + offset(x, y), 2);
        return v;
    }
    void setGrey(uint32_t x, uint32_t y, uint16_t v) { std::memcpy(data() + offset(x, y), &v, 2); }
    const uint8_t* rgba(uint32_t x, uint32_t y) const { return data() + offset(x, y); }
    uint8_t* rgba(uint32_t x, uint32_t y) { return data() + offset(x, y); }
    uint8_t byte(uint32_t x, uint32_t y) const { return data()[offset(x, y)]; }

    // Random bytes; grey working images get 15-bit values.
    void fillRandom(uint32_t seed) {
        std::mt19937 random(seed);
        for (size_t i = 0; i < m_bytes; ++i) {
            data()[i] = static_cast<uint8_t>(random());
        }
        if ((image.format & kTexFormatVariantKeyMask) == kTexFormatGrey16 &&
            (image.format & kTexFormatHostForm) == 0) {
            for (size_t i = 1; i < m_bytes; i += 2) {
                data()[i] &= 0x7F;
            }
        }
    }

    TexgenImage image;

private:
    std::unique_ptr<uint8_t, KernelTestImageFree> m_pixels;
    size_t m_bytes = 0;
    bool m_linearRows = false;
};

// A job over images (null slots get an empty image without pixels, as the runtime's shared one).
struct KernelTestJob {
    KernelTestJob(uint32_t kernelId, TexgenKernel kernel, TexgenImage* destination,
                  TexgenImage* source1 = nullptr, TexgenImage* source2 = nullptr,
                  TexgenImage* source3 = nullptr) {
        job.kernelId = kernelId;
        job.kernel = kernel;
        TexgenImage* given[kKernelImageCount] = {destination, source1, source2, source3};
        for (uint32_t i = 0; i < kKernelImageCount; ++i) {
            job.images[i] = given[i] != nullptr ? given[i] : &empty;
        }
    }
    TexgenImage empty;
    TexgenKernelJob job;
};

// Runs a job alone: block-wise jobs get set-up and then every block (block rows outer); others one call with
// set-up and range over all blocks.
inline void runKernelTestJob(TexgenKernelJob* job, bool blockWise) {
    const TexgenImage* destination = job->images[0];
    uint32_t columns = tiledBlockColumns(destination->log2Width);
    uint32_t rows = tiledBlockRows(destination->log2Height);
    TexgenKernelCall call;
    call.job = job;
    if (blockWise) {
        call.phase = kPhaseSetup;
        job->kernel(&call);
        call.phase = kPhaseBlock;
        for (uint32_t row = 0; row < rows; ++row) {
            for (uint32_t column = 0; column < columns; ++column) {
                texgenFillBlockCall(&call, column, row);
                job->kernel(&call);
            }
        }
        return;
    }
    call.phase = kPhaseSetup | kPhaseRange;
    call.endBlockColumn = columns;
    call.endBlockRow = rows;
    job->kernel(&call);
}

// Runs a range job as set-up and then one work item per block row (split by rows) or column. Items by
// columns carry only their column words, as the runtime's items of a job split by block columns do.
inline void runKernelTestJobInParts(TexgenKernelJob* job, bool byRows) {
    job->splitMode = byRows ? kSplitBlockRows : kSplitBlockColumns;
    const TexgenImage* destination = job->images[0];
    uint32_t columns = tiledBlockColumns(destination->log2Width);
    uint32_t rows = tiledBlockRows(destination->log2Height);
    TexgenKernelCall call;
    call.job = job;
    call.phase = kPhaseSetup;
    job->kernel(&call);
    call.phase = kPhaseRange;
    uint32_t parts = byRows ? rows : columns;
    for (uint32_t part = parts; part-- > 0;) { // in reverse, so no part relies on an earlier one
        call.firstBlockColumn = byRows ? 0 : part;
        call.endBlockColumn = byRows ? columns : part + 1;
        call.firstBlockRow = byRows ? part : 0xDEAD;
        call.endBlockRow = byRows ? part + 1 : 0;
        job->kernel(&call);
    }
}

} // namespace vireo
