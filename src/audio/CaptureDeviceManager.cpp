/*
 * Opening a device reads its stream's current format, picks the nearest capability, sizes the
 * buffers and only then starts the stream, because the streaming thread reads those values without
 * the lock. An arriving frame is converted in a private buffer, copied under the callback's lock
 * and announced through an event. copyPixels waits for that event, reorders the bytes for the
 * caller and resets it, which admits the next frame. Stopping swaps a device's record for a fresh
 * one, so no pointer or reference to a record may be used after stopDevice, restartDevice or a
 * failed opening.
 */
#include "audio/CaptureDeviceManager.h"

#include "core/log/Log.h"
#include "gfx/images/ImageView.h"
#include "gfx/images/JpegImage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vireo {

namespace {

// The names of the listed devices, NUL-terminated.
char g_captureDeviceNames[kCaptureDeviceSlots][kCaptureDeviceNameBytes] = {};

// The largest frame a device may deliver, so that a size from a device never overflows a buffer size.
constexpr int64_t kCaptureLargestFrameBytes = 256LL * 1024 * 1024;

void captureReportDevice(const char* what, int32_t index) {
    char message[256];
    std::snprintf(message, sizeof(message), "Capture device %d: %s", static_cast<int>(index), what);
    VIREO_REPORT_ERROR(message);
}

uint8_t captureClampByte(int32_t value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// The size of the range min..max in steps of step that is nearest to wanted (the smaller one on a tie).
int32_t captureNearestInRange(int32_t wanted, int32_t minimum, int32_t maximum, int32_t step) {
    // A range whose maximum does not exceed its minimum offers just the minimum. Past this exit
    // step is a divisor, so callers must pass a positive one; chooseCaptureFormat skips
    // capabilities without it.
    if (wanted <= minimum || maximum <= minimum) {
        return minimum;
    }
    // The maximum itself may not lie on a step: 160 to 650 in steps of 16 ends at 160 + 30 * 16 =
    // 640.
    if (wanted >= maximum) {
        return minimum + (maximum - minimum) / step * step;
    }
    // For 650 in 160 to 1280 by 16, below is 640 and above 656; the distances are 10 and 6, so 656
    // wins. For 648 both are 8 and 640 is kept.
    const int32_t below = minimum + (wanted - minimum) / step * step;
    const int32_t above = below + step;
    if (above > maximum || wanted - below <= above - wanted) {
        return below;
    }
    return above;
}

// The requested interval (-1: none) within the capability's range.
int32_t captureClampInterval(const host::CaptureCapability& capability, int32_t requested) {
    if (requested < 0) {
        return requested;
    }
    // std::clamp needs an upper bound that is not under the lower one, so a capability with a
    // maximum below its minimum collapses to the minimum. The work is done in 64 bits and capped
    // at INT32_MAX before it is narrowed.
    const int64_t clamped =
        std::clamp<int64_t>(requested, capability.minFrameInterval,
                            std::max(capability.minFrameInterval, capability.maxFrameInterval));
    return static_cast<int32_t>(std::min<int64_t>(clamped, INT32_MAX));
}

// A Motion-JPEG frame of exactly width x height into the 32-bit RGB layout.
bool captureDecodeMjpeg(const uint8_t* data, size_t size, int32_t width, int32_t height, uint8_t* out) {
    ImageView image;
    // A frame is never larger than the format the device was opened with.
    if (!readJpegImage(data, size, false, std::max(width, height), image)) {
        return false;
    }
    // The single limit passed to the decoder cannot tell 480 x 640 from 640 x 480. The exact
    // comparison can, and it also keeps the loop within out, which holds width * height * 4 bytes.
    const bool fits = image.width == width && image.height == height;
    if (fits) {
        // The decoder stores the bottom row first.
        for (int32_t y = 0; y < height; ++y) {
            // Flips the picture to top row first: with a height of 480, y = 0 reads stored row
            // 479. Source rows advance by the image's own pitch, target rows are packed.
            const uint8_t* row = image.data + static_cast<size_t>(height - 1 - y) * image.pitch;
            uint8_t* target = out + static_cast<size_t>(y) * width * 4;
            for (int32_t x = 0; x < width; ++x) {
                target[x * 4 + 0] = row[x * 3 + 2];
                target[x * 4 + 1] = row[x * 3 + 1];
                target[x * 4 + 2] = row[x * 3 + 0];
                target[x * 4 + 3] = 0xFF;
            }
        }
    }
    // Reached for a frame of the wrong size too, so a rejected image does not keep its storage.
    image.releaseStorage();
    return fits;
}

} // namespace

// ---- conversions ----

void convertCaptureFrame(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination,
                         int32_t stride) {
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = source + static_cast<size_t>(y) * width * 4;
        uint8_t* to = destination + static_cast<size_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            // Source bytes 10, 20, 30 (blue, green, red) become 30, 20, 10 at offsets 1 to 3.
            // Offset 0 keeps whatever the destination held.
            to[x * 4 + 1] = from[x * 4 + 2];
            to[x * 4 + 2] = from[x * 4 + 1];
            to[x * 4 + 3] = from[x * 4 + 0];
        }
    }
}

