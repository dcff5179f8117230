#pragma once
// Test sounds made by outside tools (sox, oggenc, ffmpeg, Python) in a scratch folder that lives as long
// as the object, and the samples those tools' own decoders give for them.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace vireo::test {

class OutsideAudioMedia {
public:
    OutsideAudioMedia() {
        char pattern[] = "/tmp/vireo-audio-media-XXXXXX";
        const char* made = mkdtemp(pattern);
        folder = made ? made : "";
    }
    ~OutsideAudioMedia() {
        if (!folder.empty())
            std::system(("rm -rf '" + folder + "'").c_str());
    }
    OutsideAudioMedia(const OutsideAudioMedia&) = delete;
    OutsideAudioMedia& operator=(const OutsideAudioMedia&) = delete;

    std::string path(const std::string& name) const { return folder + "/" + name; }

    // Runs the command in the scratch folder (its output is dropped); true when it exits with 0.
    bool run(const std::string& command) const {
        std::string line = "cd '" + folder + "' && " + command + " >/dev/null 2>&1";
        return std::system(line.c_str()) == 0;
    }

    std::vector<uint8_t> bytes(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void write(const std::string& name, const std::vector<uint8_t>& data) const {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }

    // Whether a tool is on the path.
    static bool have(const std::string& tool) {
        return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
    }

    std::string folder;
};

// Little-endian bytes of values, for hand-made corrupt containers.
inline void appendLe32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
inline void appendLe16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}
inline void appendText(std::vector<uint8_t>& out, const char* text) {
    for (const char* c = text; *c; ++c)
        out.push_back(uint8_t(*c));
}

} // namespace vireo::test
