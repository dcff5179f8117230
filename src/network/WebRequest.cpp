/*
 * Runs a libcurl transfer on its own thread while other threads follow its progress, error text
 * and result. The constructor checks and copies the upload body and starts the thread; perform
 * sets up the handle, and libcurl's callbacks on that thread collect header lines, grow the body
 * buffer and feed the body to a streamed archive once its start parses as one. Progress, sizes and
 * the result code are published through atomics, while lock covers header text, error text and
 * buffer growth. Callers poll through a repeating delayed call or join the thread through
 * waitForCompletion before they touch the body.
 */
#include "network/WebRequest.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/strings/StringUtilities.h"
#include "core/time/Clock.h"
#include "resources/ContentBundleLoading.h"
#include "resources/StreamedArchive.h"

#include <algorithm>
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

namespace vireo {

namespace {

constexpr MemoryLabel kWebRequestLabel = kMemLabelDefault;

// The header every request whose URL begins with the scheme prefix carries.
constexpr char kWebRequestSchemePrefix[] = "http";
constexpr char kWebRequestMarkHeaderName[] = "X-Vireo-Request";
// The prefix length is computed with sizeof and compared with memcmp, so the literal has to stay
// exactly the text to match, without padding.
static_assert(sizeof(kWebRequestSchemePrefix) - 1 == 4, "4 characters");
static_assert(sizeof(kWebRequestMarkHeaderName) - 1 == 15, "15 characters");
static_assert(sizeof(kWebRequestMarkHeaderValue) - 1 == 7, "7 characters");

constexpr char kWebRequestAcceptEncodings[] = "gzip, deflate";
constexpr char kWebRequestUserAgent[] = "Vireo runtime";
constexpr char kWebRequestLengthHeader[] = "Content-Length";
constexpr char kWebRequestExpectHeader[] = "Expect";
constexpr char kWebRequestHeaderSeparator[] = ": ";
constexpr char kWebRequestHeaderLineEnd[] = "\r\n";
constexpr char kWebRequestStatusPrefix[] = "HTTP/";
// Growth of the body buffer when no size is known: the capacity times 1.5, plus the new bytes.
constexpr uint32_t kWebRequestGrowthNumerator = 3;
// The factor is kept as a fraction so that grownCapacity can stay in integer arithmetic.
constexpr uint32_t kWebRequestGrowthDenominator = 2;
// The most an announced body length makes usable before its bytes arrive: the length comes from the server,
// and a hostile one would otherwise make every request hold up to 2 GB for a body it never sends. The length
// reserves the body's address space once (up to kWebRequestAddressReserveLimit), which holds no memory; past
// the limit the usable part grows in place as bytes land, up to the announced length, so the bytes already
// received are never moved or copied.
constexpr uint32_t kWebRequestUpFrontReserveLimit = 16u << 20;
// The longest announced length whose address space is reserved; a longer body grows in the heap.
constexpr uint64_t kWebRequestAddressReserveLimit = uint64_t{1} << 36;
// Floor for the elapsed time in estimateSecondsRemaining, so that the rate is not computed by
// dividing by zero right after the start.
constexpr double kWebRequestMinimumElapsedSeconds = 0.001;

// libcurl's process-wide set-up, once, before the first handle.
void webRequestInitCurl() {
    // A static local is initialized once even when several transfer threads arrive together; the
    // later ones wait until the first has finished the call.
    static const CURLcode initialized = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)initialized;
}

// Receives one block of the body on the transfer thread. When the buffer cannot grow,
// appendReceivedBytes returns 0, which differs from the count given and makes libcurl end the
// transfer with a write error.
size_t webRequestWriteCallback(char* bytes, size_t size, size_t count, void* user) {
    WebRequest* request = static_cast<WebRequest*>(user);
    if (request->isAborted()) {
        // Any count other than the one given stops the transfer.
        return static_cast<size_t>(-1);
    }
    const uint32_t written = request->appendReceivedBytes(reinterpret_cast<const uint8_t*>(bytes),
                                                          static_cast<uint32_t>(size * count));
    request->feedArchive(false);
    return written;
}

// Supplies the upload body piece by piece. A return of 0 tells libcurl that the body has ended, so
// an abort needs the separate abort code.
size_t webRequestReadCallback(char* buffer, size_t size, size_t count, void* user) {
    WebRequest* request = static_cast<WebRequest*>(user);
    if (request->isAborted()) {
        return CURL_READFUNC_ABORT;
    }
    return request->readUploadBytes(reinterpret_cast<uint8_t*>(buffer), static_cast<uint32_t>(size * count));
}

// Called with one header line at a time, for each response of a redirect chain. The line is not
// terminated, so its length travels with it.
size_t webRequestHeaderCallback(char* line, size_t size, size_t count, void* user) {
    WebRequest* request = static_cast<WebRequest*>(user);
    const size_t length = size * count;
    if (request->isAborted()) {
        return static_cast<size_t>(-1);
    }
    return request->receiveHeaderLine(line, static_cast<uint32_t>(length)) ? length : 0;
}

// A nonzero return makes libcurl stop. It also calls this while no data moves, so an abort is
// noticed on a stalled connection, where the write and read callbacks stay silent.
int webRequestProgressCallback(void* user, curl_off_t downloadTotal, curl_off_t downloadDone,
                               curl_off_t uploadTotal, curl_off_t uploadDone) {
    WebRequest* request = static_cast<WebRequest*>(user);
    return request->receiveProgressReport(static_cast<double>(downloadTotal),
                                          static_cast<double>(downloadDone), static_cast<double>(uploadTotal),
                                          static_cast<double>(uploadDone))
               ? 0
               : 1;
}

// Compares without regard to case, since URL schemes are case-insensitive. A URL shorter than the
// prefix is rejected first.
bool webRequestIsFileUrl(const String& url) {
    const size_t length = sizeof(kWebRequestFileUrlPrefix) - 1;
    return url.size() >= length && strncasecmp(url.c_str(), kWebRequestFileUrlPrefix, length) == 0;
}

} // namespace

