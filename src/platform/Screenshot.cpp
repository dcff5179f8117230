/*
 * Captures the frame into an image and writes it as a PNG on a separate thread. requestScreenshot
 * only records a path and a factor; processPendingScreenshot later reads the pixels on its calling
 * thread and hands a job to the writer. The writer works on that job alone and never touches the
 * shared request state. A super-sized capture renders the frame again s x s times with shifted
 * projections and interleaves the results, changing cameras and texture settings for that time and
 * restoring them afterwards. waitForImageWriter lets a caller hold on until the file is finished.
 */
#include "platform/Screenshot.h"

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/strings/StringUtilities.h"
#include "core/threads/Thread.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/images/ImageView.h"
#include "gfx/images/PngImage.h"
#include "gfx/textures/Texture.h"
#include "gfx/textures/TextureSettings.h"
#include "platform/ShellServices.h"
#include "render/Camera.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "system/FileSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace vireo {

namespace {

// The sub-pixel offsets of a super-sized capture: tile (i, j) of s x s moves the projection by
// (j / s - half a pixel, i / s - half a pixel) in pixels, expressed in clip space (two units a screen).
constexpr double kScreenshotOffsetScale = 0.5;
// The bias offset of a super-size factor s: -(ln s / K1) - K2, log2 s with nothing added.
constexpr double kScreenshotBiasLogScale = 0.69314718055994530942;
constexpr double kScreenshotBiasExtra = 0.0;
// Both anisotropy limits during a super-sized capture.
constexpr int32_t kScreenshotAnisotropy = 16;

// Owns everything the writer needs. The path is a copy because the pending one is deleted right
// after the thread starts; the writer frees both the image and the job.
struct ScreenshotJob {
    String path;
    ImageView* image;
};

// A non-null pendingPath is what marks a request as pending; superSize keeps its last value after
// the request is done.
struct ScreenshotState {
    String* pendingPath = nullptr;
    int32_t superSize = 0;
    Thread writerThread;
};

ScreenshotState& screenshotState() {
    static ScreenshotState state;
    return state;
}

// Returns a cleared RGBA image that the caller frees with destroyScreenshotImage, or null for an
// empty or too large size or when memory runs out.
ImageView* screenshotNewImage(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || !isImageSizeRepresentable(width, height)) {
        return nullptr;
    }
    ImageView* image = new (std::nothrow) ImageView();
    if (image == nullptr) {
        return nullptr;
    }
    image->initWithStorage(width, height, kTextureFormatR8G8B8A8);
    if (image->data == nullptr) {
        delete image;
        return nullptr;
    }
    // A device that accepts the read without writing pixels (the null device) leaves a black frame
    // rather than whatever the allocator held.
    std::memset(image->data, 0, static_cast<size_t>(image->pitch) * static_cast<size_t>(height));
    return image;
}

// True on the null device (headless runs), which draws nothing and reads every frame back black.
bool screenshotDrawsNothing() {
    const GraphicsDevice* device = getGraphicsDevice();
    return device != nullptr && device->rendererType == kRendererNull;
}

bool screenshotReadFrame(GraphicsDevice& device, int32_t x, int32_t y, ImageView& image) {
    // The image's own size decides how much is read, so a tile of w x h reads exactly the window
    // area that starts at (x, y).
    return device.readPixels(x, y, image.width, image.height, image.data);
}

// Cameras are kept by id because rendering the frame again can run code that destroys one; a
// missing camera is then skipped instead of being reached through a stale pointer.
struct ScreenshotCameraState {
    int32_t instanceId;
    Rect viewport;
};

void screenshotMarkAutomatic(Camera& camera) {
    camera.restoreAutomaticProjection();
    camera.restoreAutomaticView();
}

