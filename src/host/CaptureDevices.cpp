/*
 * Offers Video4Linux capture devices through the capture layer interface and streams their frames
 * to a sink. The layer lists the device nodes afresh on each call and opens one as a stream, which
 * reads its capabilities once at construction. A caller applies a format, then starts: buffers are
 * mapped and queued, the device is switched on, and a thread shows each good frame to the sink and
 * queues its buffer again. Stopping ends the thread first, then the device's streaming, then the
 * mappings. A layer set from outside takes the place of the system one.
 */
#include "host/CaptureDevices.h"

#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/threads/Thread.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace vireo::host {

namespace {

// The device nodes looked at, /dev/video0 and up.
constexpr int32_t kCaptureNodeLimit = 64;
// Buffers the driver fills in turn while a stream runs.
constexpr uint32_t kCaptureBufferCount = 4;
// How long the streaming thread waits for a frame before it looks at its quit request again.
constexpr int kCapturePollMilliseconds = 100;

// Repeats a call that a signal interrupted; any other failure returns -1 with errno left for the
// caller to test or print.
int captureIoctl(int fd, unsigned long request, void* argument) {
    int result = 0;
    do {
        result = ::ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

void captureReport(const char* what, const char* detail) {
    char message[512];
    std::snprintf(message, sizeof(message), "Video capture: %s (%s)", what, detail);
    VIREO_REPORT_ERROR(message);
}

// The node number of every capture device that streams, in number order.
void captureListNodes(DynamicArray<int32_t>& numbers, DynamicArray<String>* names) {
    // Nodes that do not open are passed over, so an index is a place in this list and not a node
    // number: with only video0 and video2 capturing, index 1 is /dev/video2.
    for (int32_t number = 0; number < kCaptureNodeLimit; ++number) {
        char path[32];
        std::snprintf(path, sizeof(path), "/dev/video%d", static_cast<int>(number));
        const int fd = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        v4l2_capability capability{};
        if (captureIoctl(fd, VIDIOC_QUERYCAP, &capability) == 0) {
            // capabilities describes the whole device, device_caps this node alone where the
            // driver fills it. Without the distinction a camera's metadata node could count as a
            // capture device.
            const uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0
                                      ? capability.device_caps
                                      : capability.capabilities;
            if ((caps & V4L2_CAP_VIDEO_CAPTURE) != 0 && (caps & V4L2_CAP_STREAMING) != 0) {
                numbers.push_back(number);
                if (names != nullptr) {
                    // The card name is a fixed array, and strnlen stops at its end should no
                    // terminator come before. It is added together with the number, so both lists
                    // share their indices.
                    const char* card = reinterpret_cast<const char*>(capability.card);
                    names->push_back(String(card, strnlen(card, sizeof(capability.card))));
                }
            }
        }
        ::close(fd);
    }
}

// Turns a fraction of a second into interval units, rounded down: 1/30 gives a thirtieth of the
// units in a second. The product is taken in 64 bits because it can exceed 32; a denominator of 0
// gives 0.
int64_t captureIntervalUnits(const v4l2_fract& fraction) {
    if (fraction.denominator == 0) {
        return 0;
    }
    return static_cast<int64_t>(fraction.numerator) * kCaptureIntervalUnitsPerSecond / fraction.denominator;
}

// The range of frame times the device offers for one format and size.
void captureFrameIntervals(int fd, uint32_t pixelFormat, uint32_t width, uint32_t height,
                           CaptureCapability& capability) {
    v4l2_frmivalenum interval{};
    interval.pixel_format = pixelFormat;
    interval.width = width;
    interval.height = height;
    // The driver ends the list by failing the call for an index past it. If index 0 already fails,
    // the capability keeps the interval values it came with.
    for (interval.index = 0; captureIoctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
        if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE) {
            capability.minFrameInterval = captureIntervalUnits(interval.stepwise.min);
            capability.maxFrameInterval = captureIntervalUnits(interval.stepwise.max);
            return;
        }
        const int64_t units = captureIntervalUnits(interval.discrete);
        // The first entry sets both ends and later ones widen them: 1/30, 1/15 and 1/60 end as a
        // minimum of 1/60 and a maximum of 1/15.
        if (interval.index == 0 || units < capability.minFrameInterval) {
            capability.minFrameInterval = units;
        }
        if (interval.index == 0 || units > capability.maxFrameInterval) {
            capability.maxFrameInterval = units;
        }
    }
}

// One capability per discrete size, one for a stepwise range, of the formats this layer's callers read.
void captureEnumerateCapabilities(int fd, DynamicArray<CaptureCapability>& out) {
    v4l2_fmtdesc description{};
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (description.index = 0; captureIoctl(fd, VIDIOC_ENUM_FMT, &description) == 0; ++description.index) {
        const uint32_t format = description.pixelformat;
        if (format != kCapturePixelYuyv && format != kCapturePixelMjpeg && format != kCapturePixelRgb32) {
            continue;
        }
        v4l2_frmsizeenum size{};
        size.pixel_format = format;
        for (size.index = 0; captureIoctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
            CaptureCapability capability;
            capability.pixelFormat = format;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                capability.minWidth = capability.maxWidth = static_cast<int32_t>(size.discrete.width);
                capability.minHeight = capability.maxHeight = static_cast<int32_t>(size.discrete.height);
                capability.widthGranularity = capability.heightGranularity = 1;
            } else {
                capability.minWidth = static_cast<int32_t>(size.stepwise.min_width);
                capability.maxWidth = static_cast<int32_t>(size.stepwise.max_width);
                capability.widthGranularity = static_cast<int32_t>(size.stepwise.step_width);
                capability.minHeight = static_cast<int32_t>(size.stepwise.min_height);
                capability.maxHeight = static_cast<int32_t>(size.stepwise.max_height);
                capability.heightGranularity = static_cast<int32_t>(size.stepwise.step_height);
            }
            // Intervals are asked for one exact size, so for a stepwise range those of its largest
            // size stand for the whole range.
            captureFrameIntervals(fd, format, static_cast<uint32_t>(capability.maxWidth),
                                  static_cast<uint32_t>(capability.maxHeight), capability);
            out.push_back(capability);
            if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) {
                break;
            }
        }
    }
}

