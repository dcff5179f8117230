#pragma once
// ICMP echo pings for scripts: a reference-counted request shared by the script that made it, the queue of
// the ping worker and the ping thread, and the worker that runs one ping thread at a time.
//
// A ping is one echo request of 56 bytes through an ICMP datagram socket, answered within 1000 ms. Where
// the system refuses such sockets to this process (net.ipv4.ping_group_range), the ping is logged and
// stays unanswered with a round trip of -1.
#include "core/containers/String.h"
#include "core/memory/LabeledAllocator.h"
#include "core/threads/Mutex.h"
#include "core/threads/Thread.h"

#include <cstdint>
#include <deque>

namespace vireo {

class PingRequest {
public:
    // A request for the dotted address text, with the creator's reference.
    static PingRequest* create(const char* host);
    // Made by create and destroyed by the last release only.
    explicit PingRequest(const char* host);
    ~PingRequest() = default;
    PingRequest(const PingRequest&) = delete;
    PingRequest& operator=(const PingRequest&) = delete;

    int32_t getRoundTrip();
    void setRoundTrip(int32_t milliseconds);
    bool isAnswered();
    void setAnswered(bool answered);
    String getTarget();
    void addReference();
    // Drops a reference; the last one destroys the request.
    void release();

private:
    int32_t roundTripMs = -1;
    bool answered = false;
    String targetText;
    int32_t refCount = 1;
    Mutex lock;
};

// Sends one echo to the request's address and records the answer; releases the thread's reference.
void pingThread(PingRequest* request);

// The ping thread and the requests waiting for it. Main thread only; the thread touches only its request.
class PingWorker {
public:
    using PingFunction = void (*)(PingRequest* request);

    // ping runs on the worker's thread for each request (pingThread; tests give one of their own).
    explicit PingWorker(PingFunction ping = &pingThread) : pingFunction(ping) {}
    // Waits for a running ping and releases the waiting requests.
    ~PingWorker();
    PingWorker(const PingWorker&) = delete;
    PingWorker& operator=(const PingWorker&) = delete;

    // Takes a reference; runs the request now when no ping is running, else queues it.
    void startPing(PingRequest* request);
    // Once the running ping has ended, the next queued request starts (the manager's update calls this every
    // frame).
    void update();
    // Waits for the running ping to end.
    void waitForExit();
    bool isBusy() const { return thread.isRunning(); }
    size_t getPendingCount() const { return pendingPings.size(); }

private:
    static uint32_t entry(void* self);
    void run(PingRequest* request);

    PingFunction pingFunction;
    PingRequest* current = nullptr; // written before the thread starts, read by it
    Thread thread;
    std::deque<PingRequest*, LabeledAllocator<PingRequest*, kMemLabelDefault>> pendingPings;
};

} // namespace vireo
