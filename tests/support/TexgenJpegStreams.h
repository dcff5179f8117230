#pragma once
// JPEG streams for the texture runtime's decoder tests, benchmark and fuzz seeds, encoded by libjpeg-turbo
// (its IJG interface, which sets restart intervals), and libjpeg-turbo's own decode of a stream through
// TurboJPEG with the accurate integer DCT and chroma replication (no smoothing upsampler), as the reference.
// Also a test picture and the runner of the decoder kernel with its scratch images.

#include "proctex/kernels/ImageStreamKernel.h"
#include "support/TexgenKernelImages.h"

#include <jpeglib.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vireo {

// How a test stream is encoded.
struct TestJpegForm {
    uint32_t components = 3;       // 1 grey, 3 YCbCr
    uint32_t lumaH = 1, lumaV = 1; // luma sampling factors (chroma 1 x 1): 1 x 1 is 4:4:4, 2 x 2 is 4:2:0
    int quality = 90;
    uint32_t restartMcus = 0; // restart interval in MCUs, 0 for none
};

// A picture with smooth areas, edges and noise as R, G, B rows (or grey rows with one component).
inline std::vector<uint8_t> testJpegPicture(uint32_t width, uint32_t height, uint32_t components,
                                            uint32_t seed = 7) {
    std::vector<uint8_t> pixels(size_t(width) * height * components);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            int noise = int(seed >> 27) - 16;
            int v[3] = {int(128 + 90 * std::sin(x * 0.05) * std::cos(y * 0.031)) + noise,
                        ((x / 13 + y / 9) & 1) ? 210 - int(x & 63) : 30 + int(y & 31),
                        int(100 + 80 * std::cos(x * 0.11 + y * 0.07)) + noise / 2};
            for (uint32_t c = 0; c < components; ++c) {
                pixels[(size_t(y) * width + x) * components + c] =
                    uint8_t(v[c] < 0 ? 0 : (v[c] > 255 ? 255 : v[c]));
            }
        }
    }
    return pixels;
}

inline std::vector<uint8_t> encodeTestJpeg(const uint8_t* pixels, uint32_t width, uint32_t height,
                                           const TestJpegForm& form) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = int(form.components);
    cinfo.in_color_space = form.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, form.quality, TRUE);
    cinfo.comp_info[0].h_samp_factor = int(form.lumaH);
    cinfo.comp_info[0].v_samp_factor = int(form.lumaV);
    for (int c = 1; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.restart_interval = form.restartMcus;
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = size_t(width) * form.components;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// libjpeg-turbo's decode as RGBX rows (grey repeated into R, G and B), empty when it refuses the stream.
inline std::vector<uint8_t> referenceDecodeJpeg(const std::vector<uint8_t>& stream, uint32_t* width,
                                                uint32_t* height) {
    tjhandle handle = tjInitDecompress();
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    std::vector<uint8_t> out;
    if (tjDecompressHeader3(handle, stream.data(), static_cast<unsigned long>(stream.size()), &w, &h,
                            &subsampling, &colourspace) == 0) {
        out.resize(size_t(w) * h * 4);
        if (tjDecompress2(handle, stream.data(), static_cast<unsigned long>(stream.size()), out.data(), w, 0,
                          h, TJPF_RGBX, TJFLAG_ACCURATEDCT | TJFLAG_FASTUPSAMPLE) != 0) {
            out.clear();
        }
    }
    tjDestroy(handle);
    *width = uint32_t(w);
    *height = uint32_t(h);
    return out;
}

// The decoder's job with its scratch images; the stream must outlive it.
struct ImageStreamTestJob {
    ImageStreamTestJob(const uint8_t* data, uint32_t length, TexgenImage* destination, bool probe = false)
        : huffman(8, 10, kTexFormatGrey16), tables(5, 5, kTexFormatGrey16), markers(5, 5, kTexFormatGrey16),
          job(kKernelDecodeImageStream, decodeImageStream, destination, &huffman.image, &tables.image,
              &markers.image) {
        job.job.paramPointers[0] = const_cast<uint8_t*>(data);
        job.job.paramPointers[1] = &width;
        job.job.paramPointers[2] = &height;
        job.job.params[kImageStreamData] = 0;
        job.job.params[kImageStreamLength] = length;
        job.job.params[kImageStreamProbe] = probe ? 1 : 0;
        job.job.params[kImageStreamWidthOut] = 1;
        job.job.params[kImageStreamHeightOut] = 2;
    }
    // Set-up, then block rows in items of the given sizes (cycled) from the bottom up; {} runs one call.
    void run(const std::vector<uint32_t>& itemRows = {}) {
        if (itemRows.empty()) {
            runKernelTestJob(&job.job, false);
            return;
        }
        job.job.splitMode = kSplitBlockRows;
        const TexgenImage* destination = job.job.images[0];
        uint32_t rows = tiledBlockRows(destination->log2Height);
        std::vector<std::pair<uint32_t, uint32_t>> items;
        for (uint32_t row = 0, i = 0; row < rows; ++i) {
            uint32_t n = std::min(itemRows[i % itemRows.size()], rows - row);
            items.push_back({row, row + n});
            row += n;
        }
        TexgenKernelCall call;
        call.job = &job.job;
        call.phase = kPhaseSetup;
        job.job.kernel(&call);
        call.phase = kPhaseRange;
        for (size_t i = items.size(); i-- > 0;) {
            call.firstBlockColumn = 0;
            call.endBlockColumn = tiledBlockColumns(destination->log2Width);
            call.firstBlockRow = items[i].first;
            call.endBlockRow = items[i].second;
            job.job.kernel(&call);
        }
    }
    KernelTestImage huffman, tables, markers;
    KernelTestJob job;
    uint32_t width = 0, height = 0;
};

} // namespace vireo
