// The screen and the device's immediate drawing as scripts reach them. The screen rows read and record
// through the screen manager (requests are applied by the next frame). The drawing rows hand vertices,
// colours and texture coordinates to the device between a begin and an end, set its matrices, save and
// restore all three on stacks of their own, give the device form of a projection, clear the target, set
// the viewport and run render plug-in events.

#include "scripting/bindings/ScreenBindings.h"

#include "core/log/Log.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "math/Color.h"
#include "math/Matrix4x4.h"
#include "math/Rect.h"
#include "math/Vector.h"
#include "render/CameraRendering.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/RenderSettingsBindings.h"
#include "scripting/bindings/ShellBindingServices.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vireo {

namespace {

// ---- matrix stacks ----

// One of the three stacks of saved device matrices: slots 0 .. depth - 2 hold the saved matrices, so it
// keeps at most kScreenMatrixStackSlots - 1 of them; slot 0 starts as the identity.
struct ScreenMatrixStack {
    // The last slot is never written by a save, because saving stops once depth reaches the slot
    // count. With 4 slots, for example, three saves take depth from 1 to 4 and a fourth is
    // refused.
    Matrix4x4 slots[kScreenMatrixStackSlots];
    // Stays between 1 and the slot count, so depth - 1 is a valid index at all times, even with
    // nothing saved.
    int32_t depth = 1;

    // Every slot gets a defined matrix, so a restore with nothing ever saved hands the device the
    // identity, not uninitialised numbers.
    ScreenMatrixStack() {
        for (Matrix4x4& slot : slots) {
            slot.setIdentity();
        }
    }

    // Copies the matrix into the stack, so later changes on the device don't reach the saved one.
    // When the stack is full it reports the given text, drops the matrix and leaves depth as it
    // was.
    void push(const Matrix4x4& matrix, const char* which) {
        if (depth >= kScreenMatrixStackSlots) {
            VIREO_REPORT_ERROR(which);
            return;
        }
        // The matrix goes into the current top slot before depth grows, so the new top is a spare
        // slot whose content has no meaning until the next save. From depth 1, matrix A lands in
        // slot 0 and depth becomes 2; stepping back makes depth 1, and top() is A again.
        slots[depth - 1] = matrix;
        ++depth;
    }

    // Only moves depth; the caller reads the uncovered matrix with top() afterwards. With nothing
    // saved it reports and stays at depth 1, so top() then gives slot 0: the identity, or the
    // matrix last written there by an earlier save.
    void stepBack(const char* which) {
        if (depth <= 1) {
            VIREO_REPORT_ERROR(which);
            return;
        }
        --depth;
    }

