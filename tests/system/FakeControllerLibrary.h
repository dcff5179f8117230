#pragma once
// A stand-in for the platform's game-controller library, compiled at test time into a scratch folder:
// its state query answers for the slots the test connects, with the triggers the test sets.
#include "host/HostTestSupport.h"
#include "system/ControllerLibrary.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace vireo {

inline constexpr char kFakeControllerSource[] = R"(#include <string.h>
static unsigned connected[4];
static unsigned char leftTrigger[4], rightTrigger[4];
void fakeControllerSet(unsigned slot, unsigned on, unsigned char left, unsigned char right) {
    if (slot < 4) { connected[slot] = on; leftTrigger[slot] = left; rightTrigger[slot] = right; }
}
unsigned XInputGetState(unsigned slot, void* state) {
    if (slot >= 4 || !connected[slot]) return 1167;
    unsigned char* bytes = (unsigned char*)state;
    memset(bytes, 0, 16);
    bytes[6] = leftTrigger[slot];
    bytes[7] = rightTrigger[slot];
    return 0;
}
)";

class FakeControllerLibrary {
public:
    // Builds the library; ready() is false when the machine has no C compiler.
    FakeControllerLibrary() {
        std::string source = m_scratch / "fake_controller.c";
        m_path = m_scratch / "libfake_controller.so";
        FILE* file = std::fopen(source.c_str(), "w");
        if (file == nullptr) {
            return;
        }
        std::fputs(kFakeControllerSource, file);
        std::fclose(file);
        std::string command = "cc -shared -fPIC -O1 -o '" + m_path + "' '" + source + "' 2>/dev/null";
        m_ready = std::system(command.c_str()) == 0;
    }
    ~FakeControllerLibrary() {
        unloadControllerLibrary();
        setControllerLibraryNames(nullptr, nullptr, nullptr);
        if (m_handle != nullptr) {
            ::dlclose(m_handle);
        }
    }
    FakeControllerLibrary(const FakeControllerLibrary&) = delete;
    FakeControllerLibrary& operator=(const FakeControllerLibrary&) = delete;

    bool ready() const { return m_ready; }
    const std::string& path() const { return m_path; }
    // The library becomes the controller library (its second name is a library that does not exist).
    void install() { setControllerLibraryNames(m_path.c_str(), "libvireo-no-such-library.so", nullptr); }
    void set(uint32_t slot, bool connected, uint8_t left = 0, uint8_t right = 0) {
        if (m_handle == nullptr) {
            m_handle = ::dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
        if (m_handle == nullptr) {
            return;
        }
        using Setter = void (*)(unsigned, unsigned, unsigned char, unsigned char);
        auto setter = reinterpret_cast<Setter>(::dlsym(m_handle, "fakeControllerSet"));
        if (setter != nullptr) {
            setter(slot, connected ? 1 : 0, left, right);
        }
    }

private:
    HostTestScratch m_scratch;
    std::string m_path;
    void* m_handle = nullptr;
    bool m_ready = false;
};

} // namespace vireo
