/*
 * Starts an opener program with the path as its last argument and judges the result by how the
 * child ends within a limited wait. openWithDesktop runs the second opener when the first gives
 * anything but 0. Each child that starts is waited for, in the polling loop or by a detached
 * thread.
 */
#include "system/DesktopOpen.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/threads/Thread.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace vireo {

namespace {

// Starts the opener; -1 when it could not be started, its exit status when it ended within the wait, 0
// when it is still running (then a thread reaps it).
int desktopRunOpener(const char* const* words, size_t wordCount, std::string_view path) {
    // Owned copies, because the spawn call takes pointers to writable characters. The pointers are
    // collected only after the path is added, since growing the vector could move the strings.
    std::vector<std::string> storage(words, words + wordCount);
    storage.emplace_back(path);
    std::vector<char*> arguments;
    for (std::string& word : storage) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, arguments[0], nullptr, nullptr, arguments.data(), environ);
    // posix_spawnp returns the error number itself and need not set errno, so strerror gets the
    // returned value.
    if (spawned != 0) {
        logPrintf("Could not start '%s' to open '%s': %s", arguments[0], storage.back().c_str(),
                  std::strerror(spawned));
        return -1;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kDesktopOpenerWaitMilliseconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) {
            // A child ended by a signal has no exit status; signal 9 is reported as 128 + 9 = 137,
            // which counts as a failure.
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            if (code != 0) {
                logPrintf("'%s' could not open '%s' (result %d)", arguments[0], storage.back().c_str(), code);
            }
            return code;
        }
        // The child can no longer be waited for, so its result stays unknown; 0 keeps the second
        // opener from starting as well.
        if (ended < 0 && errno != EINTR) {
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Without a wait the ended child would remain a zombie. The id is captured by value because
    // this function returns before the thread is done.
    std::thread([child] {
        const ThreadSignalStack signalStack;
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}

} // namespace

bool openWithDesktop(std::string_view pathOrAddress) {
    if (pathOrAddress.empty()) {
        return false;
    }
    if (desktopRunOpener(kDesktopOpenerFirst, std::size(kDesktopOpenerFirst), pathOrAddress) == 0) {
        return true;
    }
    return desktopRunOpener(kDesktopOpenerSecond, std::size(kDesktopOpenerSecond), pathOrAddress) == 0;
}

bool openLogFileInShell() {
    const String path = getLogFilePath();
    return !path.empty() && openWithDesktop(path.view());
}

} // namespace vireo