    // Holds a saved matrix only right after a step back. After a push it refers to the spare slot
    // above the saved one.
    const Matrix4x4& top() const { return slots[depth - 1]; }
};

// The three stacks are shared by all script calls and by the device state reset. They are pushed,
// stepped back and reset together, so their depths stay equal; a change that touches just one of
// them would pair a view with the world or projection of another save.
ScreenMatrixStack g_screenViewStack;
ScreenMatrixStack g_screenWorldStack;
ScreenMatrixStack g_screenProjectionStack;

// Reads the matrices the device holds now and leaves them in force, so a script can save first and
// then set only the ones it wants to change.
void screenSaveMatrices(GraphicsDevice& device) {
    g_screenViewStack.push(*device.getViewMatrix(), "Drawing.SaveMatrices: the view matrix stack is full");
    g_screenWorldStack.push(*device.getWorldMatrix(), "Drawing.SaveMatrices: the world matrix stack is full");
    g_screenProjectionStack.push(*device.getProjectionMatrix(),
                                 "Drawing.SaveMatrices: the projection matrix stack is full");
}

// Undoes the latest save. The three setters run even when the step back has reported an empty
// stack, so an unmatched restore still replaces the device's matrices with those in slot 0.
void screenRestoreMatrices(GraphicsDevice& device) {
    g_screenWorldStack.stepBack("Drawing.RestoreMatrices: the world matrix stack has nothing saved");
    g_screenViewStack.stepBack("Drawing.RestoreMatrices: the view matrix stack has nothing saved");
    g_screenProjectionStack.stepBack(
        "Drawing.RestoreMatrices: the projection matrix stack has nothing saved");
    device.setViewMatrix(g_screenViewStack.top());
    device.setWorldMatrix(g_screenWorldStack.top());
    device.setProjectionMatrix(g_screenProjectionStack.top());
}

// Looks the device up on each call and does not keep it, so a device that has been replaced is
// picked up. The result is dereferenced unchecked: the device has to exist before a script may use
// a drawing row.
GraphicsDevice& screenDevice() {
    return *getGraphicsDevice();
}

const ShellBindingServices& screenManager() {
    return getShellBindingServices();
}

// ---- screen ----

void screenBindingsResolution(ScreenResolution* out) {
    *out = screenManager().screenResolution();
}

// Booleans arrive from scripts as 32-bit values and go back as 8-bit ones. The rows here pass them
// through the two binding helpers, and a new row should do the same.
void screenBindingsSetResolution(int32_t width, int32_t height, uint32_t fullScreen, int32_t refreshRate) {
    screenManager().requestScreenResolution(width, height, bindingBoolArgument(fullScreen), refreshRate);
}

uint8_t screenBindingsCursorVisible() {
    return bindingBoolResult(screenManager().isCursorVisible());
}

void screenBindingsSetCursorVisible(uint32_t visible) {
    screenManager().setCursorVisible(bindingBoolArgument(visible));
}

uint8_t screenBindingsCursorLocked() {
    return bindingBoolResult(screenManager().isCursorLocked());
}

void screenBindingsSetCursorLocked(uint32_t locked) {
    screenManager().setCursorLocked(bindingBoolArgument(locked));
}

int32_t screenBindingsWidth() {
    return screenManager().screenWidth();
}

int32_t screenBindingsHeight() {
    return screenManager().screenHeight();
}

int32_t screenBindingsDpi() {
    // Rounds to the nearest whole number, halves away from zero, where a plain cast would cut off
    // the fraction: 95.5 gives 96, not 95.
    return static_cast<int32_t>(std::lround(screenManager().screenDpi()));
}

uint8_t screenBindingsFullScreen() {
    return bindingBoolResult(screenManager().isFullScreen());
}

void screenBindingsSetFullScreen(uint32_t fullScreen) {
    screenManager().requestFullScreen(bindingBoolArgument(fullScreen));
}

// The mask is a template argument because a table row holds just a function address and the script
// passes no mask; each instance is a separate function. With flags 5 (binary 101), the instances
// for 1 and 4 answer true and those for 2 and 8 answer false.
template <uint32_t kMask> uint8_t screenBindingsFlag() {
    return bindingBoolResult((screenManager().screenOrientationFlags() & kMask) != 0);
}

// Hands over the one bit and its new state, not a whole flag word, so no read and write back of
// the other bits is needed here.
template <uint32_t kMask> void screenBindingsSetFlag(uint32_t on) {
    screenManager().setScreenOrientationFlag(kMask, bindingBoolArgument(on));
}

int32_t screenBindingsOrientationB() {
    return screenManager().screenOrientationB();
}

void screenBindingsSetOrientationB(int32_t value) {
    screenManager().setScreenOrientationB(value);
}

int32_t screenBindingsOrientation() {
    return screenManager().screenOrientation();
}

void screenBindingsSetOrientation(int32_t value) {
    screenManager().setScreenOrientation(value);
}

// ---- immediate drawing ----

void drawingBindingsVertex3(float x, float y, float z) {
    screenDevice().immediateVertex(x, y, z);
}

void drawingBindingsVertex(const Vector3* v) {
    screenDevice().immediateVertex(v->x, v->y, v->z);
}

void drawingBindingsColor(const ColorRGBA* c) {
    screenDevice().immediateColor(c->r, c->g, c->b, c->a);
}

void drawingBindingsTexCoord(const Vector3* v) {
    screenDevice().immediateTexCoordAll(v->x, v->y, v->z);
}

// The two-number forms fill the third coordinate with 0, so they give the same result as the
// three-number forms called with z = 0.
void drawingBindingsTexCoord2(float x, float y) {
    screenDevice().immediateTexCoordAll(x, y, 0.0f);
}

void drawingBindingsTexCoord3(float x, float y, float z) {
    screenDevice().immediateTexCoordAll(x, y, z);
}

// The unit number is passed on unchecked, here and in the two forms below.
void drawingBindingsMultiTexCoord2(int32_t unit, float x, float y) {
    screenDevice().immediateTexCoord(unit, x, y, 0.0f);
}

void drawingBindingsMultiTexCoord3(int32_t unit, float x, float y, float z) {
    screenDevice().immediateTexCoord(unit, x, y, z);
}

void drawingBindingsMultiTexCoord(int32_t unit, const Vector3* v) {
    screenDevice().immediateTexCoord(unit, v->x, v->y, v->z);
}

// Translates the script's mode number into the device's topology, as the two number their
// primitives separately. Mode 4, for example, becomes kTopologyTriangles, while 2 or 3 matches no
// case and raises.
void drawingBindingsBegin(int32_t mode) {
    int32_t primitive = -1;
    switch (mode) {
    case kDrawingModeLines:
        primitive = kTopologyLines;
        break;
    case kDrawingModeTriangles:
        primitive = kTopologyTriangles;
        break;
    case kDrawingModeTriangleStrip:
        primitive = kTopologyTriangleStrip;
        break;
    case kDrawingModeQuads:
        primitive = kTopologyQuads;
        break;
    default:
        // Must not return: primitive is still -1 here, and nothing below keeps that from reaching
        // the device.
        raiseScriptException("Drawing.Begin: mode %d is none of lines (1), triangles (4), triangle strip (5) "
                             "and quads (7)",
                             mode);
    }
    screenDevice().immediateBegin(primitive);
}

void drawingBindingsEnd() {
    screenDevice().immediateEnd();
}

// Saves nothing itself, so a script that wants its earlier matrices back calls SaveMatrices first
// and RestoreMatrices after drawing.
void drawingBindingsLoadOrtho() {
    setNormalizedOrthoOnDevice(kPixelOrthoNear, kPixelOrthoFar, false, screenDevice());
}

void drawingBindingsViewport(const Rect* rect) {
    setViewportFromRect(*rect);
}

// The matrix goes to the device as given; the conversion done by DeviceProjectionByRef is not
// applied here.
void drawingBindingsLoadProjection(const Matrix4x4* matrix) {
    screenDevice().setProjectionMatrix(*matrix);
}

// Sets only the view matrix; no call is made for the world or the projection.
void drawingBindingsLoadIdentity() {
    Matrix4x4 identity;
    identity.setIdentity();
    screenDevice().setViewMatrix(identity);
}

void drawingBindingsWorldView(Matrix4x4* out) {
    Matrix4x4 worldView;
    screenDevice().getWorldViewMatrix(worldView);
    std::memcpy(out->m, worldView.m, sizeof(worldView.m));
}

void drawingBindingsSetView(const Matrix4x4* matrix) {
    screenDevice().setViewMatrix(*matrix);
}

void drawingBindingsSetWorld(const Matrix4x4* matrix) {
    screenDevice().setWorldMatrix(*matrix);
}

void drawingBindingsPush() {
    screenSaveMatrices(screenDevice());
}

void drawingBindingsPop() {
    screenRestoreMatrices(screenDevice());
}

// Works on a copy in the script's output and changes neither the input matrix nor the device's
// state. An OpenGL-style device gets the projection back unchanged; for others it is adjusted,
// also depending on whether the drawing goes into a texture.
void drawingBindingsDeviceProjection(const Matrix4x4* projection, uint32_t renderIntoTexture,
                                     Matrix4x4* out) {
    *out = *projection;
    const GraphicsDevice& device = screenDevice();
    if (device.isOpenGLStyle == 0) {
        adjustProjectionForDevice(out->m, false, bindingBoolArgument(renderIntoTexture));
    }
}

uint8_t drawingBindingsSRGBWrite() {
    return bindingBoolResult(screenDevice().getSRGBWrite());
}

void drawingBindingsSetSRGBWrite(uint32_t on) {
    screenDevice().setSRGBWrite(bindingBoolArgument(on));
}

uint8_t drawingBindingsWireframe() {
    return bindingBoolResult(screenDevice().getWireframe());
}

void drawingBindingsSetWireframe(uint32_t on) {
    screenDevice().setWireframe(bindingBoolArgument(on));
}

void drawingBindingsSetInvertCulling(uint32_t on) {
    screenDevice().setInvertCulling(bindingBoolArgument(on));
}

// The colour is dereferenced even when only depth is cleared, so the caller has to pass one each
// time.
void drawingBindingsClear(uint32_t clearDepth, uint32_t clearColor, const ColorRGBA* color, float depth) {
    uint32_t flags = bindingBoolArgument(clearColor) ? kClearColor : 0u;
    if (bindingBoolArgument(clearDepth)) {
        // Stencil has no switch of its own and is cleared along with depth. With clearDepth off
        // and clearColor on, the flags are kClearColor alone; with both off they are 0 and the
        // call is still made.
        flags |= kClearDepth | kClearStencil;
    }
    clearRenderTarget(flags, *color, depth, 0);
}

// Carries the three matrices across the invalidation by way of the scripts' own stacks. This needs
// a free slot in each stack, and leaves the depth as it found it.
void drawingBindingsInvalidateState() {
    GraphicsDevice& device = screenDevice();
    // Has to come before the invalidation, while the device still holds the matrices to keep.
    screenSaveMatrices(device);
    device.invalidateState();
    screenRestoreMatrices(device);
}

void drawingBindingsPluginEvent(int32_t eventId) {
    getShellBindingServices().issueRenderPluginEvent(eventId);
}

// Joins the literals at compile time: "Drawing::End" becomes "VireoEngine.Drawing::End". The cast
// drops the function's signature, so the compiler can't check it against the script's declaration;
// when parameters change, both sides have to change together.
#define VIREO_SCREEN_BINDING(name, function)                                                                 \
    { "VireoEngine." name, reinterpret_cast<const void*>(&function) }

// Each name sits beside its function in one row, so the pairs can't slip out of step when rows are
// added, and the count below follows by itself.
const BindingEntry kScreenBindings[] = {
    VIREO_SCREEN_BINDING("Screen::ReadResolutionByRef", screenBindingsResolution),
    VIREO_SCREEN_BINDING("Screen::SetResolution", screenBindingsSetResolution),
    VIREO_SCREEN_BINDING("Screen::get_CursorVisible", screenBindingsCursorVisible),
    VIREO_SCREEN_BINDING("Screen::set_CursorVisible", screenBindingsSetCursorVisible),
    VIREO_SCREEN_BINDING("Screen::get_CursorLocked", screenBindingsCursorLocked),
    VIREO_SCREEN_BINDING("Screen::set_CursorLocked", screenBindingsSetCursorLocked),
    VIREO_SCREEN_BINDING("Screen::get_Width", screenBindingsWidth),
    VIREO_SCREEN_BINDING("Screen::get_Height", screenBindingsHeight),
    VIREO_SCREEN_BINDING("Screen::get_PixelDensity", screenBindingsDpi),
    VIREO_SCREEN_BINDING("Screen::get_FullScreen", screenBindingsFullScreen),
    VIREO_SCREEN_BINDING("Screen::set_FullScreen", screenBindingsSetFullScreen),
    VIREO_SCREEN_BINDING("Screen::get_OrientationAllowed1", screenBindingsFlag<1>),
    VIREO_SCREEN_BINDING("Screen::set_OrientationAllowed1", screenBindingsSetFlag<1>),
    VIREO_SCREEN_BINDING("Screen::get_OrientationAllowed2", screenBindingsFlag<2>),
    VIREO_SCREEN_BINDING("Screen::set_OrientationAllowed2", screenBindingsSetFlag<2>),
    VIREO_SCREEN_BINDING("Screen::get_OrientationAllowed4", screenBindingsFlag<4>),
    VIREO_SCREEN_BINDING("Screen::set_OrientationAllowed4", screenBindingsSetFlag<4>),
    VIREO_SCREEN_BINDING("Screen::get_OrientationAllowed8", screenBindingsFlag<8>),
    VIREO_SCREEN_BINDING("Screen::set_OrientationAllowed8", screenBindingsSetFlag<8>),
    VIREO_SCREEN_BINDING("Screen::get_OrientationB", screenBindingsOrientationB),
    VIREO_SCREEN_BINDING("Screen::set_OrientationB", screenBindingsSetOrientationB),
    VIREO_SCREEN_BINDING("Screen::get_Orientation", screenBindingsOrientation),
    VIREO_SCREEN_BINDING("Screen::set_Orientation", screenBindingsSetOrientation),
    VIREO_SCREEN_BINDING("Drawing::Vertex", drawingBindingsVertex3),
    VIREO_SCREEN_BINDING("Drawing::VertexAtByRef", drawingBindingsVertex),
    VIREO_SCREEN_BINDING("Drawing::ColorByRef", drawingBindingsColor),
    VIREO_SCREEN_BINDING("Drawing::TexCoordAtByRef", drawingBindingsTexCoord),
    VIREO_SCREEN_BINDING("Drawing::TexCoordUv", drawingBindingsTexCoord2),
    VIREO_SCREEN_BINDING("Drawing::TexCoord", drawingBindingsTexCoord3),
    VIREO_SCREEN_BINDING("Drawing::UnitTexCoordUv", drawingBindingsMultiTexCoord2),
    VIREO_SCREEN_BINDING("Drawing::UnitTexCoord", drawingBindingsMultiTexCoord3),
    VIREO_SCREEN_BINDING("Drawing::UnitTexCoordAtByRef", drawingBindingsMultiTexCoord),
    VIREO_SCREEN_BINDING("Drawing::Begin", drawingBindingsBegin),
    VIREO_SCREEN_BINDING("Drawing::End", drawingBindingsEnd),
    VIREO_SCREEN_BINDING("Drawing::LoadUnitOrtho", drawingBindingsLoadOrtho),
    VIREO_SCREEN_BINDING("Drawing::SetViewportByRef", drawingBindingsViewport),
    VIREO_SCREEN_BINDING("Drawing::SetProjectionByRef", drawingBindingsLoadProjection),
    VIREO_SCREEN_BINDING("Drawing::ResetView", drawingBindingsLoadIdentity),
    VIREO_SCREEN_BINDING("Drawing::GetWorldViewByRef", drawingBindingsWorldView),
    VIREO_SCREEN_BINDING("Drawing::SetViewByRef", drawingBindingsSetView),
    VIREO_SCREEN_BINDING("Drawing::SetWorldByRef", drawingBindingsSetWorld),
    VIREO_SCREEN_BINDING("Drawing::SaveMatrices", drawingBindingsPush),
    VIREO_SCREEN_BINDING("Drawing::RestoreMatrices", drawingBindingsPop),
    VIREO_SCREEN_BINDING("Drawing::DeviceProjectionByRef", drawingBindingsDeviceProjection),
    VIREO_SCREEN_BINDING("Drawing::get_SRGBWrite", drawingBindingsSRGBWrite),
    VIREO_SCREEN_BINDING("Drawing::set_SRGBWrite", drawingBindingsSetSRGBWrite),
    VIREO_SCREEN_BINDING("Drawing::get_Wireframe", drawingBindingsWireframe),
    VIREO_SCREEN_BINDING("Drawing::set_Wireframe", drawingBindingsSetWireframe),
    VIREO_SCREEN_BINDING("Drawing::SetInvertCulling", drawingBindingsSetInvertCulling),
    VIREO_SCREEN_BINDING("Drawing::ClearByRef", drawingBindingsClear),
    VIREO_SCREEN_BINDING("Drawing::ResetDeviceState", drawingBindingsInvalidateState),
    VIREO_SCREEN_BINDING("Drawing::RunPluginEvent", drawingBindingsPluginEvent),
};

#undef VIREO_SCREEN_BINDING

constexpr size_t kScreenBindingCount = sizeof(kScreenBindings) / sizeof(kScreenBindings[0]);

} // namespace

