/*
 * Carries window listings, messages and queries between processes over Unix stream sockets, with a
 * client half and a serving half that share one byte layout. A client call packs its arguments
 * into a ChannelBuffer, and channelRequest connects, writes, waits for the answer and hands back
 * its bytes. On the other side serve accepts connections one at a time, channelServeConnection
 * reads a whole request, and channelAnswer unpacks it and calls the installed handler. The serving
 * half keeps its state in g_channel: publish must fill it before serve does anything, and withdraw
 * or forget ends it. Deadlines bound the socket waits on both sides, but not the time a handler
 * takes.
 */
#include "host/DesktopChannel.h"

#include "core/containers/String.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "core/time/Clock.h"
#include "host/HostErrors.h"
#include "host/NamedLock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vireo::host::desktop {

namespace {

// Sent as a native 32-bit word; on a little-endian machine its bytes in memory read V, R, W, M.
constexpr uint32_t kChannelMagic = 0x4D575256; // "VRWM"
// These codes travel as the second header word, so processes that talk to each other must agree on
// the numbers.
constexpr uint32_t kRequestList = 1;
constexpr uint32_t kRequestSend = 2;
constexpr uint32_t kRequestQuery = 3;
// A request's payload is at most the copy data and a message name.
constexpr uint32_t kMaxNameBytes = 255;
constexpr uint32_t kMaxPayloadBytes = kMaxCopyDataBytes + 256;
// How long the serving side waits for a client to finish its request or take its answer.
constexpr uint32_t kServeTimeoutMilliseconds = 500;
constexpr MemoryLabel kChannelLabel = kMemLabelDefault;

// The serving half's state, one per process. A listenFd of -1 means not published, and the other
// functions test that rather than a separate flag.
struct ChannelState {
    int listenFd = -1;
    // The process that published. After a fork the child inherits this value, so comparing it with
    // getpid tells withdraw whether the socket's name belongs to the caller.
    pid_t pid = 0;
    ThreadId servingThread = 0;
    // True while serve is in its loop, which makes a nested call from inside a handler return at
    // once.
    bool serving = false;
    DesktopRequestHandler handler{};
    String socketPath;
};

ChannelState g_channel;

// Deadlines in this file are absolute values of this clock, so one deadline can be passed through
// several reads and writes and bounds them together.
uint64_t channelNowMilliseconds() {
    return getHighResolutionTicks() / 1000000u;
}

// Finds the current desktop's folder and creates it when needed, for clients as well as for the
// serving side. Returns an empty string when there is no runtime folder or the creation fails;
// callers must test for that before they build a path.
String channelFolder() {
    String folder = getHostRuntimeFolder();
    if (folder.empty()) {
        return folder;
    }
    folder += "/desktop-";
    String desktop = getDesktopName(getThreadDesktop());
    folder += encodeNameForFile(desktop.c_str());
    // Another process may have created the folder first, so EEXIST counts as success. Mode 0700
    // keeps other users out of a folder made here.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return String();
    }
    return folder;
}

