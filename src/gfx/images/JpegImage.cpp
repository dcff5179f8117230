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

// The library's standard error manager with a jump back to the codec's caller, and the decode's record of
// where the image data ran out.
struct JpegErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    // The bytes being decoded (to tell where the data ended).
    const uint8_t* bytes;
    size_t size;
    // Set once the header is read: data that runs out from there on keeps the rows that arrived.
    bool inImageData;
    // Where the first scan's data starts, as an offset into the bytes.
    size_t scanStart;
    // The data ran out: the scan and the iMCU row that were being decoded, and whether any byte of that
    // scan's data had arrived.
    bool dataEnded;
    int endScan;
    JDIMENSION endRow;
    bool endScanHadData;
    // The first early-end message of the library, for the warning.
    bool truncated;
    char truncationText[JMSG_LENGTH_MAX];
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

// How far into the bytes the source has handed data to the library; the whole size once it supplies its
// made-up end marker.
size_t jpegConsumedBytes(const JpegErrorManager& errors, j_decompress_ptr decompressor) {
    const jpeg_source_mgr* source = decompressor->src;
    if (source->next_input_byte < errors.bytes || source->next_input_byte > errors.bytes + errors.size)
        return errors.size;
    return size_t(source->next_input_byte - errors.bytes);
}

// Notes where the image data ran out. The Huffman decoder says so itself when it needs bits past a
// marker (JWRN_HIT_MARKER: from there on it makes up empty blocks); the source runs dry earlier than
// that (JWRN_JPEG_EOF), while the decoder reads ahead, so only the decoder's word marks the rows lost.
void jpegNoteDataEnd(JpegErrorManager& errors, j_decompress_ptr decompressor, int code) {
    if (!errors.truncated) {
        errors.truncated = true;
        (*errors.base.format_message)(reinterpret_cast<j_common_ptr>(decompressor), errors.truncationText);
    }
    if (code != JWRN_HIT_MARKER || errors.dataEnded)
        return;
    errors.dataEnded = true;
    errors.endScan = decompressor->input_scan_number;
    errors.endRow = decompressor->input_iMCU_row;
    // A marker hit by the decoder was read whole; the made-up end marker is not part of the bytes.
    size_t consumed = jpegConsumedBytes(errors, decompressor);
    if (code == JWRN_HIT_MARKER && consumed < errors.size)
        consumed = consumed >= 2 ? consumed - 2 : 0;
    errors.endScanHadData = errors.endScan > 1 || errors.endRow > 0 || consumed > errors.scanStart;
}