void convertYuyvToRgb32(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination) {
    const size_t pixels = static_cast<size_t>(width) * height;
    // Each step reads 4 bytes and writes two pixels, which is why an odd pixel count would run
    // past both buffers; convertSample refuses odd widths beforehand.
    for (size_t i = 0; i < pixels; i += 2) {
        const uint8_t* pair = source + i * 2;
        // Both pixels of the pair share these two chroma values, centred on 128, so a grey pair
        // gives d = e = 0.
        const int32_t d = pair[1] - 128;
        const int32_t e = pair[3] - 128;
        for (int k = 0; k < 2; ++k) {
            // Fixed point with 8 fraction bits; the 128 added below rounds. With neutral chroma,
            // luma 16 gives 0 and luma 235 gives (219 * 298 + 128) >> 8 = 255. Luma 255 would give
            // 278, hence the clamp.
            const int32_t c = (pair[k * 2] - 16) * 298;
            uint8_t* out = destination + (i + k) * 4;
            out[0] = captureClampByte((c + 516 * d + 128) >> 8);
            out[1] = captureClampByte((c - 100 * d - 208 * e + 128) >> 8);
            out[2] = captureClampByte((c + 409 * e + 128) >> 8);
            out[3] = 0xFF;
        }
    }
}

// ---- the streaming thread's side ----

// Turns a frame of the stream's format into w * h 4-byte pixels in converted; false for a frame of the
// wrong size or one that does not decode (reported by the caller or the decoder).
bool SampleGrabberCallback::convertSample(const uint8_t* data, size_t size) {
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (pixelFormat == host::kCapturePixelRgb32) {
        if (size != static_cast<size_t>(bufferSize)) {
            return false;
        }
        converted.resize(size);
        std::memcpy(converted.data(), data, size);
        return true;
    }
    // The buffer has its full size from here on even when a branch below fails, so a caller must
    // go by the returned value and not by the size of converted.
    converted.resize(pixels * 4);
    if (pixelFormat == host::kCapturePixelYuyv) {
        if (size != pixels * 2 || width % 2 != 0) {
            return false;
        }
        convertYuyvToRgb32(data, width, height, converted.data());
        return true;
    }
    if (pixelFormat == host::kCapturePixelMjpeg) {
        return captureDecodeMjpeg(data, size, width, height, converted.data());
    }
    return false;
}

// A frame that arrives while the last one has not been taken is dropped; one of another size than the
// buffer is reported and dropped, leaving the previous frame.
void SampleGrabberCallback::takeSample(const uint8_t* data, size_t size) {
    // Tested before the conversion, so frames that nobody is ready to take cost no decoding.
    if (frameWaiting.isSet()) {
        return;
    }
    // The two size checks guard the memcpy below: bufferSize and frameBuffer are both set by
    // allocateBuffers, and the copy is valid only when all three sizes agree.
    if (!convertSample(data, size) || converted.size() != static_cast<size_t>(bufferSize) ||
        frameBuffer.size() != converted.size()) {
        char message[160];
        std::snprintf(
            message, sizeof(message),
            "A captured frame of %zu bytes does not fit the frame buffer of %d bytes; it is dropped", size,
            static_cast<int>(bufferSize));
        VIREO_REPORT_ERROR(message);
        return;
    }
    {
        // Conversion is finished by now, so the main thread can be held up only for the length of
        // one copy. Setting pollsSinceFrame back to 1 restarts the stall count of isFrameNew.
        MutexLock hold(lock);
        std::memcpy(frameBuffer.data(), converted.data(), converted.size());
        newFrame = true;
        pollsSinceFrame = 1;
    }
    // Set after the lock is released, so a woken copyPixels need not wait for it. For a moment
    // newFrame may be true with the event still clear; the wait in copyPixels covers that gap.
    frameWaiting.set();
}

