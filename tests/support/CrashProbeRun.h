#pragma once
// Runs the crash probe (tests/crash-probe) as a child process: its standard output into a pipe, the
// address checker's small alternate stack per thread switched off (a thread's crash handling then runs on
// the stacks the probe's own threads have, as in the optimised build), and no display unless one is named
// (a report that is not silent would otherwise show its box on the desktop of whoever runs the tests).
// startCrashProbe returns while it runs; finishCrashProbe waits for its end, at most until the deadline
// (then it is killed and the run counts as not finished). Also: the probe's files as text and the crash
// folders it left. The includer defines VIREO_CRASH_PROBE_PATH.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vireo {

// What the probe writes for each formatter, scanner or lock called on its crash path.
inline constexpr char kCrashProbeUnsafeCallNote[] = "unsafe call in the crash path";

// The longest a crashing probe may take; one that takes longer hangs, which fails the test.
inline constexpr int kCrashProbeDeadlineMilliseconds = 120 * 1000;

struct CrashProbeRun {
    pid_t pid = -1;
    int outputFd = -1;
    // A descriptor that turns readable once the probe has ended (pidfd_open).
    int endedFd = -1;
    bool finished = false;
    int status = 0;
    std::string output;
};

// display: the DISPLAY the probe gets; empty for none.
inline CrashProbeRun startCrashProbe(const std::string& kind, const std::string& baseFolder,
                                     const std::string& logPath, const std::string& display = std::string()) {
    CrashProbeRun run;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    const std::string program = VIREO_CRASH_PROBE_PATH;
    std::vector<char*> arguments = {const_cast<char*>(program.c_str()), const_cast<char*>(kind.c_str()),
                                    const_cast<char*>(baseFolder.c_str()), const_cast<char*>(logPath.c_str()),
                                    nullptr};
    std::vector<std::string> variables;
    std::string addressOptions = "ASAN_OPTIONS=use_sigaltstack=0";
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "DISPLAY=", 8) == 0 ||
            std::strncmp(*variable, "WAYLAND_DISPLAY=", 16) == 0) {
            continue;
        }
        if (std::strncmp(*variable, "ASAN_OPTIONS=", 13) == 0) {
            addressOptions = std::string(*variable) + ":use_sigaltstack=0";
        } else {
            variables.emplace_back(*variable);
        }
    }
    variables.push_back(addressOptions);
    if (!display.empty()) {
        variables.push_back("DISPLAY=" + display);
    }
    std::vector<char*> environment;
    for (std::string& variable : variables) {
        environment.push_back(variable.data());
    }
    environment.push_back(nullptr);
    const int spawned =
        ::posix_spawn(&run.pid, program.c_str(), &actions, nullptr, arguments.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        run.pid = -1;
        ADD_FAILURE() << "the probe did not start: " << std::strerror(spawned);
        return run;
    }
    run.outputFd = pipeFds[0];
    run.endedFd = static_cast<int>(::syscall(SYS_pidfd_open, run.pid, 0));
    return run;
}

inline void finishCrashProbe(CrashProbeRun& run) {
    if (run.pid <= 0) {
        return;
    }
    pollfd watched[2] = {{run.outputFd, POLLIN, 0}, {run.endedFd, POLLIN, 0}};
    bool pipeOpen = true;
    bool exited = false;
    while (pipeOpen || !exited) {
        watched[0].fd = pipeOpen ? run.outputFd : -1;
        watched[1].fd = exited ? -1 : run.endedFd;
        const int ready = ::poll(watched, 2, kCrashProbeDeadlineMilliseconds);
        if (ready == 0) {
            ::kill(run.pid, SIGKILL);
            break;
        }
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (pipeOpen && (watched[0].revents & (POLLIN | POLLHUP)) != 0) {
            char buffer[4096];
            const ssize_t n = ::read(run.outputFd, buffer, sizeof(buffer));
            if (n > 0) {
                run.output.append(buffer, static_cast<size_t>(n));
            } else {
                pipeOpen = false;
            }
        }
        if (!exited && (watched[1].revents & POLLIN) != 0) {
            exited = true;
        }
    }
    ::close(run.outputFd);
    ::close(run.endedFd);
    ::waitpid(run.pid, &run.status, 0);
    run.outputFd = -1;
    run.endedFd = -1;
    run.pid = -1;
    run.finished = exited;
}

inline std::string readCrashProbeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sub-folders of a folder (the crash folders below the base folder the probe was given).
inline std::vector<std::string> crashProbeFolders(const std::string& folder) {
    std::vector<std::string> found;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            if (entry->d_type == DT_DIR && entry->d_name[0] != '.') {
                found.push_back(folder + "/" + entry->d_name);
            }
        }
        ::closedir(dir);
    }
    return found;
}

inline CrashProbeRun runCrashProbe(const std::string& kind, const std::string& baseFolder,
                                   const std::string& logPath) {
    CrashProbeRun run = startCrashProbe(kind, baseFolder, logPath);
    finishCrashProbe(run);
    return run;
}

} // namespace vireo
