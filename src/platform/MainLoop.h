#pragma once
// The program's message loop, the application state and the quit protocol.
//
// runMainLoop pumps the main thread's window messages, runs one frame whenever no message is waiting and
// the application is not paused, runs the splash phase, and ends when the quit message arrives. The
// application state is 0 running, 1 pause requested, 2 paused. A quit request asks the quit handlers
// (every active entity hears the quit message; a handler that clears the input manager's quit flag refuses
// the quit) and, when it is allowed, shuts the engine down inside the loop.

#include "world/entities/ComponentMessages.h"

#include <cstdint>

namespace vireo {

inline constexpr int32_t kApplicationRunning = 0;
inline constexpr int32_t kApplicationPauseRequested = 1;
inline constexpr int32_t kApplicationPaused = 2;

// Broadcast to the active entities: the pause state changed (payload: paused), the focus changed
// (payload: focused), a quit is being decided (no payload).
extern MessageIdentifier kApplicationPauseMessage;
extern MessageIdentifier kApplicationFocusMessage;
extern MessageIdentifier kApplicationQuitMessage;

// Projects whose stored version is not above this one never hear the focus message.
inline constexpr char kFocusMessageMinimumVersionText[] = "0.1.0";

// The quit message's parameter.
int runMainLoop();
int32_t getApplicationState();
// Nothing when the state is the same, when a pause is requested while paused, or when there are no runtime
// options; otherwise tells audio and time, the cursor or the input, stores the state and announces a
// pause change (states 0 and 2).
void setApplicationState(int32_t state);
// True when the quit was allowed (force: even when a handler refuses). With shutEngineDown the engine's
// systems are shut down.
bool requestQuit(bool shutEngineDown, bool force);
bool askQuitHandlers(bool force);
// Ends an unattended run at the loop's next turn through the quit protocol, as a script's quit would.
void requestUnattendedQuit();
// A batch run whose graphics device failed to make what it draws with (hasGraphicsDeviceFailure) ends
// before its next frame with the line kDeviceFailureEndLineFormat on the log and the original standard
// error, and with exit code kDeviceFailureExitCode; its scripts hear no quit message, so the game reports
// no result over frames it did not draw.
inline constexpr char kDeviceFailureEndLineFormat[] = "The batch run ends: the graphics device failed (%s)\n";
inline constexpr int kDeviceFailureExitCode = 2;
bool deviceFailureEndsTheRun();
// The main window's close: true when the quit is (or was already) accepted.
bool requestQuitFromWindow(bool postQuitMessage);
// The tear-down after the loop: asks the quit handlers when no quit was accepted yet, then shuts the
// graphics device down.
void shutdownOnExit();
// The pause message for the current state, then the focus message for the screen manager's focus.
void announceApplicationState();
void announceApplicationFocus(bool focused);
// The input device manager and the input manager forget which keys are down.
void resetInputDevices();
// The project setting; false without application settings.
bool isRunInBackgroundEnabled();

// Frames the current main loop has run.
int64_t getMainLoopFrameCount();
// Puts the state, the focus-version check and the frame count back to their start (tests).
void resetMainLoopState();

} // namespace vireo
