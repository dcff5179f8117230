// Ping requests, the ping thread's ICMP echo and the worker that runs one ping at a time.
#include "network/PingRequest.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace vireo {

namespace {

// With the 8-byte ICMP header in front, the request is 64 bytes. An echo reply carries the same
// data back, so it fits the 84-byte reply buffer.
constexpr uint32_t kPingDataBytes = 56;
constexpr uint8_t kPingDataByte = 0x58;
constexpr int kPingTimeoutMs = 1000;
constexpr uint32_t kPingReplyBytes = 84;
constexpr uint16_t kPingSequence = 1;

// A steady clock, so a change of the system time can neither stretch nor cut a running time-out.
int64_t pingNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits for the echo reply to the request until the time-out; the round trip in milliseconds, or -1.
int32_t pingAwaitReply(int socket, int64_t sentAt) {
    uint8_t reply[kPingReplyBytes];
    for (;;) {
        const int64_t waited = pingNowMs() - sentAt;
        if (waited >= kPingTimeoutMs) {
            return -1;
        }
        pollfd entry{socket, POLLIN, 0};
        // Only the rest of the time is waited for: if an unrelated datagram arrives after 300 ms,
        // the next poll gets 700 ms, so stray traffic can't extend the total.
        if (poll(&entry, 1, int(kPingTimeoutMs - waited)) <= 0) {
            return -1;
        }
        const ssize_t got = recv(socket, reply, sizeof(reply), 0);
        icmphdr header;
        // The signed cast matters: a failed recv returns -1, which an unsigned comparison would
        // take for a huge length.
        if (got < ssize_t(sizeof(header))) {
            continue;
        }
        std::memcpy(&header, reply, sizeof(header));
        // The identifier needs no check, as the kernel hands an ICMP datagram socket only the
        // replies to its own identifier. Each ping opens a new socket, so a constant sequence
        // number is enough.
        if (header.type == ICMP_ECHOREPLY && ntohs(header.un.echo.sequence) == kPingSequence) {
            return int32_t(pingNowMs() - sentAt);
        }
    }
}

// One echo through an ICMP datagram socket (the kernel fills the identifier and the checksum).
int32_t pingEcho(uint32_t destination) {
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (socket < 0) {
        logPrintf("No ICMP echo socket for a ping: %s (%d); net.ipv4.ping_group_range decides who may ping\n",
                  std::strerror(errno), errno);
        return -1;
    }
    uint8_t request[sizeof(icmphdr) + kPingDataBytes];
    icmphdr header{};
    header.type = ICMP_ECHO;
    header.un.echo.sequence = htons(kPingSequence);
    std::memcpy(request, &header, sizeof(header));
    std::memset(request + sizeof(header), kPingDataByte, kPingDataBytes);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    // inet_pton already delivered the address in network byte order, so it is not swapped again.
    target.sin_addr.s_addr = destination;
    const int64_t sentAt = pingNowMs();
    int32_t roundTrip = -1;
    if (sendto(socket, request, sizeof(request), 0, reinterpret_cast<const sockaddr*>(&target),
               sizeof(target)) < 0) {
        logPrintf("The ping could not be sent: %s (%d)\n", std::strerror(errno), errno);
    } else {
        roundTrip = pingAwaitReply(socket, sentAt);
        if (roundTrip < 0) {
            logPrintf("The ping got no reply within %d ms\n", kPingTimeoutMs);
        }
    }
    ::close(socket);
    return roundTrip;
}

} // namespace

// ---- the request ----

PingRequest::PingRequest(const char* host) : targetText(host != nullptr ? host : "") {}

PingRequest* PingRequest::create(const char* host) {
    return VIREO_NEW(PingRequest, kMemLabelDefault, host);
}

int32_t PingRequest::getRoundTrip() {
    lock.lock();
    const int32_t value = roundTripMs;
    lock.unlock();
    return value;
}

void PingRequest::setRoundTrip(int32_t milliseconds) {
    lock.lock();
    roundTripMs = milliseconds;
    lock.unlock();
}

bool PingRequest::isAnswered() {
    lock.lock();
    const bool value = answered;
    lock.unlock();
    return value;
}

void PingRequest::setAnswered(bool value) {
    lock.lock();
    answered = value;
    lock.unlock();
}

String PingRequest::getTarget() {
    lock.lock();
    String value = targetText;
    lock.unlock();
    return value;
}

void PingRequest::addReference() {
    lock.lock();
    ++refCount;
    lock.unlock();
}

// The outcome is kept in a local because the lock is a member: it must be unlocked before the
// object is deleted. A caller must not touch the request after giving up its reference.
void PingRequest::release() {
    lock.lock();
    const bool last = --refCount == 0;
    lock.unlock();
    if (last) {
        VIREO_DELETE(this, kMemLabelDefault);
    }
}

// Runs on the worker's thread and uses up the reference that startPing took. The result is reset
// first, so a request pinged again doesn't show its earlier answer. Host names are not resolved:
// "localhost" fails the parse and leaves the request unanswered at -1.
void pingThread(PingRequest* request) {
    request->setRoundTrip(-1);
    request->setAnswered(false);
    const String target = request->getTarget();
    in_addr destination{};
    if (inet_pton(AF_INET, target.c_str(), &destination) != 1) {
        logPrintf("A ping needs a dotted IPv4 address, not \"%s\"\n", target.c_str());
    } else {
        const int32_t roundTrip = pingEcho(destination.s_addr);
        if (roundTrip >= 0) {
            request->setAnswered(true);
            request->setRoundTrip(roundTrip);
        }
    }
    request->release();
}

// ---- the worker ----

PingWorker::~PingWorker() {
    // The thread is joined first because it reads this worker's members. After that only the
    // queued requests still hold a reference to drop here; the started one is released by the ping
    // function, as pingThread does.
    waitForExit();
    for (PingRequest* request : pendingPings) {
        request->release();
    }
}

uint32_t PingWorker::entry(void* self) {
    auto* worker = static_cast<PingWorker*>(self);
    worker->pingFunction(worker->current);
    return 0;
}

void PingWorker::run(PingRequest* request) {
    // The thread of the previous ping has ended (its running flag is clear) but is joined only here.
    thread.waitForExit(false);
    // Set before the thread starts, since entry reads it there, and only while no ping is running.
    current = request;
    thread.run(&PingWorker::entry, this, 0, -1);
}

void PingWorker::startPing(PingRequest* request) {
    // Taken before the thread can start, so the caller may drop its own reference at once.
    request->addReference();
    if (thread.isRunning()) {
        pendingPings.push_back(request);
    } else {
        run(request);
    }
}

// Starts at most one queued ping per call, so it must be called regularly for the queue to drain.
// The queue has no lock: call this and startPing from the same thread.
void PingWorker::update() {
    if (!pendingPings.empty() && !thread.isRunning()) {
        PingRequest* next = pendingPings.front();
        pendingPings.pop_front();
        run(next);
    }
}

// Waits for the current ping only; queued requests stay queued.
void PingWorker::waitForExit() {
    thread.waitForExit(false);
}

} // namespace vireo
