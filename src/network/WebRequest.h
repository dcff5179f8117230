#pragma once
// Web requests: one URL fetched over libcurl on a thread of its own (file, HTTP and HTTPS URLs), its body
// and response header lines kept in memory for the main thread to read. When the body turns out to be a
// streamed archive, its bytes are handed to a StreamedArchive as they arrive, so that decoding overlaps the
// download; once done, a content bundle can be made from the archive.
//
// AsyncOperation is the reference-counted base of every download: the web request, and the disk-cached
// bundle download of the program shell.

#include "core/containers/String.h"
#include "core/memory/LabeledAllocator.h"
#include "core/threads/Mutex.h"
#include "core/threads/Thread.h"
#include "world/DelayedCallManager.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

struct curl_slist;

namespace vireo {

class ContentBundle;
class StreamedArchive;

// Request header names to values, keys compared byte by byte.
using StringMap = std::map<String, String, std::less<String>,
                           LabeledAllocator<std::pair<const String, String>, kMemLabelString>>;

// The kinds a request reports.
inline constexpr int32_t kAsyncOperationWebRequest = 1;
inline constexpr int32_t kAsyncOperationCachedBundleDownload = 2;

// The texts of requests refused at creation, of an abort and of the not-finished report; the joiner
// between an archive's error and the URL (6 characters).
inline constexpr char kWebRequestBodyWithoutLengthText[] = "The request has a body length but no body";
inline constexpr char kWebRequestEmptyBodyText[] = "The request has a body of length 0";
inline constexpr char kWebRequestAbortedText[] = "The request was aborted";
inline constexpr char kWebRequestNotFinishedText[] = "The web request has not finished yet";
inline constexpr char kWebRequestArchiveErrorJoiner[] = " from ";
// The value of the header that marks the runtime's own requests (scripts read it too).
inline constexpr char kWebRequestMarkHeaderValue[] = "runtime";
// The prefix of local-file URLs (7 characters, compared ignoring ASCII case).
inline constexpr char kWebRequestFileUrlPrefix[] = "file://";
// The size of the error buffer lent to libcurl.
inline constexpr uint32_t kWebRequestErrorBufferSize = 256;
// Seconds libcurl may take to connect.
inline constexpr long kWebRequestConnectTimeoutSeconds = 30;
// The most libcurl reads from the connection per call, and so the largest block it hands over at once. Its
// default of 16 kB makes a fast transfer pay a wait, a read and a hand-over per 16 kB; a read still returns
// whatever has arrived, so a slow transfer's bytes reach the body as soon as before.
inline constexpr long kWebRequestReceiveBlockBytes = 512l << 10;
// The time-remaining estimate before anything has arrived.
inline constexpr double kWebRequestSecondsRemainingUnknown = -1.0;
// The environment variable naming a proxy for every request.
inline constexpr char kWebRequestProxyVariable[] = "VIREO_HTTP_PROXY";

class AsyncOperation {
public:
    AsyncOperation() = default;
    virtual ~AsyncOperation();
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    // Every operation is placed in the label of web requests, whoever creates it.
    static void* operator new(size_t size);
    static void operator delete(void* block) noexcept;

    void addReference() { referenceCount.fetch_add(1, std::memory_order_relaxed); }
    // The release that reaches 0 destroys the operation.
    void release();

    virtual float getReceiveProgress() { return 0.0f; }
    virtual float getSendProgress() { return 0.0f; }
    // Estimated seconds until the body is complete: 0 once done, kWebRequestSecondsRemainingUnknown while
    // there is nothing to estimate from.
    virtual double getSecondsRemaining() { return isDone() ? 0.0 : kWebRequestSecondsRemainingUnknown; }
    virtual void abort() {}
    // The error text, or null when there is none.
    virtual const char* getErrorText() { return errorText.empty() ? nullptr : errorText.c_str(); }
    virtual void setError(const char* text) { errorText = text != nullptr ? text : ""; }
    virtual const char* getUrl() { return ""; }
    virtual void waitForCompletion() {}
    virtual int32_t kind() const = 0;
    virtual bool isTransferFinished() { return true; }
    virtual void setPriority(int32_t value) { priority = value; }
    // The operation's completion test.
    virtual bool isDone();
    // The finishing step before results are taken (a web request waits for its transfer).
    virtual void finish() { waitForCompletion(); }
    // The bundle of an operation that delivers one itself (the cached download); null otherwise.
    virtual ContentBundle* getBundle() { return nullptr; }

