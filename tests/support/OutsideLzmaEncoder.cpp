/*
 * Makes LZMA test data by running the xz command on a temporary file and reading its result back,
 * and offers helpers to alter a stream's size field and to generate input. Input and output share
 * one fresh folder, which is removed on success and on failure alike once it has been made.
 */
#include "support/OutsideLzmaEncoder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace vireo {

namespace {

bool outsideLzmaWriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    // fclose is called first, so the file is closed even after a short write. Its result counts
    // because buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && written;
}

bool outsideLzmaReadFile(const std::string& path, DynamicArray<uint8_t>& out) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    uint8_t buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        const size_t at = out.size();
        out.resize(at + got);
        std::copy(buffer, buffer + got, out.data() + at);
    }
    std::fclose(file);
    return true;
}

} // namespace

bool encodeLzmaWithOutsideEncoder(const DynamicArray<uint8_t>& bytes, DynamicArray<uint8_t>& out,
                                  int preset) {
    out.clear();
    char folderTemplate[] = "/tmp/vireo-lzma-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr) {
        return false;
    }
    const std::string folder = folderTemplate;
    const std::string input = folder + "/input";
    const std::string output = folder + "/input.lzma";
    bool made = outsideLzmaWriteFile(input, bytes.data(), bytes.size());
    if (made) {
        // -k keeps the input and -f overwrites; xz names its result by adding .lzma to the input
        // name.
        const std::string command =
            "xz --format=lzma -" + std::to_string(preset) + " -k -f -q '" + input + "' 2>/dev/null";
        made = std::system(command.c_str()) == 0 && outsideLzmaReadFile(output, out);
    }
    // Files go first, because rmdir removes only an empty folder.
    std::remove(output.c_str());
    std::remove(input.c_str());
    rmdir(folder.c_str());
    if (!made) {
        out.clear();
    }
    return made;
}

// In the .lzma header one properties byte and four dictionary-size bytes precede this
// little-endian field, so it fills bytes 5 to 12 and the stream must hold at least 13.
void setLzmaStreamHeaderSize(DynamicArray<uint8_t>& stream, uint64_t size) {
    for (int i = 0; i < 8; ++i) {
        stream[5 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
    }
}

DynamicArray<uint8_t> makeCompressibleTestBytes(uint32_t size, uint32_t seed) {
    static const char* const words[] = {"vireo ", "archive ", "page ", "stream ", "bundle ", "cache "};
    DynamicArray<uint8_t> out;
    out.resize(size);
    uint32_t state = seed * 2654435761u + 1;
    uint32_t position = 0;
    while (position < size) {
        // Unsigned wraparound makes the sequence repeatable for a seed. The state stays fixed
        // during a word, so when its low three bits are 0, which happens at every eighth word, the
        // whole word becomes one repeated byte.
        state = state * 1664525u + 1013904223u;
        const char* word = words[(state >> 16) % 6];
        for (const char* c = word; *c != 0 && position < size; ++c) {
            out[position++] =
                (state & 0x7) == 0 ? static_cast<uint8_t>(state >> 24) : static_cast<uint8_t>(*c);
        }
    }
    return out;
}

} // namespace vireo
