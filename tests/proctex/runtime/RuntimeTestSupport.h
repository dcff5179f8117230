#pragma once
// What the runtime's tests share: a counting allocate/free pair for callbacks 5 and 6 that can fail its
// n-th allocation, a log of the callbacks the runtime raises (0, 2, 3, 4, 11, 12), a test evaluator that
// gives every evaluated node a 16 x 16 colour image (and records the order and the value area it saw), a
// test output conversion that describes the result without converting it, and a fixture that makes an
// instance with all of these installed.

#include "core/memory/MemoryManager.h"
#include "proctex/eval/TexgenEvaluation.h"
#include "proctex/runtime/TexgenEvalFrame.h"
#include "proctex/runtime/TexgenEvalHooks.h"
#include "proctex/runtime/TexgenImage.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenPackage.h"
#include "proctex/runtime/TexgenSamplers.h"
#include "support/ProctexPackageWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace vireo::test {

struct RuntimeAllocations {
    static inline std::atomic<int64_t> allocations{0};
    static inline std::atomic<int64_t> frees{0};
    static inline std::atomic<int64_t> calls{0};
    static inline std::atomic<int64_t> failAt{0}; // the call number that fails, 0 for none

    static void reset() {
        allocations = 0;
        frees = 0;
        calls = 0;
        failAt = 0;
    }
    static void* allocate(size_t size, size_t alignment) {
        const int64_t call = ++calls;
        if (failAt != 0 && call == failAt) {
            return nullptr;
        }
        ++allocations;
        return VIREO_MALLOC_ALIGNED(kMemLabelProceduralTexture, size, alignment < 16 ? 16 : alignment);
    }
    static void free(void* block) {
        ++frees;
        VIREO_FREE(kMemLabelProceduralTexture, block);
    }
    static int64_t outstanding() { return allocations - frees; }
};

struct RuntimeEvent {
    int32_t callback;
    uint32_t a;
    uint32_t b;
    uint32_t c;
};

struct RuntimeLog {
    static inline std::mutex lock;
    static inline std::vector<RuntimeEvent> events;
    // The value of global slot 16 each evaluated node saw, in evaluation order.
    static inline std::vector<uint32_t> evaluatedSlot16;
    static inline std::vector<uint32_t> evaluated; // every frame evaluated, inline ones too

    static void reset() {
        std::lock_guard<std::mutex> guard(lock);
        events.clear();
        evaluatedSlot16.clear();
        evaluated.clear();
    }
    static void add(int32_t callback, uint32_t a, uint32_t b = 0, uint32_t c = 0) {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back({callback, a, b, c});
    }
    static std::vector<RuntimeEvent> of(int32_t callback) {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<RuntimeEvent> found;
        for (const RuntimeEvent& event : events) {
            if (event.callback == callback) {
                found.push_back(event);
            }
        }
        return found;
    }
    static std::vector<uint32_t> tags() {
        std::vector<uint32_t> found;
        for (const RuntimeEvent& event : of(kTexgenCallbackRequestDone)) {
            found.push_back(event.a);
        }
        return found;
    }
    // Nodes whose evaluation began (callback 12 with phase 0), in order.
    static std::vector<uint32_t> begun() {
        std::vector<uint32_t> found;
        for (const RuntimeEvent& event : of(kTexgenCallbackNodeEvaluation)) {
            if (event.b == 0) {
                found.push_back(event.c);
            }
        }
        return found;
    }

    static void progress(TexgenPackage*, uint32_t done, uint32_t total) { add(0, done, total); }
    static void outputReady(TexgenPackage*, uint32_t output, uint32_t tag) { add(2, output, tag); }
    static void budget(TexgenPackage*, uint32_t kind) { add(3, kind); }
    static void done(TexgenPackage*, uint32_t tag) { add(4, tag); }
    static void handOver(TexgenPackage*, uint32_t event, uint32_t node, void*, size_t bytes) {
        add(11, event, node, static_cast<uint32_t>(bytes));
    }
    static void nodeEvaluation(TexgenPackage*, uint32_t tag, uint32_t phase, uint32_t node) {
        add(12, tag, phase, node);
    }
};