    StreamedArchive* getArchive() const { return archive; }
    int32_t getPriority() const { return priority; }

protected:
    StreamedArchive* archive = nullptr;
    bool archiveDecided = false;
    uint64_t bytesFedToArchive = 0;
    String errorText;
    bool archiveNamedByUrl = false;
    int32_t archiveVersion = 0;
    uint32_t archiveCrc = 0;
    int32_t priority = kThreadPriorityNormal;
    String receivedHeaders;

private:
    std::atomic<int32_t> referenceCount{1};
};

class WebRequest : public AsyncOperation {
public:
    WebRequest(const char* url, const uint8_t* uploadData, int32_t uploadLength, const StringMap& headers,
               bool archiveNamedByUrl, int32_t archiveVersion, uint32_t archiveCrc);
    // Aborts a transfer still running and waits for its thread.
    ~WebRequest() override;

    float getReceiveProgress() override { return receiveProgress.load(std::memory_order_acquire); }
    float getSendProgress() override { return sendProgress.load(std::memory_order_acquire); }
    double getSecondsRemaining() override {
        return isDone() ? 0.0 : secondsRemaining.load(std::memory_order_acquire);
    }
    void abort() override;
    // The error text, or null. The request's thread sets it too: once set, a text stays in place until the
    // main thread itself sets another (abort, setError), so the pointer stays good on the main thread.
    const char* getErrorText() override;
    // Takes the lock the request's thread sets the error under.
    void setError(const char* text) override;
    const char* getUrl() override { return url.c_str(); }
    // Joins the transfer, then waits for the archive's decoder.
    void waitForCompletion() override;
    int32_t kind() const override { return kAsyncOperationWebRequest; }
    bool isTransferFinished() override { return !thread.isRunning(); }
    void setPriority(int32_t value) override;
    bool isDone() override;

    // The body: data and size wait for the transfer first.
    // Sizes are 64-bit: a body may outgrow 4 GiB.
    const uint8_t* data();
    uint64_t size();
    const uint8_t* dataNoWait() const { return receiveBuffer; }
    uint64_t sizeNoWait() const { return receivedSize.load(std::memory_order_acquire); }
    // A reader of the body while it arrives (a streaming clip) holds the body's lock around each look at
    // dataNoWait and sizeNoWait: the buffer moves as it grows.
    void lockBody() { lock.lock(); }
    void unlockBody() { lock.unlock(); }
    // The object streaming from the body (set by it, cleared when it goes); null when none.
    void* streamingReader = nullptr;
    // The room the body's buffer has; read it once the transfer has ended.
    uint64_t bufferCapacityAfterTransfer() const { return receiveCapacity; }
    String copyReceivedHeaders();
    // False (reported) with an error, or when the request is neither done nor a local-file request.
    bool checkUsable();
    // A failed request whose transfer itself went well (the body was received without an error status): its
    // failure came from what was done with the body, and a plain download may cure it.
    bool isRetryable();
    // libcurl's result code once the transfer ended; -1 for a request refused at creation.
    int32_t getResult() const { return result.load(std::memory_order_acquire); }

