#pragma once
// The cursor manager: the game's mouse cursor made from a texture. In hardware mode the texture becomes a
// system cursor of the system's cursor size (made once per texture and hot spot, kept in a cache by the
// texture's device id); in software mode nothing is made and the engine draws the texture over each frame
// at the mouse position (drawSoftwareCursor). The main window's procedure hands cursor messages to
// handleCursorMessage so that the current cursor is set whenever the system asks.
//
// Main thread only. The manager is made on first use and freed by destroyCursorManager (engine shutdown);
// a later call makes a fresh one.

#include "core/containers/TreeMap.h"
#include "core/objects/ObjectReference.h"
#include "gfx/device/DeviceTypes.h"
#include "host/Cursors.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

class Object;
class Texture2D;

// Cursor modes.
inline constexpr int32_t kCursorModeHardware = 0;
inline constexpr int32_t kCursorModeSoftware = 1;
// Two hot spots closer than this in both coordinates are the same (well below one pixel).
inline constexpr float kCursorHotSpotEpsilon = 1e-3f;
// The tint of the drawn cursor, one value for all four channels: opaque white draws the texture unchanged.
inline constexpr float kSoftwareCursorTint = 1.0f;

struct CursorSpec {
    // 0: none (a software cursor, a failed creation, or no cursor at all).
    host::CursorHandle cursor = 0;
    // Software mode: the texture to draw.
    ObjectReference texture;
    // In cursor pixels for a made cursor, as given in software mode.
    float hotX = 0.0f;
    float hotY = 0.0f;
};

struct CursorManager {
    CursorSpec defaultCursor;
    // The one set on the next cursor message.
    CursorSpec currentCursor;
    // True while the default is the system arrow, which is never destroyed.
    uint8_t defaultIsSystemCursor = 0;
    TreeMap<TextureId, CursorSpec> cache;
};

// The manager, made on first use.
CursorManager& getCursorManager();
// The manager, or null while none was made.
CursorManager* findCursorManager();
// Destroys the default cursor unless it is the system's, every cached cursor, and the manager.
void destroyCursorManager();

// A system cursor from width x height pixels of R, G, B, A bytes whose first row is the cursor's bottom
// row; the hot spot is truncated toward zero. 0 on failure (nothing is reported here).
host::CursorHandle createCursorFromImage(const uint8_t* rgba, int32_t width, int32_t height, float hotX,
                                         float hotY);
// Software mode: {no cursor, the texture, the hot spot}. Hardware mode: the texture's first level scaled
// to the system's cursor size with the hot spot scaled alike; a texture without readable pixels gives
// cursor 0.
CursorSpec createCursorForTexture(Texture2D& texture, float hotX, float hotY, int32_t mode);
// With a texture: a hardware cursor of it becomes the default; without: the system arrow. Either way the
// default becomes current.
void setDefaultCursor(Texture2D* texture, float hotX, float hotY);
// Null restores the default cursor. A cached cursor of the texture is reused when it is still usable
// (mode 0: made; mode 1: its texture is alive) and has the same hot spot within kCursorHotSpotEpsilon;
// otherwise the cached one is destroyed and a new one made and cached.
void setCursor(Texture2D* texture, float hotX, float hotY, int32_t mode);
// The settings' default-cursor set-up: an object that is no 2D texture counts as none.
void setDefaultCursorFromObject(Object* texture, float hotX, float hotY);
// The shell's cursor services and the settings' default-cursor set-up.
struct ShellServices;
void installCursorServices(ShellServices& services);
// While the cursor lies inside the window, the system cursor becomes the current one (0 hides it).
void applyCurrentCursor();
// The set-cursor and mouse-move messages apply the current cursor while the cursor lies inside the
// window; true only for the set-cursor message then (the procedure reports it handled).
bool handleCursorMessage(uint32_t message);
// The current cursor's texture (software mode), or null; its hot spot.
Object* getCurrentCursorTexture();
Vector2 getCurrentCursorHotSpot();

// Whether the engine draws the cursor now: the current cursor is a software one whose texture is alive,
// the cursor is shown and lies inside the window.
bool isSoftwareCursorDrawnNow();
// After a frame (and while a paused window paints): the current software cursor's texture drawn at the
// mouse position in window pixels, its top-left corner at the mouse position less the hot spot.
void drawSoftwareCursor();

// |a - b| < epsilon.
bool approximatelyEqual(float a, float b, float epsilon);

} // namespace vireo