bool channelFillAddress(const String& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // The terminating null must fit too: where sun_path has 108 bytes, a path of 107 characters
    // passes and one of 108 is refused rather than cut short.
    if (path.size() + 1 > sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Waits until the descriptor is ready for the events or the deadline passes.
bool channelWaitReady(int fd, short events, uint64_t deadline) {
    for (;;) {
        uint64_t now = channelNowMilliseconds();
        if (now >= deadline) {
            return false;
        }
        pollfd entry{fd, events, 0};
        // Each pass computes the remaining time afresh, so a signal does not extend the wait: with
        // a deadline of 1500 and an interruption at 1200, the next poll gets 300. A poll that
        // returns 0 also loops, and the check above then ends it.
        int ready = ::poll(&entry, 1, static_cast<int>(deadline - now));
        // A positive result can also mean an error or a hang-up. That still counts as ready,
        // because the send or recv that follows reports the actual condition.
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

// Sends the whole range, however many pieces the socket takes it in. The deadline is looked at
// when the socket is full, not before each send, and a length of 0 succeeds without touching the
// socket.
bool channelWriteAll(int fd, const void* data, size_t length, uint64_t deadline) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; without it
        // SIGPIPE could end the process.
        ssize_t written = ::send(fd, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0) {
            bytes += written;
            length -= static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            channelWaitReady(fd, POLLOUT, deadline)) {
            continue;
        }
        return false;
    }
    return true;
}

// The counterpart of channelWriteAll: succeeds once exactly length bytes have arrived. On failure
// the buffer may be partly filled, so callers must not use it. A length of 0 succeeds at once,
// which lets requests and answers have empty payloads.
bool channelReadAll(int fd, void* data, size_t length, uint64_t deadline) {
    uint8_t* bytes = static_cast<uint8_t*>(data);
    while (length > 0) {
        ssize_t got = ::recv(fd, bytes, length, MSG_DONTWAIT);
        if (got > 0) {
            bytes += got;
            length -= static_cast<size_t>(got);
            continue;
        }
        if (got == 0) {
            return false; // the other side closed early
        }
        if (errno == EINTR) {
            continue;
        }
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && channelWaitReady(fd, POLLIN, deadline)) {
            continue;
        }
        return false;
    }
    return true;
}

// A growable byte buffer for one request or answer.
class ChannelBuffer {
public:
    ChannelBuffer() : m_bytes(kChannelLabel) {}
    // Fields are appended in native byte order without padding or type tags; both ends run on one
    // machine, and the reader must fetch them with the same widths in the same order.
    void putU32(uint32_t value) { putBytes(&value, sizeof(value)); }
    void putI32(int32_t value) { putBytes(&value, sizeof(value)); }
    void putU64(uint64_t value) { putBytes(&value, sizeof(value)); }
    void putI64(int64_t value) { putBytes(&value, sizeof(value)); }
    void putBytes(const void* data, size_t length) {
        size_t at = m_bytes.size();
        m_bytes.resize(at + length);
        // Data may be null when length is 0, as for a message without a name, and memcpy must not
        // be given a null pointer even then.
        if (length > 0) {
            std::memcpy(m_bytes.data() + at, data, length);
        }
    }
    DynamicArray<uint8_t>& bytes() { return m_bytes; }

private:
    DynamicArray<uint8_t> m_bytes;
};

// Reads the fields of a received payload; every read past its end fails.
class ChannelReader {
public:
    ChannelReader(const uint8_t* data, size_t length) : m_data(data), m_length(length) {}
    bool getU32(uint32_t& value) { return getBytes(&value, sizeof(value)); }
    bool getI32(int32_t& value) { return getBytes(&value, sizeof(value)); }
    bool getU64(uint64_t& value) { return getBytes(&value, sizeof(value)); }
    bool getI64(int64_t& value) { return getBytes(&value, sizeof(value)); }
    bool getBytes(void* out, size_t length) {
        // The position never passes the length, so the subtraction cannot wrap, whereas adding
        // position and length could. With 12 bytes held and 8 read, a request for 8 more compares
        // 8 with 4 and fails, leaving the position where it was.
        if (length > m_length - m_position) {
            return false;
        }
        std::memcpy(out, m_data + m_position, length);
        m_position += length;
        return true;
    }
    // A view of the next length bytes.
    const uint8_t* take(size_t length) {
        if (length > m_length - m_position) {
            return nullptr;
        }
        const uint8_t* at = m_data + m_position;
        m_position += length;
        return at;
    }

private:
    const uint8_t* m_data;
    size_t m_length;
    size_t m_position = 0;
};

// Connects to one process's socket. -1 when that fails; refused tells that nobody listens there.
int channelConnect(const String& path, bool& refused) {
    refused = false;
    sockaddr_un address;
    if (!channelFillAddress(path, address)) {
        return -1;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // Taken before close, which may change errno. Other errors, such as a full queue of
        // waiting connections, leave refused false so that the socket of a live process is not
        // removed.
        refused = errno == ECONNREFUSED || errno == ENOENT;
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor and must close it.
    return fd;
}

String channelSocketPath(const String& folder, int32_t pid) {
    char name[32];
    std::snprintf(name, sizeof(name), "/%d.sock", static_cast<int>(pid));
    String path = folder;
    path += name;
    return path;
}

// One request to a process and its answer. false with *error when no answer came.
// A socket that refuses was left by a process that is gone: it is removed.
bool channelRequest(int32_t pid, uint32_t kind, ChannelBuffer& payload, uint32_t timeoutMilliseconds,
                    DynamicArray<uint8_t>& answer, int32_t* error) {
    String folder = channelFolder();
    if (folder.empty()) {
        *error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    String path = channelSocketPath(folder, pid);
    bool refused = false;
    int fd = channelConnect(path, refused);
    if (fd < 0) {
        if (refused) {
            ::unlink(path.c_str());
        }
        *error = ERROR_INVALID_WINDOW_HANDLE;
        return false;
    }
    // One deadline covers the entire exchange, including the time the other process needs to reach
    // the request and run its handler.
    uint64_t deadline = channelNowMilliseconds() + timeoutMilliseconds;
    uint32_t header[3] = {kChannelMagic, kind, static_cast<uint32_t>(payload.bytes().size())};
    bool ok = channelWriteAll(fd, header, sizeof(header), deadline) &&
              channelWriteAll(fd, payload.bytes().data(), payload.bytes().size(), deadline);
    int32_t status = 0;
    uint32_t length = 0;
    // The length comes from the other process, so it is checked before the answer buffer is
    // resized to it.
    ok = ok && channelReadAll(fd, &status, sizeof(status), deadline) &&
         channelReadAll(fd, &length, sizeof(length), deadline) && length <= kMaxPayloadBytes;
    if (ok) {
        answer.resize(length);
        ok = channelReadAll(fd, answer.data(), length, deadline);
    }
    ::close(fd);
    // A failed write, an early close, an excessive length and an expired deadline all end here and
    // give the caller the same error code.
    if (!ok) {
        *error = ERROR_TIMEOUT;
        return false;
    }
    // A nonzero status is the handler's or the parser's error code, passed on unchanged. Its
    // payload has already been read into answer, but callers ignore it when this returns false.
    if (status != 0) {
        *error = status;
        return false;
    }
    return true;
}

// The serving side's answer to one request.
void channelAnswer(uint32_t kind, ChannelReader& request, int32_t& status, ChannelBuffer& answer) {
    // A reference is enough even if the handler closes the window system, because withdraw and
    // forget leave this field alone.
    const DesktopRequestHandler& handler = g_channel.handler;
    // The default for the early returns below: an unknown kind, a missing callback or a payload
    // that ends too soon is reported as a bad parameter. Each branch sets 0 only after its answer
    // is complete.
    status = ERROR_INVALID_PARAMETER;
    if (kind == kRequestList && handler.listWindows != nullptr) {
        DynamicArray<WindowHandle> windows(kChannelLabel);
        handler.listWindows(windows);
        // The count comes first, then 8 bytes for each handle: three windows make 4 + 3 * 8 = 28
        // bytes.
        answer.putU32(static_cast<uint32_t>(windows.size()));
        for (WindowHandle window : windows) {
            answer.putU64(window);
        }
        status = 0;
        return;
    }
    if (kind == kRequestSend && handler.sendMessage != nullptr) {
        uint64_t window = 0;
        uint32_t message = 0;
        uint32_t nameLength = 0;
        uint64_t wParam = 0;
        int64_t lParam = 0;
        uint32_t hasCopyData = 0;
        uint64_t dwData = 0;
        uint32_t cbData = 0;
        // The reads must follow the order in which remoteSendMessage writes the fields. Both
        // lengths are checked here, before nameLength is used to fill the fixed array below.
        if (!request.getU64(window) || !request.getU32(message) || !request.getU32(nameLength) ||
            !request.getU64(wParam) || !request.getI64(lParam) || !request.getU32(hasCopyData) ||
            !request.getU64(dwData) || !request.getU32(cbData) || nameLength > kMaxNameBytes ||
            cbData > kMaxCopyDataBytes) {
            return;
        }
        char name[kMaxNameBytes + 1];
        if (!request.getBytes(name, nameLength)) {
            return;
        }
        // The name travels without its terminator, and the array has one byte more than the
        // longest name to hold it.
        name[nameLength] = '\0';
        const uint8_t* data = request.take(cbData);
        if (data == nullptr) {
            return;
        }
        // The data pointer looks into the request's payload, which channelServeConnection keeps
        // until the answer is done. A handler that needs the data after it returns must copy it.
        CopyDataStruct copy{static_cast<uintptr_t>(dwData), cbData, cbData > 0 ? data : nullptr};
        LResult result = 0;
        int32_t error = 0;
        if (!handler.sendMessage(static_cast<WindowHandle>(window), message, nameLength > 0 ? name : nullptr,
                                 static_cast<WParam>(wParam), static_cast<LParam>(lParam),
                                 hasCopyData != 0 ? &copy : nullptr, &result, &error)) {
            // A handler that fails without giving an error must not leave 0 here, since the client
            // would take that for success.
            status = error != 0 ? error : ERROR_INVALID_WINDOW_HANDLE;
            return;
        }
        answer.putI64(result);
        status = 0;
        return;
    }
    if (kind == kRequestQuery && handler.query != nullptr) {
        uint64_t window = 0;
        int32_t queryKind = 0;
        int32_t argument = 0;
        if (!request.getU64(window) || !request.getI32(queryKind) || !request.getI32(argument)) {
            return;
        }
        int64_t value = 0;
        int32_t error = 0;
        if (!handler.query(static_cast<WindowHandle>(window), queryKind, argument, &value, &error)) {
            status = error != 0 ? error : ERROR_INVALID_WINDOW_HANDLE;
            return;
        }
        answer.putI64(value);
        status = 0;
    }
}

// Serves one request and leaves the descriptor open for serve to close. A bad header or an
// incomplete payload gets no answer at all; the client just sees the connection close.
void channelServeConnection(int fd) {
    uint64_t deadline = channelNowMilliseconds() + kServeTimeoutMilliseconds;
    uint32_t header[3];
    if (!channelReadAll(fd, header, sizeof(header), deadline) || header[0] != kChannelMagic ||
        header[2] > kMaxPayloadBytes) {
        return;
    }
    DynamicArray<uint8_t> payload(kChannelLabel);
    payload.resize(header[2]);
    if (!channelReadAll(fd, payload.data(), payload.size(), deadline)) {
        return;
    }
    // The reader and any view taken from it point into payload, so payload must outlive the call
    // to channelAnswer.
    ChannelReader request(payload.data(), payload.size());
    int32_t status = 0;
    ChannelBuffer answer;
    channelAnswer(header[1], request, status, answer);
    uint32_t length = static_cast<uint32_t>(answer.bytes().size());
    // The answer may have taken a while (the window procedure ran): give the client the usual time again.
    deadline = channelNowMilliseconds() + kServeTimeoutMilliseconds;
    if (channelWriteAll(fd, &status, sizeof(status), deadline) &&
        channelWriteAll(fd, &length, sizeof(length), deadline)) {
        channelWriteAll(fd, answer.bytes().data(), length, deadline);
    }
}

// Writes 16 bytes, in the order in which the query branch of channelAnswer reads them: handle,
// kind, argument.
void channelPutWindowQuery(ChannelBuffer& payload, const RemoteWindow& window, int kind, int32_t argument) {
    payload.putU64(window.handle);
    payload.putI32(kind);
    payload.putI32(argument);
}

} // namespace

bool publish(const DesktopRequestHandler& handler) {
    // A second call succeeds without effect: the first handler and the first serving thread stay
    // in place until withdraw or forget.
    if (g_channel.listenFd >= 0) {
        return true;
    }
    String folder = channelFolder();
    if (folder.empty()) {
        setLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    pid_t pid = ::getpid();
    String path = channelSocketPath(folder, pid);
    // Bound under a temporary name and renamed once it listens, so that a client never meets a socket
    // that exists but refuses (which it would take for one left by a dead process and remove).
    char temporaryName[48];
    // The leading dot also keeps this name out of listRemoteWindows, whose pattern must start with
    // a number. For process 1234 the names are "/.1234.binding" and "/1234.sock".
    std::snprintf(temporaryName, sizeof(temporaryName), "/.%d.binding", static_cast<int>(pid));
    String temporaryPath = folder;
    temporaryPath += temporaryName;
    sockaddr_un address;
    // Both paths must fit, but one address is reused: the first call merely tests the final path,
    // and the second leaves the temporary one in place for bind. Swapping them would bind the
    // final name directly.
    if (!channelFillAddress(path, address) || !channelFillAddress(temporaryPath, address)) {
        setLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    // Non-blocking, so that accept4 in serve fails once no client is waiting and the loop can end
    // instead of blocking the thread.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        setLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    ::unlink(temporaryPath.c_str());
    // bind fails on a name that already exists, hence the unlink before it. rename replaces a
    // socket left under the final name by an earlier process with the same pid.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, 16) != 0 || ::rename(temporaryPath.c_str(), path.c_str()) != 0) {
        ::unlink(temporaryPath.c_str());
        ::close(fd);
        setLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // The state is filled only after all steps have succeeded, so a failed publish leaves the
    // channel unpublished and may be tried again.
    g_channel.listenFd = fd;
    g_channel.pid = pid;
    g_channel.servingThread = currentThreadId();
    g_channel.handler = handler;
    g_channel.socketPath = path;
    return true;
}

bool isPublished() {
    return g_channel.listenFd >= 0;
}

bool isServingThread() {
    return g_channel.listenFd >= 0 && g_channel.servingThread == currentThreadId();
}

void withdraw() {
    if (g_channel.listenFd < 0) {
        return;
    }
    // A forked child that calls this closes its own copy of the descriptor but leaves the name,
    // through which clients still reach the parent.
    if (g_channel.pid == ::getpid()) {
        ::unlink(g_channel.socketPath.c_str());
    }
    ::close(g_channel.listenFd);
    g_channel.listenFd = -1;
    g_channel.servingThread = 0;
    g_channel.socketPath.clear();
}

// Closing here affects just this process's copy of the descriptor; the parent's keeps listening.
// With the state reset, the child can publish a socket under its own pid.
void forget() {
    if (g_channel.listenFd >= 0) {
        ::close(g_channel.listenFd);
    }
    g_channel.listenFd = -1;
    g_channel.servingThread = 0;
    g_channel.socketPath.clear();
}

int listenDescriptor() {
    return g_channel.listenFd;
}

void serve() {
    // A window procedure run by a request may retrieve messages and get here again. The nested
    // call returns, and the outer loop takes the remaining clients once the current request is
    // answered.
    if (!isServingThread() || g_channel.serving) {
        return;
    }
    g_channel.serving = true;
    for (;;) {
        int client = ::accept4(g_channel.listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        // Normally this means that no more clients are waiting, which is how the loop ends; an
        // interrupted call is retried.
        if (client < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        channelServeConnection(client);
        ::close(client);
        if (g_channel.listenFd < 0) {
            break; // the window procedure closed the window system
        }
    }
    g_channel.serving = false;
}

// Appends to out without clearing it. Processes are asked one after another, each with the full
// timeout: three that do not answer within 100 ms cost about 300 ms. One that fails is skipped and
// the rest are still asked.
void listRemoteWindows(DynamicArray<RemoteWindow>& out, uint32_t timeoutMilliseconds) {
    String folder = channelFolder();
    if (folder.empty()) {
        return;
    }
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return;
    }
    // The pids are gathered before any request is made, because channelRequest may unlink a dead
    // process's socket and so change the directory being read.
    DynamicArray<int32_t> pids(kChannelLabel);
    while (dirent* entry = ::readdir(directory)) {
        int pid = 0;
        char tail[8] = {};
        // "1234.sock" gives pid 1234 and tail "k", two conversions. Entries such as "." and
        // ".1234.binding" fail at the number and are passed over.
        if (std::sscanf(entry->d_name, "%d.soc%1s", &pid, tail) == 2 && tail[0] == 'k' && pid > 0 &&
            pid != ::getpid()) {
            pids.pushBack(pid);
        }
    }
    ::closedir(directory);
    for (int32_t pid : pids) {
        ChannelBuffer payload;
        DynamicArray<uint8_t> answer(kChannelLabel);
        int32_t error = 0;
        if (!channelRequest(pid, kRequestList, payload, timeoutMilliseconds, answer, &error)) {
            continue;
        }
        ChannelReader reader(answer.data(), answer.size());
        uint32_t count = 0;
        if (!reader.getU32(count)) {
            continue;
        }
        // The count is not used to reserve memory, and the loop stops when the bytes run out: a
        // count of 5 in a 20-byte answer yields (20 - 4) / 8 = 2 windows.
        for (uint32_t i = 0; i < count; ++i) {
            uint64_t handle = 0;
            if (!reader.getU64(handle)) {
                break;
            }
            out.pushBack(RemoteWindow{pid, handle});
        }
    }
}

bool remoteSendMessage(const RemoteWindow& window, uint32_t message, const char* name, WParam wParam,
                       LParam lParam, const CopyDataStruct* copyData, uint32_t timeoutMilliseconds,
                       LResult* result, int32_t* error) {
    size_t nameLength = name != nullptr ? std::strlen(name) : 0;
    uint32_t cbData = copyData != nullptr ? copyData->cbData : 0;
    // Checked before any connection is made, so a bad argument fails at once. Null copy data is
    // accepted when its size is 0.
    if (nameLength > kMaxNameBytes || cbData > kMaxCopyDataBytes ||
        (cbData > 0 && copyData->lpData == nullptr)) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    ChannelBuffer payload;
    // The fixed fields take 48 bytes, followed by the name and then the copy data: a 5-character
    // name with 10 bytes of data makes 63. Any change here must be matched in channelAnswer.
    payload.putU64(window.handle);
    payload.putU32(message);
    payload.putU32(static_cast<uint32_t>(nameLength));
    payload.putU64(wParam);
    payload.putI64(lParam);
    // A flag of its own, because a copy structure with no data still carries dwData and must reach
    // the handler as a structure, not as null.
    payload.putU32(copyData != nullptr ? 1 : 0);
    payload.putU64(copyData != nullptr ? copyData->dwData : 0);
    payload.putU32(cbData);
    payload.putBytes(name, nameLength);
    if (cbData > 0) {
        payload.putBytes(copyData->lpData, cbData);
    }
    DynamicArray<uint8_t> answer(kChannelLabel);
    if (!channelRequest(window.pid, kRequestSend, payload, timeoutMilliseconds, answer, error)) {
        return false;
    }
    int64_t value = 0;
    ChannelReader reader(answer.data(), answer.size());
    // A success status with fewer than 8 bytes of answer is treated as an error, and *result is
    // left untouched.
    if (!reader.getI64(value)) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    *result = static_cast<LResult>(value);
    return true;
}

// Works like remoteSendMessage with a fixed-size request; *answerValue is written only when a full
// 8-byte value came back.
bool remoteQuery(const RemoteWindow& window, int kind, int32_t argument, uint32_t timeoutMilliseconds,
                 int64_t* answerValue, int32_t* error) {
    ChannelBuffer payload;
    channelPutWindowQuery(payload, window, kind, argument);
    DynamicArray<uint8_t> answer(kChannelLabel);
    if (!channelRequest(window.pid, kRequestQuery, payload, timeoutMilliseconds, answer, error)) {
        return false;
    }
    ChannelReader reader(answer.data(), answer.size());
    if (!reader.getI64(*answerValue)) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    return true;
}

} // namespace vireo::host::desktop