// ---- AsyncOperation ----

AsyncOperation::~AsyncOperation() {
    // Gives back the reference that feedArchive took with retain. For a WebRequest this runs after
    // its own destructor has joined the thread and stopped the archive.
    if (archive != nullptr) {
        archive->release();
        archive = nullptr;
    }
}

void* AsyncOperation::operator new(size_t size) {
    void* block = allocateLabeled(size, 16, kWebRequestLabel, kAllocNoFlags, __FILE__, __LINE__);
    // A class operator new that may throw must not return null, because the constructor would then
    // run on a null object.
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void AsyncOperation::operator delete(void* block) noexcept {
    freeLabeled(block, kWebRequestLabel);
}

void AsyncOperation::release() {
    // fetch_sub returns the count before the decrement, so 1 means that this was the last
    // reference. The acquire-release order makes the writes of the other holders visible to the
    // thread that deletes.
    if (referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

bool AsyncOperation::isDone() {
    return isTransferFinished();
}

// ---- waiting for a request ----

namespace {

// The data of one pending wait. It holds a reference on request from waitForWebRequest until
// webRequestWaitCleanup runs, so the request outlives the polling.
struct WebRequestWait {
    AsyncOperation* request;
    DelayedCallFunction resume;
    void* record;
    DelayedCallCleanup cleanup;
};

void webRequestWaitCleanup(void* data) {
    WebRequestWait* wait = static_cast<WebRequestWait*>(data);
    // If this is the last reference, the request is deleted here, and its destructor joins the
    // transfer thread.
    wait->request->release();
    if (wait->cleanup != nullptr) {
        wait->cleanup(wait->record);
    }
    VIREO_DELETE(wait, kWebRequestLabel);
}

// Matches by the address of the wait, so that cancelling one wait leaves other waits of the same
// component in place, although they share the poll function.
bool webRequestWaitIs(void* userData, void* predicateData) {
    return userData == predicateData;
}

} // namespace

void waitForWebRequest(AsyncOperation* request, DelayedCallFunction resume, Object* component, void* record,
                       DelayedCallCleanup cleanup) {
    // Taken before the call is registered, so that the request stays alive even if the caller
    // drops its own reference straight away.
    request->addReference();
    WebRequestWait* wait = VIREO_NEW(WebRequestWait, kWebRequestLabel);
    wait->request = request;
    wait->resume = resume;
    wait->record = record;
    wait->cleanup = cleanup;
    addDelayedCall(pollWebRequestWait, component != nullptr ? component->getInstanceId() : 0,
                   kMinimumCallDelay, wait, kMinimumCallDelay, webRequestWaitCleanup, kWebRequestWaitPhases);
}

void pollWebRequestWait(Object* component, void* data) {
    WebRequestWait* wait = static_cast<WebRequestWait*>(data);
    if (!wait->request->isDone()) {
        return;
    }
    // Resumed first, then the poll is cancelled: its clean-up gives the request back and ends the wait's
    // hold on the record only after the step ran. A step that yields the same request again starts a wait
    // of its own.
    const int32_t componentId = component->getInstanceId();
    // The component's id was read before this call, so the cancel below needs nothing from the
    // component after the step has run.
    wait->resume(component, wait->record);
    cancelDelayedCalls(getDelayedCallManager(), componentId, pollWebRequestWait, webRequestWaitIs, wait);
}

// ---- WebRequest ----

WebRequest* createWebRequest(const char* url, const uint8_t* uploadData, int32_t uploadLength,
                             const StringMap* headers, bool archiveNamedByUrl, int32_t archiveVersion,
                             uint32_t archiveCrc) {
    // The header map is copied, so the mark header is added without changing the caller's map.
    StringMap map;
    if (headers != nullptr) {
        map = *headers;
    }
    const char* text = url != nullptr ? url : "";
    const size_t prefixLength = sizeof(kWebRequestSchemePrefix) - 1;
    if (std::strlen(text) >= prefixLength && std::memcmp(text, kWebRequestSchemePrefix, prefixLength) == 0) {
        map[String(kWebRequestMarkHeaderName)] = kWebRequestMarkHeaderValue;
    }
    return new WebRequest(text, uploadData, uploadLength, map, archiveNamedByUrl, archiveVersion, archiveCrc);
}

// Either starts the transfer thread or leaves a request that has already failed: result -1, an
// error text, progress 1 and no thread. A null body with length 0 is valid and means a request
// without an upload; a null body with a positive length and a non-null body with length 0 are both
// refused.
WebRequest::WebRequest(const char* requestUrl, const uint8_t* upload, int32_t length,
                       const StringMap& requestHeaders, bool namedByUrl, int32_t version, uint32_t crc)
    : startTime(getRealtimeSeconds()), url(requestUrl != nullptr ? requestUrl : "") {
    archiveNamedByUrl = namedByUrl;
    archiveVersion = version;
    archiveCrc = crc;
    if (upload == nullptr && length > 0) {
        result.store(-1);
        errorText = kWebRequestBodyWithoutLengthText;
        receiveProgress.store(1.0f);
        return;
    }
    if (upload != nullptr && length == 0) {
        result.store(-1);
        errorText = kWebRequestEmptyBodyText;
        receiveProgress.store(1.0f);
        return;
    }
    headers = requestHeaders;
    if (upload != nullptr && length > 0) {
        uploadLength = length;
        uploadData = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
        if (uploadData == nullptr) {
            result.store(-1);
            errorText = kWebRequestEmptyBodyText;
            receiveProgress.store(1.0f);
            uploadLength = -1;
            return;
        }
        // The thread reads this private copy, so the caller may free or reuse its buffer as soon
        // as the constructor returns.
        std::memcpy(uploadData, upload, static_cast<size_t>(length));
    }
    thread.setName("vireo-web");
    // Started last, because perform reads the URL, headers and upload fields at once and without
    // the lock.
    thread.run(threadMain, this, 0, -1);
}

WebRequest::~WebRequest() {
    // The flag goes up before the join, so that the next callback stops the transfer instead of
    // letting it run to its end. The join has to precede the frees below, since the thread uses
    // the body buffer, the upload copy and the header list.
    aborted.store(true, std::memory_order_release);
    if (thread.hasHandle()) {
        thread.join();
    }
    if (archive != nullptr) {
        archive->stop();
        archive->finishAndUpdateProgress();
    }
    releaseBuffer();
    std::free(uploadData);
    curl_slist_free_all(headerList);
}

// Turns the header map into the list libcurl expects and frees an earlier list first. It returns
// null for an empty map, and perform then leaves the option unset. The list stays a member because
// libcurl does not copy it and reads it during the transfer.
struct curl_slist* WebRequest::buildHeaderList() {
    curl_slist_free_all(headerList);
    headerList = nullptr;
    for (const auto& [name, value] : headers) {
        String line = name;
        // A name followed by a bare colon tells libcurl to leave out a header it would add by
        // itself; perform uses this for Expect.
        line += value.empty() ? ":" : kWebRequestHeaderSeparator;
        line += value;
        headerList = curl_slist_append(headerList, line.c_str());
    }
    return headerList;
}

uint32_t WebRequest::threadMain(void* userData) {
    WebRequest* request = static_cast<WebRequest*>(userData);
    // The result is stored before getErrorText is asked, because that method reports libcurl's
    // failures only once the transfer counts as finished. An aborted or failed transfer skips the
    // final feed, so the archive is not told that its data is complete.
    request->result.store(request->perform(), std::memory_order_release);
    if (!request->isAborted() && request->getErrorText() == nullptr) {
        request->feedArchive(true);
    }
    return 0;
}

// Sets up and runs the transfer, blocking this thread until it ends. Returns libcurl's code, 0 for
// success, or 1 when no handle could be made; getErrorText treats a positive value as a failure.
int32_t WebRequest::perform() {
    webRequestInitCurl();
    CURL* handle = curl_easy_init();
    int32_t code = 1;
    if (handle != nullptr) {
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, webRequestWriteCallback);
        curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kWebRequestReceiveBlockBytes);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        // Keeps libcurl from using signals for timeouts, which would be unsafe in a process with
        // several threads.
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        // libcurl decodes such bodies before the write callback sees them. The announced length
        // then counts encoded bytes, so the collected body can become longer than that length.
        curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, kWebRequestAcceptEncodings);
        // Without CURLOPT_POSTFIELDS, libcurl takes the POST body from the read callback, and the
        // size option tells it how much to expect.
        if (uploadData != nullptr && uploadLength >= 0) {
            uploadPosition = 0;
            curl_easy_setopt(handle, CURLOPT_POST, 1L);
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(uploadLength));
            curl_easy_setopt(handle, CURLOPT_READDATA, this);
            curl_easy_setopt(handle, CURLOPT_READFUNCTION, webRequestReadCallback);
            String lengthText;
            formatString(lengthText, "%d", uploadLength);
            headers[String(kWebRequestLengthHeader)] = lengthText;
            // The empty value becomes "Expect:" in buildHeaderList, which stops libcurl from
            // announcing the body and waiting for a 100 response before sending it.
            headers[String(kWebRequestExpectHeader)] = "";
        }
        // Built after the upload entries were added to the map, since later changes to the map
        // would not reach the list.
        if (buildHeaderList() != nullptr) {
            curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList);
        }
        // libcurl does not call the progress callback while this option is at its default of 1.
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, webRequestProgressCallback);
        // With redirects followed, the header callback sees the headers of each response in turn;
        // checkStatusLine and reserveAnnouncedBody are written for that.
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, curlError);
        curl_easy_setopt(handle, CURLOPT_USERAGENT, kWebRequestUserAgent);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kWebRequestConnectTimeoutSeconds);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, webRequestHeaderCallback);
        applyProxySettings(handle, url.c_str());
        code = static_cast<int32_t>(curl_easy_perform(handle));
        curl_easy_cleanup(handle);
    }
    // Set whether or not the transfer succeeded, and before threadMain publishes the result, so a
    // thread that sees the result also sees the progress at its end.
    receiveProgress.store(1.0f, std::memory_order_release);
    sendProgress.store(1.0f, std::memory_order_release);
    secondsRemaining.store(0.0, std::memory_order_release);
    return code;
}

