/*
 * Opens, accepts and closes IPv4 TCP sockets and moves bytes over them, turning system errors into
 * engine result codes. A connect takes a dotted address directly and hands any other name to a
 * look-up thread, then connects in non-blocking mode so that a poll can bound the wait. Look-ups
 * share one lock and one list of abandoned requests. The start call creates that lock and the stop
 * call drains the list before deleting it, so names resolve only between the two, while dotted
 * addresses need neither.
 */
#include "audio-engine/AudioSockets.h"

#include "audio-engine/AudioPlatform.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <new>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vireo {

namespace {

constexpr int kSocketBacklog = 3;
constexpr uint32_t kLookupPollMs = 10;

int32_t g_networkStarted = 0;
// Null while the layer is stopped, which socketLookUp takes as its sign to refuse.
AudioCriticalSection* g_resolverLock = nullptr;

// A host-name look-up runs on a thread of its own so that its caller can give up after the time-out. One
// that outlived its time-out is kept until its thread ends, and freed then.
struct SocketLookup {
    // A copy of the name, because the thread may still be reading it after the caller has timed
    // out and returned.
    char host[256] = {};
    // Set last by the thread; found and address may be read only once this is seen as 1.
    std::atomic<int32_t> done{0};
    int32_t found = 0;
    in_addr address{};
    AudioThreadHandle thread = nullptr;
    SocketLookup* next = nullptr;
};
// Linked through next; read and changed only under the resolver lock.
SocketLookup* g_abandonedLookups = nullptr;

void socketLookupRun(void* argument) {
    SocketLookup* lookup = static_cast<SocketLookup*>(argument);
    addrinfo hints{};
    // Restricting the answer to IPv4 is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(lookup->host, nullptr, &hints, &result) == 0 && result) {
        lookup->address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
        lookup->found = 1;
    }
    if (result)
        freeaddrinfo(result);
    // The release store pairs with the acquire loads of the waiting side, making found and address
    // visible there. The thread must not touch the look-up after it, since the other side may then
    // free it.
    lookup->done.store(1, std::memory_order_release);
}

// The object was built by placement new in calloc memory, so it takes an explicit destructor call
// and free, not delete. The thread handle is closed first, while the object holding it still
// exists.
void socketFreeLookup(SocketLookup* lookup) {
    AudioPlatform::closeThread(lookup->thread);
    lookup->~SocketLookup();
    std::free(lookup);
}

// Frees the abandoned look-ups that have finished (all of them, waiting, when wait is set). Under the
// resolver lock.
void socketCollectAbandoned(bool wait) {
    // link points at the pointer leading to the current entry, so the head and a middle entry are
    // unlinked the same way. With wait set, done is not consulted and the waiting is left to
    // closeThread.
    for (SocketLookup** link = &g_abandonedLookups; *link;) {
        SocketLookup* lookup = *link;
        if (!wait && !lookup->done.load(std::memory_order_acquire)) {
            link = &lookup->next;
            continue;
        }
        *link = lookup->next;
        socketFreeLookup(lookup);
    }
}

// Reads errno, so call it straight after the failing call, before another one can overwrite it.
bool socketWouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

bool socketSetBlocking(AudioSocket socket, bool blocking) {
    int flags = fcntl(socket, F_GETFL, 0);
    if (flags < 0)
        return false;
    // Changes just the one bit, so the descriptor's other status flags survive.
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(socket, F_SETFL, flags) == 0;
}

AudioEngineResult socketFail(AudioSocket* out, AudioEngineResult code) {
    ::close(*out);
    *out = kAudioInvalidSocket;
    return code;
}

