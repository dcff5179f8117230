// Pooled, counted text nodes of the peer library.
#include "network/peer/SharedString.h"

#include "network/peer/BitStream.h"
#include "network/peer/PeerContainers.h"
#include "network/peer/PeerFoundation.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vireo {

struct SharedStringNode {
    Mutex lock;
    int32_t refCount = 0;
    uint32_t capacity = 0;
    char* heapText = nullptr;
    char* text = nullptr;
    char inlineText[SharedString::kInlineBytes] = {};
};

namespace {

constexpr uint32_t kSharedStringBatch = 128;
constexpr size_t kSharedStringFormatBytes = 8096;

// The free list and the nodes it ever made, released at process exit.
struct SharedStringPool {
    Mutex lock;
    NetList<SharedStringNode*> free;
    NetList<SharedStringNode*> all;
    ~SharedStringPool() {
        for (uint32_t i = 0; i < all.size(); ++i) {
            VIREO_PEER_FREE(all[i]->heapText);
            VIREO_PEER_DELETE(all[i]);
        }
    }
};

SharedStringPool& sharedStringPool() {
    static SharedStringPool pool;
    return pool;
}

SharedStringNode* sharedStringEmpty() {
    static SharedStringNode* const empty = [] {
        static SharedStringNode node;
        node.text = node.inlineText;
        return &node;
    }();
    return empty;
}

} // namespace

SharedString::SharedString() : m_node(sharedStringEmpty()) {}

SharedString::SharedString(const SharedString& other) : m_node(sharedStringEmpty()) {
    copyFrom(other);
}

SharedString& SharedString::operator=(const SharedString& other) {
    if (this != &other) {
        copyFrom(other);
    }
    return *this;
}

void SharedString::takeNode(uint32_t bytes) {
    SharedStringPool& pool = sharedStringPool();
    {
        MutexLock lock(pool.lock);
        if (pool.free.empty()) {
            for (uint32_t i = 0; i < kSharedStringBatch; ++i) {
                SharedStringNode* node = VIREO_PEER_NEW(SharedStringNode);
                pool.all.push(node);
                pool.free.push(node);
            }
        }
        m_node = pool.free[pool.free.size() - 1];
        pool.free.removeAt(pool.free.size() - 1);
    }
    m_node->refCount = 1;
    if (bytes > kInlineBytes) {
        m_node->capacity = bytes * 2;
        m_node->heapText = static_cast<char*>(VIREO_PEER_ALLOC(m_node->capacity));
        m_node->text = m_node->heapText;
    } else {
        m_node->capacity = kInlineBytes;
        m_node->text = m_node->inlineText;
    }
}

void SharedString::assign(const char* text) {
    release();
    if (text == nullptr || text[0] == '\0') {
        return;
    }
    const uint32_t bytes = uint32_t(std::strlen(text)) + 1;
    takeNode(bytes);
    std::memcpy(m_node->text, text, bytes);
}

void SharedString::format(const char* formatText, ...) {
    char buffer[kSharedStringFormatBytes];
    va_list arguments;
    va_start(arguments, formatText);
    std::vsnprintf(buffer, sizeof(buffer), formatText, arguments);
    va_end(arguments);
    buffer[sizeof(buffer) - 1] = '\0';
    assign(buffer);
}

void SharedString::copyFrom(const SharedString& other) {
    SharedStringNode* shared = other.m_node;
    if (shared == m_node) {
        return;
    }
    release();
    if (shared == sharedStringEmpty()) {
        return;
    }
    MutexLock lock(shared->lock);
    if (shared->refCount > 0) {
        ++shared->refCount;
        m_node = shared;
    }
}

void SharedString::release() {
    SharedStringNode* node = m_node;
    m_node = sharedStringEmpty();
    if (node == sharedStringEmpty()) {
        return;
    }
    bool last = false;
    {
        MutexLock lock(node->lock);
        last = --node->refCount == 0;
    }
    if (!last) {
        return;
    }
    VIREO_PEER_FREE(node->heapText);
    node->heapText = nullptr;
    node->text = nullptr;
    node->capacity = 0;
    SharedStringPool& pool = sharedStringPool();
    MutexLock lock(pool.lock);
    pool.free.push(node);
}

bool SharedString::transferIn(BitStream& stream) {
    release();
    uint16_t length = 0;
    if (!stream.takeValue(&length)) {
        return false;
    }
    if (length == 0) {
        stream.alignRead();
        return true;
    }
    takeNode(uint32_t(length) + 1);
    if (!stream.alignAndTakeBytes(m_node->text, length)) {
        release();
        return false;
    }
    m_node->text[length] = '\0';
    return true;
}

const char* SharedString::c_str() const {
    return m_node->text;
}
bool SharedString::isEmpty() const {
    return m_node == sharedStringEmpty();
}
uint32_t SharedString::capacity() const {
    return m_node->capacity;
}
int32_t SharedString::references() const {
    return m_node->refCount;
}

} // namespace vireo