// ---- device records ----

CaptureDevice::CaptureDevice() : grabberCallback(new SampleGrabberCallback()) {}

CaptureDevice::~CaptureDevice() {
    // The stream was handed a plain pointer to grabberCallback at its start, so it has to be gone
    // before the callback is. It is null for a device that was never opened.
    if (stream != nullptr) {
        stream->stop();
        delete stream;
    }
    delete grabberCallback;
}

// ---- the manager ----

CaptureDeviceManager::CaptureDeviceManager() {
    // Every slot holds a record from the start, so device() answers null only for an index out of
    // range, and settings such as the frame rate can be stored before a device is opened.
    for (CaptureDevice*& record : devices) {
        record = new CaptureDevice();
    }
    std::copy(std::begin(kCaptureVideoStandards), std::end(kCaptureVideoStandards), videoStandards);
}

CaptureDeviceManager::~CaptureDeviceManager() {
    for (CaptureDevice*& record : devices) {
        delete record;
        record = nullptr;
    }
}

int32_t CaptureDeviceManager::listDeviceNames() {
    host::CaptureDeviceLayer& layer = host::getCaptureDeviceLayer();
    const int32_t count = layer.deviceCount();
    // All slots are rewritten, not just the first count, so names from an earlier, longer listing
    // disappear. A device whose name cannot be read keeps an empty entry at its index.
    for (int32_t i = 0; i < kCaptureDeviceSlots; ++i) {
        String name;
        char* entry = g_captureDeviceNames[i];
        entry[0] = '\0';
        if (i < count && layer.deviceName(i, name)) {
            const size_t length = std::min<size_t>(name.size(), kCaptureDeviceNameLimit);
            std::memcpy(entry, name.data(), length);
            entry[length] = '\0';
        }
    }
    // Not limited to the slot count: with more than 20 devices, callers meet indices for which
    // deviceName answers null.
    return count;
}

const char* CaptureDeviceManager::deviceName(int32_t index) const {
    return index >= 0 && index < kCaptureDeviceSlots ? g_captureDeviceNames[index] : nullptr;
}

void CaptureDeviceManager::setIdealFrameRate(int32_t index, int32_t framesPerSecond) {
    CaptureDevice* record = device(index);
    if (record != nullptr && !record->setUp && framesPerSecond > 0) {
        // Whole-number division turns a rate into the time between frames. The value is read when
        // the device is opened, so it has to be set before setupDevice and is refused afterwards.
        record->frameInterval = static_cast<int32_t>(host::kCaptureIntervalUnitsPerSecond / framesPerSecond);
    }
}

bool CaptureDeviceManager::setupDevice(int32_t index, int32_t w, int32_t h) {
    CaptureDevice* record = device(index);
    if (record == nullptr || record->setUp) {
        return false;
    }
    // A size of 0 x 0 is a valid request; chooseCaptureFormat then takes the largest size of the
    // first readable capability.
    record->requestedWidth = w;
    record->requestedHeight = h;
    record->trySetSize = true;
    return openDevice(index);
}

bool CaptureDeviceManager::setupDevice(int32_t index, int32_t w, int32_t h, int32_t connection) {
    CaptureDevice* record = device(index);
    if (record == nullptr || record->setUp) {
        return false;
    }
    // Has to come first, because the call below opens the device and looks at the connection
    // request while doing so.
    setRequestedConnection(index, connection);
    return setupDevice(index, w, h);
}