// A warning (level -1) means damaged data. Data that ends early inside the image is noted and the decode
// goes on (jpegNoteDataEnd); data that ends inside the header, and every other warning (corrupt entropy
// data, extraneous bytes, a bad progression), ends the decode as an error rather than yielding a picture
// with made-up rows. An unknown JFIF revision only describes the header and is let through; trace
// messages (level 0 and above) are dropped.
void jpegEmitMessage(j_common_ptr codec, int level) {
    const int code = codec->err->msg_code;
    if (level >= 0 || code == JWRN_JFIF_MAJOR)
        return;
    auto* errors = reinterpret_cast<JpegErrorManager*>(codec->err);
    if (errors->inImageData && codec->is_decompressor && (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF)) {
        jpegNoteDataEnd(*errors, reinterpret_cast<j_decompress_ptr>(codec), code);
        return;
    }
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

// The most scanlines one read asks for: the library hands out at most an iMCU row's lines a call, and
// sixteen covers the tallest one (two rows of 8 x 8 blocks).
constexpr JDIMENSION kJpegLinesPerRead = 16;

// Decodes the file's lines from output_scanline up to (not including) end straight into their rows of out
// (line k is row height-1-k), several a call; false when the library hands out no line.
bool jpegReadLinesInto(jpeg_decompress_struct& decompressor, ImageView& out, JDIMENSION end) {
    JSAMPROW rows[kJpegLinesPerRead];
    const JDIMENSION first = decompressor.output_scanline;
    const JDIMENSION count = end - first < kJpegLinesPerRead ? end - first : kJpegLinesPerRead;
    for (JDIMENSION i = 0; i < count; ++i)
        rows[i] = out.data + ptrdiff_t(out.height - 1 - int32_t(first + i)) * out.pitch;
    return jpeg_read_scanlines(&decompressor, rows, count) != 0;
}

// Fills the file's rows from first on (image rows height-1-first down to 0) with the missing-row grey.
void jpegFillMissingRows(ImageView& out, JDIMENSION first) {
    const bool rgba = out.format == kTextureFormatR8G8B8A8;
    const int32_t outBytes = rgba ? 4 : 3;
    for (int32_t y = out.height - 1 - int32_t(first); y >= 0; --y) {
        uint8_t* row = out.data + ptrdiff_t(y) * out.pitch;
        for (int32_t x = 0; x < out.width; ++x, row += outBytes) {
            row[0] = row[1] = row[2] = kJpegMissingRowValue;
            if (rgba)
                row[3] = 0xFF;
        }
    }
}

// The file rows that hold data which arrived: every row when the data lasted (or ran out after the first
// scan, which reaches every row), else the rows up to the end of the iMCU row in which it ran out.
JDIMENSION jpegRowsArrived(const jpeg_decompress_struct& decompressor, const JpegErrorManager& errors) {
    if (!errors.dataEnded || errors.endScan > 1)
        return decompressor.output_height;
    const uint64_t rowsPerIMcu =
        uint64_t(decompressor.max_v_samp_factor) * uint64_t(decompressor.min_DCT_scaled_size);
    const uint64_t rows = (uint64_t(errors.endRow) + 1) * rowsPerIMcu;
    return rows < decompressor.output_height ? JDIMENSION(rows) : decompressor.output_height;
}

// The header's checks: Huffman coding, the component count, and a size an image may have and the caller
// takes. Arithmetic coding is refused, as the library release this reader is written for refuses it: its
// decoder reads zeros past the end of the data by rule, so a few hundred bytes stand for a picture of any
// size, and no early end could be told from a complete file.
bool jpegCheckHeader(const jpeg_decompress_struct& decompressor, int32_t maxSide) {
    if (decompressor.arith_code) {
        VIREO_REPORT_ERROR("JPEG image: arithmetic-coded images are not read");
        return false;
    }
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
    if (maxSide <= 0 || decompressor.image_width > JDIMENSION(maxSide) ||
        decompressor.image_height > JDIMENSION(maxSide)) {
        char line[128];
        std::snprintf(line, sizeof(line), "JPEG image: %u x %u pixels is larger than the %d allowed here",
                      unsigned(decompressor.image_width), unsigned(decompressor.image_height), int(maxSide));
        VIREO_REPORT_ERROR(line);
        return false;
    }
    return true;
}

// The warning for a picture whose data ran out: the library's message and the rows kept.
void jpegReportTruncation(const JpegErrorManager& errors, JDIMENSION kept, JDIMENSION height) {
    char line[JMSG_LENGTH_MAX + 96];
    std::snprintf(line, sizeof(line), "JPEG image: %s; %u of %u rows arrived, the rest is filled",
                  errors.truncationText, unsigned(kept), unsigned(height));
    VIREO_REPORT_WARNING(line);
}

// Runs the libjpeg read; false on any library error. The lines are decoded into their rows until the data
// has run out (the rows past it are filled, not decoded), then the decode is left unfinished. out is the
// caller's, so that a jump back leaves its storage for the caller to release.
bool jpegDecode(jpeg_decompress_struct& decompressor, JpegErrorManager& errors, const uint8_t* bytes,
                size_t size, bool rgbaOrder, int32_t maxSide, ImageView& out, JpegReadResult& result) {
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&decompressor);
    decompressor.mem->max_memory_to_use = kJpegDecoderMemoryLimit;
    setupJpegMemorySource(&decompressor, bytes, size);
    jpeg_read_header(&decompressor, TRUE);
    if (!jpegCheckHeader(decompressor, maxSide))
        return false;
    // The library writes the image's own layout (grey spread to R = G = B, alpha 255 in the RGBA form), so
    // every line is decoded straight into its row.
    decompressor.out_color_space = rgbaOrder ? JCS_EXT_RGBA : JCS_EXT_RGB;
    errors.inImageData = true;
    errors.scanStart = jpegConsumedBytes(errors, &decompressor);
    jpeg_start_decompress(&decompressor);
    if (decompressor.output_components != (rgbaOrder ? 4 : 3)) {
        VIREO_REPORT_ERROR("JPEG image: only grey and RGB images are read");
        return false;
    }
    out.initWithStorage(int32_t(decompressor.output_width), int32_t(decompressor.output_height),
                        rgbaOrder ? kTextureFormatR8G8B8A8 : kTextureFormatR8G8B8);
    if (out.data == nullptr)
        return false;
    while (decompressor.output_scanline < jpegRowsArrived(decompressor, errors)) {
        if (!jpegReadLinesInto(decompressor, out, jpegRowsArrived(decompressor, errors)))
            return false;
    }
    if (errors.dataEnded && !errors.endScanHadData) {
        char line[JMSG_LENGTH_MAX + 32];
        std::snprintf(line, sizeof(line), "JPEG image: %s (no image data)", errors.truncationText);
        VIREO_REPORT_ERROR(line);
        return false;
    }
    // A read may hand out lines of the iMCU row in which the data ran out; they count as arrived.
    const JDIMENSION arrived = jpegRowsArrived(decompressor, errors);
    const JDIMENSION kept = decompressor.output_scanline < arrived ? decompressor.output_scanline : arrived;
    result.decodedRows = int32_t(kept);
    result.truncated = errors.truncated;
    if (errors.truncated) {
        jpegFillMissingRows(out, kept);
        jpegReportTruncation(errors, kept, decompressor.output_height);
        return true;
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

bool readJpegImage(const uint8_t* bytes, size_t size, bool rgbaOrder, int32_t maxSide, ImageView& out,
                   JpegReadResult* result) {
    out = ImageView{};
    JpegReadResult decodeResult;
    if (result != nullptr)
        *result = decodeResult;
    if (bytes == nullptr || size == 0) {
        VIREO_REPORT_ERROR("JPEG image: no data");
        return false;
    }
    jpeg_decompress_struct decompressor{};
    JpegErrorManager errors{};
    jpegInstallErrorManager(errors);
    errors.bytes = bytes;
    errors.size = size;
    decompressor.err = &errors.base;
    const bool decoded = jpegDecode(decompressor, errors, bytes, size, rgbaOrder, maxSide, out, decodeResult);
    jpeg_destroy_decompress(&decompressor);
    if (!decoded)
        out.releaseStorage();
    else if (result != nullptr)
        *result = decodeResult;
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
