// The engine's strings: growth, assignment (also from inside the string itself), search and comparison.
#include "core/containers/String.h"

#include "core/memory/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace vireo {

// Stores text either in place or in a labelled heap buffer, and changes, searches and compares it.
// Operations that lengthen the text check the new length first, get room through grownCapacity and
// reallocate when the capacity is too small, write the bytes and finish with setLength. The
// growing path of append and all of replace build the result in a second buffer, so the source
// text may lie in the string being changed. Buffers change owner through moveAssign and are freed
// by releaseBuffer. Comparisons rest on compareBytes, and searches run on a string_view of the
// text.
int compareBytes(const void* a, const void* b, size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(a);
    const unsigned char* q = static_cast<const unsigned char*>(b);
    // Skip equal four-byte groups, then find the first differing byte.
    while (n >= 4) {
        uint32_t x;
        uint32_t y;
        std::memcpy(&x, p, 4);
        std::memcpy(&y, q, 4);
        // The words are tested only for equality, because their order as integers would depend on
        // the machine's byte order. The byte loop below decides which side is smaller.
        if (x != y) {
            break;
        }
        p += 4;
        q += 4;
        n -= 4;
    }
    // Runs over the differing group, or over the last one to three bytes when all groups were
    // equal.
    for (; n > 0; --n, ++p, ++q) {
        if (*p != *q) {
            // The bytes are unsigned, so 0x80 sorts after 0x7f even where char is signed.
            return *p < *q ? -1 : 1;
        }
    }
    return 0;
}

void throwStringLengthError() {
    throw std::length_error("string too long");
}
void throwStringRangeError() {
    throw std::out_of_range("invalid string position");
}

namespace {

void stringCheckLength(size_t n) {
    if (n > String::kMaxLength) {
        throwStringLengthError();
    }
}

// n1 + n2 checked against the maximum length without wrapping.
size_t stringCheckedSum(size_t n1, size_t n2) {
    // Testing n2 first keeps kMaxLength - n2 from wrapping, and the sum is formed only once it is
    // known to fit.
    if (n2 > String::kMaxLength || n1 > String::kMaxLength - n2) {
        throwStringLengthError();
    }
    return n1 + n2;
}

} // namespace

template <MemoryLabel Label> BasicString<Label>::BasicString(const char* text) {
    // assign reads the capacity and the storage, so both must be valid before it runs. The same
    // holds for the other constructors.
    initEmpty();
    assign(text);
}

template <MemoryLabel Label> BasicString<Label>::BasicString(const char* chars, size_t count) {
    initEmpty();
    assign(chars, count);
}

template <MemoryLabel Label> BasicString<Label>::BasicString(std::string_view text) {
    initEmpty();
    assign(text.data(), text.size());
}

template <MemoryLabel Label> BasicString<Label>::BasicString(size_t count, char c) {
    initEmpty();
    assign(count, c);
}

template <MemoryLabel Label> BasicString<Label>::BasicString(const BasicString& other) {
    initEmpty();
    assign(other.data(), other.size());
}

template <MemoryLabel Label> BasicString<Label>::BasicString(BasicString&& other) noexcept {
    initEmpty();
    // moveAssign first releases what this string holds, which is why initEmpty has to come before
    // it.
    moveAssign(other);
}

template <MemoryLabel Label> BasicString<Label>::~BasicString() {
    releaseBuffer();
}

template <MemoryLabel Label> BasicString<Label>& BasicString<Label>::operator=(const BasicString& other) {
    // Assigning a string to itself is harmless: the length fits the capacity, so assign moves the
    // bytes onto themselves.
    return assign(other.data(), other.size());
}

template <MemoryLabel Label> BasicString<Label>& BasicString<Label>::operator=(BasicString&& other) noexcept {
    return moveAssign(other);
}

template <MemoryLabel Label> BasicString<Label>& BasicString<Label>::operator=(const char* text) {
    return assign(text);
}

template <MemoryLabel Label> BasicString<Label>& BasicString<Label>::operator=(std::string_view text) {
    return assign(text.data(), text.size());
}

template <MemoryLabel Label> BasicString<Label>& BasicString<Label>::operator=(char c) {
    return assign(1, c);
}

template <MemoryLabel Label> char& BasicString<Label>::at(size_t i) {
    // An index equal to the length is refused too.
    if (i >= m_length) {
        throwStringRangeError();
    }
    return data()[i];
}

template <MemoryLabel Label> const char& BasicString<Label>::at(size_t i) const {
    if (i >= m_length) {
        throwStringRangeError();
    }
    return data()[i];
}