    // The transfer, on the request's thread; libcurl's result code.
    int32_t perform();
    // Body bytes from libcurl: grows the buffer (to the announced or the archive's size when known) and
    // appends; 0 when the buffer cannot grow.
    uint32_t appendReceivedBytes(const uint8_t* bytes, uint32_t count);
    // The capacity a body buffer of the given capacity grows to so that it holds needed bytes: the known
    // total when that suffices and the factor would pass it, else the capacity times the growth factor plus
    // the new bytes (never less than needed).
    static uint64_t grownCapacity(uint64_t capacity, uint64_t needed, uint64_t count, uint64_t target);
    // The header lines of the transfer, one "name: value" line per entry of the extra headers in key order
    // (an empty value leaves libcurl's own header of that name out); kept by the request, null when none.
    struct curl_slist* buildHeaderList();
    // Decides once whether the body is a streamed archive, then hands it the bytes not fed yet.
    void feedArchive(bool final);
    // One header line from libcurl; false stops the transfer.
    bool receiveHeaderLine(const char* line, uint32_t length);
    // True when the last status line received names a status of 400 or more (then the error is set).
    bool checkStatusLine();
    // The progress libcurl reports; false stops the transfer.
    bool receiveProgressReport(double downloadTotal, double downloadDone, double uploadTotal,
                               double uploadDone);
    bool isAborted() const { return aborted.load(std::memory_order_acquire); }
    // The next upload bytes into buffer; the count copied (0 ends the body).
    uint32_t readUploadBytes(uint8_t* buffer, uint32_t capacity);

private:
    static uint32_t threadMain(void* userData);
    // The body's buffer resized to capacity bytes in the memory manager, the bytes received kept; false when
    // it cannot be (the buffer is then unchanged). growBuffer also reports that failure.
    bool resizeBuffer(uint64_t capacity);
    bool growBuffer(uint64_t capacity);
    // The body's buffer given back, whichever kind it is.
    void releaseBuffer();
    // An announced body length: the body's address space reserved once for it (while nothing has arrived),
    // its first bytes made usable up to the up-front limit.
    void reserveAnnouncedBody(uint64_t announced);

    uint64_t receiveCapacity = 0;
    // Not 0 while the body's buffer is a growable block of this many reserved bytes (receiveCapacity of them
    // usable); 0 while it is a heap block.
    uint64_t reservedBytes = 0;
    struct curl_slist* headerList = nullptr;
    Mutex lock;
    std::atomic<uint64_t> receivedSize{0};
    uint8_t* receiveBuffer = nullptr;
    std::atomic<bool> aborted{false};
    std::atomic<float> receiveProgress{0.0f};
    std::atomic<float> sendProgress{0.0f};
    std::atomic<int64_t> expectedLength{0};
    std::atomic<double> secondsRemaining{kWebRequestSecondsRemainingUnknown};
    double startTime = 0.0;
    uint8_t* uploadData = nullptr;
    int32_t uploadLength = -1;
    int32_t uploadPosition = 0;
    StringMap headers;
    Thread thread;
    String url;
    std::atomic<int32_t> result{0};
    std::atomic<bool> statusFailed{false};
    // The buffer libcurl writes its message into.
    char curlError[kWebRequestErrorBufferSize] = {};
};

// A started request (reference count 1, the caller's). uploadData null with uploadLength -1 or 0 makes a
// request without a body.
WebRequest* createWebRequest(const char* url, const uint8_t* uploadData, int32_t uploadLength,
                             const StringMap* headers, bool archiveNamedByUrl, int32_t archiveVersion,
                             uint32_t archiveCrc);

// The content bundle of a finished request: the cached download's own, or the bundle mounted from the
// request's archive (validated, named by the URL); null while the request runs or when there is none.
ContentBundle* contentBundleFromWebRequest(AsyncOperation* request);

// Waits for a request on behalf of a component: polls it in every frame (a repeating delayed call of the
// component at the shortest interval); once it is done, calls resume(component, record) and cancels the
// poll. The wait holds a reference to the request; the poll's clean-up, whether it ended by completion, by
// cancellation or with the component, gives it back and runs cleanup(record).
void waitForWebRequest(AsyncOperation* request, DelayedCallFunction resume, Object* component, void* record,
                       DelayedCallCleanup cleanup);
// The poll's delayed call (cancelling it for a component ends that component's waits).
void pollWebRequestWait(Object* component, void* wait);
// The phases in which a wait polls: every frame's update pass, never in the frame that started it.
inline constexpr uint32_t kWebRequestWaitPhases = kDelayedCallPhaseUpdate | kDelayedCallNotThisFrame;

// The proxy a proxy list names for plain HTTP: the text of its "http=" entry up to the next ';', or, in a
// list without any scheme assignment, its first entry; empty when only other schemes are named.
String selectProxyFromList(const char* list);
// Gives a transfer its proxy: none for local-file URLs; the proxy variable's when set (logged); else the
// user's proxy setting (the usual http_proxy variable) read as a proxy list. False when none was set.
bool applyProxySettings(void* curlHandle, const char* url);

// Estimated seconds until the body is complete.
double estimateSecondsRemaining(double done, double total, double startTime);

} // namespace vireo
