// A render plug-in for the plug-in tests: it records every device event and render event it receives as
// text, which the test reads through recordingPluginLog.
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

char g_recordingPluginLog[1024];

void recordingPluginAppend(const char* text) {
    const size_t used = std::strlen(g_recordingPluginLog);
    std::snprintf(g_recordingPluginLog + used, sizeof(g_recordingPluginLog) - used, "%s", text);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t
VireoPluginDeviceEvent(void* nativeDevice, int32_t type, int32_t event) {
    char text[64];
    std::snprintf(text, sizeof(text), "device(%s,%d,%d)", nativeDevice != nullptr ? "native" : "none", type,
                  event);
    recordingPluginAppend(text);
    return 40 + event;
}

extern "C" __attribute__((visibility("default"))) void VireoPluginRenderEvent(int32_t eventId) {
    char text[32];
    std::snprintf(text, sizeof(text), "render(%d)", eventId);
    recordingPluginAppend(text);
}

extern "C" __attribute__((visibility("default"))) const char* recordingPluginLog() {
    return g_recordingPluginLog;
}