// Every frame gets a fresh 16 x 16 colour image with pixels: the root's result goes to its node record.
inline void runtimeTestEvaluate(TexgenRequest* request, TexgenEvalFrame* frame, uint32_t node) {
    TexgenPackage* package = request->package;
    {
        std::lock_guard<std::mutex> guard(RuntimeLog::lock);
        RuntimeLog::evaluated.push_back(node);
        if (frame->parent == nullptr) {
            RuntimeLog::evaluatedSlot16.push_back(package->contextA.header.globals[16]);
        }
    }
    TexgenImage* image = texgenImageCreate(package->instance, 4, 4, kTexFormatRgba8);
    if (image != nullptr && !texgenImageAllocatePixels(package, image)) {
        texgenImageRelease(package, image);
        image = nullptr;
    }
    if (frame->parent != nullptr) {
        frame->result = image;
        return;
    }
    texgenImageRelease(package, package->nodes[node].result);
    package->nodes[node].result = image;
}

// Describes the result in the record (size and the format word's code) without converting it.
inline int32_t runtimeTestConvert(TexgenPackage*, TexgenImage* result, TexgenOutputState* record, uint32_t,
                                  uint32_t formatWord, bool*) {
    if (result == nullptr) {
        return 1;
    }
    record->data.pixels = nullptr; // host memory: the runtime frees only pixels it allocated
    record->data.width = static_cast<uint16_t>(1u << result->log2Width);
    record->data.height = static_cast<uint16_t>(1u << result->log2Height);
    record->data.format = static_cast<uint8_t>(formatWord >> 4);
    record->data.mipCount = 1;
    return 0;
}

class RuntimeFixture : public testing::Test {
protected:
    void SetUp() override {
        RuntimeAllocations::reset();
        RuntimeLog::reset();
        installTexgenEvaluation();
        g_texgenEvalHooks.evaluateNode = runtimeTestEvaluate;
        g_texgenEvalHooks.convertOutput = runtimeTestConvert;
        ASSERT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
        installCallbacks(instance);
    }
    void TearDown() override {
        for (TexgenPackage* package : packages) {
            EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
        }
        packages.clear();
        EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
        EXPECT_EQ(RuntimeAllocations::outstanding(), 0);
        g_texgenEvalHooks.convertOutput = nullptr;
        texgenOverrideCoreCount(0);
    }
    static void installCallbacks(TexgenInstance* target) {
        texgenSetCallback(target, 5, reinterpret_cast<TexgenCallback>(&RuntimeAllocations::allocate));
        texgenSetCallback(target, 6, reinterpret_cast<TexgenCallback>(&RuntimeAllocations::free));
        texgenSetCallback(target, 0, reinterpret_cast<TexgenCallback>(&RuntimeLog::progress));
        texgenSetCallback(target, 2, reinterpret_cast<TexgenCallback>(&RuntimeLog::outputReady));
        texgenSetCallback(target, 3, reinterpret_cast<TexgenCallback>(&RuntimeLog::budget));
        texgenSetCallback(target, 4, reinterpret_cast<TexgenCallback>(&RuntimeLog::done));
        texgenSetCallback(target, 12, reinterpret_cast<TexgenCallback>(&RuntimeLog::nodeEvaluation));
    }
    // Loads a blob kept alive by the fixture; null when it was refused.
    TexgenPackage* load(const ProctexTestPackage& description, const TexgenSettings* settings = nullptr) {
        blobs.push_back(writeProctexPackage(description));
        TexgenPackage* package = nullptr;
        if (texgenCreatePackage(&package, instance, blobs.back().data(), blobs.back().size(), settings) !=
            0) {
            return nullptr;
        }
        packages.push_back(package);
        return package;
    }
    void release(TexgenPackage* package) {
        for (size_t i = 0; i < packages.size(); ++i) {
            if (packages[i] == package) {
                packages.erase(packages.begin() + static_cast<ptrdiff_t>(i));
                break;
            }
        }
        EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
    }

    TexgenInstance* instance = nullptr;
    std::vector<TexgenPackage*> packages;
    std::vector<ProctexTestBlob> blobs;
};

// A chain 0 -> 1 -> 2 of single-input filters (kind 4) behind a uniform colour, with outputs on nodes 1
// and 2, and one float input (slot 16) that affects node 0.
inline ProctexTestPackage runtimeChainPackage() {
    ProctexTestPackage package;
    package.nodes.push_back({12, 0x44, 0, 0, {}, {}});
    package.nodes.push_back({4, 0x44, 0, 0, {0}, {}});
    package.nodes.push_back({4, 0x44, 0, 0, {1}, {}});
    package.outputs.push_back({10, 0x020, 0, 1});
    package.outputs.push_back({20, 0x020, 0, 2});
    ProctexTestInput input;
    input.type = 0;
    input.slot = 16;
    input.id = 7;
    input.nodes = {0};
    package.inputs.push_back(input);
    return package;
}

} // namespace vireo::test