// Makes at least capacity bytes usable in one of three ways: commit more of the reserved block in
// place, move from the reservation to the heap, or reallocate a heap block. A false return leaves
// the receiving fields as they were.
bool WebRequest::resizeBuffer(uint64_t capacity) {
    if (reservedBytes != 0 && capacity <= reservedBytes) {
        if (!commitGrowableBlock(receiveBuffer, static_cast<size_t>(reservedBytes),
                                 static_cast<size_t>(receiveCapacity), static_cast<size_t>(capacity))) {
            return false;
        }
        // A smaller request does not shrink the usable part, because those bytes are already
        // committed.
        receiveCapacity = std::max(receiveCapacity, capacity);
        return true;
    }
    if (reservedBytes != 0) {
        // A body longer than its announced length moves into the heap, once.
        void* moved = capacity <= SIZE_MAX / 2
                          ? allocateLabeled(static_cast<size_t>(capacity), kDefaultMemoryAlignment,
                                            kWebRequestLabel, kAllocMayFail, __FILE__, __LINE__)
                          : nullptr;
        if (moved == nullptr) {
            return false;
        }
        std::memcpy(moved, receiveBuffer, static_cast<size_t>(receivedSize.load(std::memory_order_relaxed)));
        // Called after the copy, since it frees the source, and before the assignments, since it
        // clears all three buffer fields. With reservedBytes back at 0, later growth takes the
        // reallocation path.
        releaseBuffer();
        receiveBuffer = static_cast<uint8_t*>(moved);
        receiveCapacity = capacity;
        return true;
    }
    // The limit keeps the 64-bit capacity from being cut off by the cast where size_t is narrower.
    // The result goes to a local first, so that a failed call does not overwrite the pointer to
    // the bytes already received.
    void* grown = capacity <= SIZE_MAX / 2 ? reallocateLabeled(receiveBuffer, static_cast<size_t>(capacity),
                                                               kDefaultMemoryAlignment, kWebRequestLabel,
                                                               kAllocMayFail, __FILE__, __LINE__)
                                           : nullptr;
    if (grown == nullptr) {
        return false;
    }
    receiveBuffer = static_cast<uint8_t*>(grown);
    receiveCapacity = capacity;
    return true;
}