struct CaptureMappedBuffer {
    void* start = MAP_FAILED;
    size_t length = 0;
};

// One open device, whose descriptor it owns. streamMain runs on the stream's own thread and reads
// fd, sink and buffers, so these must stay unchanged from start until that thread has ended.
class V4l2CaptureStream final : public CaptureStream {
public:
    explicit V4l2CaptureStream(int node) : fd(node) { captureEnumerateCapabilities(fd, capabilities); }
    ~V4l2CaptureStream() override {
        stop();
        ::close(fd);
    }

    int32_t capabilityCount() override { return static_cast<int32_t>(capabilities.size()); }

    bool capability(int32_t index, CaptureCapability& out) override {
        if (index < 0 || static_cast<size_t>(index) >= capabilities.size()) {
            return false;
        }
        out = capabilities[index];
        return true;
    }

    bool currentFormat(CaptureFormat& out) override {
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (captureIoctl(fd, VIDIOC_G_FMT, &format) != 0) {
            return false;
        }
        out.width = static_cast<int32_t>(format.fmt.pix.width);
        out.height = static_cast<int32_t>(format.fmt.pix.height);
        out.pixelFormat = format.fmt.pix.pixelformat;
        v4l2_streamparm parameters{};
        parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // An interval of 0 stands for a rate the driver does not tell. setFormat leaves the rate
        // alone for it, so such a format can still be applied again.
        out.frameInterval = captureIoctl(fd, VIDIOC_G_PARM, &parameters) == 0
                                ? captureIntervalUnits(parameters.parm.capture.timeperframe)
                                : 0;
        return true;
    }

    // A refused format may already have changed the device, since the driver can settle on a near
    // size: asked for 640 x 480 it may now hold 640 x 360. The format read beforehand is therefore
    // put back.
    bool applyFormat(const CaptureFormat& wanted) override {
        CaptureFormat previous;
        const bool hadPrevious = currentFormat(previous);
        if (!setFormat(wanted)) {
            if (hadPrevious) {
                setFormat(previous);
            }
            return false;
        }
        return true;
    }

