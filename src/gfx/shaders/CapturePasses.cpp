/*
 * Keeps the installed capture runner and the target-availability flag in file-level state, and
 * answers property lookups for the device front end through one adapter object. A capture request
 * goes through runCapturePass, which settles the texture name and hands the copy to the runner.
 * Lookups go through the adapter, which turns shader-side sheet values and texture bindings into
 * the plain floats, colours and bytes of the CapturePropertySource interface. The runner and the
 * adapter are installed by separate calls, and neither depends on the other.
 */
#include "gfx/shaders/CapturePasses.h"

#include "core/names/NameId.h"
#include "gfx/device/CapturePropertySource.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderProgramBackEnd.h"

#include <cstring>

namespace vireo {

namespace {

CapturePassRunner g_captureRunner = nullptr;
// Starts true, so until setCaptureTargetsAvailable is called the device alone decides the answer
// of isCaptureSupported.
bool g_captureTargetsAvailable = true;

// Gives 2 for a built-in value and 1 for any other status; the callers have already turned away
// defaults and unreferenced properties, so 1 never stands for those here.
int32_t captureKindOf(int32_t status) {
    return status == kPropertyFromBuiltin ? 2 : 1;
}

class ShaderCapturePropertySource final : public CapturePropertySource {
public:
    bool findFloat(const PropertySheet* sheet, int32_t id, float& value, const float*& source,
                   int32_t& kind) override {
        int32_t status = 0;
        const float* found = lookupFloatProperty(sheet, id, status);
        // The status is tested before the pointer is read. On these two results the outputs keep
        // whatever the caller had in them.
        if (status == kPropertyFromDefault || status == kPropertyNotReferenced) {
            return false;
        }
        value = *found;
        // This is the address of the found value itself, not of a copy, so it is good only while
        // that storage stays in place.
        source = found;
        kind = captureKindOf(status);
        return true;
    }
    bool findVector(const PropertySheet* sheet, int32_t id, ColorRGBA& value, const ColorRGBA*& source,
                    int32_t& kind) override {
        int32_t status = 0;
        const PropertyVector* found = lookupVectorProperty(sheet, id, status);
        if (status == kPropertyFromDefault || status == kPropertyNotReferenced) {
            return false;
        }
        // The cast below hands out the stored vector as a colour, so a size change in either type
        // has to stop the build.
        static_assert(sizeof(PropertyVector) == sizeof(ColorRGBA), "a vector reads as a colour");
        value = ColorRGBA{found->x, found->y, found->z, found->w};
        source = reinterpret_cast<const ColorRGBA*>(found);
        kind = captureKindOf(status);
        return true;
    }
    // Looks in the global sheet alone, with no status or kind; a miss returns false and leaves out
    // unchanged.
    bool globalFloat(int32_t id, float& out) override {
        const PropertySheet& global = getGlobalPropertySheet();
        auto found = global.floats.find(id);
        if (found == global.floats.end()) {
            return false;
        }
        out = found->second;
        return true;
    }
    bool globalVector(int32_t id, ColorRGBA& out) override {
        const PropertySheet& global = getGlobalPropertySheet();
        auto found = global.vectors.find(id);
        if (found == global.vectors.end()) {
            return false;
        }
        out = ColorRGBA{found->second.x, found->second.y, found->second.z, found->second.w};
        return true;
    }
    const float* globalMatrix(int32_t id, int32_t& floatCount) override {
        return getGlobalPropertySheet().findMatrix(id, floatCount);
    }
    bool globalInteger(int32_t id, int32_t& out) override {
        const PropertySheet& global = getGlobalPropertySheet();
        auto found = global.ints.find(id);
        if (found == global.ints.end()) {
            return false;
        }
        out = found->second;
        return true;
    }
    void writeTextureRecord(const void* binding, uint32_t word, uint8_t out[16]) override {
        TextureUnitRecord record;
        if (binding != nullptr) {
            const_cast<TextureBinding*>(static_cast<const TextureBinding*>(binding))
                ->fillUnitTexture(static_cast<int32_t>(word), record);
        }
        // With a null binding the record is still as constructed, and its first 16 bytes are
        // written all the same, so out is always filled.
        std::memcpy(out, &record, 16);
    }
    void writeTextureMatrix(const void* binding, uint32_t matrixId, float out[16]) override {
        if (binding == nullptr) {
            // A null binding yields sixteen zeros, not an identity matrix.
            std::memset(out, 0, sizeof(float) * 16);
            return;
        }
        bool identity = false;
        static_cast<const TextureBinding*>(binding)->computeTextureMatrix(static_cast<int32_t>(matrixId),
                                                                          nullptr, out, identity);
    }
};

// Has static storage, so the pointer given to setCapturePropertySource does not dangle while the
// program runs.
ShaderCapturePropertySource g_captureSource;

} // namespace

void setCapturePassRunner(CapturePassRunner runner) {
    g_captureRunner = runner;
}

CapturePassRunner getCapturePassRunner() {
    return g_captureRunner;
}

void setCaptureTargetsAvailable(bool available) {
    g_captureTargetsAvailable = available;
}

bool isCaptureSupported() {
    const ShaderTarget target = getCurrentShaderTarget();
    // The order matters: the back end is checked for null before its capabilities are asked for.
    return g_captureTargetsAvailable && target.backEnd != nullptr &&
           target.backEnd->capabilities(target.device).captures;
}

void runCapturePass(int32_t captureTarget) {
    if (g_captureRunner != nullptr) {
        // A target of 7 is passed on as 7, while -1 becomes the id of "_ScreenCaptureTexture", so
        // the runner never receives -1 for an unnamed capture.
        g_captureRunner(captureTarget != -1 ? captureTarget : NameId(kDefaultCaptureTextureName).id);
    }
}

void installShaderCapturePropertySource() {
    setCapturePropertySource(&g_captureSource);
}

} // namespace vireo