// Every on-screen camera's projection moved by the sub-pixel offset of tile (i, j).
void screenshotOffsetCameras(const DynamicArray<ScreenshotCameraState>& cameras, int32_t s, int32_t i,
                             int32_t j) {
    for (const ScreenshotCameraState& saved : cameras) {
        Camera* camera = static_cast<Camera*>(findObjectByInstanceId(saved.instanceId));
        if (camera == nullptr) {
            continue;
        }
        // Dropping the previous tile's matrix first makes each offset start from the camera's own
        // projection; otherwise the offsets would add up from tile to tile.
        screenshotMarkAutomatic(*camera);
        const Rect pixels = camera->getScreenPixelRect(true);
        // With s = 2 and a width of 1920, j = 0 gives -0.5 / 960, half a pixel in clip space, and
        // j = 1 gives 0. The samples thus lie half a pixel apart.
        const double ox =
            (static_cast<double>(j) / s - kScreenshotOffsetScale) / (kScreenshotOffsetScale * pixels.width);
        const double oy =
            (static_cast<double>(i) / s - kScreenshotOffsetScale) / (kScreenshotOffsetScale * pixels.height);
        Matrix4x4 projection = camera->getProjectionMatrix();
        // An orthographic projection shifts through its translation terms. In a perspective one
        // the terms multiplied by z are used, which the divide by -z turns into a constant shift
        // of opposite sign; hence the plus there and the minus here, for the same movement on
        // screen.
        if (camera->orthographic) {
            projection.m[12] -= static_cast<float>(ox);
            projection.m[13] -= static_cast<float>(oy);
        } else {
            projection.m[8] += static_cast<float>(ox);
            projection.m[9] += static_cast<float>(oy);
        }
        camera->setProjectionMatrix(projection);
    }
}

void screenshotRenderFrameAgain() {
    const ShellServices& services = getShellServices();
    // Either service may be absent. The cameras come first, as the GUI is painted over their
    // picture.
    if (services.renderAllCameras != nullptr) {
        services.renderAllCameras();
    }
    if (services.repaintGui != nullptr) {
        services.repaintGui();
    }
}

// Tile pixel (x, y) becomes result pixel (x * s + j, y * s + i).
void screenshotInterleaveTile(const ImageView& tile, ImageView& result, int32_t s, int32_t i, int32_t j) {
    for (int32_t y = 0; y < tile.height; ++y) {
        const uint32_t* source =
            reinterpret_cast<const uint32_t*>(tile.data + static_cast<size_t>(y) * tile.pitch);
        // With s = 2, pixel (3, 5) of tile i = 1, j = 0 lands at (6, 11). Together the s x s tiles
        // fill each result pixel exactly once. Rows are found through the pitch, which may be
        // larger than the row's pixels.
        uint8_t* row = result.data + static_cast<size_t>(y * s + i) * result.pitch;
        for (int32_t x = 0; x < tile.width; ++x) {
            std::memcpy(row + static_cast<size_t>(x * s + j) * 4u, &source[x], 4);
        }
    }
}

// The textures' state around a super-sized capture: both anisotropy limits at 16 and every mip-mapped
// texture sampled as sharply as at s times the resolution (its bias lowered by log2 s).
struct ScreenshotTextureState {
    int32_t limitMinimum = 0;
    int32_t limitMaximum = 0;
    // Instance id and original bias of each texture, so that restoring sets the exact old value
    // instead of subtracting the offset again.
    DynamicArray<std::pair<int32_t, float>> biases;
};

double screenshotBiasOffset(int32_t s) {
    // Gives -1 for s = 2 and -2 for s = 4: each doubling of the resolution selects one mip level
    // sharper.
    return -(std::log(static_cast<double>(s)) / kScreenshotBiasLogScale) - kScreenshotBiasExtra;
}

void screenshotSharpenTextures(int32_t s, ScreenshotTextureState& saved) {
    // The old limits must be read before the next line overwrites them.
    getAnisotropyLimits(saved.limitMinimum, saved.limitMaximum);
    setAnisotropyLimits(kScreenshotAnisotropy, kScreenshotAnisotropy);
    DynamicArray<Object*> textures(kMemLabelTemp);
    findObjectsOfClass(Texture::kClassId, &textures, false);
    const float offset = static_cast<float>(screenshotBiasOffset(s));
    for (Object* object : textures) {
        auto* texture = static_cast<Texture*>(object);
        // Recorded before the change. A mip-mapped texture with bias 0.5 goes to -0.5 at s = 2;
        // one without mip maps keeps its bias but has its settings applied all the same.
        saved.biases.push_back({texture->getInstanceId(), texture->settings.mipBias});
        if (texture->hasMipMaps()) {
            texture->settings.mipBias += offset;
        }
        texture->applySettings();
    }
}