void WebRequest::releaseBuffer() {
    // A nonzero reservedBytes marks a buffer from reserveGrowableBlock; otherwise it came from the
    // labeled heap. The two need different calls to free them.
    if (reservedBytes != 0) {
        releaseGrowableBlock(receiveBuffer, static_cast<size_t>(reservedBytes),
                             static_cast<size_t>(receiveCapacity));
    } else {
        freeLabeled(receiveBuffer, kWebRequestLabel);
    }
    receiveBuffer = nullptr;
    receiveCapacity = 0;
    reservedBytes = 0;
}

// Prepares the buffer for an announced length; the caller holds lock. A length of 100 MB reserves
// 100 MB of addresses and commits 16 MB, while one of 1000 bytes reserves and commits 1000. A
// length of 0 changes nothing.
void WebRequest::reserveAnnouncedBody(uint64_t announced) {
    const uint64_t upFront = std::min<uint64_t>(announced, kWebRequestUpFrontReserveLimit);
    // Redirects announce lengths of their own before the body's: a later, longer one reserves again while
    // nothing has arrived.
    if (announced > reservedBytes && announced <= kWebRequestAddressReserveLimit &&
        receivedSize.load(std::memory_order_relaxed) == 0) {
        void* block = reserveGrowableBlock(static_cast<size_t>(announced));
        if (block != nullptr &&
            commitGrowableBlock(block, static_cast<size_t>(announced), 0, static_cast<size_t>(upFront))) {
            // The old buffer is released only after the new block is ready, so a failed
            // reservation leaves it usable. The fields are filled afterwards because releaseBuffer
            // clears them.
            releaseBuffer();
            receiveBuffer = static_cast<uint8_t*>(block);
            reservedBytes = announced;
            receiveCapacity = upFront;
            return;
        }
        releaseGrowableBlock(block, static_cast<size_t>(announced), 0);
    }
    // Without the reservation the body still grows as it arrives.
    if (upFront > receiveCapacity) {
        // The result can be ignored: appendReceivedBytes tries again when bytes need the room, and
        // a failure there ends the transfer.
        resizeBuffer(upFront);
    }
}

