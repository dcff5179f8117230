/*
 * Moves serialized bytes between memory and paged sources or sinks through two cursors that hold
 * one mapped page at a time. Inline reads and writes in the header work directly on that page and
 * come here when it does not suffice. The read side checks a range against source and region, then
 * seek releases the old page and maps the new one, and the first failure empties the page so that
 * later reads yield zeros. The write side fills a page, releases it and maps the next, until
 * finish fixes the length. Both need open first, and close, closeKeepingPage or finish last to
 * give the mapped page back or hand it on.
 */
#include "serialize/PagedStream.h"

#include "core/log/Assert.h"
#include "core/log/Log.h"
#include "core/strings/StringUtilities.h"
#include "serialize/PagedSources.h"

#include <algorithm>

namespace vireo {

namespace {

// Stands in for a page that a source could not map (or that lies past its end): an empty range at a real
// address, so that pointer arithmetic stays defined and every read falls to the checked slow path.
const uint8_t kPagedStreamNoReadPage[16] = {};
// Kept apart from the read page because the write cursor's pointers are not const. It is used as
// an empty range, so no byte is stored in it.
uint8_t kPagedStreamNoWritePage[16];

// The line comes from the caller, so the diagnostic points at the operation that was called and
// not at this helper.
void pagedStreamReportUnsupported(const char* what, int line) {
    String message;
    formatString(message, "Paged stream operation not supported by this source or sink: %s", what);
    reportDiagnostic(message.c_str(), nullptr, __FILE__, line, kDiagnosticError, 0, 0);
}

// Bytes from p to end, 0 when p lies at or beyond end (or before begin).
inline size_t pagedStreamBytesLeft(const uint8_t* begin, const uint8_t* p, const uint8_t* end) {
    // A cursor can stand past its page after a bulk read or a seek into a short page. Without the
    // test, the negative difference would become a huge size_t and the copies would run off the
    // page.
    return (p >= begin && p < end) ? static_cast<size_t>(end - p) : 0;
}

} // namespace

// ---- defaults of the source and sink interfaces ---------------------------------------------------------

PagedInput::~PagedInput() = default;

void PagedInput::readDirect(void* destination, uint32_t, uint32_t count) {
    pagedStreamReportUnsupported("readDirect", __LINE__);
    // The destination is cleared so that the caller gets defined bytes although nothing was read.
    if (count > 0) {
        std::memset(destination, 0, count);
    }
}

void PagedInput::mapPage(uint32_t, const uint8_t*& begin, const uint8_t*& end) {
    pagedStreamReportUnsupported("mapPage", __LINE__);
    // Null pointers tell mapCurrentPage that there is no page, and it puts the empty range in
    // their place.
    begin = nullptr;
    end = nullptr;
}

void PagedInput::releasePage(uint32_t) {
    pagedStreamReportUnsupported("releasePage", __LINE__);
}

uint32_t PagedInput::pageSize() const {
    pagedStreamReportUnsupported("pageSize", __LINE__);
    // Both cursors' open methods and copyFromPagedInput test for 0 before they divide by the page
    // size.
    return 0;
}

void PagedInput::describe(String& out) const {
    pagedStreamReportUnsupported("describe", __LINE__);
    out = "";
}

uint32_t PagedInput::totalSize() const {
    pagedStreamReportUnsupported("totalSize", __LINE__);
    return 0;
}

void PagedInput::limitReadAhead(uint32_t) {}

PagedOutput::~PagedOutput() = default;

bool PagedOutput::setLength(uint32_t) {
    pagedStreamReportUnsupported("setLength", __LINE__);
    return false;
}

void PagedOutput::reserveLength(uint32_t) {}

void PagedOutput::mapPage(uint32_t, uint8_t*& begin, uint8_t*& end) {
    pagedStreamReportUnsupported("mapPage", __LINE__);
    begin = nullptr;
    end = nullptr;
}

void PagedOutput::releasePage(uint32_t) {
    pagedStreamReportUnsupported("releasePage", __LINE__);
}

uint32_t PagedOutput::pageSize() const {
    pagedStreamReportUnsupported("pageSize", __LINE__);
    return 0;
}

// ---- read cursor ----------------------------------------------------------------------------------------

void StreamReadCursor::setSideData(ResourceSideData* first, ResourceSideData* second,
                                   ResourceSideData* third) {
    // The pointers are only stored. currentSideData, which residentPointer and
    // makeStreamingReference use, stays as it was.
    sideData[0] = first;
    sideData[1] = second;
    sideData[2] = third;
}

void StreamReadCursor::mapCurrentPage() {
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    source->mapPage(static_cast<uint32_t>(pageIndex), begin, end);
    if (begin == nullptr || end < begin) {
        begin = kPagedStreamNoReadPage;
        end = kPagedStreamNoReadPage;
    }
    placeMappedPage(begin, end);
}

// Needs pageIndex, pageSize and regionEnd already set. With 4096-byte pages, page 2 and a region
// end of 9000, the limit is 9000 - 8192 = 808, so pageEnd is begin + 808 while pageMappedEnd keeps
// the full page. A page that starts beyond the region gets limit 0 and is empty.
void StreamReadCursor::placeMappedPage(const uint8_t* begin, const uint8_t* end) {
    pageMappedEnd = end;
    // Every page ends at the region end at the latest, so that an inline read never passes it unchecked.
    uint64_t pageStart = static_cast<uint64_t>(pageIndex) * pageSize;
    uint64_t limit = regionEnd >= pageStart ? regionEnd - pageStart : 0;
    if (limit < static_cast<uint64_t>(end - begin)) {
        end = begin + limit;
    }
    pageBegin = begin;
    pageEnd = end;
}

void StreamReadCursor::open(PagedInput* input, uint32_t start, uint32_t length) {
    source = input;
    regionStart = start;
    uint64_t end = static_cast<uint64_t>(start) + length;
    // Positions are 32-bit, so a region that would run past them is cut at the largest value
    // instead of wrapping to a small one.
    regionEnd = end > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(end);
    pageSize = input != nullptr ? input->pageSize() : 0;
    if (input == nullptr || pageSize == 0) {
        VIREO_REPORT_ERROR("Stream read cursor opened without a usable source");
        failed = 1;
        pageIndex = -1;
        pageBegin = pageEnd = cursor = kPagedStreamNoReadPage;
        return;
    }
    pageIndex = static_cast<int32_t>(start / pageSize);
    mapCurrentPage();
    // The page of start is mapped before any check. The seek that follows finds it current, checks
    // start against source and region, and moves the cursor to the offset inside the page.
    cursor = pageBegin;
    seek(start);
}

void StreamReadCursor::reportRangeViolation(uint64_t end, const char* relation, uint64_t limit, int line) {
    String description;
    source->describe(description);
    String message;
    formatString(message, "Stream read out of range in '%s': end position %llu %s %llu", description.c_str(),
                 static_cast<unsigned long long>(end), relation, static_cast<unsigned long long>(limit));
    reportDiagnostic(message.c_str(), nullptr, __FILE__, line, kDiagnosticError, 0, 0);
}

// Only pageEnd changes. pageBegin, cursor and pageIndex stay, so position() still gives the place
// of the failure and close can still release the page.
void StreamReadCursor::markFailed() {
    failed = 1;
    // The stream is out of step from here on: the inline paths fall to the slow path too, so every later
    // value is delivered as zeros instead of bytes read from wherever the cursor stands.
    pageEnd = pageBegin;
}

void StreamReadCursor::checkRange(uint32_t position, uint32_t count) {
    if (failed || source == nullptr) {
        return;
    }
    // Summed in 64 bits: position 0xfffffff0 plus 32 would wrap to 16 in 32 bits and pass as in
    // range.
    uint64_t end = static_cast<uint64_t>(position) + count;
    if (insideMappedPage(position, end) && position >= regionStart && end <= regionEnd) {
        // The mapped page's bytes are bytes of the source: the source holds the range without being asked
        // its size (which the reads of every object would otherwise ask twice, opening and closing).
        return;
    }
    uint32_t total = source->totalSize();
    if (end > total) {
        reportRangeViolation(end, "is beyond the source size", total, __LINE__);
        markFailed();
    }
    if (end > regionEnd) {
        reportRangeViolation(end, "is beyond the region end", regionEnd, __LINE__);
        markFailed();
    }
    if (position < regionStart) {
        reportRangeViolation(end, "starts before the region start", regionStart, __LINE__);
        markFailed();
    }
}

// Measures against pageMappedEnd, not pageEnd, because the question is what the source holds;
// checkRange compares with the region separately. The index is tested first since closing resets
// pageIndex but leaves pageMappedEnd at its old value.
bool StreamReadCursor::insideMappedPage(uint32_t position, uint64_t end) const {
    if (pageIndex < 0 || pageMappedEnd <= pageBegin) {
        return false;
    }
    const uint64_t pageStart = static_cast<uint64_t>(pageIndex) * pageSize;
    return position >= pageStart && end <= pageStart + static_cast<uint64_t>(pageMappedEnd - pageBegin);
}

void StreamReadCursor::seek(uint32_t target) {
    checkRange(target, 0);
    if (failed) {
        return;
    }
    // With 4096-byte pages, target 10000 lies on page 2 at offset 1808. A target on the current
    // page only moves the cursor, without a call to mapPage or releasePage.
    int32_t index = static_cast<int32_t>(target / pageSize);
    if (index != pageIndex) {
        if (pageIndex >= 0) {
            // The old page goes back before the next is mapped, which keeps mapPage and
            // releasePage paired. The index is -1 when no page is held.
            source->releasePage(static_cast<uint32_t>(pageIndex));
        }
        pageIndex = index;
        mapCurrentPage();
    }
    cursor = pageBegin + (target - static_cast<uint64_t>(pageIndex) * pageSize);
}

void StreamReadCursor::skip(uint32_t count) {
    if (pagedStreamBytesLeft(pageBegin, cursor, pageEnd) >= count) {
        cursor += count;
        return;
    }
    uint64_t target = static_cast<uint64_t>(position()) + count;
    if (target > 0xffffffffu) {
        // An end beyond 32 bits exceeds any region end and any source size, so this call reports
        // the violation and fails the cursor. Casting the target instead would seek to a wrapped,
        // smaller position.
        checkRange(position(), count);
        return;
    }
    seek(static_cast<uint32_t>(target));
}

// The whole range is checked before the first copy, so a read that fails the check delivers zeros
// only. With 4096-byte pages, 4 bytes at 4094 take 2 from page 0, then seek(4096) maps page 1 for
// the other 2. A read that ends exactly on a page edge leaves the cursor there, and the next read
// maps the following page.
void StreamReadCursor::readBytes(void* destination, uint32_t count) {
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t start = position();
    checkRange(start, count);
    if (failed) {
        std::memset(out, 0, count);
        return;
    }
    // After align or a bulk read the cursor may stand outside the mapped page while position() is
    // still right. Seeking to its own position maps the page that belongs to it.
    seek(start);
    uint32_t done = 0;
    for (;;) {
        size_t n = std::min<size_t>(count - done, pagedStreamBytesLeft(pageBegin, cursor, pageEnd));
        std::memcpy(out + done, cursor, n);
        cursor += n;
        done += static_cast<uint32_t>(n);
        if (done == count) {
            return;
        }
        seek(start + done);
        if (failed || pagedStreamBytesLeft(pageBegin, cursor, pageEnd) == 0) {
            // A source whose pages are shorter than it claims: never hand out stale bytes.
            std::memset(out + done, 0, count - done);
            return;
        }
    }
}

// Splits the read into the rest of the current page, whole pages and a tail. With 4096-byte pages,
// 10000 bytes from 1000 become a head of 3096, one direct page of 4096 and a tail of 2808. The
// check above the split also guarantees that start + count does not wrap.
void StreamReadCursor::readBlock(void* destination, uint32_t count) {
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (pagedStreamBytesLeft(pageBegin, cursor, pageEnd) >= count) {
        std::memcpy(out, cursor, count);
        cursor += count;
        return;
    }
    uint32_t start = position();
    checkRange(start, count);
    if (failed) {
        std::memset(out, 0, count);
        return;
    }
    uint32_t done = 0;
    if (start % pageSize != 0) {
        uint32_t head = std::min(pageSize - start % pageSize, count);
        readBytes(out, head);
        done = head;
    }
    uint32_t p = start + done;
    uint32_t limit = std::min(source->totalSize(), start + count);
    uint32_t wholePages = limit > p ? (limit - p) / pageSize : 0;
    if (wholePages > 0) {
        uint32_t bytes = wholePages * pageSize;
        source->readDirect(out + done, p, bytes);
        // The cursor moves past the mapped page without mapping another. position() stays right
        // because it is the page start plus the cursor's distance from pageBegin, and the tail's
        // readBytes seeks to the proper page.
        cursor += bytes;
        done += bytes;
    }
    while (done < count) {
        uint32_t n = std::min(pageSize, count - done);
        readBytes(out + done, n);
        done += n;
    }
}

uint32_t StreamReadCursor::close() {
    if (source == nullptr) {
        return 0;
    }
    // Taken before the fields are reset, since position() is computed from them. The check catches
    // a cursor that align moved beyond the region; the page is released and the position returned
    // even then.
    uint32_t p = position();
    checkRange(p, 0);
    if (pageIndex >= 0) {
        source->releasePage(static_cast<uint32_t>(pageIndex));
    }
    pageIndex = -1;
    pageBegin = pageEnd = cursor = kPagedStreamNoReadPage;
    return p;
}

void StreamReadCursor::openOnKeptPage(KeptReadPage& kept, PagedInput* input, uint32_t start,
                                      uint32_t length) {
    if (kept.source == nullptr) {
        open(input, start, length);
        return;
    }
    // A page can be taken over only from the same source and at the same index. Otherwise it is
    // released first, so its mapping is not lost when a new one is made.
    if (kept.source != input || kept.index != static_cast<int32_t>(start / kept.pageSize)) {
        releaseKeptPage(kept);
        open(input, start, length);
        return;
    }
    // What open does, with the page's mapping taken over instead of made.
    source = input;
    regionStart = start;
    const uint64_t end = static_cast<uint64_t>(start) + length;
    regionEnd = end > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(end);
    pageSize = kept.pageSize;
    pageIndex = kept.index;
    // Clips the page anew for this region, so it has to follow the assignments of regionEnd,
    // pageSize and pageIndex.
    placeMappedPage(kept.begin, kept.end);
    // The mapping now belongs to this cursor. Emptying kept prevents a second release through
    // releaseKeptPage.
    kept = KeptReadPage();
    cursor = pageBegin;
    seek(start);
}

uint32_t StreamReadCursor::closeKeepingPage(KeptReadPage& kept) {
    VIREO_ASSERT(kept.source == nullptr, "a kept page is handed over only once");
    if (source == nullptr || failed || pageIndex < 0) {
        return close();
    }
    const uint32_t p = position();
    checkRange(p, 0);
    // checkRange may have failed the cursor just now, in which case the page is released instead
    // of handed on.
    if (failed) {
        return close();
    }
    kept.source = source;
    kept.index = pageIndex;
    kept.pageSize = pageSize;
    kept.begin = pageBegin;
    // The end as mapped, not the clipped pageEnd: if this region ends at 9000, the next one may
    // start there and need the rest of the same page.
    kept.end = pageMappedEnd;
    pageIndex = -1;
    pageBegin = pageEnd = cursor = kPagedStreamNoReadPage;
    return p;
}

void StreamReadCursor::releaseKeptPage(KeptReadPage& kept) {
    if (kept.source != nullptr && kept.index >= 0) {
        kept.source->releasePage(static_cast<uint32_t>(kept.index));
    }
    // Resetting the record makes a second call do nothing.
    kept = KeptReadPage();
}

// Measures against the region only; requireBytes also takes the source size into account.
uint32_t StreamReadCursor::remainingBytes() const {
    if (pageIndex < 0) {
        return 0;
    }
    uint32_t p = position();
    return p < regionEnd ? regionEnd - p : 0;
}

// At position 8900 with a region end of 9000, a count of 200 is refused and the report says 100
// remain, provided the source reaches that far. A cursor that has failed or holds no page accepts
// only a count of 0 and reports nothing more.
bool StreamReadCursor::requireBytes(uint64_t count) {
    if (failed || source == nullptr || pageIndex < 0) {
        return count == 0;
    }
    uint32_t p = position();
    uint64_t end = static_cast<uint64_t>(p) + count;
    if (end <= regionEnd && end <= source->totalSize() && p >= regionStart) {
        return true;
    }
    uint32_t total = source->totalSize();
    uint64_t limit = regionEnd < total ? regionEnd : total;
    String description;
    source->describe(description);
    String message;
    formatString(message, "Stream data in '%s' claims %llu bytes at position %u, but only %llu remain",
                 description.c_str(), static_cast<unsigned long long>(count), p,
                 static_cast<unsigned long long>(limit > p ? limit - p : 0));
    VIREO_REPORT_ERROR(message.c_str());
    markFailed();
    return false;
}

// Neither moves the cursor nor marks it failed, so the null result is the caller's only sign in
// the code. The pointer refers to the record's own data and is not a copy. An empty range at the
// very end of the data is accepted.
const uint8_t* StreamReadCursor::residentPointer(uint32_t offset, uint32_t size) {
    String description;
    if (source != nullptr) {
        source->describe(description);
    }
    if (currentSideData == nullptr) {
        String message;
        formatString(message, "No resident data in '%s' for this stream read", description.c_str());
        VIREO_REPORT_ERROR(message.c_str());
        return nullptr;
    }
    // The offset and size come from the stream: a pointer outside the record would expose other memory.
    if (currentSideData->data == nullptr ||
        static_cast<uint64_t>(offset) + size > static_cast<uint64_t>(currentSideData->size)) {
        String message;
        formatString(message, "Resident data range %u + %u lies outside '%s' (%u bytes)", offset, size,
                     currentSideData->path.c_str(), currentSideData->size);
        VIREO_REPORT_ERROR(message.c_str());
        return nullptr;
    }
    return currentSideData->data + offset;
}

bool StreamReadCursor::makeStreamingReference(uint32_t offset, uint32_t size, StreamingReference& out) {
    if (currentSideData == nullptr) {
        VIREO_REPORT_ERROR("A streaming reference needs a current side-data record");
        // All three fields are overwritten, so a reused reference does not keep an earlier target.
        out.offset = 0;
        out.size = 0;
        out.path = "";
        return false;
    }
    out.offset = offset;
    out.size = size;
    out.path = currentSideData->path;
    return true;
}

// ---- write cursor ---------------------------------------------------------------------------------------

void StreamWriteCursor::mapCurrentPage() {
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    sink->mapPage(static_cast<uint32_t>(pageIndex), begin, end);
    if (begin == nullptr || end < begin) {
        begin = kPagedStreamNoWritePage;
        end = kPagedStreamNoWritePage;
    }
    pageBegin = begin;
    pageEnd = end;
    // Unlike the read cursor's version, this also places the cursor, because writing continues at
    // the start of the newly mapped page.
    cursor = begin;
}

void StreamWriteCursor::open(PagedOutput* output) {
    sink = output;
    sinkPageSize = output != nullptr ? output->pageSize() : 0;
    pageIndex = 0;
    if (output == nullptr || sinkPageSize == 0) {
        VIREO_REPORT_ERROR("Stream write cursor opened without a usable sink");
        // With a null sink, writeBytes drops its data and finish returns false, so the failed open
        // is reported once and not by each write.
        sink = nullptr;
        pageBegin = pageEnd = cursor = kPagedStreamNoWritePage;
        return;
    }
    mapCurrentPage();
}

void StreamWriteCursor::writeBytes(const void* bytes, uint32_t count) {
    if (sink == nullptr) {
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    uint32_t done = 0;
    for (;;) {
        size_t n = std::min<size_t>(count - done, pagedStreamBytesLeft(pageBegin, cursor, pageEnd));
        std::memcpy(cursor, in + done, n);
        cursor += n;
        done += static_cast<uint32_t>(n);
        // The test is strict to keep the cursor off the page end. With 4096-byte pages, 4 bytes at
        // offset 4092 fill page 0, so page 1 is mapped and the second test of done returns.
        if (cursor < pageEnd && done == count) {
            return;
        }
        // The page is full: map the next one, even when the write ended exactly on its end.
        sink->releasePage(static_cast<uint32_t>(pageIndex));
        ++pageIndex;
        mapCurrentPage();
        if (done == count) {
            return;
        }
        if (pageEnd == pageBegin) {
            return; // the sink could not grow; it has reported.
        }
    }
}

void StreamWriteCursor::writeBlock(const void* bytes, uint32_t count) {
    // Strictly greater, so that a block that exactly fills the page goes through writeBytes, which
    // maps the next one.
    if (pagedStreamBytesLeft(pageBegin, cursor, pageEnd) > count) {
        std::memcpy(cursor, bytes, count);
        cursor += count;
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    uint32_t done = 0;
    // The page size is 0 when no sink was opened. A chunk of 0 would never advance done and the
    // loop would not end.
    uint32_t chunk = sinkPageSize > 0 ? sinkPageSize : count;
    while (done < count) {
        uint32_t n = std::min(chunk, count - done);
        writeBytes(in + done, n);
        done += n;
    }
}

// Single bytes let the padding reach the page edge. From offset 4093 of 4096, two zeros go inline
// and the third fills the page, so writeBytes maps the next and the offset becomes 0, which ends
// the loop.
void StreamWriteCursor::padToWord() {
    static const uint8_t zero = 0;
    while ((cursor - pageBegin) % 4 != 0) {
        writeInline<1>(&zero);
    }
}

bool StreamWriteCursor::finish() {
    if (sink == nullptr) {
        return false;
    }
    // The length is read before the fields are reset and fixed after the page is released. After
    // 8192 bytes in 4096-byte pages, an unused page 2 is mapped, yet the length given to the sink
    // is 8192.
    uint32_t length = position();
    sink->releasePage(static_cast<uint32_t>(pageIndex));
    pageIndex = -1;
    pageBegin = pageEnd = cursor = kPagedStreamNoWritePage;
    return sink->setLength(length);
}

// ---- utility --------------------------------------------------------------------------------------------

void copyFromPagedInput(PagedInput& source, void* destination, uint32_t position, uint32_t count) {
    uint8_t* out = static_cast<uint8_t*>(destination);
    // Returning here keeps end - 1 below from wrapping when position is 0 as well.
    if (count == 0) {
        return;
    }
    uint32_t size = source.pageSize();
    if (size == 0) {
        std::memset(out, 0, count);
        return;
    }
    uint64_t start = position;
    uint64_t end = start + count;
    // With 4096-byte pages, 200 bytes from 4000 take 96 from page 0 and 104 from page 1. If page 1
    // maps only 50 bytes, 50 are copied and the other 54 become zeros. The range is not compared
    // with totalSize, so bytes past the end of the source arrive as zeros without a report from
    // here.
    for (uint64_t page = start / size; page <= (end - 1) / size; ++page) {
        const uint8_t* begin = nullptr;
        const uint8_t* pageEndPtr = nullptr;
        source.mapPage(static_cast<uint32_t>(page), begin, pageEndPtr);
        uint64_t pageStart = page * size;
        uint64_t from = std::max(start, pageStart);
        uint64_t to = std::min(end, pageStart + size);
        uint64_t available =
            (begin != nullptr && pageEndPtr > begin) ? pageStart + (pageEndPtr - begin) : pageStart;
        uint64_t copyEnd = std::min(to, available);
        if (copyEnd > from) {
            std::memcpy(out + (from - start), begin + (from - pageStart), copyEnd - from);
        }
        if (to > std::max(from, copyEnd)) {
            // Bytes the page lacks are delivered as zeros.
            uint64_t zeroFrom = std::max(from, copyEnd);
            std::memset(out + (zeroFrom - start), 0, to - zeroFrom);
        }
        source.releasePage(static_cast<uint32_t>(page));
    }
}

} // namespace vireo