void CaptureDeviceManager::setRequestedConnection(int32_t index, int32_t connection) {
    CaptureDevice* record = device(index);
    if (record == nullptr || connection < 0 || connection > 4) {
        return;
    }
    record->connectionType = kCaptureConnectionTypes[connection];
    record->connectionIndex = connection;
    record->connectionRequested = true;
}

int32_t CaptureDeviceManager::isFrameNew(int32_t index) {
    CaptureDevice* record = device(index);
    if (record == nullptr || index >= deviceCount || !record->setUp) {
        return 0;
    }
    SampleGrabberCallback& callback = *record->grabberCallback;
    bool fresh = false;
    bool stalled = false;
    {
        // The lock is held for this block only. A restart deletes the callback together with its
        // lock, so it must not happen while the lock is held.
        MutexLock hold(callback.lock);
        fresh = callback.newFrame;
        // With the default limits and no frame at all, the first call that can report a stall is
        // the 402nd, when polls is 401. Later, more than 60 polls without a frame are enough.
        stalled =
            record->polls > kCaptureSettlingPolls && callback.pollsSinceFrame > record->restartAfterPolls;
        ++callback.pollsSinceFrame;
    }
    ++record->polls;
    // After this call record and callback may be gone, so the code that follows uses just the
    // local fresh.
    if (stalled && record->autoRestart && !restartDevice(index)) {
        return -1;
    }
    return fresh ? 1 : 0;
}

bool CaptureDeviceManager::copyPixels(int32_t index, uint8_t* destination, int32_t stride) {
    CaptureDevice* record = device(index);
    if (record == nullptr || !record->setUp || destination == nullptr) {
        return false;
    }
    SampleGrabberCallback& callback = *record->grabberCallback;
    // The wait comes before the lock is taken, since takeSample needs that lock before it sets the
    // event. It can block the calling thread for up to a second.
    if (!callback.frameWaiting.waitFor(kCaptureFrameWaitMilliseconds)) {
        return false;
    }
    MutexLock hold(callback.lock);
    convertCaptureFrame(callback.frameBuffer.data(), record->width, record->height, destination, stride);
    callback.newFrame = false;
    // Until this reset takeSample drops every frame, so a path that takes a frame without it would
    // end the flow of new ones.
    callback.frameWaiting.reset();
    return true;
}

int32_t CaptureDeviceManager::width(int32_t index) const {
    const CaptureDevice* record = index >= 0 && index < kCaptureDeviceSlots ? devices[index] : nullptr;
    return record != nullptr && index < deviceCount && record->setUp ? record->width : 0;
}

int32_t CaptureDeviceManager::height(int32_t index) const {
    const CaptureDevice* record = index >= 0 && index < kCaptureDeviceSlots ? devices[index] : nullptr;
    return record != nullptr && index < deviceCount && record->setUp ? record->height : 0;
}

void CaptureDeviceManager::stopDevice(int32_t index) {
    if (index < 0 || index >= kCaptureDeviceSlots) {
        return;
    }
    // The fresh record returns all settings to their defaults, including the requested size and
    // the frame interval. restartDevice therefore saves what it needs beforehand.
    delete devices[index];
    devices[index] = new CaptureDevice();
}

bool CaptureDeviceManager::restartDevice(int32_t index) {
    CaptureDevice* record = device(index);
    if (record == nullptr) {
        return false;
    }
    const int32_t connection = record->connectionIndex;
    // The size in use is taken, not the one first requested, so the restart asks for frames that
    // fit a pixel buffer the caller has already made.
    const int32_t w = record->width;
    const int32_t h = record->height;
    const uint32_t standard = record->requestedStandard;
    const bool standardSet = record->standardSet;
    const bool autoRestart = record->autoRestart;
    const int32_t interval = record->frameInterval;
    const int32_t restartPolls = record->restartAfterPolls;
    stopDevice(index);
    // Put back before setupDevice, which reads the interval while it chooses the format. The slot
    // holds a valid record even if that set-up fails, because openFail installs a fresh one.
    devices[index]->frameInterval = interval;
    const bool started = setupDevice(index, w, h, connection);
    if (standardSet) {
        setVideoStandard(index, static_cast<int32_t>(standard));
    }
    if (autoRestart) {
        devices[index]->autoRestart = autoRestart;
        devices[index]->restartAfterPolls = restartPolls;
    }
    return started;
}