// Drops whatever is saved and returns each stack to depth 1 with identity slots. The device's
// current matrices are not touched.
void resetScreenMatrixStacks() {
    g_screenViewStack = ScreenMatrixStack();
    g_screenWorldStack = ScreenMatrixStack();
    g_screenProjectionStack = ScreenMatrixStack();
}

// The unit's table: the render settings stretch, then the screen rows.
void registerSettingsBindings() {
    constexpr size_t kRows = kRenderSettingsBindingCount + kScreenBindingCount;
    // One element more than there are rows, left null by the initialiser, ends each list. The
    // arrays are static so that they outlive this call, however long the registered pointers are
    // kept.
    static const char* names[kRows + 1] = {};
    static const void* functions[kRows + 1] = {};
    const BindingEntry* settingsRows = getRenderSettingsBindingRows();
    // Splits the two row lists into the parallel arrays that registration takes. With 10 settings
    // rows, for example, i = 9 reads the last of them and i = 10 reads screen row 0.
    for (size_t i = 0; i < kRows; ++i) {
        const BindingEntry& row = i < kRenderSettingsBindingCount
                                      ? settingsRows[i]
                                      : kScreenBindings[i - kRenderSettingsBindingCount];
        names[i] = row.name;
        functions[i] = row.function;
    }
    registerBindingTable(names, functions);
}

} // namespace vireo
