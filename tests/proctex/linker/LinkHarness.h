/*
 * Drives one link through the linker's own calls and returns all it produced as a value that
 * outlives the job. The callbacks get no pointer to test data, so they find their record through
 * one static pointer, which link() sets on entry and clears before it returns. Every harness
 * shares that pointer, so links must run one at a time, neither nested nor on several threads.
 */
#pragma once
// Test harness of the linker interface: a linker with message and rename callbacks that record what they
// are told, a job, and a link of packages in memory whose image is copied out and checked by the image
// parser. Used by the linker's tests only.

#include "proctex/linker/PackageLinker.h"

#include "PackageImageParser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vireo::test {

struct RecordedRename {
    int32_t kind;
    uint32_t oldId;
    uint32_t newId;
    bool operator==(const RecordedRename&) const = default;
};

// Messages are (level, text) pairs in the order told; the text is copied, so it need not outlive
// the callback.
struct LinkRecord {
    std::vector<std::pair<int32_t, std::string>> messages;
    std::vector<RecordedRename> renames;
};

// Returns a reference so that link() can assign the pointer. The static of an inline function is
// one object across all sources that include this header.
inline LinkRecord*& linkHarnessRecord() {
    static LinkRecord* record = nullptr;
    return record;
}

inline int32_t linkHarnessMessage(LinkJob*, int32_t level, const char* text) {
    // The callback is installed from construction on, but a record exists only during link().
    if (linkHarnessRecord() != nullptr) {
        linkHarnessRecord()->messages.push_back({level, text});
    }
    return 0;
}

inline int32_t linkHarnessRename(LinkJob*, int32_t kind, uint32_t oldId, uint32_t newId) {
    if (linkHarnessRecord() != nullptr) {
        linkHarnessRecord()->renames.push_back({kind, oldId, newId});
    }
    return 0;
}

struct LinkOutcome {
    int32_t result = 0;
    std::vector<int32_t> addResults;
    // Copied into 4-aligned storage, as the runtime reads it.
    std::vector<uint32_t> words;
    // Length in bytes; words is rounded up, so an image of 10 bytes has 3 words and size 10.
    size_t size = 0;
    std::vector<uint8_t> description;
    LinkRecord record;

    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(words.data()); }
    std::vector<uint8_t> image() const { return std::vector<uint8_t>(bytes(), bytes() + size); }
};

class LinkHarness {
public:
    // With callbacks false, the record of an outcome stays empty.
    explicit LinkHarness(int32_t platform = 19, bool callbacks = true) {
        linkerCreate(&linker, kLinkerInterfaceVersion, platform);
        if (callbacks) {
            linkerSetCallback(linker, kLinkerCallbackMessage,
                              reinterpret_cast<LinkerCallback>(&linkHarnessMessage));
            linkerSetCallback(linker, kLinkerCallbackRename,
                              reinterpret_cast<LinkerCallback>(&linkHarnessRename));
        }
        linkerCreateJob(&job, linker);
    }
    ~LinkHarness() {
        // The job was created from the linker, so it is released first.
        linkerReleaseJob(job);
        linkerRelease(linker);
    }
    LinkHarness(const LinkHarness&) = delete;
    LinkHarness& operator=(const LinkHarness&) = delete;

    // Adds the packages, runs shape for selections and fixed values, then writes. A second call
    // goes on with the same job and its earlier packages.
    LinkOutcome link(const std::vector<std::vector<uint8_t>>& packages,
                     const std::function<void(LinkJob*)>& shape = nullptr) {
        LinkOutcome outcome;
        linkHarnessRecord() = &outcome.record;
        for (const std::vector<uint8_t>& p : packages) {
            outcome.addResults.push_back(
                linkerAddPackageData(job, p.data(), static_cast<uint32_t>(p.size())));
        }
        if (shape) {
            shape(job);
        }
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        outcome.result = linkerWriteResult(job, &data, &size);
        // When no image is given, words stays empty and size 0, while result still tells the
        // outcome.
        if (data != nullptr) {
            outcome.words.resize((size + 3) / 4);
            std::memcpy(outcome.words.data(), data, size);
            outcome.size = size;
        }
        outcome.description.assign(job->description().begin(), job->description().end());
        // Cleared because the record is part of a local that is about to be returned.
        linkHarnessRecord() = nullptr;
        return outcome;
    }

    // Public so that tests can set linker options before link() and read the job afterwards.
    PackageLinker* linker = nullptr;
    LinkJob* job = nullptr;
};

// bigEndian must match the platform the harness was made with; the outcome does not carry it.
inline ParsedImage parseImage(const LinkOutcome& outcome, bool bigEndian = false) {
    return PackageImageParser(outcome.bytes(), outcome.size, bigEndian).parse();
}

} // namespace vireo::test