void screenshotRestoreTextures(const ScreenshotTextureState& saved) {
    setAnisotropyLimits(saved.limitMinimum, saved.limitMaximum);
    for (const auto& [instanceId, bias] : saved.biases) {
        // The texture may have been destroyed while the tiles were rendered, so the id is looked
        // up again and the class checked before the cast.
        if (Object* object = findObjectByInstanceId(instanceId);
            object != nullptr && isDerivedFrom(object->getClassId(), Texture::kClassId)) {
            auto* texture = static_cast<Texture*>(object);
            texture->settings.mipBias = bias;
            texture->applySettings();
        }
    }
}

// Expects s above 1 and products w * s and h * s that fit in 32 bits, which captureFrameImage
// checks. The caller owns the returned image.
ImageView* screenshotCaptureSuperSized(GraphicsDevice& device, int32_t x, int32_t y, int32_t w, int32_t h,
                                       int32_t s) {
    ImageView* result = screenshotNewImage(w * s, h * s);
    ImageView* tile = screenshotNewImage(w, h);
    // One of the two may have been made although the other failed; destroyScreenshotImage accepts
    // null, so both can be passed on.
    if (result == nullptr || tile == nullptr) {
        destroyScreenshotImage(result);
        destroyScreenshotImage(tile);
        return nullptr;
    }
    DynamicArray<ScreenshotCameraState> cameras;
    // The list is copied before any rendering, so changes to the registry during the tiles do not
    // affect the loop. Without a registry no camera is shifted.
    if (QueuedRenderableRegistry* registry = getQueuedRenderableRegistry()) {
        for (Camera* camera : registry->screenCameras) {
            if (camera != nullptr) {
                cameras.push_back(ScreenshotCameraState{camera->getInstanceId(), camera->viewportRect});
            }
        }
    }
    ScreenshotTextureState textures;
    screenshotSharpenTextures(s, textures);
    bool read = true;
    // A failed read ends both loops, and the code below still restores textures and cameras before
    // null is returned.
    for (int32_t i = 0; i < s && read; ++i) {
        for (int32_t j = 0; j < s && read; ++j) {
            screenshotOffsetCameras(cameras, s, i, j);
            screenshotRenderFrameAgain();
            // The same tile image is reused for each pass, so it has to be interleaved before the
            // next read overwrites it.
            read = screenshotReadFrame(device, x, y, *tile);
            if (read) {
                screenshotInterleaveTile(*tile, *result, s, i, j);
            }
        }
    }
    screenshotRestoreTextures(textures);
    for (const ScreenshotCameraState& saved : cameras) {
        if (Camera* camera = static_cast<Camera*>(findObjectByInstanceId(saved.instanceId))) {
            // Puts back the viewport recorded before the first tile, then removes the last tile's
            // shifted projection.
            camera->setNormalizedViewportRect(saved.viewport);
            screenshotMarkAutomatic(*camera);
        }
    }
    destroyScreenshotImage(tile);
    if (!read) {
        destroyScreenshotImage(result);
        return nullptr;
    }
    return result;
}

// Runs on the writer thread and owns the job from its start. The result is always 0; a failure
// shows only as a reported error.
uint32_t imageWriteThreadMain(void* userData) {
    ScreenshotJob* job = static_cast<ScreenshotJob*>(userData);
    ImageView& image = *job->image;
    // Drops the alpha channel before encoding, so the alpha left in the frame does not make the
    // picture transparent. The data pointer is checked afterwards, before the encoder uses it.
    image.convertIfChanged(image.width, image.height, kTextureFormatR8G8B8, 0);
    DynamicArray<uint8_t> bytes;
    const bool encoded = image.data != nullptr && writePngImage(image, bytes);
    // Through a temporary file and a rename: a full disk leaves the old picture (or none), never a cut one.
    if (!encoded || !replaceWholeFile(bytes.data(), static_cast<uint32_t>(bytes.size()), job->path.view())) {
        String message;
        formatString(message, kScreenshotWriteFailedText, job->path.c_str());
        VIREO_REPORT_ERROR(message.c_str());
    }
    destroyScreenshotImage(job->image);
    delete job;
    return 0;
}

} // namespace