// The IPv4 address of a host name within the time-out, under the resolver lock.
AudioEngineResult socketLookUp(const char* host, in_addr* address) {
    if (!g_resolverLock)
        return kAudioResultNotInitialized;
    // Held through the whole wait, so look-ups run one at a time.
    AudioLockScope scope(g_resolverLock);
    socketCollectAbandoned(false);
    void* block = std::calloc(1, sizeof(SocketLookup));
    if (!block)
        return kAudioResultOutOfMemory;
    SocketLookup* lookup = new (block) SocketLookup();
    // Copies at most 255 characters into a zeroed array of 256, so a terminator always remains.
    std::strncpy(lookup->host, host, sizeof lookup->host - 1);
    if (AudioPlatform::createThread("Audio engine name look-up", socketLookupRun, lookup, 0, 0, 0,
                                    &lookup->thread) != kAudioResultOk) {
        socketFreeLookup(lookup);
        return kAudioResultOutOfMemory;
    }
    uint32_t started = 0, now = 0;
    AudioPlatform::getMilliseconds(&started);
    while (!lookup->done.load(std::memory_order_acquire)) {
        AudioPlatform::getMilliseconds(&now);
        // Unsigned subtraction stays right when the counter wraps: started 0xFFFFFFF0 and now 0x10
        // give 32 ms.
        if (now - started >= kAudioNetworkTimeoutMs) {
            // The thread still uses the look-up, so it goes on the list instead of being freed; a
            // later look-up or the stop collects it.
            lookup->next = g_abandonedLookups;
            g_abandonedLookups = lookup;
            return kAudioResultLookupTimedOut;
        }
        AudioPlatform::sleep(kLookupPollMs);
    }
    const AudioEngineResult result = lookup->found ? kAudioResultOk : kAudioResultConnectFailed;
    if (lookup->found)
        *address = lookup->address;
    socketFreeLookup(lookup);
    return result;
}

AudioEngineResult socketWaitWritable(AudioSocket socket) {
    pollfd entry{socket, POLLOUT, 0};
    int ready = 0;
    do {
        ready = poll(&entry, 1, int(kAudioNetworkTimeoutMs));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return kAudioResultConnectFailed;
    // A socket also turns writable when its connect fails, so the outcome has to be read from
    // SO_ERROR.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        return kAudioResultConnectFailed;
    return kAudioResultOk;
}

} // namespace

namespace AudioNetwork {

AudioEngineResult startNetwork() {
    if (g_networkStarted > 0)
        return kAudioResultOk;
    AudioEngineResult result = AudioPlatform::createCriticalSection(&g_resolverLock, false);
    if (result != kAudioResultOk)
        return result;
    g_networkStarted = 1;
    return kAudioResultOk;
}

AudioEngineResult stopNetwork() {
    if (g_networkStarted <= 0)
        return kAudioResultOk;
    if (--g_networkStarted > 0)
        return kAudioResultOk;
    {
        // The inner block releases the lock before it is deleted below.
        AudioLockScope scope(g_resolverLock);
        socketCollectAbandoned(true);
    }
    AudioPlatform::deleteCriticalSection(g_resolverLock, false);
    g_resolverLock = nullptr;
    return kAudioResultOk;
}

bool networkStarted() {
    return g_networkStarted > 0;
}

AudioEngineResult connectSocket(const char* host, uint16_t port, AudioSocket* out) {
    if (!host || !out)
        return kAudioResultInvalidParameter;
    *out = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (*out < 0) {
        *out = kAudioInvalidSocket;
        return kAudioResultOutOfMemory;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, host, &address.sin_addr) != 1) {
        AudioEngineResult found = socketLookUp(host, &address.sin_addr);
        if (found != kAudioResultOk)
            return socketFail(out, found);
    }
    // Makes connect return at once with EINPROGRESS, leaving the wait to socketWaitWritable.
    if (!socketSetBlocking(*out, false))
        return socketFail(out, kAudioResultConnectFailed);
    if (::connect(*out, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS && !socketWouldBlock())
            return socketFail(out, kAudioResultConnectFailed);
        AudioEngineResult ready = socketWaitWritable(*out);
        if (ready != kAudioResultOk)
            return socketFail(out, ready);
    }
    if (!socketSetBlocking(*out, true))
        return socketFail(out, kAudioResultConnectFailed);
    return kAudioResultOk;
}