    bool start(CaptureFrameSink* target) override {
        // running stays set when the thread ends by itself after a device failure, so stop() has
        // to come before another start.
        if (running || target == nullptr) {
            return false;
        }
        sink = target;
        if (!mapBuffers()) {
            unmapBuffers();
            return false;
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (captureIoctl(fd, VIDIOC_STREAMON, &type) != 0) {
            // Reported before the unmapping, whose own calls could overwrite errno.
            captureReport("the device does not start streaming", std::strerror(errno));
            unmapBuffers();
            return false;
        }
        running = true;
        thread.setName("VideoCapture");
        thread.run(&V4l2CaptureStream::streamMain, this, 0, -1);
        return true;
    }

    void stop() override {
        if (!running) {
            return;
        }
        // The thread goes first, because unmapping while the sink still reads a buffer would take
        // the memory away under it. A thread waiting for a frame looks at its quit request again
        // after at most 100 ms.
        thread.waitForExit(true);
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        captureIoctl(fd, VIDIOC_STREAMOFF, &type);
        unmapBuffers();
        running = false;
    }

private:
    bool setFormat(const CaptureFormat& wanted) {
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = static_cast<uint32_t>(wanted.width);
        format.fmt.pix.height = static_cast<uint32_t>(wanted.height);
        format.fmt.pix.pixelformat = wanted.pixelFormat;
        format.fmt.pix.field = V4L2_FIELD_NONE;
        // The driver answers with the format it took, which may be a near one: only the exact one counts.
        if (captureIoctl(fd, VIDIOC_S_FMT, &format) != 0 ||
            format.fmt.pix.width != static_cast<uint32_t>(wanted.width) ||
            format.fmt.pix.height != static_cast<uint32_t>(wanted.height) ||
            format.fmt.pix.pixelformat != wanted.pixelFormat) {
            return false;
        }
        // An interval of 0 or less keeps the driver's rate. Others are sent as units over units
        // per second, the inverse of captureIntervalUnits; the driver may round to a rate it has,
        // and only a failing call refuses.
        if (wanted.frameInterval > 0) {
            v4l2_streamparm parameters{};
            parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            parameters.parm.capture.timeperframe.numerator = static_cast<uint32_t>(wanted.frameInterval);
            parameters.parm.capture.timeperframe.denominator =
                static_cast<uint32_t>(kCaptureIntervalUnitsPerSecond);
            return captureIoctl(fd, VIDIOC_S_PARM, &parameters) == 0;
        }
        return true;
    }

    bool mapBuffers() {
        v4l2_requestbuffers request{};
        request.count = kCaptureBufferCount;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (captureIoctl(fd, VIDIOC_REQBUFS, &request) != 0 || request.count == 0) {
            captureReport("the device gives no streaming buffers", std::strerror(errno));
            return false;
        }
        // The driver may grant fewer or more buffers than asked. A grant of 2 is used as 2; a
        // larger one is cut to the 4 entries of the array, and the rest are never queued.
        bufferCount = std::min<uint32_t>(request.count, kCaptureBufferCount);
        for (uint32_t i = 0; i < bufferCount; ++i) {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = i;
            if (captureIoctl(fd, VIDIOC_QUERYBUF, &buffer) != 0) {
                captureReport("a streaming buffer cannot be queried", std::strerror(errno));
                return false;
            }
            buffers[i].length = buffer.length;
            buffers[i].start =
                ::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, buffer.m.offset);
            // Each buffer is queued once mapped, so the driver has somewhere to put frames when
            // streaming is switched on.
            if (buffers[i].start == MAP_FAILED || captureIoctl(fd, VIDIOC_QBUF, &buffer) != 0) {
                captureReport("a streaming buffer cannot be mapped", std::strerror(errno));
                return false;
            }
        }
        return true;
    }

    void unmapBuffers() {
        // Also cleans up after a mapping that failed halfway: entries never mapped are skipped,
        // and mapped ones are reset so that a second call does not unmap them again.
        for (CaptureMappedBuffer& buffer : buffers) {
            if (buffer.start != MAP_FAILED) {
                ::munmap(buffer.start, buffer.length);
            }
            buffer = CaptureMappedBuffer{};
        }
        v4l2_requestbuffers request{};
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        // A count of 0 frees the driver's buffers. It follows the unmapping because a driver can
        // answer busy while a mapping remains; with buffers still allocated a later format change
        // could be refused.
        captureIoctl(fd, VIDIOC_REQBUFS, &request);
        bufferCount = 0;
    }

