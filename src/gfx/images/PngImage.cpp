// The PNG reader and writer around libpng: transformations, row order, in-memory source and sink, and
// errors returned through the library's jump buffer.

#include "gfx/images/PngImage.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/log/Log.h"

namespace vireo {

namespace {

// The display gamma that files with a gAMA chunk are corrected to.
constexpr double kPngDisplayGamma = 2.2;
constexpr size_t kPngOutputReserve = 4096;

// Read cursor that libpng hands back through its io pointer. next and remaining move together, so
// remaining is the byte count from next to the end; the struct must outlive the decode.
struct PngMemorySource {
    const uint8_t* next;
    size_t remaining;
};

// A request past the end of the data is an error: the decoder must not go on over bytes never written.
void pngReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngMemorySource*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below runs only when enough bytes are left.
    if (count > source->remaining)
        png_error(png, "the data ends early");
    std::memcpy(out, source->next, count);
    source->next += count;
    source->remaining -= count;
}

// snprintf cuts a long message to fit the buffer and still terminates it.
void pngReport(const char* text) {
    char line[256];
    std::snprintf(line, sizeof(line), "PNG image: %s", text);
    VIREO_REPORT_ERROR(line);
}

// Warnings describe damage the library repaired or ignored (an ancillary chunk's CRC, an odd profile): the
// picture still decodes, so they are not reported.
void pngIgnoreWarning(png_structp, png_const_charp) {}
// Reports the library's message, then jumps back to the codec's caller.
void pngReportError(png_structp png, png_const_charp message) {
    pngReport(message != nullptr ? message : "the library failed");
    // libpng requires that an error handler never returns. The jump makes setjmp in pngDecode or
    // pngEncode yield 1, and that function then returns false.
    png_longjmp(png, 1);
}

void pngAppendToBuffer(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<DynamicArray<uint8_t>*>(png_get_io_ptr(png));
    // The write position is kept as an offset because resize may move the storage; the pointer is
    // taken again afterwards. Bytes already in the buffer stay in front.
    const size_t at = out->size();
    out->resize(at + count);
    std::memcpy(out->data() + at, data, count);
}

// With a null flush function libpng would install its own, which treats the io pointer as a stdio
// file.
void pngFlushNothing(png_structp) {}

// Returns the number of interlace passes.
int pngAskForByteLayout(png_structp png, png_infop info, bool rgbaOrder) {
    // Turns every colour type into four 8-bit channels. It must run after png_read_info, which
    // supplies the type, and before any row is read. A 1-bit grey file is expanded to 8 bits,
    // copied to red, green and blue, then given a filler byte: 4 bytes a pixel.
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    png_set_strip_16(png);
    png_set_packing(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_expand(png);
    // Packing alone would leave 1-bit samples as 0 and 1; expanding scales them to 0 and 255.
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand(png);
    // A transparency chunk becomes a full alpha channel, so such files need no filler.
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Files with alpha and files without it are handled apart: the swap moves existing alpha to
    // the front, while the filler adds an opaque 0xFF only where alpha is absent. Both must follow
    // rgbaOrder.
    if (!rgbaOrder)
        png_set_swap_alpha(png);
    png_set_filler(png, 0xFF, rgbaOrder ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    double fileGamma = 0.0;
    // Files without the chunk are left uncorrected. A file gamma of 0.45455 times 2.2 is about 1,
    // which also needs no change.
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, kPngDisplayGamma, fileGamma);
    // Gives 7 passes for an interlaced file and 1 otherwise. It must precede png_read_update_info,
    // which makes png_get_rowbytes report the transformed row size.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return passes;
}

// Runs the libpng read; false on any library error. rows and out are owned by the caller so that a jump
// back leaves nothing behind.
bool pngDecode(png_structp png, png_infop info, PngMemorySource& source, bool rgbaOrder, ImageView& out,
               std::vector<png_bytep>& rows) {
    // setjmp returns 0 on the first call; a library error later in this function comes back here
    // with 1. The jump skips destructors, so keep locals that own memory out of this function.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &source, &pngReadFromMemory);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    // The unsigned limits are tested first so that the casts to int32_t cannot turn negative.
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu ||
        !isImageSizeRepresentable(int32_t(width), int32_t(height))) {
        pngReport("the image is larger than an image may be");
        return false;
    }
    const int passes = pngAskForByteLayout(png, info, rgbaOrder);
    // The rows below are allocated at 4 bytes a pixel, so a wider libpng row would run past them:
    // a width of 100 must give exactly 400.
    if (png_get_rowbytes(png, info) != size_t(width) * 4) {
        pngReport("the pixel layout cannot be made four bytes a pixel");
        return false;
    }
    out.initWithStorage(int32_t(width), int32_t(height),
                        rgbaOrder ? kTextureFormatR8G8B8A8 : kTextureFormatA8R8G8B8);
    if (out.data == nullptr)
        return false;
    rows.resize(height);
    // Row pointers run backwards to store the bottom row first: with height 3, file row 0 goes to
    // storage row 2 and file row 2 to storage row 0.
    for (png_uint_32 k = 0; k < height; ++k)
        rows[k] = out.data + size_t(height - 1 - k) * size_t(out.pitch);
    // Every pass visits all rows and fills in more of their pixels, so the same pointers and
    // contents must persist between passes.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows.data(), nullptr, height);
    // Reads on to the end chunk, so data cut off after the last pixel row still fails.
    png_read_end(png, nullptr);
    return true;
}

bool pngEncode(png_structp png, png_infop info, const ImageView& rows, bool rgb, DynamicArray<uint8_t>& out) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &out, &pngAppendToBuffer, &pngFlushNothing);
    // Level 1 favours speed over size.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(rows.width), png_uint_32(rows.height), 8,
                 rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Storage is bottom row first and PNG is top row first, so rows are written from the last one
    // down.
    for (int32_t y = rows.height - 1; y >= 0; --y)
        png_write_row(png, rows.data + ptrdiff_t(y) * rows.pitch);
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool readPngImage(const uint8_t* bytes, size_t size, bool rgbaOrder, ImageView& out) {
    out = ImageView{};
    // The size test must come first, because png_sig_cmp reads 8 bytes.
    if (bytes == nullptr || size < 8 || png_sig_cmp(bytes, 0, 8) != 0) {
        pngReport("the data does not start with the PNG signature");
        return false;
    }
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &pngReportError, &pngIgnoreWarning);
    if (png == nullptr) {
        pngReport("the library could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        pngReport("the library could not start");
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // The cursor starts at the signature again, since libpng reads and checks it itself.
    PngMemorySource source{bytes, size};
    std::vector<png_bytep> rows;
    const bool decoded = pngDecode(png, info, source, rgbaOrder, out, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    // A failure may come after storage was allocated and partly filled, so that image is dropped.
    if (!decoded)
        out.releaseStorage();
    return decoded;
}

bool writePngImage(const ImageView& view, DynamicArray<uint8_t>& out) {
    if (view.data == nullptr)
        return false;
    const bool rgb = view.format == kTextureFormatR8G8B8 || view.format == kTextureFormatR5G6B5 ||
                     view.format == kTextureFormatB8G8R8;
    ImageView rows;
    rows.initWithStorage(view.width, view.height, rgb ? kTextureFormatR8G8B8 : kTextureFormatR8G8B8A8);
    if (rows.data == nullptr)
        return false;
    // Copying into a view of our own gives the 3 or 4 byte pixels the encoder declares, whatever
    // the layout or pitch of the source view.
    rows.copyFrom(view, kPixelScaleNone);
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &pngReportError, &pngIgnoreWarning);
    // Chained so that one cleanup path serves all cases: a null png gives a null info, and
    // encoding is skipped.
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info != nullptr) {
        out.reserve(out.size() + kPngOutputReserve);
        written = pngEncode(png, info, rows, rgb, out);
    }
    if (png != nullptr)
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    rows.releaseStorage();
    return written && out.size() > 0;
}

} // namespace vireo
