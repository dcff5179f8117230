// The application bindings. A managed background operation's first field holds its native load request,
// which the managed object keeps one reference to and gives back from its finalizer.

#include "scripting/bindings/ApplicationBindings.h"

#include "core/jobs/LoadRequest.h"
#include "core/log/Log.h"
#include "input/InputManager.h"
#include "network/WebRequest.h"
#include "resources/BackgroundLoader.h"
#include "resources/RuntimeOptions.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/ContentRequests.h"
#include "scripting/bindings/ShellBindingServices.h"
#include "system/ControllerLibrary.h"
#include "world/entities/ManagerTable.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vireo {

namespace {

// The platform codes of browser-hosted players.
constexpr int32_t kPlatformCodeBrowserA = 3;
constexpr int32_t kPlatformCodeBrowserB = 5;

// Finds the native request behind a managed background operation. A null wrapper and a wrapper
// whose native field is null end in the same error, because the pointer starts out null and is
// filled only when there is an object to read from. Callers use the result without testing it.
LoadRequest* applicationBindingsOperation(ManagedObject* self) {
    LoadRequest* operation = nullptr;
    if (self != nullptr) {
        // The field sits directly after the managed object's header. Copying the bytes avoids
        // reading the managed memory through a pointer of an unrelated type. If another field were
        // placed before it in the managed class, this would read the wrong value.
        std::memcpy(&operation, reinterpret_cast<const char*>(self) + kManagedObjectHeaderSize,
                    sizeof(operation));
    }
    if (operation == nullptr) {
        raiseNullReferenceErrorWithMessage(kAsyncOperationGoneText);
    }
    return operation;
}

// Gives back the reference that the managed object holds, so it must run once for each managed
// operation. It goes through the same lookup as the other thunks, so an object without a native
// request raises the error instead of releasing anything.
void applicationBindingsReleaseOperation(ManagedObject* self) {
    applicationBindingsOperation(self)->release();
}

uint8_t applicationBindingsIsDone(ManagedObject* self) {
    return bindingBoolResult(applicationBindingsOperation(self)->isDone());
}

float applicationBindingsProgress(ManagedObject* self) {
    return applicationBindingsOperation(self)->getProgress();
}

void applicationBindingsSetPriority(ManagedObject* self, int32_t priority) {
    // The request is looked up before the priority is judged, so an operation that is gone raises
    // its error and no complaint about the number is logged.
    LoadRequest* operation = applicationBindingsOperation(self);
    // A negative priority is reported but not fatal: -3 logs the error and the request is then
    // given 0.
    if (priority < 0) {
        VIREO_REPORT_ERROR(kAsyncOperationNegativePriorityText);
        priority = 0;
    }
    operation->setPriority(priority);
}

int32_t applicationBindingsPriority(ManagedObject* self) {
    return applicationBindingsOperation(self)->priority();
}

void applicationBindingsSetActivationAllowed(ManagedObject* self, uint32_t allowed) {
    applicationBindingsOperation(self)->setActivationAllowed(bindingBoolArgument(allowed));
}

// Quit and cancel both come down to this one flag, so the later call wins. Nothing here ends the
// program; the flag is only stored for whatever code reads it. Without an input manager the
// request is dropped silently.
void applicationBindingsSetQuitFlag(bool value) {
    if (InputManager* input = getInputManager()) {
        input->quitAllowed = value;
    }
}

void applicationBindingsQuit() {
    applicationBindingsSetQuitFlag(true);
}

void applicationBindingsCancelQuit() {
    applicationBindingsSetQuitFlag(false);
}

int32_t applicationBindingsLoadedSceneIndex() {
    return getShellBindingServices().currentSceneIndex();
}

uint8_t applicationBindingsIsLoadingInBackground() {
    return bindingBoolResult(getShellBindingServices().isLoadingInBackground());
}

int32_t applicationBindingsSceneCount() {
    return getShellBindingServices().sceneCount();
}

uint8_t applicationBindingsIsPlaying() {
    return bindingBoolResult(isGameRunning());
}

uint8_t applicationBindingsIsBrowserHosted() {
    // The code is fetched once so that both comparisons judge the same value. Codes 3 and 5 answer
    // true and every other code answers false.
    const int32_t code = getPlatformCode();
    return bindingBoolResult(code == kPlatformCodeBrowserA || code == kPlatformCodeBrowserB);
}

int32_t applicationBindingsPlatform() {
    return getPlatformCode();
}

uint8_t applicationBindingsRunInBackground() {
    return bindingBoolResult(getShellBindingServices().isRunInBackgroundEnabled());
}

void applicationBindingsSetRunInBackground(uint32_t enabled) {
    getShellBindingServices().setRunInBackground(bindingBoolArgument(enabled));
}

// Builds a managed string from the constant on each call instead of keeping one around.
ManagedString* applicationBindingsRequestMark() {
    return newManagedString(kWebRequestMarkHeaderValue);
}

// A text other platforms fill; always empty here.
ManagedString* applicationBindingsReservedText() {
    return newManagedString("");
}

// Deliberate faults, chosen by kind. Only the error report is a path that normally comes back to
// the script; the other two are meant to bring the process down.
void applicationBindingsForceFault(int32_t kind) {
    switch (kind) {
    case kForcedFaultAccessViolation:
        // Logged before the signal is raised, because by default the signal ends the process and a
        // later line would never be written.
        logPrintf("%s\n", kForcedFaultLogLine);
        // The signal is raised directly instead of touching a bad address. A handler that returns
        // lets execution go on to the break, so that statement is reachable.
        std::raise(SIGSEGV);
        break;
    case kForcedFaultErrorReport:
        // Sends a diagnostic carrying this source position and returns, after which the script
        // carries on.
        reportDiagnostic(kForcedFaultReportText, "", __FILE__, __LINE__, 0x8011, 0, 0);
        break;
    case kForcedFaultAbort:
        // Does not return, which is why no break follows.
        std::abort();
    // An unknown kind is ignored without a message.
    default:
        break;
    }
}

int32_t applicationBindingsTargetFrameRate() {
    return getShellBindingServices().targetFrameRate();
}

void applicationBindingsSetTargetFrameRate(int32_t rate) {
    getShellBindingServices().setTargetFrameRate(rate);
}

int32_t applicationBindingsSystemLanguage() {
    return getShellBindingServices().userLanguageId();
}

int32_t applicationBindingsLoadingPriority() {
    return getShellBindingServices().backgroundLoadingPriority();
}

uint8_t applicationBindingsSetLoadingPriority(int32_t priority) {
    // The integer from the script is cast to the enumeration with no range test in this thunk. The
    // service's yes or no goes back to the caller, which is why the row is a plain method and not
    // a property setter.
    return bindingBoolResult(
        getShellBindingServices().setBackgroundLoadingPriority(static_cast<ThreadPriority>(priority)));
}

// The runtime options' integer option: the project's version number.
int32_t applicationBindingsVersionNumber() {
    // Runtime options may not exist yet, and the answer is then 0. A script cannot tell that case
    // from a project whose version number is 0.
    const RuntimeOptions* options = getRuntimeOptions();
    return options != nullptr ? static_cast<int32_t>(options->getVersionNumber()) : 0;
}

// Scripts pass the mask as a signed integer. The cast keeps the bit pattern, so bit 31 can be used
// and -1 asks about all 32 bits.
uint8_t applicationBindingsIsContentLoaded(int32_t mask) {
    return bindingBoolResult(getContentLoadState().isLoaded(static_cast<uint32_t>(mask)));
}

// The second flag is taken and not used.
void applicationBindingsFinishContentRequest(uint32_t markLoaded, uint32_t) {
    getContentLoadState().completeRequest(bindingBoolArgument(markLoaded));
}

// The reverse of the cast in applicationBindingsIsContentLoaded: a mask with its top bit set
// reaches the script as a negative number, with the bits unchanged.
int32_t applicationBindingsRequestedContent() {
    return static_cast<int32_t>(getContentLoadState().requestedMask);
}

// Names and functions are two parallel lists matched by position, each closed by a null. A new
// binding needs an entry at the same index in both, before the null.
const char* const kApplicationBindingsNames[] = {
    "VireoEngine.BackgroundOperation::DestroyNative",
    "VireoEngine.BackgroundOperation::get_IsDone",
    "VireoEngine.BackgroundOperation::get_Progress",
    "VireoEngine.BackgroundOperation::set_Priority",
    "VireoEngine.BackgroundOperation::get_Priority",
    "VireoEngine.BackgroundOperation::set_AllowsSceneActivation",
    "VireoEngine.Application::Quit",
    "VireoEngine.Application::CancelQuit",
    "VireoEngine.Application::get_CurrentSceneIndex",
    "VireoEngine.Application::get_IsLoadingInBackground",
    "VireoEngine.Application::get_SceneCount",
    "VireoEngine.Application::get_IsRunning",
    "VireoEngine.Application::get_IsBrowserHosted",
    "VireoEngine.Application::get_Platform",
    "VireoEngine.Application::get_RunsInBackground",
    "VireoEngine.Application::set_RunsInBackground",
    "VireoEngine.Application::get_RequestMark",
    "VireoEngine.Application::get_ReservedText",
    "VireoEngine.Application::ForceFault",
    "VireoEngine.Application::get_TargetFrameRate",
    "VireoEngine.Application::set_TargetFrameRate",
    "VireoEngine.Application::get_SystemLanguage",
    "VireoEngine.Application::get_BackgroundLoadingPriority",
    "VireoEngine.Application::SetBackgroundLoadingPriority",
    "VireoEngine.Application::get_VersionNumber",
    "VireoEngine.Application::IsContentLoaded",
    "VireoEngine.Application::FinishContentRequest",
    "VireoEngine.Application::get_RequestedContent",
    nullptr,
};
// Must keep the exact order of the names. Index 3, for example, is set_Priority in the first list
// and applicationBindingsSetPriority here; swapping it with its neighbour would make the managed
// getter call the setter.
const void* const kApplicationBindingsFunctions[] = {
    reinterpret_cast<const void*>(&applicationBindingsReleaseOperation),
    reinterpret_cast<const void*>(&applicationBindingsIsDone),
    reinterpret_cast<const void*>(&applicationBindingsProgress),
    reinterpret_cast<const void*>(&applicationBindingsSetPriority),
    reinterpret_cast<const void*>(&applicationBindingsPriority),
    reinterpret_cast<const void*>(&applicationBindingsSetActivationAllowed),
    reinterpret_cast<const void*>(&applicationBindingsQuit),
    reinterpret_cast<const void*>(&applicationBindingsCancelQuit),
    reinterpret_cast<const void*>(&applicationBindingsLoadedSceneIndex),
    reinterpret_cast<const void*>(&applicationBindingsIsLoadingInBackground),
    reinterpret_cast<const void*>(&applicationBindingsSceneCount),
    reinterpret_cast<const void*>(&applicationBindingsIsPlaying),
    reinterpret_cast<const void*>(&applicationBindingsIsBrowserHosted),
    reinterpret_cast<const void*>(&applicationBindingsPlatform),
    reinterpret_cast<const void*>(&applicationBindingsRunInBackground),
    reinterpret_cast<const void*>(&applicationBindingsSetRunInBackground),
    reinterpret_cast<const void*>(&applicationBindingsRequestMark),
    reinterpret_cast<const void*>(&applicationBindingsReservedText),
    reinterpret_cast<const void*>(&applicationBindingsForceFault),
    reinterpret_cast<const void*>(&applicationBindingsTargetFrameRate),
    reinterpret_cast<const void*>(&applicationBindingsSetTargetFrameRate),
    reinterpret_cast<const void*>(&applicationBindingsSystemLanguage),
    reinterpret_cast<const void*>(&applicationBindingsLoadingPriority),
    reinterpret_cast<const void*>(&applicationBindingsSetLoadingPriority),
    reinterpret_cast<const void*>(&applicationBindingsVersionNumber),
    reinterpret_cast<const void*>(&applicationBindingsIsContentLoaded),
    reinterpret_cast<const void*>(&applicationBindingsFinishContentRequest),
    reinterpret_cast<const void*>(&applicationBindingsRequestedContent),
    nullptr,
};
// Both arrays hold plain pointers, so equal sizes mean equal entry counts. This catches an entry
// added to one list only, but not two entries in the wrong order.
static_assert(sizeof(kApplicationBindingsNames) == sizeof(kApplicationBindingsFunctions));

} // namespace

// Uses the two-list form of registration, in contrast to the single table of rows that the
// animator and audio bindings hand over.
void registerApplicationBindings() {
    registerBindingTable(kApplicationBindingsNames, kApplicationBindingsFunctions);
}

} // namespace vireo
