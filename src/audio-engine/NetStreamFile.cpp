/*
 * Streams audio over a plain socket with HTTP/1.0 requests and presents the body as a forward-only
 * file. openKind parses the address, and request connects, sends the GET and follows redirects
 * until receiveResponseHead accepts a status. After that, readAt pulls bytes through receiveBody,
 * which undoes chunked framing and honours the announced length, while readAt itself takes out the
 * title blocks that the server mixes into the audio. Those blocks and the icy headers become tags,
 * kept in a list under tagLock until takeTags hands it over. The head must be read to its blank
 * line before any body read, since both share one socket.
 */
#include "audio-engine/NetStreamFile.h"

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioText.h"
#include "audio-engine/AudioUsage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace vireo {

namespace {

// Two plain schemes of 7 characters, two of 8, and two of 6 that name transports not streamed here.
constexpr const char* kNetPlainSchemes[4] = {"http://", "itpc://", "shout://", "radio://"};
// Recognised as network names, yet refused with kAudioResultUnsupported when parsed.
constexpr const char* kNetUnsupportedSchemes[2] = {"mms://", "rtp://"};
constexpr char kNetRootPath[] = "/";
// The two kinds keep tags from the response head apart from those found later inside the stream.
constexpr int32_t kNetTagKindStreamHeader = 4;
constexpr int32_t kNetTagKindMetadata = 6;
constexpr char kNetArtistSeparator[] = " - ";
// Seconds a connection or a read may stall before the stream gives up.
constexpr int kNetTimeoutSeconds = 10;
// Upper limit for one recv call; larger requests are filled by the callers' loops.
constexpr uint32_t kNetReceivePiece = 4096;

// Pairs a response header prefix, colon included, with the tag name its value is stored under, so
// "icy-name: Jazz" becomes NAME with the value "Jazz".
struct NetHeaderTag {
    const char* header;
    const char* tag;
};
constexpr NetHeaderTag kNetStreamHeaders[] = {{"icy-br:", "BITRATE"},
                                              {"icy-url:", "URL"},
                                              {"icy-genre:", "GENRE"},
                                              {"icy-name:", "NAME"},
                                              {"icy-description:", "DESCRIPTION"}};

// Compares only as many characters as the prefix has, so whatever follows it in the text does not
// matter.
bool startsWithNoCase(const char* text, const char* prefix) {
    size_t length = std::strlen(prefix);
    return audioStringCompareNoCaseN(text, prefix, length) == 0;
}

// Parts of a parsed address. The array sizes are the limits parseNetworkAddress checks against,
// and request copies host and path into another NetAddress with strcpy, so its arguments must
// already fit these sizes.
struct NetAddress {
    char host[1024] = {};
    char credentials[4096] = {};
    int port = 80;
    char path[1024] = {};
};

AudioEngineResult parseNetworkAddress(const char* address, NetAddress* out) {
    size_t prefix = 0;
    for (const char* scheme : kNetUnsupportedSchemes)
        if (startsWithNoCase(address, scheme))
            return kAudioResultUnsupported;
    for (const char* scheme : kNetPlainSchemes)
        if (startsWithNoCase(address, scheme))
            prefix = std::strlen(scheme);
    if (!prefix)
        return kAudioResultInvalidParameter;
    const char* at = address + prefix;
    const char* slash = std::strchr(at, '/');
    const char* user = std::strchr(at, '@');
    char userText[1024] = {};
    if (user && (!slash || user < slash)) {
        size_t length = size_t(user - at);
        if (length >= sizeof userText)
            return kAudioResultInvalidParameter;
        std::memcpy(userText, at, length);
        at = user + 1;
    }
    size_t hostLength = std::strcspn(at, ":/");
    if (hostLength == 0 || hostLength >= sizeof out->host)
        return kAudioResultInvalidParameter;
    std::memcpy(out->host, at, hostLength);
    out->host[hostLength] = 0;
    at += hostLength;
    out->port = 80;
    if (*at == ':') {
        ++at;
        long port = 0;
        int digits = 0;
        // Stopping at six digits keeps the number below one million, so it cannot overflow, yet a
        // value such as 70000 is still read whole and then refused by the range check.
        while (*at >= '0' && *at <= '9' && digits < 6) {
            port = port * 10 + (*at++ - '0');
            ++digits;
        }
        if (digits == 0 || port <= 0 || port > 65535)
            return kAudioResultInvalidParameter;
        out->port = int(port);
    }
    if (*at == 0 || *at == ' ' || *at == '\t' || *at == '\n') {
        std::strcpy(out->path, kNetRootPath);
    } else {
        size_t length = std::strlen(at);
        // Trailing blanks and line ends would otherwise land inside the request line, where a
        // space separates the path from the protocol version.
        while (length && (at[length - 1] == ' ' || at[length - 1] == '\t' || at[length - 1] == '\n' ||
                          at[length - 1] == '\r'))
            --length;
        if (length >= sizeof out->path)
            return kAudioResultInvalidParameter;
        std::memcpy(out->path, at, length);
        out->path[length] = 0;
    }
    if (userText[0])
        return audioBase64Encode(userText, out->credentials, sizeof out->credentials);
    return kAudioResultOk;
}

// Tries each address the name resolves to, in order, until one connects. Returns a descriptor the
// caller must close, or -1 when the lookup or all attempts fail.
int connectTo(const char* host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    char service[16];
    std::snprintf(service, sizeof service, "%d", port);
    if (getaddrinfo(host, service, &hints, &found) != 0)
        return -1;
    int descriptor = -1;
    for (addrinfo* entry = found; entry && descriptor < 0; entry = entry->ai_next) {
        descriptor = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (descriptor < 0)
            continue;
        timeval timeout{kNetTimeoutSeconds, 0};
        // Set before connect because on Linux the send timeout also bounds the connection attempt;
        // the name lookup above is not covered by it.
        setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        if (::connect(descriptor, entry->ai_addr, entry->ai_addrlen) != 0) {
            ::close(descriptor);
            // Going back to -1 is what lets the loop move on to the next address, and what reports
            // failure after the last one.
            descriptor = -1;
        }
    }
    freeaddrinfo(found);
    return descriptor;
}

// Maps a status that is neither a success nor a followed redirect to a result: 503 becomes a
// server error, while 410 falls through to the general HTTP failure.
AudioEngineResult statusResult(int32_t status) {
    switch (status) {
    case 401:
    case 403:
        return kAudioResultHttpAccessRefused;
    case 404:
        return kAudioResultFileNotFound;
    case 407:
        return kAudioResultHttpProxyAuthentication;
    case 408:
        return kAudioResultHttpTimeout;
    default:
        return status >= 500 && status <= 505 ? kAudioResultHttpServerError : kAudioResultHttpFailed;
    }
}

} // namespace