bool WebRequest::growBuffer(uint64_t capacity) {
    if (!resizeBuffer(capacity)) {
        String text;
        formatString(text, "The web request for '%s' cannot hold %llu bytes", url.c_str(),
                     static_cast<unsigned long long>(capacity));
        VIREO_REPORT_ERROR(text.c_str());
        return false;
    }
    return true;
}

// Works on quotient and remainder so that capacity times 3 is not formed, which could overflow.
// With capacity 5 and count 10 this gives 2 * 3 + 1 * 3 / 2 + 10 = 17. A target of 0 means that no
// total is known and sets no cap; once needed exceeds the target, the cap no longer applies.
uint64_t WebRequest::grownCapacity(uint64_t capacity, uint64_t needed, uint64_t count, uint64_t target) {
    uint64_t grown =
        capacity / kWebRequestGrowthDenominator * kWebRequestGrowthNumerator +
        capacity % kWebRequestGrowthDenominator * kWebRequestGrowthNumerator / kWebRequestGrowthDenominator +
        count;
    // A known total caps the growth, so that a body of the announced length ends in a buffer of its size.
    if (needed <= target && grown > target) {
        grown = target;
    }
    return grown < needed ? needed : grown;
}

// Appends one block on the transfer thread and returns the bytes taken, 0 when the buffer could
// not grow. That thread alone advances receivedSize, so it can read it relaxed.
uint32_t WebRequest::appendReceivedBytes(const uint8_t* bytes, uint32_t count) {
    const uint64_t size = receivedSize.load(std::memory_order_relaxed);
    if (size + count > receiveCapacity) {
        // Growth may move the buffer or change its fields, so it runs under the lock. The copy
        // below needs none, because it writes past the size published so far.
        MutexLock hold(lock);
        uint64_t target = static_cast<uint64_t>(expectedLength.load(std::memory_order_relaxed));
        // Without an announced length, the total in the archive's own header can still size the
        // buffer.
        if (target == 0 && archive != nullptr) {
            target = archive->getHeader().totalSize;
        }
        if (!growBuffer(grownCapacity(receiveCapacity, size + count, count, target))) {
            return 0;
        }
    }
    if (bytes == nullptr || count == 0) {
        return 0;
    }
    std::memcpy(receiveBuffer + size, bytes, count);
    // Stored with release order after the copy, so that a thread which reads the new size also
    // sees the bytes below it.
    receivedSize.store(size + count, std::memory_order_release);
    return count;
}

