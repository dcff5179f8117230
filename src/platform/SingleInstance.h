#pragma once
// The single-instance guard: a named lock tells whether another instance of the game runs on this
// desktop, a registered window message finds that instance's window among the top-level windows, and a
// copy-data message hands it a text after the window was restored and brought to the front.
//
// The guard that the start-up keeps (keepSingleInstanceGuard) sees every message of the main window
// first and answers the identification message.

#include "core/containers/String.h"
#include "host/NamedLock.h"
#include "host/WindowMessages.h"

#include <cstdint>

namespace vireo {

// Appended to the instance name: the identification message's name and the lock's name.
inline constexpr const char* kInstanceMessageSuffix = "-VireoInstanceWindow";
inline constexpr const char* kInstanceLockSuffix = "-VireoInstanceLock";
// How long each top-level window may take to answer the identification message.
inline constexpr uint32_t kInstanceIdentifyTimeoutMilliseconds = 200;

class SingleInstanceGuard {
public:
    // Registers the identification message (0 when that fails).
    explicit SingleInstanceGuard(const String& instanceName);
    // The lock is held to the end of the process, also after the guard is gone.
    ~SingleInstanceGuard() = default;
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // Creates the lock (per desktop) and tells whether another instance holds its name.
    bool isAnotherInstanceRunning();
    // Asks every top-level window whether it is the other instance's.
    bool findOtherInstanceWindow();
    // Restores the other window when it is minimised, brings it to the front and sends it the text with
    // its terminator. The answer of the send.
    host::LResult activateOtherInstance(const String& text);
    // identifyMessage when message is it, else 0.
    uint32_t answerIdentifyMessage(uint32_t message, host::WParam wParam, host::LParam lParam) const;

    String name;
    String lockName;
    host::NamedMutexHandle lock = 0;
    uint32_t identifyMessage = 0;
    uint8_t anotherInstanceRunning = 0;
    host::WindowHandle otherWindow = 0;
};

// The guard kept for the process (it replaces and frees one kept before); null keeps none. A kept guard is
// made with VIREO_NEW under kSingleInstanceGuardLabel.
inline constexpr MemoryLabel kSingleInstanceGuardLabel = kMemLabelDefault;
void keepSingleInstanceGuard(SingleInstanceGuard* guard);
SingleInstanceGuard* getKeptSingleInstanceGuard();

} // namespace vireo