// Unsupported schemes count as network names too, so such a name can reach openKind and get the
// specific unsupported result there.
bool audioIsNetworkName(const char* name) {
    if (!name)
        return false;
    for (const char* scheme : kNetPlainSchemes)
        if (startsWithNoCase(name, scheme))
            return true;
    for (const char* scheme : kNetUnsupportedSchemes)
        if (startsWithNoCase(name, scheme))
            return true;
    return false;
}

NetStreamFile::NetStreamFile() {
    // Body bytes arrive once and in order, so the file must not advertise seeking.
    flags &= ~kAudioFileCanSeek;
    AudioPlatform::createCriticalSection(&tagLock, false);
}

NetStreamFile::~NetStreamFile() {
    // The socket and metadata buffer go first, then tags nobody took, and the lock last.
    closeKind();
    audioDelete(tags);
    if (tagLock)
        AudioPlatform::deleteCriticalSection(tagLock, false);
}

// Hands the whole list to the caller, who then owns it. The member becomes null, so the next
// addTag starts a new list and the same tag is not delivered twice.
AudioEngineResult NetStreamFile::takeTags(AudioTagList** out) {
    if (!out)
        return kAudioResultInvalidParameter;
    AudioLockScope scope(tagLock);
    *out = tags;
    tags = nullptr;
    return *out ? kAudioResultOk : kAudioResultNoTags;
}

