// Web requests as scripts reach them: a request started with upload data and headers, or the cached
// content-bundle download named by URL, version and checksum; its state, progress, text, sizes, error, URL,
// content bundle, and the audio clip or movie texture the audio module makes of its body; its release; a
// one-call text fetch; the disk cache's folders and entries; a line in the log. A managed request object's
// one field holds the native operation, which the object keeps one reference to. Finalizers run on the
// runtime's own thread, so they only queue the release, and the main thread carries queued releases out (a
// cached download's release may unload a bundle).

#include "scripting/bindings/WebRequestBindings.h"

#include "audio/AudioModuleInterface.h"
#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/paths/PathUtilities.h"
#include "core/strings/StringUtilities.h"
#include "core/threads/Mutex.h"
#include "math/ModuleInterfaceSlots.h"
#include "network/WebRequest.h"
#include "resources/ContentBundle.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptCoroutine.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/ShellBindingServices.h"
#include "world/components/ScriptComponentServices.h"

#include <cstdint>
#include <cstring>

namespace vireo {

namespace {

// The record of one cache folder as the managed array holds it.
struct WebRequestCacheFolderRecord {
    // A reference into the managed heap, so it is stored through the runtime's write barrier and
    // not by plain assignment.
    ManagedString* name;
    // Holds the low 32 bits of a 64-bit count: 5 GiB (5368709120) is kept as 1073741824, and 3 GiB
    // reads as the negative -1073741824.
    int32_t usedBytes;
    int32_t expiryTime;
};

// Guards the list pointer below and the list itself while it is shared. Finalizers append from the
// runtime's thread while the main thread detaches the list.
Mutex g_webRequestReleaseLock;
// Null while nothing is queued. The first queued release makes the list and a drain takes it away
// whole, so null and "no work" are the same state.
DynamicArray<AsyncOperation*>* g_webRequestReleases = nullptr;

// Copies the pointer out of the bytes right after the managed header. It does not test self, so
// callers do that first, and it adds no reference: the result is good only while the object keeps
// its own.
AsyncOperation* webRequestBindingsField(ManagedObject* self) {
    AsyncOperation* request = nullptr;
    std::memcpy(&request, reinterpret_cast<const char*>(self) + kManagedObjectHeaderSize, sizeof(request));
    return request;
}

// Overwrites the field and nothing more: the old request is not released and the new one not
// retained. Whoever calls this must balance the references, as the store and destroy functions
// below do.
void webRequestBindingsSetField(ManagedObject* self, AsyncOperation* request) {
    std::memcpy(reinterpret_cast<char*>(self) + kManagedObjectHeaderSize, &request, sizeof(request));
}

// A null object and an object whose request was destroyed raise the same error. Callers use the
// result without a test, so they rely on the raise not returning here.
AsyncOperation* webRequestBindingsReceiver(ManagedObject* self) {
    AsyncOperation* request = self != nullptr ? webRequestBindingsField(self) : nullptr;
    if (request == nullptr) {
        raiseNullReferenceErrorWithMessage(kWebRequestBindingsDisposedText);
    }
    return request;
}

// The test that must come before any cast to WebRequest, since a cached download is an
// AsyncOperation of another kind and has no such part to read.
bool webRequestBindingsIsCached(AsyncOperation* request) {
    return request->kind() == kAsyncOperationCachedBundleDownload;
}

// The bytes of a body a script can take: a managed array or string holds fewer than 2 GiB, so a longer body
// gives nothing, with a report, rather than a wrapped length.
uint32_t webRequestBindingsScriptSize(uint64_t size) {
    // Compared in 64 bits before narrowing: 2147483647 passes, 2147483648 is reported and gives 0.
    // Without the test, a body of 4 GiB and 5 bytes would narrow to 5.
    if (size > static_cast<uint64_t>(INT32_MAX)) {
        VIREO_REPORT_ERROR("The web request's body is too large for a script to hold");
        return 0;
    }
    return static_cast<uint32_t>(size);
}

// The received bytes so far, without waiting for the transfer.
uint32_t webRequestBindingsDataSize(AsyncOperation* request) {
    // A cached download counts as 0 bytes, without a report. The kind is tested first because the
    // cast in the other branch holds only for a plain request.
    return webRequestBindingsIsCached(request)
               ? 0u
               : webRequestBindingsScriptSize(static_cast<WebRequest*>(request)->sizeNoWait());
}

// Goes through data() and size(), not the NoWait pair that the size queries use. A cached download
// is reported and gives an empty string, so scripts get no null from that path.
ManagedString* webRequestBindingsText(AsyncOperation* request) {
    if (webRequestBindingsIsCached(request)) {
        getShellBindingServices().reportCachedBundleUnsupported(request);
        return newManagedString("");
    }
    WebRequest* plain = static_cast<WebRequest*>(request);
    const uint8_t* bytes = plain->data();
    // The length is passed along rather than found from a terminator, as body bytes need not end
    // in zero. With no bytes the size is not even asked, so no "too large" report can come from an
    // empty body.
    return newManagedStringUtf8(reinterpret_cast<const char*>(bytes),
                                bytes != nullptr ? webRequestBindingsScriptSize(plain->size()) : 0);
}

// Replaces the object's request; a request the object held before is given back.
void webRequestBindingsStore(ManagedObject* self, AsyncOperation* request) {
    // The caller has already handed over its reference to the new request. With no object to hold
    // it, it must be given back before the raise, or nothing would ever release it.
    if (self == nullptr) {
        if (request != nullptr) {
            request->release();
        }
        raiseNullReferenceErrorWithMessage(kWebRequestBindingsDisposedText);
    }
    // Starting a request is one of the two moments in this code when queued finalizer releases are
    // carried out; destroying one is the other.
    drainQueuedWebRequestReleases();
    // The old pointer is read before the field is overwritten, and released only after the new one
    // is in place. The object therefore never points at a request it has given up, even while that
    // release runs.
    AsyncOperation* previous = webRequestBindingsField(self);
    webRequestBindingsSetField(self, request);
    if (previous != nullptr) {
        previous->release();
    }
}

// A null managed string becomes an empty one, so a null URL, folder name or header is passed on as
// empty text and raises nothing here.
String webRequestBindingsString(ManagedString* text) {
    String out;
    if (text != nullptr) {
        managedStringToString(out, text);
    }
    return out;
}

// Names and values in turn; a trailing name without a value is dropped, a repeated name keeps its last
// value.
StringMap webRequestBindingsHeaders(ManagedArray* pairs) {
    StringMap headers;
    if (pairs == nullptr) {
        return headers;
    }
    const uint32_t length = managedArrayLength(pairs);
    // Written as i + 1 < length so that an empty array ends at once; length - 1 would wrap in
    // unsigned arithmetic. With 5 elements the loop takes pairs (0, 1) and (2, 3) and leaves
    // element 4.
    for (uint32_t i = 0; i + 1 < length; i += 2) {
        const String name =
            webRequestBindingsString(reinterpret_cast<ManagedString*>(getManagedArrayElementRef(pairs, i)));
        headers[name] = webRequestBindingsString(
            reinterpret_cast<ManagedString*>(getManagedArrayElementRef(pairs, i + 1)));
    }
    return headers;
}

// Looks the class up on each call and gives null when the holder, the engine's script image or the
// class itself is absent. The caller turns null into an operation error.
ManagedClass* webRequestBindingsFolderRecordClass() {
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    ManagedImage* image = holder != nullptr ? holder->engineScriptImage() : nullptr;
    return image != nullptr ? findManagedClassInImage(image, kEngineScriptNamespace,
                                                      kWebRequestBindingsFolderRecordClassName)
                            : nullptr;
}

// ---- the calls ----

ManagedArray* webRequestBindingsCacheFolders() {
    ManagedClass* recordClass = webRequestBindingsFolderRecordClass();
    // Checked before anything is written, because the loop below writes array elements through the
    // native struct. Only the total size is compared, so the order of the fields must be kept in
    // step with the managed struct by hand.
    if (recordClass == nullptr ||
        managedArrayElementSize(recordClass) != static_cast<int32_t>(sizeof(WebRequestCacheFolderRecord))) {
        raiseOperationError("The engine's cache folder record does not match its managed form");
    }
    const ShellBindingServices& shell = getShellBindingServices();
    // Read once, so the array's length and the loop's bound are the same number.
    const uint32_t count = shell.cacheFolderCount();
    ManagedArray* array = newManagedArray(recordClass, sizeof(WebRequestCacheFolderRecord), count);
    for (uint32_t i = 0; i < count; ++i) {
        CacheFolderSummary folder;
        shell.cacheFolderSummary(i, folder);
        auto* record = reinterpret_cast<WebRequestCacheFolderRecord*>(
            managedArrayElementAddress(array, i, sizeof(WebRequestCacheFolderRecord)));
        // The low halves of the 64-bit counts, as the record's fields are 32 bits wide.
        record->usedBytes = static_cast<int32_t>(static_cast<uint64_t>(folder.usedBytes));
        record->expiryTime = static_cast<int32_t>(static_cast<uint64_t>(folder.expiry));
        // The array lives on the managed heap, so the collector has to learn of the new string
        // reference through the barrier. The two integers beside it need none.
        getManagedRuntimeApi().writeBarrierStore(
            &record->name, reinterpret_cast<ManagedObject*>(newManagedString(folder.name.c_str())));
    }
    return array;
}

// Raises for a null object but returns quietly for one already destroyed, so a script may call it
// twice.
void webRequestBindingsDestroy(ManagedObject* self, uint32_t abort) {
    if (self == nullptr) {
        raiseNullReferenceErrorWithMessage(kWebRequestBindingsDisposedText);
    }
    AsyncOperation* request = webRequestBindingsField(self);
    if (request == nullptr) {
        return;
    }
    // Cleared before the abort and the release, so the object is already in its disposed state
    // when they run. Later calls on it find null and raise the disposed error instead of touching
    // a released request.
    webRequestBindingsSetField(self, nullptr);
    // The abort must precede the release, since the release may give up the last reference and
    // with it the request. Without the flag the request is released but not told to stop.
    if (bindingBoolArgument(abort)) {
        request->abort();
    }
    request->release();
    // Runs after this object's own release. The early return above skips it, so a repeated destroy
    // does not drain the queue.
    drainQueuedWebRequestReleases();
}

ManagedString* webRequestBindingsGetText(ManagedObject* self) {
    return webRequestBindingsText(webRequestBindingsReceiver(self));
}

int32_t webRequestBindingsFinishedSize(ManagedObject* self) {
    AsyncOperation* request = webRequestBindingsReceiver(self);
    // Stays 0 until the request is done, whereas the downloaded-bytes call gives the running
    // count. The cast to a signed value cannot go negative, as the size was held to INT32_MAX.
    return request->isDone() ? static_cast<int32_t>(webRequestBindingsDataSize(request)) : 0;
}

// The audio module's assets are made from a plain request's bytes; the cached download has none.
bool webRequestBindingsRefuseCached(AsyncOperation* request) {
    // True means "refused and reported", and the callers then return null. Passing this test is
    // also what makes their cast to WebRequest valid.
    if (!webRequestBindingsIsCached(request)) {
        return false;
    }
    VIREO_REPORT_ERROR(kWebRequestBindingsCachedAssetText);
    return true;
}

ManagedObject* webRequestBindingsClipWithSettings(ManagedObject* self, uint32_t threeD, uint32_t stream,
                                                  uint32_t compressed, int32_t audioType) {
    // The module is looked up before the receiver, so without an audio module even a disposed
    // request gives null and no error. The plain clip call below does it the other way round.
    AudioModuleInterface* audio = getAudioModuleInterface();
    if (audio == nullptr) {
        return nullptr;
    }
    AsyncOperation* request = webRequestBindingsReceiver(self);
    if (webRequestBindingsRefuseCached(request)) {
        return nullptr;
    }
    return bindingWrapperResult(audio->createClipFromRequestWithSettings(
        static_cast<WebRequest*>(request), bindingBoolArgument(threeD), bindingBoolArgument(stream),
        bindingBoolArgument(compressed), audioType));
}

ManagedObject* webRequestBindingsClip(ManagedObject* self) {
    // The receiver comes first here: a disposed request raises and a cached one is reported
    // whether or not there is an audio module.
    AsyncOperation* request = webRequestBindingsReceiver(self);
    if (webRequestBindingsRefuseCached(request)) {
        return nullptr;
    }
    AudioModuleInterface* audio = getAudioModuleInterface();
    if (audio == nullptr) {
        return nullptr;
    }
    // Neither clip call tests isDone, so the module may be handed a request that is still
    // receiving. The movie call does wait for the end.
    return bindingWrapperResult(audio->createClipFromRequest(static_cast<WebRequest*>(request)));
}

uint8_t webRequestBindingsIsDone(ManagedObject* self) {
    return bindingBoolResult(webRequestBindingsReceiver(self)->isDone());
}

float webRequestBindingsProgress(ManagedObject* self) {
    return webRequestBindingsReceiver(self)->getReceiveProgress();
}

float webRequestBindingsUploadProgress(ManagedObject* self) {
    return webRequestBindingsReceiver(self)->getSendProgress();
}

int32_t webRequestBindingsBytesDownloaded(ManagedObject* self) {
    // The count so far, with no test of isDone, so it can grow from call to call while the
    // transfer runs.
    return static_cast<int32_t>(webRequestBindingsDataSize(webRequestBindingsReceiver(self)));
}

// A finished request whose response is not an ordinary one cannot be read as one; an ordinary one is noted
// in the log with its URL.
void webRequestBindingsCheckResponse(ManagedObject* self) {
    AsyncOperation* request = webRequestBindingsReceiver(self);
    // An unfinished request is neither refused nor logged, so calling this early has no effect.
    if (!request->isDone()) {
        return;
    }
    if (request->kind() != kAsyncOperationWebRequest) {
        raiseOperationError(kWebRequestBindingsNotOrdinaryText);
    }
    String line;
    formatString(line, kWebRequestBindingsResponseLogFormat, request->getUrl());
    VIREO_REPORT(line.c_str(), kDiagnosticLog, 0);
}

ManagedObject* webRequestBindingsMovie(ManagedObject* self) {
    AudioModuleInterface* audio = getAudioModuleInterface();
    if (audio == nullptr) {
        return nullptr;
    }
    // Asked before the receiver is resolved, so a module without movies is reported even when the
    // request is disposed.
    if (!audio->hasCapability(kAudioModuleMovieCapability)) {
        VIREO_REPORT_ERROR(kWebRequestBindingsNoMoviesText);
        return nullptr;
    }
    AsyncOperation* request = webRequestBindingsReceiver(self);
    // The order matters for the report: a cached download is refused aloud even while unfinished,
    // while an unfinished plain request gives null in silence, and a script can simply ask again.
    if (webRequestBindingsRefuseCached(request) || !request->isDone()) {
        return nullptr;
    }
    return bindingWrapperResult(audio->createMovieFromRequest(static_cast<WebRequest*>(request)));
}

ManagedString* webRequestBindingsUrl(ManagedObject* self) {
    return newManagedString(webRequestBindingsReceiver(self)->getUrl());
}

ManagedObject* webRequestBindingsBundle(ManagedObject* self) {
    // No kind test here: both plain requests and cached downloads are passed on as they are.
    return bindingWrapperResult(contentBundleFromWebRequest(webRequestBindingsReceiver(self)));
}

int32_t webRequestBindingsGetPriority(ManagedObject* self) {
    return webRequestBindingsReceiver(self)->getPriority();
}

int32_t webRequestBindingsSetPriority(ManagedObject* self, int32_t priority) {
    AsyncOperation* request = webRequestBindingsReceiver(self);
    request->setPriority(priority);
    // Read back from the operation and not echoed, so the script sees the priority actually held.
    return request->getPriority();
}

uint8_t webRequestBindingsDeleteFolder(ManagedString* name) {
    return bindingBoolResult(
        getShellBindingServices().deleteCacheFolder(webRequestBindingsString(name).view()));
}

uint8_t webRequestBindingsIsVersionCached(ManagedString* url, int32_t version) {
    return bindingBoolResult(
        getShellBindingServices().isCached(webRequestBindingsString(url).view(), version));
}

uint8_t webRequestBindingsMarkAsUsed(ManagedString* url, int32_t version) {
    return bindingBoolResult(
        getShellBindingServices().markCachedAsUsed(webRequestBindingsString(url).view(), version));
}

void webRequestBindingsLogText(ManagedString* text) {
    if (text != nullptr) {
        // The text goes in as an argument and not as the format, so a percent sign written by a
        // script is printed as it stands.
        logPrintf("%s\n", webRequestBindingsString(text).c_str());
    }
}

ManagedString* webRequestBindingsError(ManagedObject* self) {
    // Having no error is told as a null string, not an empty one, so scripts can test for null.
    const char* error = webRequestBindingsReceiver(self)->getErrorText();
    return error != nullptr ? newManagedString(error) : nullptr;
}

void webRequestBindingsInitCached(ManagedObject* self, ManagedString* url, int32_t version, uint32_t crc) {
    const String text = webRequestBindingsString(url);
    // The new download's reference passes straight to the store function, which keeps it in the
    // object or gives it back when the object is null.
    webRequestBindingsStore(self,
                            getShellBindingServices().newCachedBundleDownload(text.c_str(), version, crc));
}

void webRequestBindingsInit(ManagedObject* self, ManagedString* url, ManagedArray* upload,
                            ManagedArray* pairs) {
    const String text = webRequestBindingsString(url);
    const StringMap headers = webRequestBindingsHeaders(pairs);
    // Points straight into the managed array's storage, with an element size of 1 as the upload is
    // an array of bytes.
    const uint8_t* bytes = upload != nullptr
                               ? reinterpret_cast<const uint8_t*>(managedArrayElementAddress(upload, 0, 1))
                               : nullptr;
    // The length tells "no upload" from "empty upload": a null array gives -1 with null bytes, an
    // array of no elements gives 0.
    const int32_t length = upload != nullptr ? static_cast<int32_t>(managedArrayLength(upload)) : -1;
    webRequestBindingsStore(self, createWebRequest(text.c_str(), bytes, length, &headers, false, 0, 0));
}

ManagedString* webRequestBindingsTextAtOnce(ManagedString* url) {
    const String text = webRequestBindingsString(url);
    const StringMap headers;
    WebRequest* request = createWebRequest(text.c_str(), nullptr, -1, &headers, false, 0, 0);
    ManagedString* result = nullptr;
    // Asked once, right after creation, with no wait in between. A request that is not done by
    // then, or that ended in an error, gives an empty string rather than null.
    if (request->isDone() && request->getErrorText() == nullptr) {
        result = newManagedStringUtf8(reinterpret_cast<const char*>(request->dataNoWait()),
                                      webRequestBindingsScriptSize(request->sizeNoWait()));
    } else {
        result = newManagedString("");
    }
    // Released only after the managed string is made, since the bytes it is made from belong to
    // the request. No managed object ever holds this request, so this is its only release here.
    request->release();
    return result;
}

// Takes over the one reference the finalized object held. Every queued entry is released once by
// the drain, so the same reference must not be queued twice.
void webRequestBindingsQueueRelease(void* request) {
    if (request == nullptr) {
        return;
    }
    MutexLock lock(g_webRequestReleaseLock);
    // The list is made on first use and again after each drain, inside the lock, so two threads
    // cannot both make one.
    if (g_webRequestReleases == nullptr) {
        g_webRequestReleases = VIREO_NEW(DynamicArray<AsyncOperation*>, kMemLabelDefault, kMemLabelDefault);
    }
    g_webRequestReleases->push_back(static_cast<AsyncOperation*>(request));
}

// Only restores the type that the coroutine side passes as a plain pointer; the other arguments go
// through unchanged.
void webRequestBindingsWait(void* request, DelayedCallFunction resume, Object* component, void* record,
                            DelayedCallCleanup cleanup) {
    waitForWebRequest(static_cast<AsyncOperation*>(request), resume, component, record, cleanup);
}

// Paired with the function table below by position, each ended by a null. A new binding needs its
// name and its function at the same index in both.
const char* const kWebRequestBindingsNames[] = {
    "VireoEngine.WebRequest::GetCacheFolders",
    "VireoEngine.WebRequest::DestroyRequest",
    "VireoEngine.WebRequest::get_Text",
    "VireoEngine.WebRequest::get_Size",
    "VireoEngine.WebRequest::GetAudioClipWithSettings",
    "VireoEngine.WebRequest::get_AudioClip",
    "VireoEngine.WebRequest::get_IsDone",
    "VireoEngine.WebRequest::get_Progress",
    "VireoEngine.WebRequest::get_UploadProgress",
    "VireoEngine.WebRequest::get_BytesDownloaded",
    "VireoEngine.WebRequest::CheckResponse",
    "VireoEngine.WebRequest::get_Movie",
    "VireoEngine.WebRequest::get_Url",
    "VireoEngine.WebRequest::get_Bundle",
    "VireoEngine.WebRequest::GetThreadPriority",
    "VireoEngine.WebRequest::SetThreadPriority",
    "VireoEngine.WebRequest::DeleteCacheFolder",
    "VireoEngine.WebRequest::IsVersionCached",
    "VireoEngine.WebRequest::MarkAsUsed",
    "VireoEngine.WebRequest::LogText",
    "VireoEngine.WebRequest::get_Error",
    "VireoEngine.WebRequest::InitCachedRequest",
    "VireoEngine.WebRequest::InitRequest",
    "VireoEngine.WebRequest::GetTextAtOnce",
    "VireoEngine.WebRequest::QueueRelease",
    nullptr,
};
// The casts drop each function's type, so a signature that differs from the managed declaration is
// not noticed at build time.
const void* const kWebRequestBindingsFunctions[] = {
    reinterpret_cast<const void*>(&webRequestBindingsCacheFolders),
    reinterpret_cast<const void*>(&webRequestBindingsDestroy),
    reinterpret_cast<const void*>(&webRequestBindingsGetText),
    reinterpret_cast<const void*>(&webRequestBindingsFinishedSize),
    reinterpret_cast<const void*>(&webRequestBindingsClipWithSettings),
    reinterpret_cast<const void*>(&webRequestBindingsClip),
    reinterpret_cast<const void*>(&webRequestBindingsIsDone),
    reinterpret_cast<const void*>(&webRequestBindingsProgress),
    reinterpret_cast<const void*>(&webRequestBindingsUploadProgress),
    reinterpret_cast<const void*>(&webRequestBindingsBytesDownloaded),
    reinterpret_cast<const void*>(&webRequestBindingsCheckResponse),
    reinterpret_cast<const void*>(&webRequestBindingsMovie),
    reinterpret_cast<const void*>(&webRequestBindingsUrl),
    reinterpret_cast<const void*>(&webRequestBindingsBundle),
    reinterpret_cast<const void*>(&webRequestBindingsGetPriority),
    reinterpret_cast<const void*>(&webRequestBindingsSetPriority),
    reinterpret_cast<const void*>(&webRequestBindingsDeleteFolder),
    reinterpret_cast<const void*>(&webRequestBindingsIsVersionCached),
    reinterpret_cast<const void*>(&webRequestBindingsMarkAsUsed),
    reinterpret_cast<const void*>(&webRequestBindingsLogText),
    reinterpret_cast<const void*>(&webRequestBindingsError),
    reinterpret_cast<const void*>(&webRequestBindingsInitCached),
    reinterpret_cast<const void*>(&webRequestBindingsInit),
    reinterpret_cast<const void*>(&webRequestBindingsTextAtOnce),
    reinterpret_cast<const void*>(&webRequestBindingsQueueRelease),
    nullptr,
};
// Both tables hold pointers, so equal byte sizes mean equal entry counts. This catches a missing
// entry but not two entries in the wrong order.
static_assert(sizeof(kWebRequestBindingsNames) == sizeof(kWebRequestBindingsFunctions));

} // namespace

void registerWebRequestBindings() {
    registerBindingTable(kWebRequestBindingsNames, kWebRequestBindingsFunctions);
    // Besides the table, the coroutine code gets two functions, one to start a wait on a request
    // and one to poll it.
    ScriptWebRequestWaiter waiter;
    waiter.wait = webRequestBindingsWait;
    waiter.poll = pollWebRequestWait;
    setScriptWebRequestWaiter(waiter);
}

void drainQueuedWebRequestReleases() {
    DynamicArray<AsyncOperation*>* taken = nullptr;
    {
        // The lock covers only the exchange of the pointer. Releases run outside it, because one
        // may unload a bundle and take long, and finalizers must be able to queue meanwhile. What
        // they add goes to a new list for the next drain.
        MutexLock lock(g_webRequestReleaseLock);
        taken = g_webRequestReleases;
        g_webRequestReleases = nullptr;
    }
    if (taken == nullptr) {
        return;
    }
    for (AsyncOperation* request : *taken) {
        request->release();
    }
    // Frees the list alone; its requests were given back in the loop above. After the exchange no
    // other thread can reach this list, so no lock is needed.
    VIREO_DELETE(taken, kMemLabelDefault);
}

} // namespace vireo
