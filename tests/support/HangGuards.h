#pragma once
// Guards for the tests whose fault is a hang (an open that waits for ever on a named pipe), so that the
// test fails instead of hanging with it: a child process that is ended after a bound, and a watch over a
// named pipe that lets a reader stuck in its open go on after a bound. The bound is generous, so that a
// slow machine never trips it; a test whose code returns never waits for it.
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vireo {

inline constexpr unsigned kBoundedChildSeconds = 60;
// What boundedChildRun gives for a child that did not exit by itself (it hung, or crashed).
inline constexpr int kBoundedChildHung = -1;

// Calls body in a forked child and gives the child's exit code: body's result (0 to 255). The child exits
// with _exit, running no destructors of the parent's state.
template <typename Body> int boundedChildRun(Body body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        return kBoundedChildHung;
    }
    if (child == 0) {
        // The alarm's default action ends the child.
        ::alarm(kBoundedChildSeconds);
        ::_exit(body() & 0xff);
    }
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    return done == child && WIFEXITED(status) ? WEXITSTATUS(status) : kBoundedChildHung;
}

// Watches a named pipe that the code under test must not wait on. When finish is not called within the
// bound, the watch opens the pipe for writing, which lets a reader stuck in its open go on (it then reads
// an empty file), and finish answers true: a reader waited.
class NamedPipeWatch {
public:
    explicit NamedPipeWatch(std::string path) : m_path(std::move(path)), m_thread([this] { watch(); }) {}
    ~NamedPipeWatch() { finish(); }
    NamedPipeWatch(const NamedPipeWatch&) = delete;
    NamedPipeWatch& operator=(const NamedPipeWatch&) = delete;

    // Ends the watch; true when a reader had to be let go.
    bool finish() {
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            m_finished = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) {
            m_thread.join();
        }
        return m_released;
    }

private:
    // Past the bound every reader that waits in its open is let go, until the test finishes: a test that
    // opens the pipe several times would otherwise hang at its second open.
    void watch() {
        std::unique_lock<std::mutex> hold(m_mutex);
        if (m_wake.wait_for(hold, std::chrono::seconds(kBoundedChildSeconds),
                            [this] { return m_finished; })) {
            return;
        }
        do {
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_released = true;
                ::close(fd);
            }
        } while (!m_wake.wait_for(hold, std::chrono::milliseconds(kReleaseIntervalMilliseconds),
                                  [this] { return m_finished; }));
    }

    static constexpr int kReleaseIntervalMilliseconds = 100;

    std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_finished = false;
    bool m_released = false;
    std::thread m_thread;
};

} // namespace vireo