AudioEngineResult NetStreamFile::addTag(const char* name, const char* value, uint32_t length) {
    // The service thread's reads add tags while the codec takes them.
    AudioLockScope scope(tagLock);
    if (!tags) {
        tags = VIREO_AUDIO_NEW(AudioTagList);
        if (!tags)
            return kAudioResultOutOfMemory;
    }
    return tags->add(kNetTagKindMetadata, name, value, length, kTagDataText, true);
}

// Makes one receive of at most kNetReceivePiece bytes, so *got may be less than asked. An orderly
// close by the server is end of file; a receive timeout comes back as a file error.
AudioEngineResult NetStreamFile::receiveSome(void* buffer, uint32_t size, uint32_t* got) {
    *got = 0;
    if (socket < 0)
        return kAudioResultFileError;
    for (;;) {
        ssize_t n = ::recv(socket, buffer, std::min(size, kNetReceivePiece), 0);
        // A signal interrupted the wait before any data came, so the call is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return kAudioResultFileError;
        *got = uint32_t(n);
        return n == 0 ? kAudioResultEndOfFile : kAudioResultOk;
    }
}

// Loops until the buffer is full. If the stream ends or fails midway, the result is that error and
// the number of bytes already stored is not reported.
AudioEngineResult NetStreamFile::receiveAll(void* buffer, uint32_t size) {
    auto* out = static_cast<uint8_t*>(buffer);
    while (size) {
        uint32_t got = 0;
        AudioEngineResult result = receiveSome(out, size, &got);
        if (result != kAudioResultOk)
            return result;
        out += got;
        size -= got;
    }
    return kAudioResultOk;
}

// Reads up to the newline and drops carriage returns, so a blank line comes back as an empty
// string. Taking one byte at a time leaves everything after the newline in the socket, which
// matters because the body follows the head directly.
AudioEngineResult NetStreamFile::receiveLine(char* line, uint32_t capacity) {
    uint32_t length = 0;
    for (;;) {
        char c = 0;
        AudioEngineResult result = receiveAll(&c, 1);
        if (result != kAudioResultOk)
            return result;
        if (c == '\n')
            break;
        // One place stays reserved for the terminator. Characters beyond the capacity are dropped
        // but still consumed, so the next call starts at a real line start.
        if (c != '\r' && length + 1 < capacity)
            line[length++] = c;
    }
    line[length] = 0;
    return kAudioResultOk;
}

// Reads one head line within two limits shared by the whole head, elapsed time and number of
// lines. receiveResponseHead must set headStart and headLines before the first call.
AudioEngineResult NetStreamFile::receiveHeadLine(char* line, uint32_t capacity) {
    uint32_t now = 0;
    AudioPlatform::getMilliseconds(&now);
    // Unsigned subtraction gives the right elapsed time even when the millisecond counter wraps
    // between the two readings.
    const uint32_t spent = now - headStart;
    if (spent >= headTimeLimitMs)
        return kAudioResultHttpTimeout;
    if (++headLines > kNetStreamMostHeadLines)
        return kAudioResultHttpFailed;
    const uint32_t left = headTimeLimitMs - spent;
    // The time left is at least 1 ms here, which matters because a zero SO_RCVTIMEO would mean
    // waiting without limit. With 3500 ms left the socket waits 3 s and 500000 µs; with 25000 ms
    // left it waits the usual 10 s.
    const uint32_t waitMs = std::min<uint32_t>(left, uint32_t(kNetTimeoutSeconds) * 1000u);
    timeval timeout{time_t(waitMs / 1000u), suseconds_t(waitMs % 1000u) * 1000};
    if (socket >= 0)
        setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    AudioEngineResult result = receiveLine(line, capacity);
    // A line that came too late, or a wait cut short by the time left, is the head's timeout.
    AudioPlatform::getMilliseconds(&now);
    if (result != kAudioResultEndOfFile && now - headStart >= headTimeLimitMs)
        result = kAudioResultHttpTimeout;
    return result;
}

