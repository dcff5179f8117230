// The program on the OpenGL devices: the sample game's data folder, then the program run as a process with
// -gfx-opengl or -gfx-opengl-es2 for some frames, once without a display (the main window is the window
// system's own and the device draws off screen) and once in an X11 window of an Xvfb of the test's own. Each
// run must start the device on Mesa, run its frames and shut down cleanly.
#include "host/HostTestSupport.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace vireo {

namespace {

std::string openGLStartupRead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

struct OpenGLStartupCase {
    const char* name;
    bool inX11Window;
    const char* options;
    // The log lines that show the device asked for started on Mesa (and, for OpenGL ES 2, on the surface
    // the screen asks for), in the order they come before the frames.
    const char* requested;
    const char* renderer;
    const char* surface;
    // Parts of the device's own failure lines.
    const char* failures[2];
};

class OpenGLStartupTest : public testing::TestWithParam<OpenGLStartupCase> {};

TEST_P(OpenGLStartupTest, TheSampleGameRunsItsFramesOnTheDeviceAndShutsDown) {
    const OpenGLStartupCase& testCase = GetParam();
    HostTestScratch scratch;
    HostTestEnvironment runtime("XDG_RUNTIME_DIR", scratch.path().c_str());
    HostTestEnvironment config("XDG_CONFIG_HOME", scratch.path().c_str());
    HostTestEnvironment logFile("VIREO_LOG_FILE", nullptr);
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<HostTestEnvironment> display;
    if (testCase.inX11Window) {
        server = std::make_unique<XvfbServer>();
        ASSERT_TRUE(server->start()) << "Xvfb could not be started";
        display = std::make_unique<HostTestEnvironment>("DISPLAY", server->name().c_str());
    } else {
        display = std::make_unique<HostTestEnvironment>("DISPLAY", nullptr);
    }

    const std::string data = scratch / "vireo_content";
    const std::string build = std::string(VIREO_SAMPLE_BUILDER_PATH) + " " + data + " > /dev/null";
    ASSERT_EQ(std::system(build.c_str()), 0);
    // The program finds its data folder beside itself.
    const std::string program = scratch / "vireo";
    ASSERT_EQ(std::system(("cp " + std::string(VIREO_PROGRAM_PATH) + " " + program).c_str()), 0);
    const std::string output = scratch / "output.txt";
    const std::string command =
        program + " -batch-run -batch-mode -frames 20 " + testCase.options + " > " + output + " 2>&1";
    const int status = std::system(command.c_str());
    const std::string printed = openGLStartupRead(output);
    ASSERT_TRUE(WIFEXITED(status)) << printed;
    EXPECT_EQ(WEXITSTATUS(status), 0) << printed;
    EXPECT_EQ(printed.find("Sanitizer"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("runtime error"), std::string::npos) << printed;

    const std::string log = openGLStartupRead(data + "/vireo.log");
    const char* expectedInOrder[] = {testCase.requested,
                                     testCase.surface,
                                     testCase.renderer,
                                     "Installed the start-up data and its first scene",
                                     "The frame limit of 20 frames is reached",
                                     "Vireo: shut down"};
    size_t at = 0;
    for (const char* line : expectedInOrder) {
        if (line == nullptr) {
            continue;
        }
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        if (found != std::string::npos) {
            at = found;
        }
    }
    EXPECT_EQ(log.find("Start-up error"), std::string::npos) << log;
    // Every operation the frames use is the device's own: no base default reports that it is missing.
    EXPECT_EQ(log.find("Graphics device operation not supported"), std::string::npos) << log;
    EXPECT_EQ(printed.find("Graphics device operation not supported"), std::string::npos) << printed;
    for (const char* failure : testCase.failures) {
        if (failure != nullptr) {
            EXPECT_EQ(log.find(failure), std::string::npos) << log;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, OpenGLStartupTest,
                         testing::Values(OpenGLStartupCase{"WithoutADisplay",
                                                           false,
                                                           "-gfx-opengl",
                                                           "Requested graphics renderer: OpenGL (0)",
                                                           "OpenGL renderer: llvmpipe",
                                                           nullptr,
                                                           {"OpenGL: cannot", nullptr}},
                                         OpenGLStartupCase{"InAnX11Window",
                                                           true,
                                                           "-gfx-opengl",
                                                           "Requested graphics renderer: OpenGL (0)",
                                                           "OpenGL renderer: llvmpipe",
                                                           nullptr,
                                                           {"OpenGL: cannot", nullptr}},
                                         OpenGLStartupCase{"OpenGLES2WithoutADisplay",
                                                           false,
                                                           "-gfx-opengl-es2",
                                                           "Requested graphics renderer: OpenGL ES 2 (8)",
                                                           "OpenGL ES renderer: llvmpipe",
                                                           "OpenGL ES 2: rendering into a pbuffer surface",
                                                           {"OpenGL ES 2: no ", "failed (0x"}},
                                         OpenGLStartupCase{"OpenGLES2InAnX11Window",
                                                           true,
                                                           "-gfx-opengl-es2",
                                                           "Requested graphics renderer: OpenGL ES 2 (8)",
                                                           "OpenGL ES renderer: llvmpipe",
                                                           "OpenGL ES 2: rendering into the window's surface",
                                                           {"OpenGL ES 2: no ", "failed (0x"}}),
                         [](const testing::TestParamInfo<OpenGLStartupCase>& info) {
                             return info.param.name;
                         });

} // namespace vireo