// Picks the larger of the request and one and a half times the present capacity, so repeated
// appends do not reallocate each time. From capacity 100 the geometric size is 150. The OR only
// sets bits, so wanted is never below the request. Callers check the request against kMaxLength
// beforehand, so the final cap cannot cut below it.
template <MemoryLabel Label> size_t BasicString<Label>::grownCapacity(size_t requested) const noexcept {
    size_t wanted = requested | kInPlaceCapacity;
    size_t geometric = static_cast<size_t>(m_capacity) + m_capacity / 2;
    return std::min(std::max(wanted, geometric), kMaxLength);
}

// Moves the text to storage of newCapacity and cuts it to the first keep bytes. keep must not
// exceed the present length or newCapacity. Callers that overwrite everything pass 0.
template <MemoryLabel Label> void BasicString<Label>::reallocate(size_t newCapacity, size_t keep) {
    char* old = data();
    bool oldOnHeap = !isInPlace();
    if (newCapacity <= kInPlaceCapacity) {
        // Back into place: copy out of the heap buffer before it is freed.
        if (oldOnHeap) {
            // The pointer goes into a local before the in-place bytes are written, so the later
            // free does not depend on m_storage.
            char* heap = m_storage.heap;
            std::memcpy(m_storage.inPlace, heap, keep);
            freeLabeled(heap, Label);
        }
        m_capacity = kInPlaceCapacity;
        setLength(keep);
        return;
    }
    // One byte more than the capacity is allocated, as the capacity counts text bytes only. The
    // old buffer is still untouched here, so a failed allocation leaves the string as it was.
    void* p = allocateLabeled(newCapacity + 1, 4, Label, kAllocNoFlags, __FILE__, __LINE__);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    char* buffer = static_cast<char*>(p);
    std::memcpy(buffer, old, keep);
    if (oldOnHeap) {
        freeLabeled(old, Label);
    }
    m_storage.heap = buffer;
    m_capacity = static_cast<uint32_t>(newCapacity);
    setLength(keep);
}

template <MemoryLabel Label> BasicString<Label>& BasicString<Label>::assign(const char* chars, size_t count) {
    stringCheckLength(count);
    if (count > m_capacity) {
        // A source inside this string is never longer than its capacity, so it cannot get here.
        reallocate(grownCapacity(count), 0);
        std::memcpy(data(), chars, count);
    } else if (count > 0) {
        // memmove, because chars may overlap the destination when it points into this string.
        std::memmove(data(), chars, count);
    }
    setLength(count);
    return *this;
}

template <MemoryLabel Label> BasicString<Label>& BasicString<Label>::assign(const char* text) {
    // A null text counts as empty: with count 0 the pointer is never read.
    return assign(text, text != nullptr ? std::strlen(text) : 0);
}

template <MemoryLabel Label> BasicString<Label>& BasicString<Label>::assign(size_t count, char c) {
    stringCheckLength(count);
    if (count > m_capacity) {
        reallocate(grownCapacity(count), 0);
    }
    std::memset(data(), c, count);
    setLength(count);
    return *this;
}

// Takes at most count characters of other from position on. A position equal to the size gives an
// empty string, a larger one throws.
template <MemoryLabel Label>
BasicString<Label>& BasicString<Label>::assignSubstring(const BasicString& other, size_t position,
                                                        size_t count) {
    if (position > other.size()) {
        throwStringRangeError();
    }
    count = std::min(count, other.size() - position);
    if (&other == this) {
        // The part is already here: move it to the front and cut the rest.
        char* d = data();
        std::memmove(d, d + position, count);
        setLength(count);
        return *this;
    }
    return assign(other.data() + position, count);
}

template <MemoryLabel Label> BasicString<Label>& BasicString<Label>::moveAssign(BasicString& other) noexcept {
    if (&other == this) {
        return *this;
    }
    // Frees the old heap buffer and returns to the empty in-place state, so the in-place branch
    // below need not set the capacity.
    releaseBuffer();
    if (other.isInPlace()) {
        // The extra byte is the one right behind the text.
        std::memcpy(m_storage.inPlace, other.m_storage.inPlace, other.m_length + 1);
        m_length = other.m_length;
    } else {
        m_storage.heap = other.m_storage.heap;
        m_length = other.m_length;
        m_capacity = other.m_capacity;
    }
    // The heap buffer now belongs to this string, so other only forgets it. Calling releaseBuffer
    // here would free memory still in use.
    other.initEmpty();
    return *this;
}