// Decides once whether the body is an archive, then hands over what has arrived since the last
// call. With final set, an undecided body becomes a plain one, and an existing archive learns that
// no more bytes follow.
void WebRequest::feedArchive(bool final) {
    MutexLock hold(lock);
    const uint64_t size = receivedSize.load(std::memory_order_acquire);
    // An archive starts with its terminated signature: a body whose first bytes hold no terminator where it
    // must end is no archive. Deciding that at once spares a rescan of the whole body after every block
    // (the header parser reads the signature up to its terminator, which such a body never brings).
    if (!archiveDecided && size > kArchiveSignatureLength &&
        std::memchr(receiveBuffer, 0, kArchiveSignatureLength + 1) == nullptr) {
        // Set without creating an archive, which makes the body plain for good: later calls
        // neither parse it nor feed it.
        archiveDecided = true;
    }
    if (!archiveDecided) {
        StreamedArchiveHeader header;
        const int parsed = parseStreamedArchiveHeader(header, receiveBuffer, receiveBuffer + size);
        if (parsed == kArchiveHeaderComplete) {
            archive =
                archiveNamedByUrl
                    ? createStreamedArchive(url.c_str(), static_cast<uint32_t>(archiveVersion), archiveCrc)
                    : createStreamedArchive(nullptr, 0, archiveCrc);
            // Applies a priority that was set before the archive existed; setPriority can reach
            // only an archive that is already there.
            archive->setWorkerPriority(static_cast<ThreadPriority>(priority));
            archive->retain();
            archiveDecided = true;
        } else if (parsed == kArchiveHeaderNotAnArchive || final) {
            // A body that ends before its header could be read is a plain body too.
            archiveDecided = true;
        }
    }
    // The first hand-over starts at byte 0, because bytesFedToArchive has not moved while the
    // header was incomplete. The final call goes through even without new bytes, to deliver the
    // end mark.
    if (archive != nullptr && (size > bytesFedToArchive || final)) {
        // Fed after every block libcurl hands over, so what is new is one block at most.
        archive->appendBytes(receiveBuffer + bytesFedToArchive,
                             static_cast<uint32_t>(size - bytesFedToArchive), final);
        bytesFedToArchive = size;
    }
}

bool WebRequest::receiveHeaderLine(const char* line, uint32_t length) {
    // Copied into a string because the sscanf calls below need a terminated text.
    String text(std::string_view(line, length));
    // The announced body length reserves the body's room once; its usable part grows in place as the bytes
    // arrive.
    unsigned long long announced = 0;
    // HTTP/2 sends header names in lower case, hence the second form. For other spellings,
    // receiveProgressReport still sets expectedLength from libcurl's own total. The upper bound
    // keeps the value within the signed field it is stored in.
    if ((std::sscanf(text.c_str(), "Content-Length: %llu", &announced) == 1 ||
         std::sscanf(text.c_str(), "content-length: %llu", &announced) == 1) &&
        announced <= INT64_MAX) {
        expectedLength.store(static_cast<int64_t>(announced), std::memory_order_release);
        MutexLock hold(lock);
        reserveAnnouncedBody(announced);
    }
    {
        // The inner block ends the lock before checkStatusLine, which takes it again itself.
        MutexLock hold(lock);
        receivedHeaders += text.c_str();
        receivedHeaders += kWebRequestHeaderLineEnd;
    }
    // An HTTP error does not stop the transfer: the body of the error page is still received, and
    // the failure shows through errorText and statusFailed.
    checkStatusLine();
    return true;
}

bool WebRequest::checkStatusLine() {
    const String headerText = copyReceivedHeaders();
    // Header lines accumulate across redirects: the last response's status line decides, so that a
    // redirect to a missing page fails as the page does.
    std::string_view status = headerText.view();
    const std::string_view prefix(kWebRequestStatusPrefix, sizeof(kWebRequestStatusPrefix) - 1);
    size_t start = 0;
    for (size_t at = status.find(prefix); at != std::string_view::npos; at = status.find(prefix, at + 1)) {
        // The prefix has to start a line, so that a header value containing "HTTP/" is not taken
        // for a status line.
        if (at == 0 || status[at - 1] == '\n') {
            start = at;
        }
    }
    // start is still 0 when no status line was found, so the prefix is tested again; a transfer
    // without HTTP headers ends here.
    if (status.substr(start, prefix.size()) != prefix) {
        return false;
    }
    status = status.substr(start);
    status = status.substr(0, status.find_first_of("\r\n"));
    const size_t space = status.find(' ');
    if (space == std::string_view::npos) {
        return false;
    }
    const String reason(status.substr(space + 1));
    int code = 0;
    if (std::sscanf(reason.c_str(), "%d", &code) == 1 && code >= 400) {
        MutexLock hold(lock);
        // Every later header line repeats the check: the text is set once, never replaced under a reader.
        if (errorText != reason) {
            errorText = reason;
        }
        statusFailed.store(true, std::memory_order_release);
        return true;
    }
    return false;
}

// Publishes libcurl's counters and returns false to stop an aborted transfer. A download total of
// 0 means unknown or not yet started, and then only the upload progress can move. With 250 of 1000
// bytes received, the progress is 0.25.
bool WebRequest::receiveProgressReport(double downloadTotal, double downloadDone, double uploadTotal,
                                       double uploadDone) {
    if (isAborted()) {
        return false;
    }
    if (downloadTotal > 0.0) {
        expectedLength.store(static_cast<int64_t>(downloadTotal), std::memory_order_release);
        receiveProgress.store(static_cast<float>(downloadDone / downloadTotal), std::memory_order_release);
        secondsRemaining.store(
            estimateSecondsRemaining(static_cast<double>(static_cast<float>(downloadDone)),
                                     static_cast<double>(static_cast<float>(downloadTotal)), startTime),
            std::memory_order_release);
        // A known download total means that the response is arriving, so the request counts as
        // sent.
        sendProgress.store(1.0f, std::memory_order_release);
    } else if (uploadTotal > 0.0) {
        sendProgress.store(static_cast<float>(uploadDone / uploadTotal), std::memory_order_release);
    }
    return true;
}