// Reads the status line and as much of the head as the status calls for. On success the socket
// stands at the first body byte; on a redirect, line still holds the "Location: " header, which
// request reads from it.
AudioEngineResult NetStreamFile::receiveResponseHead(char* line, uint32_t capacity, uint32_t* sizeOut,
                                                     bool* redirected) {
    *redirected = false;
    AudioPlatform::getMilliseconds(&headStart);
    headLines = 0;
    AudioEngineResult result = receiveHeadLine(line, capacity);
    int32_t word = 0;
    if (result == kAudioResultOk)
        result = audioSplitWordAndNumber(line, std::strlen(line) + 1, &word, &statusCode);
    if (result != kAudioResultOk)
        return result;
    if (statusCode == 200 || statusCode == 206) {
        // The empty line that closes the head ends this loop with an OK result; running out of
        // data earlier is returned as an error.
        while ((result = receiveHeadLine(line, capacity)) == kAudioResultOk && line[0]) {
            // The offsets 15 here and 12 below are the prefix lengths; strtoul skips the blanks
            // after the colon.
            if (startsWithNoCase(line, "Content-Length:"))
                contentLength = uint32_t(std::strtoul(line + 15, nullptr, 10));
            else if (startsWithNoCase(line, "Transfer-Encoding: chunked"))
                chunked = true;
            else if (startsWithNoCase(line, "icy-metaint:"))
                metadataInterval = uint32_t(std::strtoul(line + 12, nullptr, 10));
            else
                for (const NetHeaderTag& header : kNetStreamHeaders)
                    if (startsWithNoCase(line, header.header)) {
                        const char* value = line + std::strlen(header.header);
                        while (*value == ' ')
                            ++value;
                        if (!tags)
                            tags = VIREO_AUDIO_NEW(AudioTagList);
                        if (tags)
                            tags->add(kNetTagKindStreamHeader, header.tag, value,
                                      uint32_t(std::strlen(value)), kTagDataText, true);
                    }
        }
        if (result != kAudioResultOk)
            return result;
        // The body's reads wait the stream's usual time again.
        timeval timeout{kNetTimeoutSeconds, 0};
        setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        if (metadataInterval) {
            // The first metadata block comes after one full interval of audio bytes.
            metadataCountdown = metadataInterval;
            metadataBuffer = static_cast<char*>(VIREO_AUDIO_ALLOC(kNetStreamMetadataBytes, 0));
            if (!metadataBuffer)
                return kAudioResultOutOfMemory;
        }
        *sizeOut = contentLength;
        return kAudioResultOk;
    }
    if (statusCode == 301 || statusCode == 302 || statusCode == 303 || statusCode == 305 ||
        statusCode == 307) {
        bool found = false;
        // Stops at the Location line and leaves the remaining head unread, since request closes
        // this connection before following the redirect.
        while (!found && (result = receiveHeadLine(line, capacity)) == kAudioResultOk && line[0])
            found = startsWithNoCase(line, "Location: ");
        if (result == kAudioResultHttpTimeout)
            return result;
        if (!found)
            return kAudioResultHttpFailed;
        *redirected = true;
        return kAudioResultOk;
    }
    return statusResult(statusCode);
}

// Sends the request and repeats it for each redirect up to kNetStreamMostRedirects. On success the
// socket stays open for the body; on failure it may also be open, and openKind cleans up through
// closeKind.
AudioEngineResult NetStreamFile::request(const char* host, int port, const char* path,
                                         const char* credentials, uint32_t* sizeOut) {
    NetAddress address;
    std::strcpy(address.host, host);
    address.port = port;
    std::strcpy(address.path, path);
    auto* line = static_cast<char*>(VIREO_AUDIO_ALLOC(8192, 0));
    if (!line)
        return kAudioResultOutOfMemory;
    AudioEngineResult result = kAudioResultHttpFailed;
    for (int redirects = 0;; ++redirects) {
        if (redirects > kNetStreamMostRedirects) {
            result = kAudioResultHttpFailed;
            break;
        }
        socket = connectTo(address.host, address.port);
        if (socket < 0) {
            result = kAudioResultFileNotFound;
            break;
        }
        int length =
            std::snprintf(line, 8192, "GET %s HTTP/1.0\r\nHost: %s\r\nUser-Agent: VireoAudio/%d.%d.%d\r\n",
                          address.path, address.host, 4, 66, 7);
        if (credentials[0])
            length += std::snprintf(line + length, size_t(8192 - length), "Authorization: Basic %s\r\n",
                                    credentials);
        length += std::snprintf(line + length, size_t(8192 - length), "Icy-MetaData: 1\r\n\r\n");
        // snprintf returns the length the full text would have, so a total of 8192 or more means
        // truncation. MSG_NOSIGNAL turns a closed connection into an error return instead of
        // SIGPIPE, and a partial send counts as failure.
        if (length >= 8192 || ::send(socket, line, size_t(length), MSG_NOSIGNAL) != length) {
            result = kAudioResultFileError;
            break;
        }
        bool redirected = false;
        result = receiveResponseHead(line, 8192, sizeOut, &redirected);
        if (result != kAudioResultOk || !redirected)
            break;
        // Skips the 10 characters of "Location: ". The new address is copied to its own buffer
        // because line is overwritten by the next request.
        const char* location = line + 10;
        char absolute[2048];
        bool hasScheme = startsWithNoCase(location, kNetPlainSchemes[0]) ||
                         startsWithNoCase(location, kNetPlainSchemes[1]);
        std::snprintf(absolute, sizeof absolute, "%s%s", hasScheme ? "" : kNetPlainSchemes[0], location);
        ::close(socket);
        // Marks the descriptor as closed, so that closeKind does not close it a second time if the
        // new address fails to parse.
        socket = -1;
        result = parseNetworkAddress(absolute, &address);
        if (result != kAudioResultOk)
            break;
    }
    VIREO_AUDIO_FREE(line);
    return result;
}