AudioEngineResult listenSocket(uint16_t port, AudioSocket* out, uint32_t bindAddress) {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (*out < 0) {
        *out = kAudioInvalidSocket;
        return kAudioResultOutOfMemory;
    }
    int reuse = 1;
    // Lets the port be bound again while old connections on it linger in TIME_WAIT.
    setsockopt(*out, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(bindAddress);
    if (!socketSetBlocking(*out, false) ||
        ::bind(*out, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(*out, kSocketBacklog) != 0)
        return socketFail(out, kAudioResultSocketError);
    return kAudioResultOk;
}

uint16_t socketPort(AudioSocket socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (socket == kAudioInvalidSocket ||
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

AudioEngineResult acceptSocket(AudioSocket listening, AudioSocket* out) {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = kAudioInvalidSocket;
    if (listening == kAudioInvalidSocket)
        return kAudioResultSocketError;
    // The accepted socket is non-blocking, unlike one from connectSocket, so its reads and writes
    // can answer would-block.
    int accepted = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (accepted < 0)
        return socketWouldBlock() ? kAudioResultWouldBlock : kAudioResultSocketError;
    *out = accepted;
    return kAudioResultOk;
}

AudioEngineResult closeSocket(AudioSocket socket) {
    if (socket != kAudioInvalidSocket)
        ::close(socket);
    return kAudioResultOk;
}

// sent is updated after each part, so a caller can resume: if 600 of 1000 bytes went before
// would-block, continue at data + 600 with length 400.
AudioEngineResult sendAll(AudioSocket socket, const void* data, uint32_t length, uint32_t* sent) {
    if (socket == kAudioInvalidSocket)
        return kAudioResultSocketError;
    uint32_t done = 0;
    if (sent)
        *sent = 0;
    const char* bytes = static_cast<const char*>(data);
    while (done < length) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE,
        // which by default ends the process.
        ssize_t part = ::send(socket, bytes + done, length - done, MSG_NOSIGNAL);
        if (part < 0) {
            if (errno == EINTR)
                continue;
            return socketWouldBlock() ? kAudioResultWouldBlock : kAudioResultSocketError;
        }
        done += uint32_t(part);
        if (sent)
            *sent = done;
    }
    return kAudioResultOk;
}

AudioEngineResult receiveExactly(AudioSocket socket, void* buffer, uint32_t length, uint32_t* received) {
    if (socket == kAudioInvalidSocket)
        return kAudioResultSocketError;
    if (!buffer || length == 0)
        return kAudioResultInvalidParameter;
    uint32_t done = 0;
    if (received)
        *received = 0;
    char* bytes = static_cast<char*>(buffer);
    while (done < length) {
        ssize_t part = ::recv(socket, bytes + done, length - done, 0);
        // The requested length is never zero here, so a zero result means that the peer closed.
        if (part == 0)
            return kAudioResultEndOfFile;
        if (part < 0) {
            if (errno == EINTR)
                continue;
            return socketWouldBlock() ? kAudioResultWouldBlock : kAudioResultSocketError;
        }
        done += uint32_t(part);
        if (received)
            *received = done;
    }
    return kAudioResultOk;
}

// Reads a byte at a time so that nothing past the line feed is taken from the socket. With
// capacity 4 and "abcdef", the buffer gets "abc", "d" is dropped and "ef" stays for the next read.
AudioEngineResult readLine(AudioSocket socket, char* buffer, uint32_t capacity) {
    if (buffer && capacity > 0)
        buffer[0] = 0;
    if (socket == kAudioInvalidSocket)
        return kAudioResultSocketError;
    if (!buffer || capacity == 0)
        return kAudioResultInvalidParameter;
    uint32_t stored = 0;
    for (;;) {
        char byte = 0;
        ssize_t got = ::recv(socket, &byte, 1, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && socketWouldBlock())
            return kAudioResultWouldBlock;
        // A peer that closes ends the line as a line feed does: the result is Ok with what came so
        // far.
        if (got <= 0 || byte == '\n')
            break;
        if (byte == '\r')
            continue;
        buffer[stored++] = byte;
        if (stored >= capacity) {
            // The character that reached the capacity gives its place to the terminator.
            --stored;
            break;
        }
    }
    buffer[stored] = 0;
    return kAudioResultOk;
}

} // namespace AudioNetwork

} // namespace vireo
