/*
 * Reads an object whose stored layout may differ from the current one, by looking each requested
 * field up in the type tree stored with the data. A stack of frames follows the nesting:
 * beginField finds a node and its position and pushes a frame, the caller reads or converts it,
 * and endField pops it. A second stack tracks the next element of each open array. Positions are
 * worked out by walking the tree and skipping stored bytes. The first failure is reported and
 * sticks until initialize, while later reads deliver zeros or nothing.
 */
#include "serialize/ConvertingReader.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/strings/StringUtilities.h"
#include "serialize/TypeConverters.h"
#include "serialize/TypeTree.h"

namespace vireo {

namespace {

// Shared by all readers and consulted after a reader's own table. It stays null until the first
// rename is registered, which lookupRenamedFields accepts.
OldFieldNameTable* g_oldFieldNameTable = nullptr;

// A position that lies past the end of any object: where arithmetic on stored sizes would leave 32 bits.
inline uint32_t convertingReaderClamp(uint64_t position) {
    return position > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(position);
}

// Elements of a fixed stored size with no alignment inside or after them: skipped by their byte size.
inline bool convertingReaderIsFixed(const TypeTreeNode& node) {
    // The flags matter because alignment breaks a constant stride: a 1-byte element aligned
    // afterwards takes 4 bytes, not 1.
    return node.byteSize >= 0 && (node.metaFlags & (kMetaAlignAfter | kMetaContainsAligned)) == 0;
}

inline std::string_view convertingReaderView(const char* text) {
    return text != nullptr ? std::string_view(text) : std::string_view();
}

// The fewest stored bytes a field of this node can occupy; bounds element counts read from the stream.
uint32_t convertingReaderMinimumSize(const TypeTreeNode& node, int depth) {
    if (node.byteSize >= 0) {
        return static_cast<uint32_t>(node.byteSize);
    }
    // An array stores at least its 32-bit count, even when it is empty.
    if (node.isArray != 0) {
        return 4;
    }
    // Stops the recursion on very deep trees. Returning 0 keeps the result a lower bound, so a
    // valid count is not refused because of it.
    if (depth > kStoredTypeTreeMaxDepth) {
        return 0;
    }
    uint64_t total = 0;
    for (const TypeTreeNode* child = node.firstChild(); child != nullptr; child = child->nextSibling()) {
        total += convertingReaderMinimumSize(*child, depth + 1);
        // Saturates, since a total cut to 32 bits could come out small and let an oversized count
        // through.
        if (total > 0xffffffffu) {
            return 0xffffffffu;
        }
    }
    return static_cast<uint32_t>(total);
}

} // namespace

// ---- old field names ------------------------------------------------------------------------------------

OldFieldNameTable::OldFieldNameTable(bool copy) : copies(kMemLabelTypeTree), copyNames(copy) {}

OldFieldNameTable::~OldFieldNameTable() {
    // The sets hold views into the copied texts, so they go before the texts are freed.
    entries.clear();
    for (char* text : copies) {
        freeLabeled(text, kMemLabelTypeTree);
    }
}

void OldFieldNameTable::add(const char* className, const char* oldName, const char* currentName) {
    if (className == nullptr || oldName == nullptr || currentName == nullptr) {
        return;
    }
    // Keyed by class and current name, with a set of old names, so a field renamed several times
    // keeps all of them.
    OldFieldNameSet& names = entries[Key(className, currentName)];
    std::string_view old(oldName);
    // Duplicates are dropped before the copy is made, so registering the same rename twice
    // allocates nothing.
    if (names.count(old) != 0) {
        return;
    }
    if (copyNames) {
        char* text = static_cast<char*>(VIREO_MALLOC(kMemLabelTypeTree, old.size() + 1));
        // The extra byte is the terminator, which is present because oldName is a C string.
        // Without copyNames the set refers to the caller's text, which must then outlive the
        // table.
        std::memcpy(text, old.data(), old.size() + 1);
        copies.pushBack(text);
        old = std::string_view(text, old.size());
    }
    names.insert(old);
}

const OldFieldNameSet* OldFieldNameTable::find(const char* className, const char* currentName) const {
    if (className == nullptr || currentName == nullptr) {
        return nullptr;
    }
    auto it = entries.find(Key(className, currentName));
    return it != entries.end() ? &it->second : nullptr;
}

void createOldFieldNameTable() {
    if (g_oldFieldNameTable == nullptr) {
        // The global table does not copy names, so texts given to registerRenamedField must stay
        // valid until the table is destroyed; string literals do.
        g_oldFieldNameTable = VIREO_NEW(OldFieldNameTable, kMemLabelTypeTree, false);
    }
}

void destroyOldFieldNameTable() {
    VIREO_DELETE(g_oldFieldNameTable, kMemLabelTypeTree);
    g_oldFieldNameTable = nullptr;
}

OldFieldNameTable* getOldFieldNameTable() {
    return g_oldFieldNameTable;
}

void registerRenamedField(const char* className, const char* oldName, const char* currentName) {
    createOldFieldNameTable();
    g_oldFieldNameTable->add(className, oldName, currentName);
}

const OldFieldNameSet* lookupRenamedFields(const OldFieldNameTable* table, const char* className,
                                           const char* currentName) {
    return table != nullptr ? table->find(className, currentName) : nullptr;
}

// ---- set-up ---------------------------------------------------------------------------------------------

ConvertingReader::ConvertingReader() : frames(kMemLabelTypeTree), arrays(kMemLabelTypeTree) {}

ConvertingReader::~ConvertingReader() {
    releaseStacks();
}

// Makes the reader ready for another object by dropping the frames, arrays and failure of the last
// one. It opens no stream: the caller does that on the returned cursor. The reader's own table of
// old names is also reset, so it has to be set after this call.
StreamReadCursor& ConvertingReader::initialize(const TypeTreeNode* root, uint32_t start, uint32_t size,
                                               uint32_t transferFlags) {
    storedRoot = root;
    objectStart = start;
    objectSize = size;
    flags = transferFlags;
    fieldWasRead = 0;
    oldFieldNames = nullptr;
    dataFailed = 0;
    frames.clear();
    arrays.clear();
    currentFrame = nullptr;
    currentArray = nullptr;
    return cursor;
}

// Lets a second reader start at the parent's current field, with that field's node as its root.
// Its range runs to the end of the parent's object, not of the field: for an object at 100 of 50
// bytes and a field at 120, the sub-reader gets 30 bytes. A start past the end gives a size of 0.
void ConvertingReader::initSubReader(const ConvertingReader& parent) {
    const ReadFrame* frame = parent.currentFrame;
    const uint32_t start = frame != nullptr ? frame->dataPos : parent.objectStart;
    const uint64_t parentEnd = static_cast<uint64_t>(parent.objectStart) + parent.objectSize;
    initialize(frame != nullptr ? frame->node : parent.storedRoot, start,
               start <= parentEnd ? static_cast<uint32_t>(parentEnd - start) : 0, parent.flags);
    // Copied after initialize, which has just cleared it.
    oldFieldNames = parent.oldFieldNames;
    // The parent's failure has been reported: the sub-reader delivers zeros without a report of its own.
    if (parent.hasFailed() || parent.cursor.source == nullptr) {
        dataFailed = 1;
        return;
    }
    cursor.setSideData(parent.cursor.sideData[0], parent.cursor.sideData[1], parent.cursor.sideData[2]);
    cursor.open(parent.cursor.source, objectStart, objectSize);
}

// Replaces both stacks with empty ones. The current pointers refer to elements of the old storage,
// so they are cleared too.
void ConvertingReader::releaseStacks() {
    frames = DynamicArray<ReadFrame>(kMemLabelTypeTree);
    arrays = DynamicArray<ArrayFrame>(kMemLabelTypeTree);
    currentFrame = nullptr;
    currentArray = nullptr;
}

// ---- failures and positioning ---------------------------------------------------------------------------

void ConvertingReader::failStoredData(const char* message, const char* name, int line) {
    // One damaged count can upset many later fields, so a message is given for the first failure
    // and the flag alone is set after that.
    if (!hasFailed()) {
        String text;
        formatString(text, "Converting read: %s ('%s'); the rest of the object reads as zeros", message,
                     name != nullptr ? name : "");
        reportDiagnostic(text.c_str(), nullptr, __FILE__, line, kDiagnosticError, 0, 0);
    }
    dataFailed = 1;
}

// Places the cursor on the current field's data before a read. False means the stored data has
// failed and the cursor was not moved; true means that it was placed or that the seek was left to
// deal with the position.
bool ConvertingReader::positionAtCurrentField() {
    if (dataFailed != 0) {
        return false;
    }
    if (cursor.source == nullptr || cursor.pageSize == 0) {
        failStoredData("no stream is open",
                       currentFrame != nullptr ? currentFrame->node->fieldName.c_str() : "", __LINE__);
        return false;
    }
    const uint32_t position = getCurrentDataPosition();
    // The quick path, without a seek, for a position in the page already mapped. With pages of
    // 4096 bytes and page 2 mapped, position 8200 is 8 bytes after the page's start at 8192. The
    // upper bound is inclusive, so a position exactly at the page's end also passes.
    if (!cursor.hasFailed() && cursor.pageIndex >= 0 && position >= cursor.regionStart) {
        const uint64_t pageStart = static_cast<uint64_t>(cursor.pageIndex) * cursor.pageSize;
        if (position >= pageStart &&
            position - pageStart <= static_cast<uint64_t>(cursor.pageEnd - cursor.pageBegin)) {
            cursor.cursor = cursor.pageBegin + (position - pageStart);
            return true;
        }
    }
    // Outside the mapped page: seek maps the right one, or reports and fails the cursor, after which the
    // read delivers zeros.
    cursor.seek(position);
    return true;
}

// Moves the cursor, so whoever reads data afterwards must position it again. Without a usable
// stream the count is 0, which makes the array look empty.
uint32_t ConvertingReader::readStoredCount(StreamReadCursor& input, uint32_t position, bool swap) {
    if (dataFailed != 0 || input.source == nullptr || input.pageSize == 0) {
        return 0;
    }
    input.seek(position);
    uint32_t count = 0;
    input.readInline<4>(&count);
    return swap ? __builtin_bswap32(count) : count;
}

// Accepts a stored element count when the bytes left in the object could hold that many elements,
// so a damaged count cannot lead to a huge allocation or loop. A refused count fails the whole
// object and comes back as 0.
uint32_t ConvertingReader::checkedCount(int64_t count, const TypeTreeNode* element, uint32_t position,
                                        const char* name) {
    if (count == 0 || dataFailed != 0) {
        return 0;
    }
    if (count < 0) {
        failStoredData("stored array has a negative element count", name, __LINE__);
        return 0;
    }
    if (element == nullptr) {
        failStoredData("stored array has elements but no element node", name, __LINE__);
        return 0;
    }
    uint32_t minimum = convertingReaderMinimumSize(*element, 0);
    // An element type that may store no bytes still counts as one, which avoids a division by zero
    // and keeps the count within the bytes left.
    if (minimum == 0) {
        minimum = 1;
    }
    const uint64_t end = static_cast<uint64_t>(objectStart) + objectSize;
    const uint64_t left = position <= end ? end - position : 0;
    // Dividing avoids the overflow that multiplying the count could cause. With 40 bytes left and
    // elements of at least 12, a count of 3 passes and 4 fails.
    if (static_cast<uint64_t>(count) > left / minimum) {
        String message;
        formatString(message, "stored array claims %lld elements of at least %u bytes, but %llu bytes remain",
                     static_cast<long long>(count), minimum, static_cast<unsigned long long>(left));
        failStoredData(message.c_str(), name, __LINE__);
        return 0;
    }
    return static_cast<uint32_t>(count);
}

// ---- walking the stored tree ----------------------------------------------------------------------------

uint32_t ConvertingReader::skipElements(const TypeTreeNode& element, StreamReadCursor& input,
                                        uint32_t position, uint64_t count, bool swap) {
    const uint64_t end = static_cast<uint64_t>(objectStart) + objectSize;
    uint32_t p = position;
    for (uint64_t i = 0; i < count; ++i) {
        if (dataFailed != 0 || input.hasFailed() || p > end) {
            // Past the object, or the counts read are zeros from here on: the rest cannot be found.
            break;
        }
        // Elements are walked one at a time, because each may hold counts or alignment of its own
        // and so differ in length.
        const uint32_t next = skipFieldData(element, input, p, swap);
        if (next == p) {
            // An element without stored bytes: the ones after it have none either.
            break;
        }
        p = next;
    }
    return p;
}

// Returns the position just after a field, including its trailing alignment, without delivering
// any data. For an array of five 1-byte elements at 100 with alignment after it, the count ends at
// 104, the elements at 109, and the result is 112. On failure the start position comes back.
uint32_t ConvertingReader::skipFieldData(const TypeTreeNode& node, StreamReadCursor& input, uint32_t position,
                                         bool swap) {
    if (dataFailed != 0) {
        return position;
    }
    if (node.byteSize < -1) {
        failStoredData("stored type tree node has an invalid byte size", node.fieldName.c_str(), __LINE__);
        return position;
    }
    uint64_t p = position;
    // A size of -1 marks a variable length. A node with aligned parts inside is walked as well,
    // because its byte size alone does not tell where it ends.
    if (node.byteSize != -1 && (node.metaFlags & kMetaContainsAligned) == 0) {
        p += static_cast<uint32_t>(node.byteSize);
    } else if (node.isArray != 0) {
        const uint32_t count = readStoredCount(input, position, swap);
        p += 4;
        if (count != 0) {
            // An array node has two children: the count first, then the one node that describes
            // all elements.
            const TypeTreeNode* element =
                node.firstChild() != nullptr ? node.firstChild()->nextSibling() : nullptr;
            if (element == nullptr) {
                failStoredData("stored array has elements but no element node", node.fieldName.c_str(),
                               __LINE__);
                return position;
            }
            if (convertingReaderIsFixed(*element)) {
                p += static_cast<uint64_t>(count) * static_cast<uint32_t>(element->byteSize);
            } else {
                p = skipElements(*element, input, convertingReaderClamp(p), count, swap);
            }
        }
    } else {
        for (const TypeTreeNode* child = node.firstChild(); child != nullptr && dataFailed == 0;
             child = child->nextSibling()) {
            p = skipFieldData(*child, input, convertingReaderClamp(p), swap);
        }
    }
    // Rounding up from here could leave 32 bits, so the largest position is returned instead;
    // beginField later finds it beyond the object.
    if (p >= 0xfffffffcu) {
        return 0xffffffffu;
    }
    if ((node.metaFlags & kMetaAlignAfter) != 0) {
        p = (p + 3) & ~static_cast<uint64_t>(3);
    }
    return static_cast<uint32_t>(p);
}

// dataPos keeps the start of the field, while nextChild and childPos move together as the place
// where the next search among its children begins.
void ConvertingReader::pushFrame(const TypeTreeNode* node, const char* typeName, uint32_t position) {
    ReadFrame frame;
    frame.node = node;
    frame.typeName = typeName;
    frame.dataPos = position;
    // A type that never calls setVersion is compared as version 1.
    frame.declaredVersion = 1;
    frame.childPos = position;
    frame.nextChild = node->firstChild();
    frames.pushBack(frame);
    // Pushing may move the stack's storage, so the pointer is taken again, and references to
    // frames from before the push must not be used after it.
    currentFrame = &frames.back();
}

// Finds a stored field under the current frame and opens it. Results other than kFieldMissing
// leave a frame open that the caller must close with endField; kFieldMissing leaves none. A
// positive result means the type matches and can be read directly. Otherwise converterOut, when
// given, holds a converter for the stored type or null.
int32_t ConvertingReader::beginField(const char* fieldName, const char* typeName,
                                     TypeConverterFn* converterOut, bool ignoreType) {
    fieldWasRead = 0;
    if (converterOut != nullptr) {
        *converterOut = nullptr;
    }
    const std::string_view name = convertingReaderView(fieldName);
    if (currentFrame == nullptr) {
        if (storedRoot == nullptr) {
            failStoredData("no stored type tree to read", fieldName, __LINE__);
            return kFieldMissing;
        }
        // A different root name is reported but does not stop the read; the root's type is not
        // checked either.
        if (!(storedRoot->fieldName == name)) {
            String message;
            formatString(message, "Converting read: the stored object's root field is '%s', not '%s'",
                         storedRoot->fieldName.c_str(), fieldName != nullptr ? fieldName : "");
            VIREO_REPORT_ERROR(message.c_str());
        }
        pushFrame(storedRoot, typeName, objectStart);
        return kFieldVariableSize;
    }

    const bool swap = swapsBytes();
    ReadFrame& frame = *currentFrame;
    const TypeTreeNode* parentNode = frame.node;
    const TypeTreeNode* match = nullptr;
    uint32_t position = frame.childPos;
    // Searching onward from the last match makes reading in stored order cheap. After field a of
    // a, b, c, a request for c skips the bytes of a and b and leaves position at the start of c.
    for (const TypeTreeNode* child = frame.nextChild; child != nullptr; child = child->nextSibling()) {
        if (child->fieldName == name) {
            match = child;
            break;
        }
        position = skipFieldData(*child, cursor, position, swap);
    }
    if (match == nullptr) {
        // Not found after the last field found: search once more from the first child, under the current name
        // and the old names of the field, the reader's own table first.
        const OldFieldNameSet* own = lookupRenamedFields(oldFieldNames, frame.typeName, fieldName);
        const OldFieldNameSet* global = lookupRenamedFields(g_oldFieldNameTable, frame.typeName, fieldName);
        // The first search ran past the last child, so the position goes back to the start of the
        // parent's data together with the child.
        position = frame.dataPos;
        for (const TypeTreeNode* child = parentNode->firstChild(); child != nullptr;
             child = child->nextSibling()) {
            const std::string_view childName = child->fieldName.view();
            if (childName == name || (own != nullptr && own->count(childName) != 0) ||
                (global != nullptr && global->count(childName) != 0)) {
                match = child;
                break;
            }
            position = skipFieldData(*child, cursor, position, swap);
        }
        if (match == nullptr) {
            // nextChild and childPos are untouched, so a missing field does not disturb the search
            // for the ones after it.
            return kFieldMissing;
        }
    }
    // The next search starts at the matched field itself, so the same name is found again.
    frame.nextChild = match;
    // For an array's element node this is the start of element 0, and the offsets below are
    // counted from it.
    frame.childPos = position;

    // The count is the first child and is excluded here, so reading it does not use up an element.
    if (parentNode->isArray != 0 && match != parentNode->firstChild()) {
        // The element of an array: position on element nextIndex of the innermost open array.
        ArrayFrame* array = currentArray;
        const int32_t k = array != nullptr ? array->nextIndex : 0;
        if (convertingReaderIsFixed(*match)) {
            // Elements of 12 bytes starting at 204 put element 3 at 204 + 36 = 240, without
            // visiting those before it.
            position =
                convertingReaderClamp(static_cast<uint64_t>(position) +
                                      static_cast<uint64_t>(k) * static_cast<uint32_t>(match->byteSize));
        } else {
            int32_t from = 0;
            uint32_t p = position;
            // Going on from the last element located avoids walking the array from its start each
            // time: with element 4 cached, finding element 5 skips a single element.
            if (array != nullptr && array->cachedIndex <= k) {
                from = array->cachedIndex;
                p = array->cachedPos;
            }
            position = skipElements(*match, cursor, p, static_cast<uint64_t>(k - from), swap);
            if (array != nullptr) {
                array->cachedIndex = k;
                array->cachedPos = position;
            }
        }
        if (array != nullptr) {
            // Each opening of the element node moves on by one, so a caller opens it once per
            // element.
            array->nextIndex = k + 1;
        }
    }
    // A position exactly at the end is allowed, since an empty field can lie there. The frame is
    // still pushed after a failure, so the caller's endField stays balanced.
    if (static_cast<uint64_t>(position) > static_cast<uint64_t>(objectStart) + objectSize) {
        failStoredData("stored field lies beyond the end of the object's data", fieldName, __LINE__);
    }

    pushFrame(match, typeName, position);
    // A null converter here means the stored type cannot be turned into the wanted one. With
    // ignoreType set the comparison is left out and the caller answers for the type.
    if (!ignoreType && !(match->typeName == convertingReaderView(typeName))) {
        if (converterOut != nullptr) {
            *converterOut = findTypeConverter(match->typeName.c_str(), typeName != nullptr ? typeName : "");
        }
        return kFieldOtherType;
    }
    return convertingReaderIsFixed(*match) ? kFieldFixedSize : kFieldVariableSize;
}

void ConvertingReader::endField() {
    if (!frames.empty()) {
        frames.popBack();
    }
    currentFrame = frames.empty() ? nullptr : &frames.back();
    // beginField clears this flag, so after a transfer it tells whether the field was found. It is
    // set even when no converter existed and the target kept its value.
    fieldWasRead = 1;
}

void ConvertingReader::setCurrentTypeName(const char* typeName) {
    if (currentFrame != nullptr) {
        currentFrame->typeName = typeName;
    }
}

int32_t ConvertingReader::getCurrentByteSize() const {
    return currentFrame != nullptr ? currentFrame->node->byteSize : -1;
}

void ConvertingReader::setCurrentDataPosition(uint64_t position) {
    if (currentFrame != nullptr) {
        // Callers may pass the result of 64-bit arithmetic; a value that does not fit becomes the
        // largest position instead of wrapping to a small one.
        currentFrame->dataPos = convertingReaderClamp(position);
    }
}

// ---- arrays ---------------------------------------------------------------------------------------------

bool ConvertingReader::beginArray(const char* fieldName, const char* typeName, int32_t* countOut) {
    // Opens the array's field and keeps it open until endArray, which is to be called just when
    // this returned true. When this array is itself an element of another, this call advances the
    // outer array's index, so it must come before the new array frame is pushed.
    if (beginField(fieldName, typeName, nullptr, false) == kFieldMissing) {
        return false;
    }
    TypeConverterFn converter = nullptr;
    const int32_t found = beginField(kFieldNameArraySize, kTypeNameSInt32, &converter, false);
    if (found != kFieldMissing) {
        bool stored = false;
        int32_t count = 0;
        if (found > 0) {
            uint32_t word = 0;
            readUInt32Field(&word);
            count = static_cast<int32_t>(word);
            stored = true;
        } else if (converter != nullptr) {
            converter(&count, *this);
            stored = true;
        }
        // If the count is missing or has no converter, countOut is left alone, so the caller
        // should set it beforehand. A count refused by checkedCount is stored as 0.
        if (stored) {
            const TypeTreeNode* countNode = currentFrame->node;
            // Skipping the count node finds the first element, with any alignment after the count
            // included.
            const uint32_t elementsStart =
                skipFieldData(*countNode, cursor, currentFrame->dataPos, swapsBytes());
            const uint32_t checked = checkedCount(count, countNode->nextSibling(), elementsStart, fieldName);
            if (countOut != nullptr) {
                *countOut = static_cast<int32_t>(checked);
            }
        }
        // Closes the count; the array's own field stays open for its elements.
        endField();
    }
    arrays.pushBack(ArrayFrame());
    currentArray = &arrays.back();
    return true;
}

void ConvertingReader::endArray() {
    if (!arrays.empty()) {
        arrays.popBack();
    }
    currentArray = arrays.empty() ? nullptr : &arrays.back();
    endField();
}

// Opens a block of raw bytes, reads its length and closes it again, leaving the cursor on the
// first byte. readRawBytes must follow directly, because another field read or skip may move the
// cursor. A missing field or a refused length gives 0.
void ConvertingReader::readArraySize(uint32_t* countOut, const char* fieldName) {
    uint32_t count = 0;
    if (beginField(fieldName, kTypeNameDataBlock, nullptr, false) != kFieldMissing) {
        TypeConverterFn converter = nullptr;
        const int32_t found = beginField(kFieldNameArraySize, kTypeNameSInt32, &converter, false);
        if (found != kFieldMissing) {
            int64_t stored = 0;
            if (found > 0) {
                uint32_t word = 0;
                readUInt32Field(&word);
                // Widened without a sign, so a length of 0xffffffff stays 4294967295 and is
                // refused for want of bytes, not as negative. beginArray treats the same word as
                // -1.
                stored = word;
            } else if (converter != nullptr) {
                int32_t converted = 0;
                converter(&converted, *this);
                stored = converted;
            }
            const TypeTreeNode* countNode = currentFrame->node;
            const uint32_t bytesStart =
                skipFieldData(*countNode, cursor, currentFrame->dataPos, swapsBytes());
            count = checkedCount(stored, countNode->nextSibling(), bytesStart, fieldName);
            // The bytes follow the count: readRawBytes reads from the cursor.
            if (!hasFailed()) {
                cursor.seek(bytesStart);
            }
            endField();
        }
        endField();
    }
    if (countOut != nullptr) {
        *countOut = count;
    }
}

void ConvertingReader::readRawBytes(uint32_t count, void* buffer) {
    if (count == 0 || buffer == nullptr) {
        return;
    }
    // The buffer is cleared so that the caller does not go on with uninitialised bytes after a
    // failure.
    if (dataFailed != 0 || cursor.source == nullptr || cursor.pageSize == 0) {
        std::memset(buffer, 0, count);
        return;
    }
    cursor.readBlock(buffer, count);
}

// ---- versions -------------------------------------------------------------------------------------------

void ConvertingReader::setVersion(int32_t version) {
    // Records the version the running code writes. isCurrentVersion compares it with the stored
    // one, so it has to be called first.
    if (currentFrame != nullptr) {
        currentFrame->declaredVersion = version;
    }
}

bool ConvertingReader::isCurrentVersion() const {
    return currentFrame != nullptr && currentFrame->declaredVersion == currentFrame->node->version;
}

bool ConvertingReader::isVersion(int32_t version) const {
    // Looks at the stored version alone. If the code declares 3 and the data holds 2,
    // isCurrentVersion is false while isVersion(2) and isVersionAtMost(2) are true.
    return currentFrame != nullptr && currentFrame->node->version == version;
}

bool ConvertingReader::isVersionAtMost(int32_t version) const {
    return currentFrame != nullptr && currentFrame->node->version <= version;
}

// True means the field is open with the expected type, and the caller reads it and calls endField.
// False means nothing is left to do: the field was missing, or it was converted if possible and
// has been closed.
bool ConvertingReader::beginFieldOrConvert(void* target, const char* fieldName, const char* typeName) {
    TypeConverterFn converter = nullptr;
    const int32_t found = beginField(fieldName, typeName, &converter, false);
    if (found == kFieldMissing) {
        return false;
    }
    if (found > 0) {
        return true;
    }
    if (converter != nullptr) {
        converter(target, *this);
    }
    endField();
    return false;
}

// ---- leaf transfers -------------------------------------------------------------------------------------

namespace {

// The shared path of the single-value transfers, where N is the number of stored bytes. A missing
// field, or one of another type without a converter, leaves the target as it was, so defaults set
// beforehand survive.
template <typename T, size_t N>
void convertingReaderLeaf(ConvertingReader& reader, T* target, const char* fieldName, const char* typeName) {
    TypeConverterFn converter = nullptr;
    const int32_t found = reader.beginField(fieldName, typeName, &converter, false);
    if (found == kFieldMissing) {
        return;
    }
    if (found > 0) {
        reader.readFieldBytes<N>(target);
    } else if (converter != nullptr) {
        converter(target, reader);
    }
    reader.endField();
}

} // namespace

// Takes the type name from the caller, unlike the transfers below, so 1-byte values stored under
// different type names can share it.
void ConvertingReader::transferUInt8(uint8_t* target, const char* fieldName, const char* typeName) {
    convertingReaderLeaf<uint8_t, 1>(*this, target, fieldName, typeName);
}

void ConvertingReader::transferInt16(int16_t* target, const char* fieldName) {
    convertingReaderLeaf<int16_t, 2>(*this, target, fieldName, kTypeNameSInt16);
}

void ConvertingReader::transferUInt32(uint32_t* target, const char* fieldName) {
    convertingReaderLeaf<uint32_t, 4>(*this, target, fieldName, kUInt32TypeName);
}

void ConvertingReader::transferInt32(int32_t* target, const char* fieldName) {
    convertingReaderLeaf<int32_t, 4>(*this, target, fieldName, kIntTypeName);
}

void ConvertingReader::transferFloat(float* target, const char* fieldName) {
    convertingReaderLeaf<float, 4>(*this, target, fieldName, kTypeNameFloat);
}

} // namespace vireo