// The growing path does not use reallocate, which would free the old buffer before chars is copied
// out of it.
template <MemoryLabel Label> BasicString<Label>& BasicString<Label>::append(const char* chars, size_t count) {
    size_t newLength = stringCheckedSum(m_length, count);
    if (newLength > m_capacity) {
        // The old buffer stays valid until the new one holds both parts, so chars may lie inside it.
        size_t oldLength = m_length;
        char* old = data();
        bool oldOnHeap = !isInPlace();
        size_t newCapacity = grownCapacity(newLength);
        void* p = allocateLabeled(newCapacity + 1, 4, Label, kAllocNoFlags, __FILE__, __LINE__);
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        char* buffer = static_cast<char*>(p);
        std::memcpy(buffer, old, oldLength);
        std::memcpy(buffer + oldLength, chars, count);
        if (oldOnHeap) {
            freeLabeled(old, Label);
        }
        m_storage.heap = buffer;
        m_capacity = static_cast<uint32_t>(newCapacity);
    } else if (count > 0) {
        std::memmove(data() + m_length, chars, count);
    }
    setLength(newLength);
    return *this;
}

template <MemoryLabel Label> BasicString<Label>& BasicString<Label>::append(const char* text) {
    return append(text, text != nullptr ? std::strlen(text) : 0);
}

template <MemoryLabel Label> BasicString<Label>& BasicString<Label>::append(size_t count, char c) {
    size_t newLength = stringCheckedSum(m_length, count);
    if (newLength > m_capacity) {
        // reallocate will do here, since the fill character is passed by value and cannot lie in
        // the old buffer.
        reallocate(grownCapacity(newLength), m_length);
    }
    std::memset(data() + m_length, c, count);
    setLength(newLength);
    return *this;
}

template <MemoryLabel Label> void BasicString<Label>::push_back(char c) {
    append(1, c);
}

template <MemoryLabel Label> void BasicString<Label>::pop_back() noexcept {
    // On an empty string nothing happens, so the length cannot wrap below zero.
    if (m_length > 0) {
        setLength(m_length - 1);
    }
}

template <MemoryLabel Label>
BasicString<Label>& BasicString<Label>::insert(size_t position, const char* chars, size_t count) {
    if (position > m_length) {
        throwStringRangeError();
    }
    if (count > 0 && pointsInside(chars)) {
        // Take a copy first: the source moves while the gap is opened.
        BasicString copy(chars, count);
        // The copy lies outside this string, so the nested call takes the normal path and does not
        // recurse again.
        return insert(position, copy.data(), count);
    }
    size_t newLength = stringCheckedSum(m_length, count);
    if (newLength > m_capacity) {
        reallocate(grownCapacity(newLength), m_length);
    }
    // Fetched after a possible reallocate, which would leave an earlier pointer dangling.
    char* d = data();
    // Opens the gap from the position on. Inserting "cd" at 2 into "abef" moves "ef" from 2 to 4
    // and then fills 2 and 3. At position m_length nothing moves and the insert is an append.
    std::memmove(d + position + count, d + position, m_length - position);
    std::memcpy(d + position, chars, count);
    setLength(newLength);
    return *this;
}

template <MemoryLabel Label>
BasicString<Label>& BasicString<Label>::insert(size_t position, size_t count, char c) {
    if (position > m_length) {
        throwStringRangeError();
    }
    size_t newLength = stringCheckedSum(m_length, count);
    if (newLength > m_capacity) {
        reallocate(grownCapacity(newLength), m_length);
    }
    char* d = data();
    std::memmove(d + position + count, d + position, m_length - position);
    std::memset(d + position, c, count);
    setLength(newLength);
    return *this;
}

template <MemoryLabel Label> BasicString<Label>& BasicString<Label>::erase(size_t position, size_t count) {
    if (position > m_length) {
        throwStringRangeError();
    }
    count = std::min(count, m_length - position);
    char* d = data();
    // Closes the gap with the tail. Erasing 3 characters at 2 from "abcdef" moves the single byte
    // "f" to 2, and the length becomes 3, giving "abf".
    std::memmove(d + position, d + position + count, m_length - position - count);
    setLength(m_length - count);
    return *this;
}

template <MemoryLabel Label>
BasicString<Label>& BasicString<Label>::replace(size_t position, size_t count, std::string_view text) {
    if (position > m_length) {
        throwStringRangeError();
    }
    count = std::min(count, m_length - position);
    // Built in a separate string, so text may point into this one.
    BasicString result;
    // Reserving the final length up front lets the three appends run without reallocating. If it
    // throws, this string is unchanged.
    result.reserve(stringCheckedSum(m_length - count, text.size()));
    result.append(data(), position);
    result.append(text.data(), text.size());
    result.append(data() + position + count, m_length - position - count);
    return moveAssign(result);
}

template <MemoryLabel Label> void BasicString<Label>::clear() noexcept {
    // Only the length changes, so the buffer and its capacity stay for reuse.
    setLength(0);
}

// c matters only when the string gets longer. Shortening keeps the buffer.
template <MemoryLabel Label> void BasicString<Label>::resize(size_t n, char c) {
    if (n <= m_length) {
        setLength(n);
    } else {
        append(n - m_length, c);
    }
}