void requestScreenshot(const char* path, int32_t superSize) {
    ScreenshotState& state = screenshotState();
    // Only one request is kept: a second one made before processing replaces the first.
    delete state.pendingPath;
    state.pendingPath = new String(toAbsolutePath(path != nullptr ? path : ""));
    // Limited to 0 .. kScreenshotMaximumSuperSize, so -3 becomes 0. Both 0 and 1 lead to a plain
    // capture.
    state.superSize = superSize < 0 ? 0 : std::min(superSize, kScreenshotMaximumSuperSize);
}

bool isScreenshotPending() {
    return screenshotState().pendingPath != nullptr;
}

const char* getPendingScreenshotPath() {
    const String* path = screenshotState().pendingPath;
    // The pointer belongs to the pending request and is valid only until the next
    // requestScreenshot or processPendingScreenshot.
    return path != nullptr ? path->c_str() : nullptr;
}

int32_t getPendingScreenshotSuperSize() {
    return screenshotState().superSize;
}

void destroyScreenshotImage(ImageView* image) {
    if (image != nullptr) {
        // The pixel storage is released explicitly before the view itself is deleted.
        image->releaseStorage();
        delete image;
    }
}

// Returns an image the caller must free with destroyScreenshotImage, or null when there is no
// device or registry, the size is unusable or a read fails.
ImageView* captureFrameImage(int32_t superSize) {
    GraphicsDevice* device = getGraphicsDevice();
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    if (device == nullptr || registry == nullptr) {
        return nullptr;
    }
    const Rect screen = registry->windowRect;
    const int32_t x = static_cast<int32_t>(screen.x);
    const int32_t y = static_cast<int32_t>(screen.y);
    const int32_t w = static_cast<int32_t>(screen.width);
    const int32_t h = static_cast<int32_t>(screen.height);
    // A plain capture reads the frame as it stands, without rendering it again.
    if (superSize <= 1) {
        ImageView* image = screenshotNewImage(w, h);
        if (image == nullptr) {
            return nullptr;
        }
        if (!screenshotReadFrame(*device, x, y, *image)) {
            destroyScreenshotImage(image);
            return nullptr;
        }
        return image;
    }
    // Dividing instead of multiplying keeps the test itself from overflowing: at a factor of 4 a
    // side may be at most 536870911. Empty sizes pass through and are refused by
    // screenshotNewImage.
    if (w > 0 && h > 0 && (w > INT32_MAX / superSize || h > INT32_MAX / superSize)) {
        return nullptr;
    }
    return screenshotCaptureSuperSized(*device, x, y, w, h, superSize);
}

void processPendingScreenshot() {
    ScreenshotState& state = screenshotState();
    if (state.pendingPath == nullptr) {
        return;
    }
    if (screenshotDrawsNothing()) {
        // The null device reads back black: such a file would only replace a picture of a drawn run.
        logPrintf("Screenshot: a run without graphics draws no picture; '%s' is not written\n",
                  toBaseRelativePath(state.pendingPath->view()).c_str());
    } else if (ImageView* image = captureFrameImage(state.superSize)) {
        ScreenshotJob* job = new ScreenshotJob{*state.pendingPath, image};
        // The thread object is reused, so an earlier writer has to finish first. Two captures in
        // quick succession therefore make this call wait for the first file.
        if (state.writerThread.hasHandle()) {
            state.writerThread.waitForExit(false);
        }
        state.writerThread.setName("Image writer");
        // From here the job and its image belong to the writer and must not be touched.
        state.writerThread.run(imageWriteThreadMain, job, 0, -1);
    } else {
        VIREO_REPORT_ERROR(kScreenshotCaptureFailedText);
    }
    // The request is cleared whatever the outcome, so a failed capture is reported once and not
    // tried again on the next frame.
    delete state.pendingPath;
    state.pendingPath = nullptr;
}

void waitForImageWriter() {
    ScreenshotState& state = screenshotState();
    // Returns at once when no writer thread was started; otherwise blocks until the last picture
    // has been handled.
    if (state.writerThread.hasHandle()) {
        state.writerThread.waitForExit(true);
    }
}

} // namespace vireo