// Copies the next piece of the upload. A body of 10 bytes read with a capacity of 4 yields 4, 4
// and 2 bytes, then 0, which libcurl takes as the end.
uint32_t WebRequest::readUploadBytes(uint8_t* buffer, uint32_t capacity) {
    const uint32_t left = static_cast<uint32_t>(uploadLength - uploadPosition);
    const uint32_t count = capacity < left ? capacity : left;
    if (count == 0) {
        return 0;
    }
    std::memcpy(buffer, uploadData + uploadPosition, count);
    uploadPosition += static_cast<int32_t>(count);
    return count;
}

// Returns the first error found, or null. Text set earlier wins, then an archive failure, then
// libcurl's message. What is found is kept in errorText, so later calls give the same answer and
// the returned pointer refers to a member, not a temporary.
const char* WebRequest::getErrorText() {
    MutexLock hold(lock);
    if (!errorText.empty()) {
        return errorText.c_str();
    }
    if (archive != nullptr && archive->hasFailed()) {
        errorText = archive->getErrorText();
        errorText += kWebRequestArchiveErrorJoiner;
        errorText += url;
        return errorText.c_str();
    }
    // libcurl's message stands in its buffer once the transfer has ended.
    if (isTransferFinished() && curlError[0] != 0) {
        errorText = curlError;
        return errorText.c_str();
    }
    // Covers a failure for which libcurl left its message buffer empty. The -1 of a refused
    // request does not get here, since the constructor has set a text for it.
    if (isTransferFinished() && result.load(std::memory_order_acquire) > 0) {
        errorText = curl_easy_strerror(static_cast<CURLcode>(result.load()));
        return errorText.c_str();
    }
    return nullptr;
}

void WebRequest::setError(const char* text) {
    MutexLock hold(lock);
    AsyncOperation::setError(text);
}

void WebRequest::abort() {
    // The text is set before the flag, so a thread that sees the flag finds the reason in place.
    // The call does not wait: the transfer ends when a callback next checks the flag.
    setError(kWebRequestAbortedText);
    if (thread.isRunning()) {
        aborted.store(true, std::memory_order_release);
    }
}

// Blocks until the transfer thread has ended and then until the archive has processed its bytes.
// The archive comes second because the thread may still be creating or feeding it.
void WebRequest::waitForCompletion() {
    if (thread.hasHandle()) {
        thread.join();
    }
    if (archive != nullptr) {
        archive->finishAndUpdateProgress();
    }
}

// Values outside the range are ignored. The value is kept even when neither archive nor running
// thread can take it yet, so that feedArchive can apply it later.
void WebRequest::setPriority(int32_t value) {
    if (value < kThreadPriorityLowest || value > kThreadPriorityHighest) {
        return;
    }
    priority = value;
    MutexLock hold(lock);
    if (archive != nullptr) {
        archive->setWorkerPriority(static_cast<ThreadPriority>(value));
    }
    if (thread.isRunning()) {
        thread.setPriority(static_cast<ThreadPriority>(value));
    }
}

// A plain body is done when its transfer ends, an archive only when it has also been processed.
// Polling drives this, because updateProgress is called from here.
bool WebRequest::isDone() {
    if (!isTransferFinished()) {
        return false;
    }
    if (archive == nullptr) {
        return true;
    }
    // A transfer that ended with an error never hands the archive its last bytes: it is done then too.
    if (getErrorText() != nullptr) {
        return true;
    }
    archive->updateProgress();
    return archive->isDone();
}

// Waits first, because the buffer can move while bytes arrive. The request owns the returned
// memory, which is freed with it, and the pointer can be null when nothing was received.
const uint8_t* WebRequest::data() {
    waitForCompletion();
    return receiveBuffer;
}

uint64_t WebRequest::size() {
    waitForCompletion();
    return sizeNoWait();
}

// True for an error that remains although libcurl reported success and no HTTP status failed, such
// as an archive that could not be processed.
bool WebRequest::isRetryable() {
    return isTransferFinished() && result.load(std::memory_order_acquire) == 0 &&
           !statusFailed.load(std::memory_order_acquire) && getErrorText() != nullptr;
}

// Returned as a copy, since the transfer thread appends to the original while others read.
String WebRequest::copyReceivedHeaders() {
    MutexLock hold(lock);
    return receivedHeaders;
}