template <MemoryLabel Label> void BasicString<Label>::swap(BasicString& other) noexcept {
    // Three moves exchange the contents without allocating. Swapping a string with itself also
    // works: the middle move does nothing and the last one brings the text back.
    BasicString temp;
    temp.moveAssign(*this);
    moveAssign(other);
    other.moveAssign(temp);
}

template <MemoryLabel Label> void BasicString<Label>::ensureCapacity(size_t n, bool shrink) {
    stringCheckLength(n);
    if (n > m_capacity) {
        reallocate(grownCapacity(n), m_length);
    } else if (shrink && !isInPlace() && n <= kInPlaceCapacity && m_length <= kInPlaceCapacity) {
        reallocate(kInPlaceCapacity, m_length);
    }
}

// Makes room for n characters without setting the length to n, and returns whether n is above
// zero. Without keep the text is dropped first, so a reallocation copies nothing, but the string
// is then already empty if the allocation throws.
template <MemoryLabel Label> bool BasicString<Label>::grow(size_t n, bool keep) {
    stringCheckLength(n);
    if (!keep) {
        setLength(0);
    }
    if (n > m_capacity) {
        reallocate(grownCapacity(n), m_length);
    }
    return n > 0;
}

template <MemoryLabel Label> void BasicString<Label>::releaseBuffer() noexcept {
    if (!isInPlace()) {
        freeLabeled(m_storage.heap, Label);
    }
    initEmpty();
}

template <MemoryLabel Label>
BasicString<Label> BasicString<Label>::substr(size_t position, size_t count) const {
    if (position > m_length) {
        throwStringRangeError();
    }
    // The count is clipped against the remaining length, so a huge count means "to the end" and
    // position + count is never computed.
    return BasicString(data() + position, std::min(count, m_length - position));
}

template <MemoryLabel Label> int BasicString<Label>::compare(std::string_view other) const noexcept {
    size_t n = std::min<size_t>(m_length, other.size());
    int c = compareBytes(data(), other.data(), n);
    if (c != 0) {
        return c;
    }
    // With an equal common part the shorter text sorts first: "ab" against "abc" compares 2 bytes,
    // then 2 < 3 gives -1.
    return m_length < other.size() ? -1 : (m_length > other.size() ? 1 : 0);
}

template <MemoryLabel Label>
int BasicString<Label>::compare(size_t position, size_t count, std::string_view other) const {
    return compareRange(position, count, other.data(), other.size());
}

template <MemoryLabel Label>
int BasicString<Label>::compareRange(size_t position, size_t count, const char* characters,
                                     size_t length) const {
    if (position > m_length) {
        throwStringRangeError();
    }
    count = std::min(count, m_length - position);
    // Only the clipped range takes part. For "hello" with position 1 and count 3 against "el", two
    // bytes match, then 3 > 2 gives 1.
    int c = compareBytes(data() + position, characters, std::min(count, length));
    if (c != 0) {
        return c;
    }
    return count < length ? -1 : (count > length ? 1 : 0);
}

template <MemoryLabel Label>
size_t BasicString<Label>::find(std::string_view text, size_t position) const noexcept {
    // As string_view defines it, no match gives npos, and a position past the end is not an error
    // here, unlike in substr or compareRange.
    return view().find(text, position);
}

template <MemoryLabel Label> size_t BasicString<Label>::find(char c, size_t position) const noexcept {
    return view().find(c, position);
}

template <MemoryLabel Label>
size_t BasicString<Label>::rfind(std::string_view text, size_t position) const noexcept {
    // position is the last index at which a match may start, so the search runs from there towards
    // the front.
    return view().rfind(text, position);
}

template <MemoryLabel Label> size_t BasicString<Label>::rfind(char c, size_t position) const noexcept {
    return view().rfind(c, position);
}

template <MemoryLabel Label>
size_t BasicString<Label>::find_first_of(std::string_view set, size_t position) const noexcept {
    return view().find_first_of(set, position);
}

template <MemoryLabel Label>
size_t BasicString<Label>::find_last_of(std::string_view set, size_t position) const noexcept {
    return view().find_last_of(set, position);
}

template <MemoryLabel Label>
size_t BasicString<Label>::find_first_not_of(std::string_view set, size_t position) const noexcept {
    return view().find_first_not_of(set, position);
}

template <MemoryLabel Label>
size_t BasicString<Label>::find_last_not_of(std::string_view set, size_t position) const noexcept {
    return view().find_last_not_of(set, position);
}

// The member definitions above are templates, so they are instantiated here for these two labels.
// A string with another label needs a line of its own.
template class BasicString<kMemLabelString>;
template class BasicString<kMemLabelTemp>;

} // namespace vireo
