/*
 * Keeps one record per kind and key in an ordered map, with a running byte total per kind beside
 * it. Tracking and untracking change both under one mutex, so a total is read without walking the
 * records.
 */
#include "core/memory/ExternalAllocations.h"

#include "core/containers/TreeMap.h"
#include "core/threads/Mutex.h"

#include <utility>

namespace vireo {

namespace {

struct ExternalRecord {
    size_t size = 0;
    const void* owner = nullptr;
    const char* file = nullptr;
    int line = 0;
};

using RecordKey = std::pair<uint8_t, uintptr_t>;

struct ExternalLedger {
    Mutex mutex;
    TreeMap<RecordKey, ExternalRecord> records;
    // Indexed by kind; each entry is the sum of the sizes in that kind's records.
    size_t totals[3] = {};
};

// Made on first use and never destroyed: records may be removed by objects that outlive static
// destruction order.
ExternalLedger& ledger() {
    static ExternalLedger* instance = new ExternalLedger();
    return *instance;
}

} // namespace

void trackExternalAllocation(ExternalAllocationKind kind, uintptr_t key, size_t size, const void* owner,
                             const char* file, int line) {
    ExternalLedger& book = ledger();
    MutexLock lock(book.mutex);
    ExternalRecord& record = book.records[{static_cast<uint8_t>(kind), key}];
    size_t& total = book.totals[static_cast<size_t>(kind)];
    // Must run before the record is overwritten. A new key starts with size 0, so one formula
    // serves both cases: a key tracked at 100 bytes and again at 60 leaves 100 - 100 + 60 = 60.
    total = total - record.size + size;
    // The file pointer is stored, not its text, so the string must outlive the record.
    record = {size, owner, file, line};
}

void untrackExternalAllocation(ExternalAllocationKind kind, uintptr_t key, const char*, int) {
    ExternalLedger& book = ledger();
    MutexLock lock(book.mutex);
    auto found = book.records.find({static_cast<uint8_t>(kind), key});
    if (found == book.records.end()) {
        return;
    }
    book.totals[static_cast<size_t>(kind)] -= found->second.size;
    book.records.erase(found);
}

size_t getExternalAllocationSize(ExternalAllocationKind kind, uintptr_t key) {
    ExternalLedger& book = ledger();
    MutexLock lock(book.mutex);
    auto found = book.records.find({static_cast<uint8_t>(kind), key});
    return found != book.records.end() ? found->second.size : 0;
}

size_t getExternalAllocationTotal(ExternalAllocationKind kind) {
    ExternalLedger& book = ledger();
    MutexLock lock(book.mutex);
    return book.totals[static_cast<size_t>(kind)];
}

} // namespace vireo
