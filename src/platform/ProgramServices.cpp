#include "platform/ProgramServices.h"

#include "platform/ShellServices.h"
#include "scene/CameraRendering.h"

namespace vireo {

namespace {

FrameStats g_lastProgramFrameStats;
bool g_programFrameStatsLogged = false;

bool programFrameCountsDiffer(const FrameStats& a, const FrameStats& b) {
    return a.drawCalls != b.drawCalls || a.batches != b.batches || a.primitives != b.primitives ||
           a.vertices != b.vertices;
}

} // namespace

void renderProgramCameras() {
    const FrameStats stats = renderCamerasForFrame();
    if (!g_programFrameStatsLogged || programFrameCountsDiffer(stats, g_lastProgramFrameStats)) {
        logFrameDrawCounts(stats);
        g_programFrameStatsLogged = true;
    }
    g_lastProgramFrameStats = stats;
}

const FrameStats& getLastProgramFrameStats() {
    return g_lastProgramFrameStats;
}

void installProgramServices() {
    ShellServices services = getShellServices();
    services.renderAllCameras = renderProgramCameras;
    g_programFrameStatsLogged = false;
    g_lastProgramFrameStats = FrameStats();
    setShellServices(&services);
}

} // namespace vireo
