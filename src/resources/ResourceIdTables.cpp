// The resource database's id tables: the file-id tables of each package, and the instance ids of stored
// objects with the reserved ranges of whole packages.

#include "resources/ResourceIdTables.h"

#include "core/log/Log.h"
#include "resources/ResourceDatabaseInternal.h"

namespace vireo {

// ---- FileIdTable ----------------------------------------------------------------------------------------

void FileIdTable::set(int32_t key, int32_t value) {
    Pair* found = std::lower_bound(pairs.begin(), pairs.end(), key,
                                   [](const Pair& pair, int32_t k) { return pair.key < k; });
    if (found != pairs.end() && found->key == key) {
        found->value = value;
        return;
    }
    pairs.insert(static_cast<size_t>(found - pairs.begin()), Pair{key, value});
}

int32_t FileIdTable::find(int32_t key, int32_t notFound) const {
    const Pair* found = std::lower_bound(pairs.begin(), pairs.end(), key,
                                         [](const Pair& pair, int32_t k) { return pair.key < k; });
    return found != pairs.end() && found->key == key ? found->value : notFound;
}

// ---- InstanceIdTable ------------------------------------------------------------------------------------

InstanceIdTable::InstanceIdTable()
    : nodePool(0, "instance ids", kResourceDatabaseNodeBlockSize, kResourceDatabasePoolPageSize,
               kMemLabelResourceDatabase),
      byPair(std::less<PairKey>(), PoolNodeAllocator<std::pair<const PairKey, int32_t>>(&nodePool)),
      byId(std::less<int32_t>(), PoolNodeAllocator<std::pair<const int32_t, PairKey>>(&nodePool)) {}

int32_t InstanceIdTable::idFor(int32_t index, int32_t localId) {
    if (index < 0) {
        return 0;
    }
    // Only the local ids the range was reserved for have their id in it: another one (a reference to an
    // entry outside the batch, negative or beyond the largest) would land on ids below the range or above
    // the counter, which other objects are given, or overflow.
    if (index == rangePackage && localId >= 0 && localId <= (rangeEnd - rangeBase) / 2) {
        return rangeBase + 2 * localId;
    }
    const PairKey key(index, localId);
    auto found = byPair.find(key);
    if (found != byPair.end()) {
        return found->second;
    }
    if (counter > INT32_MAX - 2) {
        VIREO_REPORT_ERROR("No instance ids are left for stored objects");
        return 0;
    }
    counter += 2;
    byPair.emplace(key, counter);
    byId.emplace(counter, key);
    return counter;
}

InstanceIdTable::Location InstanceIdTable::lookup(int32_t id) const {
    if (rangePackage >= 0 && id >= rangeBase && id <= rangeEnd) {
        return Location{true, rangePackage, (id - rangeBase) / 2};
    }
    auto found = byId.find(id);
    if (found == byId.end()) {
        return Location{false, -1, 0};
    }
    return Location{true, found->second.first, found->second.second};
}

void InstanceIdTable::forget(int32_t id) {
    auto found = byId.find(id);
    if (found == byId.end()) {
        return;
    }
    auto pair = byPair.find(found->second);
    if (pair != byPair.end() && pair->second == id) {
        byPair.erase(pair);
    } else {
        VIREO_REPORT("The instance-id table's two maps disagree", kDiagnosticError, id);
    }
    byId.erase(found);
}

size_t InstanceIdTable::forgetPackage(int32_t index) {
    size_t removed = 0;
    auto first = byPair.lower_bound(PairKey(index, INT32_MIN));
    auto last = first;
    for (; last != byPair.end() && last->first.first == index; ++last) {
        auto id = byId.find(last->second);
        if (id != byId.end()) {
            byId.erase(id);
        } else {
            VIREO_REPORT("The instance-id table's two maps disagree", kDiagnosticError, last->second);
        }
        ++removed;
    }
    byPair.erase(first, last);
    return removed;
}

} // namespace vireo
