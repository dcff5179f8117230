// The test X server: Xvfb started with -displayfd, which makes it choose a free display number (taking
// its lock file as any X server does) and write that number into the descriptor once it accepts clients.
#include "support/XvfbServer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vireo {

namespace {

// Reads the display number line that Xvfb writes when it is ready; empty when it ends without one.
std::string xvfbReadDisplayNumber(int fd) {
    std::string text;
    char c = 0;
    while (true) {
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || c == '\n') {
            break;
        }
        text.push_back(c);
    }
    return text;
}

// Runs in the forked child, so it only makes system calls: the parent may have had other threads.
[[noreturn]] void xvfbRunInChild(int readyFd, const char* readyFdText) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // The pipe's write end was opened close-on-exec; Xvfb must keep it.
    ::fcntl(readyFd, F_SETFD, 0);
    ::execlp("Xvfb", "Xvfb", "-displayfd", readyFdText, "-nolisten", "tcp", "-screen", "0", "1024x768x24",
             static_cast<char*>(nullptr));
    ::_exit(127);
}

} // namespace

bool XvfbServer::start() {
    stop();
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    const std::string readyFdText = std::to_string(ends[1]);
    const pid_t pid = ::fork();
    if (pid == 0) {
        xvfbRunInChild(ends[1], readyFdText.c_str());
    }
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return false;
    }
    const std::string number = xvfbReadDisplayNumber(ends[0]);
    ::close(ends[0]);
    m_pid = pid;
    if (number.empty()) {
        stop();
        return false;
    }
    m_name = ":" + number;
    return true;
}

void XvfbServer::stop() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
    m_name.clear();
}

} // namespace vireo
