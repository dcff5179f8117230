#pragma once
// Shared set-up of the graphics device tests: reports are collected (and log lines swallowed) while a case
// runs, and every device global is put back afterwards so no case sees another's device.

#include "core/cmdline/CommandLine.h"
#include "core/log/Log.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/GraphicsDeviceServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {

inline std::vector<std::string> g_deviceTestErrors;
inline std::vector<std::string> g_deviceTestLogLines;

inline void deviceTestPostReport(const String& fullText, const char*, const char*, int, DiagnosticFlags flags,
                                 int32_t, int32_t) {
    if ((flags & kDiagnosticError) != 0) {
        g_deviceTestErrors.emplace_back(fullText.data(), fullText.size());
    }
}

inline bool deviceTestLogLine(int, const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof(line), format, args);
    g_deviceTestLogLines.emplace_back(line);
    return false;
}

// A replay's calls without those it adds for its own synchronisation.
inline std::vector<std::string> withoutSync(std::vector<std::string> texts) {
    std::erase_if(texts, [](const std::string& t) { return t.rfind("finishRendering", 0) == 0; });
    return texts;
}

class DeviceTestFixture : public testing::Test {
protected:
    void SetUp() override {
        g_deviceTestErrors.clear();
        g_deviceTestLogLines.clear();
        setDiagnosticPostReportHook(deviceTestPostReport);
        setLogHook(deviceTestLogLine);
    }

    void TearDown() override {
        destroyGraphicsDevice();
        destroyRealGraphicsDevice();
        setGraphicsThreadingMode(0);
        getGraphicsStartupSettings() = GraphicsStartupSettings();
        setGraphicsDevicePlatformServices(nullptr);
        setGpuProgramFactory(nullptr);
        setSkinningJobRoutine(nullptr);
        setDeviceResourceReloaders(nullptr);
        for (RendererType type : {kRendererOpenGL, kRendererDirect3D9, kRendererDirect3D11,
                                  kRendererOpenGLES2, kRendererOpenGLES3}) {
            registerGraphicsBackEnd(type, nullptr);
        }
        parseCommandLine(0, nullptr);
        setLogHook(nullptr);
        setDiagnosticPostReportHook(nullptr);
    }

    static size_t errorCount() { return g_deviceTestErrors.size(); }
    static bool loggedLineContaining(const char* text) {
        for (const std::string& line : g_deviceTestLogLines) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

// A device with nothing of its own: every operation is the base's.
class BareGraphicsDevice : public GraphicsDevice {
public:
    BareGraphicsDevice() = default;
};

} // namespace vireo