    // Hands every filled buffer to the sink and gives it back to the driver. A device that goes away
    // (unplugged) ends the thread; the caller notices that frames stop.
    static uint32_t streamMain(void* userData) {
        auto* self = static_cast<V4l2CaptureStream*>(userData);
        while (!self->thread.isQuitRequested()) {
            pollfd waiting{self->fd, POLLIN, 0};
            const int ready = ::poll(&waiting, 1, kCapturePollMilliseconds);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready < 0 || (waiting.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                captureReport("the device stopped delivering frames", "it failed or was removed");
                break;
            }
            if (ready == 0) {
                continue;
            }
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            if (captureIoctl(self->fd, VIDIOC_DQBUF, &buffer) != 0) {
                // The descriptor does not block, so a wake-up without a filled buffer shows as
                // EAGAIN and the wait starts over.
                if (errno == EAGAIN) {
                    continue;
                }
                captureReport("a frame cannot be taken from the device", std::strerror(errno));
                break;
            }
            // A damaged frame is kept from the sink, yet its buffer still goes back below.
            // Otherwise the queued buffers would run out one by one and the frames would stop.
            if (buffer.index < self->bufferCount && (buffer.flags & V4L2_BUF_FLAG_ERROR) == 0) {
                // The driver's byte count is held to the mapped length. A full 640 x 480 YUYV
                // frame uses 640 * 480 * 2 = 614400 bytes, while MJPEG frames vary in size.
                const size_t used = std::min<size_t>(buffer.bytesused, self->buffers[buffer.index].length);
                // The sink is called on this thread with the mapping itself. The driver may
                // overwrite it after the requeue, so a sink has to copy what it wants to keep.
                self->sink->takeSample(static_cast<const uint8_t*>(self->buffers[buffer.index].start), used);
            }
            captureIoctl(self->fd, VIDIOC_QBUF, &buffer);
        }
        return 0;
    }

    int fd;
    DynamicArray<CaptureCapability> capabilities;
    // Not owned; it has to live until stop() has returned.
    CaptureFrameSink* sink = nullptr;
    CaptureMappedBuffer buffers[kCaptureBufferCount];
    uint32_t bufferCount = 0;
    bool running = false;
    Thread thread;
};

// Holds no state: an index taken from deviceCount can mean another device once one has been
// plugged in or removed.
class V4l2CaptureLayer final : public CaptureDeviceLayer {
public:
    int32_t deviceCount() override {
        DynamicArray<int32_t> numbers;
        captureListNodes(numbers, nullptr);
        return static_cast<int32_t>(numbers.size());
    }

    bool deviceName(int32_t index, String& out) override {
        DynamicArray<int32_t> numbers;
        DynamicArray<String> names;
        captureListNodes(numbers, &names);
        if (index < 0 || static_cast<size_t>(index) >= names.size()) {
            return false;
        }
        out = names[index];
        return true;
    }

    CaptureStream* openStream(int32_t index) override {
        DynamicArray<int32_t> numbers;
        captureListNodes(numbers, nullptr);
        if (index < 0 || static_cast<size_t>(index) >= numbers.size()) {
            captureReport("no such capture device", "the index is past the devices present");
            return nullptr;
        }
        char path[32];
        std::snprintf(path, sizeof(path), "/dev/video%d", static_cast<int>(numbers[index]));
        const int fd = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            captureReport("the capture device cannot be opened", std::strerror(errno));
            return nullptr;
        }
        // The caller owns the stream, and the stream closes the descriptor when it is deleted.
        return new V4l2CaptureStream(fd);
    }
};

V4l2CaptureLayer g_systemCaptureLayer;
CaptureDeviceLayer* g_installedCaptureLayer = nullptr;

} // namespace

CaptureDeviceLayer& getCaptureDeviceLayer() {
    return g_installedCaptureLayer != nullptr ? *g_installedCaptureLayer : g_systemCaptureLayer;
}

// The layer is not owned and has to stay alive while it is installed; null brings the system layer
// back.
void setCaptureDeviceLayer(CaptureDeviceLayer* layer) {
    g_installedCaptureLayer = layer;
}

} // namespace vireo::host
