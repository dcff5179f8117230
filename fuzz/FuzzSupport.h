#pragma once
// What every fuzz entry point shares: the process set-up, quiet reports, pools that stay mapped between
// inputs, and the seeding mode that writes the target's starting corpus.
//
// Seeding: with the environment variable VIREO_FUZZ_SEED_FOLDER set, fuzzWriteSeedsWhenAsked hands a
// FuzzSeeds for that folder to the target's seed writer, which adds inputs made by the test content
// writers (packages, archives, streams, values files); then the process ends without fuzzing.
// ./build.sh fuzz runs every target so before it fuzzes, and gives the folder to libFuzzer as a second
// corpus. A few small ones of them are kept in the tree, in fuzz/seeds/<name> (written by the target the
// same way, VIREO_FUZZ_SEED_FOLDER=fuzz/seeds/<name>, and thinned to a few), and given as a third corpus,
// so that a run starts from them even when a content writer changes.

#include "core/containers/DynamicArray.h"
#include "core/objects/PersistentObjectProvider.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vireo {

// Writes seeds into one folder, one file per input.
class FuzzSeeds {
public:
    explicit FuzzSeeds(const char* folder) : m_folder(folder) {}

    // Writes the bytes as the file name; a failure ends the process with a message (a seeding run that
    // writes nothing must not pass for one that worked).
    void add(const char* name, const void* bytes, size_t size);
    void add(const char* name, const DynamicArray<uint8_t>& bytes) { add(name, bytes.data(), bytes.size()); }

    size_t count() const { return m_count; }

private:
    const char* m_folder;
    size_t m_count = 0;
};

using FuzzSeedWriter = void (*)(FuzzSeeds& seeds);

// The set-up every target makes first in LLVMFuzzerInitialize: this thread is the main thread, the
// allocators exist, every log line is swallowed (a fuzz run hits thousands of refusals a second, and the
// reports would fill the log and set the pace) unless VIREO_FUZZ_SHOW_REPORTS is set (to read them while
// reproducing a finding), and each heap keeps one pool mapped for the whole run.
void fuzzSetUpProcess();
// In seeding mode runs writeSeeds and ends the process (exit code 1 when nothing was written); otherwise
// returns at once. Called once the target's own set-up (class registrations) is done.
void fuzzWriteSeedsWhenAsked(FuzzSeedWriter writeSeeds);

// Pins one block in every pool list of every heap, so that the pool a heap maps for an input stays when
// the input's last block goes: the heaps give an empty pool back at once, and mapping a fresh pool of
// several megabytes for every input costs far more than the input itself.
void fuzzKeepHeapPoolsMapped();

// An input as a package in memory: an exactly sized copy of its bytes (so that reads past the end are
// caught) and the list of its pages of pageSize bytes each, the last one shorter.
struct FuzzPackagePages {
    FuzzPackagePages(const uint8_t* data, size_t size, size_t pageSize) : bytes(data, data + size) {
        for (size_t at = 0; at < size; at += pageSize) {
            pages.push_back(bytes.data() + at);
        }
    }
    // The page list as the package readers take it: null for an empty input.
    const uint8_t* const* pageList() const { return pages.empty() ? nullptr : pages.data(); }

    std::vector<uint8_t> bytes;
    std::vector<const uint8_t*> pages;
};

// Destroys every object a package input left: those of the package's entries (under their stored ids, and
// under the ids of the reserved range a batch load gave them) found by id, then, when something else is
// left in the instance-id map, each of those by id again (deleting one object may delete others, so no
// pointer is kept across a deletion). The whole map (at least 131072 buckets, a walk that costs more than
// an input) is walked only when it is not empty.
void fuzzDestroyLiveObjects(const DynamicArray<StoredObjectEntry>& stored,
                            const DynamicArray<int32_t>& batchIds);

} // namespace vireo
