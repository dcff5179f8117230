// libFuzzer entry point for the OpenGL ES program-binary cache: the input is a cache file, put where the
// cache keeps the binary of one user program, and the program is then built by the OpenGL ES 2 device on
// the system's Mesa (headless), which reads the file first. Any file (empty, short, of another driver, cut,
// corrupted) must end with a usable program, loaded from the file or compiled again, never a crash, a
// read past the file or a program left half made. The seeds are the binaries the device itself wrote for
// two programs.
#include "FuzzSupport.h"

#include "core/memory/MemoryManager.h"
#include "gfx/device/GlesEntryPoints.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesPrograms.h"
#include "gfx/opengl/gles2/EglContext.h"
#include "gfx/opengl/gles2/GLES2GraphicsDevice.h"
#include "host/Window.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sanitizer/lsan_interface.h>
#include <unistd.h>

namespace vireo {
namespace {

constexpr char16_t kGlesCacheFuzzWindowClass[] = u"VireoGlesCacheFuzzWindow";
// The largest cache file tried: Mesa's binaries of small programs are a few kilobytes.
constexpr size_t kGlesCacheFuzzMostBytes = 1u << 17;

// Two user programs of the kinds the device tests build.
const char* const kGlesCacheFuzzPrograms[] = {
    "#ifdef VERTEX\n"
    "attribute highp vec4 vireo_Vertex;\n"
    "attribute lowp vec4 vireo_Color;\n"
    "uniform highp mat4 vireo_MatrixMVP;\n"
    "varying lowp vec4 colour;\n"
    "void main() {\n    gl_Position = vireo_MatrixMVP * vireo_Vertex;\n    colour = vireo_Color;\n}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "varying lowp vec4 colour;\n"
    "void main() {\n    gl_FragColor = colour.bgra;\n}\n"
    "#endif\n",
    "#ifdef VERTEX\n"
    "attribute highp vec4 vireo_Vertex;\n"
    "attribute highp vec2 vireo_MultiTexCoord0;\n"
    "uniform highp mat4 vireo_MatrixMVP;\n"
    "varying highp vec2 uv;\n"
    "void main() {\n    gl_Position = vireo_MatrixMVP * vireo_Vertex;\n    uv = vireo_MultiTexCoord0;\n}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D albedo;\n"
    "uniform lowp vec4 tint;\n"
    "varying highp vec2 uv;\n"
    "void main() {\n    gl_FragColor = texture2D(albedo, uv) * tint;\n}\n"
    "#endif\n",
};

host::LResult glesCacheFuzzWindowProc(host::WindowHandle window, uint32_t message, host::WParam w,
                                      host::LParam l) {
    return host::defWindowProc(window, message, w, l);
}

GLES2GraphicsDevice* g_glesCacheFuzzDevice = nullptr;

[[noreturn]] void glesCacheFuzzFail(const char* what) {
    std::fprintf(stderr, "fuzz_gles_program_cache: %s\n", what);
    std::exit(1);
}

// The headless device with the program-binary cache in a scratch folder.
void glesCacheFuzzStartDevice() {
    // Mesa unloads its driver when EGL lets go of it; kept loaded, its blocks are not reported as lost.
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    char pattern[] = "/tmp/vireo-gles-cache-fuzz-XXXXXX";
    const char* scratch = ::mkdtemp(pattern);
    if (scratch == nullptr) {
        glesCacheFuzzFail("no scratch folder");
    }
    setGlesProgramCacheDataPath(String(scratch));
    if (!host::openWindowSystem(host::WindowSystemKind::Headless) || !loadGLESEntryPointsDefault()) {
        glesCacheFuzzFail("no OpenGL ES entry points");
    }
    host::WindowClass windowClass{};
    windowClass.wndProc = &glesCacheFuzzWindowProc;
    windowClass.lpszClassName = kGlesCacheFuzzWindowClass;
    host::registerClass(windowClass);
    const host::WindowHandle window = host::createWindow(0, kGlesCacheFuzzWindowClass, u"gles",
                                                         host::WS_POPUP, 0, 0, 16, 16, 0, 0, 0, nullptr);
    if (window == 0 || !loadGlesApi() || !createEglWindowContext(window)) {
        glesCacheFuzzFail("no OpenGL ES context");
    }
    g_glesCacheFuzzDevice = static_cast<GLES2GraphicsDevice*>(createGLES2GraphicsDeviceOnCurrentContext());
    if (g_glesCacheFuzzDevice == nullptr || !isProgramBinaryCacheEnabled()) {
        glesCacheFuzzFail("no device with a program-binary cache");
    }
}

// Where the cache keeps the binary of the program.
std::string glesCacheFuzzPath(const char* program) {
    const String source(program);
    String rest;
    const String vertex = extractShaderSection("VERTEX", source, &rest);
    String common;
    const String fragment = extractShaderSection("FRAGMENT", rest, &common);
    return getProgramBinaryCachePath(common + vertex, common + fragment, 0).c_str();
}

// Builds the program as a later run would; false when it is not usable.
bool glesCacheFuzzBuild(const char* program) {
    GlesGpuProgram* built = g_glesCacheFuzzDevice->createGlesProgram(program);
    const bool usable = built != nullptr && built->isUsable();
    delete built;
    return usable;
}

void glesCacheFuzzWriteSeeds(FuzzSeeds& seeds) {
    int index = 0;
    for (const char* program : kGlesCacheFuzzPrograms) {
        if (!glesCacheFuzzBuild(program)) {
            glesCacheFuzzFail("a seed program does not build");
        }
        std::FILE* file = std::fopen(glesCacheFuzzPath(program).c_str(), "rb");
        if (file == nullptr) {
            glesCacheFuzzFail("the device wrote no binary");
        }
        std::string bytes;
        int c = 0;
        while ((c = std::fgetc(file)) != EOF) {
            bytes.push_back(char(c));
        }
        std::fclose(file);
        const std::string name = "binary-of-program-" + std::to_string(index++);
        seeds.add(name.c_str(), bytes.data(), bytes.size());
    }
}

} // namespace
} // namespace vireo

// Mesa's shader compiler keeps what it makes in state hung from the driver's context, which the leak
// checker cannot follow from here: every compile would be reported as a leak of the driver's. Leaks of
// this target's own code are found by the device's tests, which run under the leak checker.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    {
        // The window system, the context and the device live for the whole run; the driver's blocks and
        // the device's (in pool pages the leak checker does not scan) would be called lost at exit.
        __lsan::ScopedDisabler processLifetimeAllocations;
        vireo::glesCacheFuzzStartDevice();
    }
    vireo::fuzzWriteSeedsWhenAsked(vireo::glesCacheFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > kGlesCacheFuzzMostBytes) {
        return 0;
    }
    // The first program: its binary is the input; the length's parity picks the program the input stands
    // for, so that both binaries' layouts are searched.
    const char* program = kGlesCacheFuzzPrograms[size & 1u];
    const std::string path = glesCacheFuzzPath(program);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || (size > 0 && ::write(fd, data, size) != ssize_t(size))) {
        std::abort();
    }
    ::close(fd);
    if (!glesCacheFuzzBuild(program)) {
        __builtin_trap(); // a damaged cache file costs a compile, never the program
    }
    return 0;
}
