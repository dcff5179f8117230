/*
 * Fills the renderer description and limits of an OpenGL ES device from the driver's strings and
 * integer queries, and hands out the process-wide capability and extension tables. The queries
 * call straight through the shared call table, so it must be loaded and a context must be current
 * first.
 */
#include "gfx/opengl/gles/GlesCaps.h"

#include "core/log/Log.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/VideoMemory.h"
#include "gfx/opengl/gles/GlesApi.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>

namespace vireo {

namespace {

// Borrowed, not owned: whoever sets a table must set another or null before destroying it. While
// this is null, the getter hands out the shared empty table.
GlesExtensionTable* g_activeExtensionTable = nullptr;
GlesExtensionTable g_emptyExtensionTable;
GlesCaps g_glesCaps;

// The renderer texts that set the six renderer-name flags.
constexpr const char* kRendererNames[6] = {"PowerVR", "Mali", "Adreno", "Tegra", "Intel", "Vivante"};
constexpr float kGlesVideoMemoryMB = 256.0f;
constexpr const char* kDefaultDriverVersion = "1.0";

String glString(uint32_t name, const char* fallback) {
    const uint8_t* text = gles().glGetString(name);
    return String(text != nullptr ? reinterpret_cast<const char*>(text) : fallback);
}

// "OpenGL ES 2.0 Mesa 22.3.6": the text after the version number.
String driverVersionOf(const String& version) {
    const char* text = version.c_str();
    // The order of the tests keeps the reads inside the string: each index is reached only after
    // the characters before it have matched. "OpenGL ES-CM 1.1" fails at index 9 and gets the
    // default.
    if (std::strncmp(text, "OpenGL", 6) != 0 || std::strncmp(text + 6, " ES", 3) != 0 || text[9] != ' ' ||
        text[10] < '0' || text[10] > '9') {
        return String(kDefaultDriverVersion);
    }
    // Searching from the version digit finds the space after the number, so the example above
    // gives "Mesa 22.3.6", while "OpenGL ES 3.2" has no such space and gives "1.0".
    const char* rest = std::strchr(text + 10, ' ');
    return rest != nullptr && rest[1] != '\0' ? String(rest + 1) : String(kDefaultDriverVersion);
}

} // namespace

GlesExtensionTable& getActiveGlesExtensionTable() {
    return g_activeExtensionTable != nullptr ? *g_activeExtensionTable : g_emptyExtensionTable;
}

void setActiveGlesExtensionTable(GlesExtensionTable* table) {
    g_activeExtensionTable = table;
}

GlesCaps& getGlesCaps() {
    return g_glesCaps;
}

void readGlesStringsAndLimits(GraphicsCaps& caps, GlesCaps& es) {
    const GlesApi& gl = gles();
    caps.rendererName = glString(GL_RENDERER, "Unknown renderer");
    caps.vendorName = glString(GL_VENDOR, "Unknown vendor");
    caps.versionText = glString(GL_VERSION, "OpenGL ES");
    caps.fullVersionText = driverVersionOf(caps.versionText);
    // OpenGL ES has no query of the graphics memory: a fixed amount stands for it.
    setVideoMemoryAmount(kGlesVideoMemoryMB);
    gl.glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &es.maxVertexAttributes);
    gl.glGetIntegerv(GL_MAX_VARYING_VECTORS, &es.maxVaryingVectors);
    gl.glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &es.maxVertexTextureUnits);
    // A query name that is already set is kept; the EXT one only fills a zero.
    if (es.sampleCountQuery == 0) {
        es.sampleCountQuery = GL_MAX_SAMPLES_EXT;
    }
    es.maxSamples = 0;
    // The multisample flag must be set before this call, or the sample limit stays 0.
    if (es.hasMultisample != 0) {
        gl.glGetIntegerv(static_cast<uint32_t>(es.sampleCountQuery), &es.maxSamples);
    }
    es.rendererFlagAny = 0;
    for (int32_t i = 0; i < 6; ++i) {
        es.rendererFlags[i] = std::strstr(caps.rendererName.c_str(), kRendererNames[i]) != nullptr ? 1 : 0;
    }
    // Only the first three names count here: a "Mali" renderer sets it, a "Tegra" one sets just
    // its own flag.
    es.rendererFlagAny = (es.rendererFlags[0] | es.rendererFlags[1] | es.rendererFlags[2]) != 0 ? 1 : 0;
    es.nativeAlphaTest = 0;
    logPrintf("OpenGL ES renderer: %s; vendor: %s; version: %s\n", caps.rendererName.c_str(),
              caps.vendorName.c_str(), caps.versionText.c_str());
    const uint8_t* extensions = gl.glGetString(GL_EXTENSIONS);
    logPrintf("OpenGL ES extensions: %s\n",
              extensions != nullptr ? reinterpret_cast<const char*>(extensions) : "");
}

} // namespace vireo