// Reports why the request cannot be used yet and returns false. An existing error is reported
// first. A file URL passes even before it has finished; data and size then wait for it.
bool WebRequest::checkUsable() {
    if (const char* error = getErrorText()) {
        String text;
        formatString(text, "The web request for '%s' failed: %s", url.c_str(), error);
        VIREO_REPORT_ERROR(text.c_str());
        return false;
    }
    if (isDone()) {
        return true;
    }
    if (webRequestIsFileUrl(url)) {
        return true;
    }
    VIREO_REPORT_ERROR(kWebRequestNotFinishedText);
    return false;
}

// Returns null until the request is done. A cached download already has its bundle and hands that
// out; for other kinds the archive is mounted under the request's URL.
ContentBundle* contentBundleFromWebRequest(AsyncOperation* request) {
    if (request == nullptr || !request->isDone()) {
        return nullptr;
    }
    request->finish();
    if (request->kind() == kAsyncOperationCachedBundleDownload) {
        return request->getBundle();
    }
    return mountContentBundleArchive(request->getArchive(), request->getUrl(), true);
}

// ---- proxy settings ----

namespace {

// The entry of a proxy list naming the plain-HTTP proxy (5 characters), and the separator of entries.
constexpr char kWebRequestProxyHttpEntry[] = "http=";
constexpr char kWebRequestProxyListSeparator = ';';
// The user's own proxy setting, in the usual variables (lower case first, as other tools read them).
constexpr const char* kWebRequestUserProxyVariables[] = {"http_proxy", "HTTP_PROXY"};

bool webRequestSetProxyFromList(void* handle, const char* list) {
    const String proxy = selectProxyFromList(list);
    if (proxy.empty()) {
        return false;
    }
    // libcurl copies the string, so the local proxy may go out of scope before the transfer runs.
    curl_easy_setopt(static_cast<CURL*>(handle), CURLOPT_PROXY, proxy.c_str());
    return true;
}

} // namespace

// Picks the plain-HTTP proxy from a list. "http=a:80;https=b:81" gives "a:80", and a bare "a:80"
// is taken as it stands. "https=b:81" gives an empty string, because it has named entries but none
// for HTTP.
String selectProxyFromList(const char* list) {
    const std::string_view text(list != nullptr ? list : "");
    size_t start = std::string_view::npos;
    // The entry must start the list or follow a separator, so that "xhttp=" is not taken for it.
    for (size_t at = text.find(kWebRequestProxyHttpEntry); at != std::string_view::npos;
         at = text.find(kWebRequestProxyHttpEntry, at + 1)) {
        if (at == 0 || text[at - 1] == kWebRequestProxyListSeparator || text[at - 1] == ' ') {
            start = at + sizeof(kWebRequestProxyHttpEntry) - 1;
            break;
        }
    }
    if (start == std::string_view::npos) {
        if (text.find('=') != std::string_view::npos) {
            return String();
        }
        start = 0;
    }
    const std::string_view rest = text.substr(start);
    return String(rest.substr(0, rest.find(kWebRequestProxyListSeparator)));
}

// File URLs get no proxy. Otherwise the runtime's own variable wins and is used verbatim, and the
// user's variables come after it. Returns whether a proxy was set on the handle.
bool applyProxySettings(void* curlHandle, const char* url) {
    if (webRequestIsFileUrl(String(url != nullptr ? url : ""))) {
        return false;
    }
    if (const char* proxy = std::getenv(kWebRequestProxyVariable); proxy != nullptr && proxy[0] != 0) {
        logPrintf("Web requests use the proxy %s\n", proxy);
        curl_easy_setopt(static_cast<CURL*>(curlHandle), CURLOPT_PROXY, proxy);
        return true;
    }
    for (const char* variable : kWebRequestUserProxyVariables) {
        if (const char* list = std::getenv(variable); list != nullptr && list[0] != 0) {
            // The first variable that is not empty decides: if its list has no HTTP entry, the
            // next variable is not consulted.
            return webRequestSetProxyFromList(curlHandle, list);
        }
    }
    return false;
}

// Divides the remaining bytes by the average rate since the start. With 250 of 1000 bytes after 2
// seconds, the rate is 125 per second and 750 bytes remain, which gives 6 seconds.
double estimateSecondsRemaining(double done, double total, double startTime) {
    // Nothing received yet gives no rate to estimate from.
    if (!(done > 0.0)) {
        return kWebRequestSecondsRemainingUnknown;
    }
    double remaining = total - done;
    // More bytes than announced can arrive, and the estimate then stays at 0 instead of turning
    // negative.
    if (remaining < 0.0) {
        remaining = 0.0;
    }
    double elapsed = getRealtimeSeconds() - startTime;
    if (elapsed < kWebRequestMinimumElapsedSeconds) {
        elapsed = kWebRequestMinimumElapsedSeconds;
    }
    return remaining / (done / elapsed);
}

} // namespace vireo
