#pragma once
// Test doubles of the physics SDK's two user interfaces: an allocator that counts live blocks and records
// every size it was asked for (with the tag), and an output stream that records every report, assertion
// and printed text, answering assertions with a chosen value. Header only, for the SDK's tests.

#include "physics-sdk/foundation/PhysicsInterfaces.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vireo::physicssdk {

class CountingPhysicsAllocator final : public PhysicsAllocator {
public:
    struct Request {
        size_t size;
        int32_t tag; // -1 for a reallocation
    };

    void* allocate(size_t size, int32_t tag) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back({size, tag});
        if (m_failFrom >= 0 && m_allocations >= m_failFrom) {
            return nullptr;
        }
        ++m_allocations;
        void* p = std::malloc(size == 0 ? 1 : size);
        m_live[p] = size;
        m_liveTags[p] = tag;
        return p;
    }
    void* reallocate(void* pointer, size_t size) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back({size, -1});
        // The old block's entries are read and dropped before realloc: afterwards its address is a freed
        // pointer, which may not be used even as a key. A failed realloc leaves the old block live.
        const auto tag = m_liveTags.find(pointer);
        const int32_t kept = tag != m_liveTags.end() ? tag->second : -1;
        const auto block = m_live.find(pointer);
        const bool wasLive = block != m_live.end();
        const size_t oldSize = wasLive ? block->second : 0;
        m_live.erase(pointer);
        m_liveTags.erase(pointer);
        void* p = std::realloc(pointer, size == 0 ? 1 : size);
        if (p != nullptr) {
            m_live[p] = size;
            m_liveTags[p] = kept;
        } else if (pointer != nullptr && wasLive) {
            m_live[pointer] = oldSize;
            m_liveTags[pointer] = kept;
        }
        return p;
    }
    void free(void* pointer) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (pointer != nullptr) {
            m_live.erase(pointer);
            m_liveTags.erase(pointer);
        }
        std::free(pointer);
    }

    size_t liveBlocks() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_live.size();
    }
    // The live blocks allocated under the tag.
    size_t liveBlocksTagged(int32_t tag) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t n = 0;
        for (const auto& entry : m_liveTags) {
            n += entry.second == tag ? 1 : 0;
        }
        return n;
    }
    // The tag a live block was allocated under; -2 when the pointer names no live block.
    int32_t tagOf(const void* pointer) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_liveTags.find(const_cast<void*>(pointer));
        return found != m_liveTags.end() ? found->second : -2;
    }
    std::vector<Request> requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    void clearRequests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.clear();
    }
    // Allocations after the first n fail (-1: none fail).
    void failAfter(int n) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failFrom = n;
        m_allocations = 0;
    }

private:
    mutable std::mutex m_mutex;
    std::map<void*, size_t> m_live;
    std::map<void*, int32_t> m_liveTags;
    std::vector<Request> m_requests;
    int m_failFrom = -1;
    int m_allocations = 0;
};

class RecordingPhysicsOutputStream final : public PhysicsOutputStream {
public:
    struct Report {
        int32_t code;
        std::string message;
        std::string file;
        int32_t line;
    };

    void report(int32_t code, const char* message, const char* file, int32_t line) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        reports.push_back({code, message, file != nullptr ? file : "", line});
    }
    int32_t assertionFailed(const char* expression, const char* file, int32_t line) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        assertions.push_back({107, expression, file != nullptr ? file : "", line});
        return assertionAnswer;
    }
    void print(const char* message) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        printed.push_back(message);
    }

    std::vector<Report> reports;
    std::vector<Report> assertions;
    std::vector<std::string> printed;
    int32_t assertionAnswer = kAssertionContinue;

private:
    std::mutex m_mutex;
};

} // namespace vireo::physicssdk