// Reports the size as 0xFFFFFFFF until a response head has been accepted, the same value
// receiveBody treats as "no length known".
AudioEngineResult NetStreamFile::openKind(const char* source, uint32_t* sizeOut) {
    *sizeOut = 0xFFFFFFFF;
    if (!source)
        return kAudioResultInvalidParameter;
    NetAddress address;
    AudioEngineResult result = parseNetworkAddress(source, &address);
    if (result != kAudioResultOk)
        return result;
    result = request(address.host, address.port, address.path, address.credentials, sizeOut);
    if (result != kAudioResultOk)
        closeKind();
    return result;
}

// Can be called repeatedly, as after a failed open and again from the destructor, because both
// members are reset once released.
AudioEngineResult NetStreamFile::closeKind() {
    if (socket >= 0)
        ::close(socket);
    socket = -1;
    VIREO_AUDIO_FREE(metadataBuffer);
    metadataBuffer = nullptr;
    return kAudioResultOk;
}

// Shutting the socket down wakes a thread blocked in recv. The descriptor itself stays open, so
// its number cannot be reused under that reader; closeKind releases it.
void NetStreamFile::cancelKind() {
    if (socket >= 0)
        ::shutdown(socket, SHUT_RDWR);
}

// Delivers the next body bytes without framing, possibly fewer than asked. Metadata blocks are
// still included, so bodyBytes counts them along with the audio.
AudioEngineResult NetStreamFile::receiveBody(void* buffer, uint32_t size, uint32_t* got) {
    *got = 0;
    uint32_t want = size;
    if (chunked) {
        if (chunkRemaining == 0) {
            char line[256];
            AudioEngineResult result = receiveLine(line, sizeof line);
            if (result != kAudioResultOk)
                return result;
            // Chunk sizes are hexadecimal, so a line "1a" announces 26 bytes. A size of zero marks
            // the end of the body.
            chunkRemaining = uint32_t(std::strtoul(line, nullptr, 16));
            if (chunkRemaining == 0)
                return kAudioResultEndOfFile;
        }
        want = std::min(want, chunkRemaining);
    }
    if (contentLength != 0xFFFFFFFF) {
        if (bodyBytes >= contentLength)
            return kAudioResultEndOfFile;
        // With a length of 1000 and 900 bytes already received, a request for 4096 shrinks to 100.
        want = std::min(want, contentLength - bodyBytes);
    }
    AudioEngineResult result = receiveSome(buffer, want, got);
    if (result != kAudioResultOk)
        return result;
    bodyBytes += *got;
    if (chunked) {
        chunkRemaining -= *got;
        if (chunkRemaining == 0) {
            // Consumes the line end that follows a chunk's data, so the next call finds the size
            // line. The outcome is not checked: the data already received is still returned, and a
            // lost connection surfaces at the next read.
            char line[8];
            receiveLine(line, sizeof line);
        }
    }
    return kAudioResultOk;
}