// The device layer has no analog video decoder to set a standard on: every request is reported.
bool CaptureDeviceManager::setVideoStandard(int32_t index, int32_t standard) {
    CaptureDevice* record = device(index);
    if (record == nullptr || !record->setUp || standard < 0 || standard > 17) {
        return false;
    }
    captureReportDevice("the device has no analog video decoder; the video standard is not set", index);
    return false;
}

// ---- opening ----

bool CaptureDeviceManager::openFail(int32_t index, const char* step) {
    char message[160];
    std::snprintf(message, sizeof(message), "could not %s", step);
    captureReportDevice(message, index);
    // This deletes the record that openDevice refers to, so openDevice returns straight after each
    // call of openFail.
    stopDevice(index);
    return false;
}

bool CaptureDeviceManager::allocateBuffers(CaptureDevice& record, int32_t w, int32_t h) {
    if (record.rawBufferSize != 0) {
        captureReportDevice("its frame buffers exist already", record.deviceIndex);
        return false;
    }
    // Computed in 64 bits: 40000 x 40000 pixels need 6400000000 bytes, which 32 bits cannot hold.
    // Sizes within the limit fit int32_t, as the assignment to rawBufferSize needs.
    const int64_t bytes = static_cast<int64_t>(w) * h * 4;
    if (w <= 0 || h <= 0 || bytes > kCaptureLargestFrameBytes) {
        captureReportDevice("its frame size is empty or too large", record.deviceIndex);
        return false;
    }
    record.rawBufferSize = static_cast<int32_t>(bytes);
    record.pixels.resize(static_cast<size_t>(bytes), 0);
    record.raw.resize(static_cast<size_t>(bytes), 0);
    SampleGrabberCallback& callback = *record.grabberCallback;
    if (callback.frameBuffer.empty()) {
        callback.frameBuffer.resize(static_cast<size_t>(bytes), 0);
    }
    callback.bufferSize = record.rawBufferSize;
    callback.newFrame = false;
    callback.bufferReady = true;
    return true;
}

// The format nearest to the requested size; when the stream takes it, the buffers of that size. A choice
// the stream refuses leaves the current format, whose size then gets the buffers.
bool CaptureDeviceManager::applyChosenSize(CaptureDevice& record) {
    int32_t interval = record.frameInterval;
    const CaptureFormatChoice choice =
        chooseCaptureFormat(*record.stream, record.requestedWidth, record.requestedHeight, interval);
    // A negative interval means that no rate was asked for and stays negative, so the format below
    // is requested with interval 0.
    if (record.frameInterval >= 0) {
        record.frameInterval = interval;
    }
    if (choice.found) {
        host::CaptureFormat wanted = choice.format;
        wanted.frameInterval = record.frameInterval > 0 ? record.frameInterval : 0;
        // Width, height and mediaType change only once the stream has accepted the format. After a
        // refusal they still describe the current format, which the fallback below relies on.
        if (record.stream->applyFormat(wanted)) {
            record.mediaType = wanted;
            record.width = wanted.width;
            record.height = wanted.height;
            return allocateBuffers(record, record.width, record.height);
        }
    }
    captureReportDevice("no stream format of the requested size is taken; the current one stays",
                        record.deviceIndex);
    return allocateBuffers(record, record.width, record.height);
}

