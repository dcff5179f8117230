#pragma once
// The call stack of a crash, made inside the signal handler without allocating or taking a lock: the
// crashed thread's frames are walked in the crashed process (the unwinder's local walk), and described by a
// child process started from the program's own file. The child's fresh heap and loader load the symbols,
// which the crashed process cannot do safely: its allocator or a lock the symbol reader needs may be held by
// the crashed thread, or by another that will never let go.

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace vireo {

struct CrashCallStackText {
    // What the symbol reader wrote while it loaded the crashed process's modules: the search path, the
    // system and one line per module.
    const char* symbols;
    size_t symbolsLength;
    // One line per frame, as CallStackTracer writes them; without the child, each frame's address alone.
    const char* frames;
    size_t framesLength;
};

// Loads the unwinder. Call outside any signal handler: installing the crash filter does.
void prepareCrashCallStacks();

// The frames of the thread of the machine context (a ucontext_t; null: the caller's frames). Safe inside a
// signal handler. The text stays until the next call; a second call with the same non-null context answers
// the same text without walking or describing again (the filter and the crash report share one child).
const CrashCallStackText& describeCrashCallStack(const void* machineContext);

// Starts the program's own file as a child process, safe inside a signal handler: its environment is the
// process's with variable=value (a decimal number) in place of any variable of that name, and the
// descriptors input and output become its standard input and output (-1: the process's own). A start of
// the program with the variable set is expected to do its one task and end before the program's own
// start-up runs. The child's id, or -1 when none could be made. One child is started at a time (their
// environment is built in one place).
pid_t startCrashChildProcess(const char* variable, int64_t value, int input, int output);

} // namespace vireo