// Fills the buffer across chunk borders, so a metadata block may be split between two chunks.
AudioEngineResult NetStreamFile::receiveBodyAll(void* buffer, uint32_t size) {
    auto* out = static_cast<uint8_t*>(buffer);
    while (size) {
        uint32_t got = 0;
        AudioEngineResult result = receiveBody(out, size, &got);
        if (result != kAudioResultOk)
            return result;
        out += got;
        size -= got;
    }
    return kAudioResultOk;
}

// Reads one block from the stream and turns its title and address into tags. It needs
// metadataBuffer, which exists only when the server announced an interval.
AudioEngineResult NetStreamFile::readMetadataBlock() {
    uint8_t length = 0;
    if (receiveBodyAll(&length, 1) != kAudioResultOk)
        return kAudioResultMetadataMissing;
    // Removes the text of a previous, longer block; the zeros behind a shorter one stop the string
    // searches below.
    std::memset(metadataBuffer, 0, kNetStreamMetadataBytes);
    // The length byte counts units of 16, so 3 means 48 bytes. Zero is an empty block: nothing is
    // read and no tag is added.
    AudioEngineResult result = receiveBodyAll(metadataBuffer, uint32_t(length) * 16);
    if (result != kAudioResultOk)
        return result;
    // Restarted before the text is examined, so audio resumes for a full interval whatever the
    // block contains.
    metadataCountdown = metadataInterval;
    // StreamTitle='Artist - Title';StreamUrl='...';
    const char* title = std::strstr(metadataBuffer, "StreamTitle='");
    if (title) {
        title += 13;
        // Searching for the quote together with the semicolon keeps apostrophes inside a title, as
        // in "Don't Stop". Without that ending, the rest of the text is taken.
        const char* end = std::strstr(title, "';");
        if (!end)
            end = title + std::strlen(title);
        std::string value(title, size_t(end - title));
        // Only the first separator splits: "A - B - C" gives artist "A" and title "B - C". Without
        // a separator the whole text is the title.
        size_t split = value.find(kNetArtistSeparator);
        if (split != std::string::npos) {
            std::string artist = value.substr(0, split);
            std::string song = value.substr(split + std::strlen(kNetArtistSeparator));
            addTag("ARTIST", artist.c_str(), uint32_t(artist.size()));
            addTag("TITLE", song.c_str(), uint32_t(song.size()));
        } else {
            addTag("TITLE", value.c_str(), uint32_t(value.size()));
        }
    }
    const char* url = std::strstr(metadataBuffer, "StreamUrl='");
    if (url) {
        url += 11;
        const char* end = std::strstr(url, "';");
        if (!end)
            end = url + std::strlen(url);
        addTag("StreamUrl", url, uint32_t(end - url));
    }
    return kAudioResultOk;
}

// The offset is ignored because data comes in stream order. The call blocks until size audio bytes
// are stored or an error occurs, and *done then tells how many were stored before the error.
AudioEngineResult NetStreamFile::readAt(uint32_t, void* buffer, uint32_t size, uint32_t* done) {
    *done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (*done < size) {
        uint32_t want = size - *done;
        if (metadataInterval) {
            if (metadataCountdown == 0) {
                AudioEngineResult result = readMetadataBlock();
                if (result != kAudioResultOk)
                    return result;
                continue;
            }
            // Stops each receive at the next metadata block. With an interval of 8192, a read of
            // 10000 takes 8192 audio bytes, then the block, then the other 1808.
            want = std::min(want, metadataCountdown);
        }
        uint32_t got = 0;
        AudioEngineResult result = receiveBody(out + *done, want, &got);
        if (result != kAudioResultOk)
            return result;
        *done += got;
        // Counts audio only, because metadata blocks are consumed inside readMetadataBlock.
        bytesRead += got;
        if (metadataInterval)
            metadataCountdown -= got;
    }
    return kAudioResultOk;
}

void NetStreamFile::reportKindMemory(AudioMemoryUsage* report) const {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryFile, uint32_t(sizeof(NetStreamFile)));
    // The buffer is counted only for streams that carry metadata, and no longer after closeKind
    // has released it.
    if (metadataBuffer)
        AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryFile, kNetStreamMetadataBytes);
}

} // namespace vireo
