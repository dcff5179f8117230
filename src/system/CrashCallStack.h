#pragma once
// The call stack of a crash, made inside the signal handler without allocating or taking a lock: the
// crashed thread's frames are walked in the crashed process (the unwinder's local walk), and described by a
// child process started from the program's own file. The child's fresh heap and loader load the symbols,
// which the crashed process cannot do safely: its allocator or a lock the symbol reader needs may be held by
// the crashed thread, or by another that will never let go.

#include <cstddef>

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

} // namespace vireo