bool CaptureDeviceManager::openDevice(int32_t index) {
    host::CaptureDeviceLayer& layer = host::getCaptureDeviceLayer();
    // Refreshed at each opening; isFrameNew, width and height compare their index with this count.
    // The index itself was range-checked by setupDevice.
    deviceCount = layer.deviceCount();
    CaptureDevice& record = *devices[index];
    if (index >= deviceCount || record.setUp) {
        captureReportDevice(index >= deviceCount ? "there is no such device" : "the device is set up already",
                            index);
        return false;
    }
    record.deviceIndex = index;
    record.stream = layer.openStream(index);
    if (record.stream == nullptr) {
        return openFail(index, "open the device");
    }
    record.graphCreated = true;
    String name;
    if (layer.deviceName(index, name)) {
        const size_t length = std::min<size_t>(name.size(), kCaptureDeviceNameBytes - 1);
        std::memcpy(record.nameNarrow, name.data(), length);
        record.nameNarrow[length] = '\0';
    }
    if (record.connectionRequested) {
        captureReportDevice("the device has no input connections to route; it keeps its own", index);
    }
    if (!record.stream->currentFormat(record.mediaType)) {
        return openFail(index, "read the device's stream format");
    }
    // Starting values from the stream's current format, needed by applyChosenSize when no other
    // format is taken.
    record.width = record.mediaType.width;
    record.height = record.mediaType.height;
    bool buffers = false;
    if (record.trySetSize) {
        buffers = applyChosenSize(record);
    } else {
        if (record.frameInterval > 0) {
            host::CaptureFormat current = record.mediaType;
            current.frameInterval = record.frameInterval;
            if (record.stream->applyFormat(current)) {
                record.mediaType = current;
            }
        }
        buffers = allocateBuffers(record, record.width, record.height);
    }
    if (!buffers) {
        return openFail(index, "make its frame buffers");
    }
    SampleGrabberCallback& callback = *record.grabberCallback;
    // The format must be in place before start, since frames may arrive on the other thread from
    // then on and convertSample reads these fields without the lock.
    callback.width = record.width;
    callback.height = record.height;
    callback.pixelFormat = record.mediaType.pixelFormat;
    if (!record.stream->start(&callback)) {
        return openFail(index, "start the stream");
    }
    record.setUp = true;
    return true;
}

// ---- the format choice ----

CaptureFormatChoice chooseCaptureFormat(host::CaptureStream& stream, int32_t w, int32_t h,
                                        int32_t& frameInterval) {
    CaptureFormatChoice choice;
    // Each capability taken clamps the interval that was asked for, not one an earlier choice clamped.
    const int32_t requestedInterval = frameInterval;
    int32_t bestWidth = kCaptureNoSizeYet;
    int32_t bestHeight = kCaptureNoSizeYet;
    const int32_t count = stream.capabilityCount();
    for (int32_t i = 0; i < count; ++i) {
        host::CaptureCapability capability;
        if (!stream.capability(i, capability)) {
            continue;
        }
        // Stands before the granularity test because no stepping is needed here: the maximum is
        // used as it is.
        if (w == 0 && h == 0) {
            choice.found = true;
            choice.format = {capability.maxWidth, capability.maxHeight, capability.pixelFormat, 0};
            frameInterval = captureClampInterval(capability, requestedInterval);
            return choice;
        }
        if (capability.widthGranularity <= 0 || capability.heightGranularity <= 0) {
            continue;
        }
        const int32_t nearestWidth =
            captureNearestInRange(w, capability.minWidth, capability.maxWidth, capability.widthGranularity);
        const int32_t nearestHeight = captureNearestInRange(h, capability.minHeight, capability.maxHeight,
                                                            capability.heightGranularity);
        // An exact size ends the search, so of several capabilities offering it, the first one
        // decides the pixel format.
        if (nearestWidth == w && nearestHeight == h) {
            choice.found = true;
            choice.format = {w, h, capability.pixelFormat, 0};
            frameInterval = captureClampInterval(capability, requestedInterval);
            return choice;
        }
        // The sum of both differences: for 800 x 600, a nearest size of 640 x 480 scores 160 + 120
        // = 280 and 1280 x 720 scores 480 + 120 = 600, so the former wins.
        const int64_t distance = std::llabs(static_cast<int64_t>(w) - nearestWidth) +
                                 std::llabs(static_cast<int64_t>(h) - nearestHeight);
        const int64_t bestDistance = std::llabs(static_cast<int64_t>(w) - bestWidth) +
                                     std::llabs(static_cast<int64_t>(h) - bestHeight);
        // Strictly smaller, so on a tie the earlier capability stays.
        if (distance < bestDistance) {
            bestWidth = nearestWidth;
            bestHeight = nearestHeight;
            choice.found = true;
            choice.format = {nearestWidth, nearestHeight, capability.pixelFormat, 0};
            frameInterval = captureClampInterval(capability, requestedInterval);
        }
    }
    return choice;
}

} // namespace vireo
