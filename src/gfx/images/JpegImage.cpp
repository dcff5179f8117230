// The JPEG reader and writer around libjpeg: the in-memory source and destination, the row order, and
// errors and warnings turned into a jump back to the caller, which destroys the codec and fails.

#include "gfx/images/JpegImage.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"

namespace vireo {

namespace {

// The encoder streams through one work buffer of this size.
constexpr size_t kJpegWorkBufferSize = 65535;
constexpr size_t kJpegWorkBufferAlignment = 16;

// The two bytes the source supplies once the data has run out: an end-of-image marker.
const JOCTET kJpegFakeEndOfImage[2] = {0xFF, JPEG_EOI};

// The library's standard error manager with a jump back to the codec's caller.
struct JpegErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

void jpegReportMessage(j_common_ptr codec) {
    char text[JMSG_LENGTH_MAX];
    (*codec->err->format_message)(codec, text);
    char line[JMSG_LENGTH_MAX + 32];
    std::snprintf(line, sizeof(line), "JPEG image: %s", text);
    VIREO_REPORT_ERROR(line);
}

// Reports the library's message, then jumps back; nothing of ours with a destructor lies in between.
[[noreturn]] void jpegErrorExit(j_common_ptr codec) {
    (*codec->err->output_message)(codec);
    longjmp(reinterpret_cast<JpegErrorManager*>(codec->err)->jump, 1);
}

// A warning (level -1) means damaged data: premature end, corrupt entropy data, extraneous bytes. The
// decode ends as an error rather than yielding a picture with made-up rows. An unknown JFIF revision only
// describes the header and is let through; trace messages (level 0 and above) are dropped.
void jpegEmitMessage(j_common_ptr codec, int level) {
    if (level >= 0 || codec->err->msg_code == JWRN_JFIF_MAJOR)
        return;
    jpegErrorExit(codec);
}

void jpegInstallErrorManager(JpegErrorManager& manager) {
    jpeg_std_error(&manager.base);
    manager.base.error_exit = &jpegErrorExit;
    manager.base.output_message = &jpegReportMessage;
    manager.base.emit_message = &jpegEmitMessage;
}

// ---- the memory source ----

void jpegInitSource(j_decompress_ptr) {}
void jpegTermSource(j_decompress_ptr) {}

// Only called once the bytes are exhausted.
boolean jpegFillInputAtEnd(j_decompress_ptr decompressor) {
    WARNMS(decompressor, JWRN_JPEG_EOF);
    decompressor->src->next_input_byte = kJpegFakeEndOfImage;
    decompressor->src->bytes_in_buffer = sizeof(kJpegFakeEndOfImage);
    return TRUE;
}

void jpegSkipInput(j_decompress_ptr decompressor, long count) {
    if (count <= 0)
        return;
    jpeg_source_mgr* source = decompressor->src;
    while (size_t(count) > source->bytes_in_buffer) {
        count -= long(source->bytes_in_buffer);
        jpegFillInputAtEnd(decompressor);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

// ---- decoding ----

// Copies scanline k (components bytes a pixel) into row height-1-k of out.
void jpegStoreLine(const JSAMPLE* line, int components, ImageView& out, JDIMENSION k) {
    uint8_t* row = out.data + ptrdiff_t(out.height - 1 - int32_t(k)) * out.pitch;
    const bool rgba = out.format == kTextureFormatR8G8B8A8;
    const int32_t outBytes = rgba ? 4 : 3;
    for (int32_t x = 0; x < out.width; ++x, row += outBytes, line += components) {
        row[0] = line[0];
        row[1] = components == 3 ? line[1] : line[0];
        row[2] = components == 3 ? line[2] : line[0];
        if (rgba)
            row[3] = 0xFF;
    }
}

// Runs the libjpeg read; false on any library error or warning. out is the caller's, so that a jump back
// leaves its storage for the caller to release.
bool jpegDecode(jpeg_decompress_struct& decompressor, JpegErrorManager& errors, const uint8_t* bytes,
                size_t size, bool rgbaOrder, ImageView& out) {
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&decompressor);
    decompressor.mem->max_memory_to_use = kJpegDecoderMemoryLimit;
    setupJpegMemorySource(&decompressor, bytes, size);
    jpeg_read_header(&decompressor, TRUE);
    if (decompressor.num_components != 1 && decompressor.num_components != 3) {
        VIREO_REPORT_ERROR("JPEG image: only grey and RGB images are read");
        return false;
    }
    if (decompressor.image_width == 0 || decompressor.image_height == 0 ||
        decompressor.image_width > 0x7FFFFFFFu || decompressor.image_height > 0x7FFFFFFFu ||
        !isImageSizeRepresentable(int32_t(decompressor.image_width), int32_t(decompressor.image_height))) {
        VIREO_REPORT_ERROR("JPEG image: the image is larger than an image may be");
        return false;
    }
    jpeg_start_decompress(&decompressor);
    const int components = decompressor.output_components;
    if (components != 1 && components != 3) {
        VIREO_REPORT_ERROR("JPEG image: only grey and RGB images are read");
        return false;
    }
    const JDIMENSION rowBytes = decompressor.output_width * JDIMENSION(components);
    out.initWithStorage(int32_t(decompressor.output_width), int32_t(decompressor.output_height),
                        rgbaOrder ? kTextureFormatR8G8B8A8 : kTextureFormatR8G8B8);
    if (out.data == nullptr)
        return false;
    JSAMPARRAY line = (*decompressor.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decompressor),
                                                        JPOOL_IMAGE, rowBytes, 1);
    while (decompressor.output_scanline < decompressor.output_height) {
        const JDIMENSION k = decompressor.output_scanline;
        if (jpeg_read_scanlines(&decompressor, line, 1) != 1)
            return false;
        jpegStoreLine(line[0], components, out, k);
    }
    jpeg_finish_decompress(&decompressor);
    return true;
}

// ---- encoding ----

struct JpegMemoryDestination {
    jpeg_destination_mgr base;
    uint8_t* buffer;
    DynamicArray<uint8_t>* out;
    size_t lastBufferBytes;
};

void jpegAppend(DynamicArray<uint8_t>& out, const uint8_t* bytes, size_t count) {
    const size_t at = out.size();
    out.resizeUninitialized(at + count, true);
    std::memcpy(out.data() + at, bytes, count);
}

void jpegInitDestination(j_compress_ptr compressor) {
    auto* destination = reinterpret_cast<JpegMemoryDestination*>(compressor->dest);
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = kJpegWorkBufferSize;
}

boolean jpegEmptyOutputBuffer(j_compress_ptr compressor) {
    auto* destination = reinterpret_cast<JpegMemoryDestination*>(compressor->dest);
    jpegAppend(*destination->out, destination->buffer, kJpegWorkBufferSize);
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = kJpegWorkBufferSize;
    return TRUE;
}

void jpegTermDestination(j_compress_ptr compressor) {
    auto* destination = reinterpret_cast<JpegMemoryDestination*>(compressor->dest);
    destination->lastBufferBytes = kJpegWorkBufferSize - destination->base.free_in_buffer;
}

bool jpegEncode(jpeg_compress_struct& compressor, JpegErrorManager& errors,
                JpegMemoryDestination& destination, const ImageView& rgb, int32_t quality) {
    if (setjmp(errors.jump))
        return false;
    jpeg_create_compress(&compressor);
    compressor.dest = &destination.base;
    compressor.image_width = JDIMENSION(rgb.width);
    compressor.image_height = JDIMENSION(rgb.height);
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, quality, FALSE);
    jpeg_start_compress(&compressor, TRUE);
    for (int32_t y = rgb.height - 1; y >= 0; --y) {
        JSAMPROW row = rgb.data + ptrdiff_t(y) * rgb.pitch;
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    return true;
}

} // namespace

void setupJpegMemorySource(jpeg_decompress_struct* decompressor, const uint8_t* bytes, size_t size) {
    if (decompressor->src == nullptr)
        decompressor->src = static_cast<jpeg_source_mgr*>((*decompressor->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(decompressor), JPOOL_PERMANENT, sizeof(jpeg_source_mgr)));
    jpeg_source_mgr* source = decompressor->src;
    source->init_source = &jpegInitSource;
    source->fill_input_buffer = &jpegFillInputAtEnd;
    source->skip_input_data = &jpegSkipInput;
    source->resync_to_restart = &jpeg_resync_to_restart;
    source->term_source = &jpegTermSource;
    source->next_input_byte = bytes;
    source->bytes_in_buffer = size;
}

bool readJpegImage(const uint8_t* bytes, size_t size, bool rgbaOrder, ImageView& out) {
    out = ImageView{};
    if (bytes == nullptr || size == 0) {
        VIREO_REPORT_ERROR("JPEG image: no data");
        return false;
    }
    jpeg_decompress_struct decompressor{};
    JpegErrorManager errors{};
    jpegInstallErrorManager(errors);
    decompressor.err = &errors.base;
    const bool decoded = jpegDecode(decompressor, errors, bytes, size, rgbaOrder, out);
    jpeg_destroy_decompress(&decompressor);
    if (!decoded)
        out.releaseStorage();
    return decoded;
}

bool writeJpegImage(const ImageView& view, DynamicArray<uint8_t>& out, int32_t quality) {
    if (view.data == nullptr || view.width <= 0 || view.height <= 0)
        return false;
    ImageView rgb;
    rgb.initWithStorage(view.width, view.height, kTextureFormatR8G8B8);
    if (rgb.data == nullptr)
        return false;
    rgb.copyFrom(view, kPixelScaleNone);
    auto* buffer = static_cast<uint8_t*>(
        VIREO_MALLOC_ALIGNED(kMemLabelImage, kJpegWorkBufferSize, kJpegWorkBufferAlignment));
    const size_t startSize = out.size();
    JpegMemoryDestination destination{};
    destination.base.init_destination = &jpegInitDestination;
    destination.base.empty_output_buffer = &jpegEmptyOutputBuffer;
    destination.base.term_destination = &jpegTermDestination;
    destination.buffer = buffer;
    destination.out = &out;
    jpeg_compress_struct compressor{};
    JpegErrorManager errors{};
    jpegInstallErrorManager(errors);
    compressor.err = &errors.base;
    bool written = buffer != nullptr && jpegEncode(compressor, errors, destination, rgb, quality);
    jpeg_destroy_compress(&compressor);
    if (written)
        jpegAppend(out, buffer, destination.lastBufferBytes);
    else
        out.resizeUninitialized(startSize);
    VIREO_FREE(kMemLabelImage, buffer);
    rgb.releaseStorage();
    return written;
}

} // namespace vireo
