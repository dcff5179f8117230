#pragma once
// The splash screen: at start-up, unless the runtime options leave it out, the program shows its pictures
// for a fixed time before the start-up data loads. The drawn splash is painted by the main loop itself
// (the emblem, the title between two rules, fading to black), then a black veil over the first frames
// fades out (drawStartupOverlays). With the runtime options' scene switch the scene splash takes its place:
// a small scene of a camera and two textured quads shown after the start-up data and before the first
// scene; a device plug-in that is ready (DevicePluginSplash.h) gives the splash entity in place of the
// engine's camera and may hold the start back. The pictures are the built-in textures of
// gfx/textures/SplashPictures.h, found by name in the built-in resource index; the quads draw with the screen
// shader.
//
// Main thread only.

#include <cstdint>

namespace vireo {

class Entity;
class Transform;
struct Vector3;

// Seconds of real time.
inline constexpr double kSplashDurationSeconds = 2.0;
inline constexpr double kSplashFadeStartSeconds = 1.5;
inline constexpr double kSplashFadeLengthSeconds = 0.5;
// The veil over the first frames: from the end of the drawn splash, for this long.
inline constexpr double kSplashOverlayDelaySeconds = kSplashDurationSeconds;
inline constexpr double kSplashOverlayDurationSeconds = 0.5;
// The veil reaches this far past the screen's size.
inline constexpr float kSplashOverlayMargin = 2.0f;
// The scene splash camera's background level (alpha 0).
inline constexpr float kSplashSceneGrey = 0.2f;

// The full-frame layout, in screen pixels from the top-left corner: each picture's top-left corner lies
// at the screen centre less these offsets, and it is drawn at its own size; the rule is drawn twice.
struct SplashPlacement {
    int picture;
    float offsetX;
    float offsetY;
};
inline constexpr int kSplashPlacementCount = 4;
extern const SplashPlacement kSplashPlacements[kSplashPlacementCount];

// The runtime options exist and their no-splash switch is clear.
bool shouldShowSplash();
// The scene switch is set and the splash should show.
bool shouldUseSceneSplash();
void startSplashTimer();
bool isSplashFinished();
// fullFrame: a frame of its own (begin, clear, the pictures, end, present); otherwise the fading veil in
// the current frame. Nothing with the scene switch set, when a picture is missing, or (as the veil) once
// its time is over.
void drawSplashScreen(bool fullFrame);
// Every frame after the GUI: the veil while the splash should show.
void drawStartupOverlays();
// With c = clamp(t, 0, 1) and d = 3c^2 - 2c^3: (1 - d) from + d to.
float smoothstepBlend(float from, float to, float t);

// The scene splash.
void createSplashScene();
// End of every frame: starts the scene splash once, ends it after its time (the first scene loads).
void updateSplashScene();
void buildSplashQuads();
void addSplashQuad(Transform* parent, const char* pictureName, const Vector3& localPosition,
                   const Vector3& localScale);
// The splash entity while the scene splash runs, and whether it started.
Entity* getSplashSceneEntity();
bool isSplashSceneStarted();

// The clock the splash reads (seconds); null restores real time. For tests.
void setSplashClock(double (*clock)());
// The shell's splash services (shouldShowSplash, the timer, the drawn splash and the overlay).
struct ShellServices;
void installSplashServices(ShellServices& services);

} // namespace vireo
