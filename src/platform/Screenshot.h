#pragma once
// Screenshots: a request records a file path and a super-size factor; at the end of the next frame the
// frame is read back from the graphics device (at factor times the window's resolution by rendering the
// frame once per sub-pixel offset) and written as a PNG file on the image writer thread, one write at a
// time, so that the frame waits neither for the encoder nor for the disk.
//
// Requests, captures and the shutdown's wait run on the main thread; the writer touches only its job.

#include <cstdint>

namespace vireo {

struct ImageView;

inline constexpr int32_t kScreenshotMaximumSuperSize = 16;

inline constexpr char kScreenshotCaptureFailedText[] = "Screenshot: the frame could not be read back";
inline constexpr char kScreenshotWriteFailedText[] = "Screenshot: the image could not be written to '%s'";

// The path is made absolute now; the factor is limited to 0..16. A request replaces a pending one.
void requestScreenshot(const char* path, int32_t superSize);
// The frame's end: captures the pending request (if any) and hands it to the writer thread, after the
// previous write has finished. On the null device (a headless run) nothing is captured or written, with a
// log line: its black frame would replace the file of a drawn run. The request is consumed either way.
void processPendingScreenshot();
// The frame as an RGBA image owned by the caller (free with destroyScreenshotImage); null on failure.
ImageView* captureFrameImage(int32_t superSize);
void destroyScreenshotImage(ImageView* image);
// Waits for a write in progress; the engine's shutdown calls it.
void waitForImageWriter();

// The request waiting for the end of the frame: its absolute path (null when none) and its factor.
bool isScreenshotPending();
const char* getPendingScreenshotPath();
int32_t getPendingScreenshotSuperSize();

} // namespace vireo
