// The peer library's B+ tree.
#include "network/peer/OrderedMap.h"

#include "network/peer/PeerContainers.h"
#include "network/peer/PeerFoundation.h"

namespace vireo {

namespace {

// The first index whose key is not below the key.
uint32_t orderedLowerBound(const OrderedMapPage* page, uint32_t key) {
    uint32_t lo = 0;
    uint32_t hi = page->count;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (page->keys[mid] < key) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// The child of an inner page that holds the key: keys equal to a separator live right of it.
uint32_t orderedChildIndex(const OrderedMapPage* page, uint32_t key) {
    uint32_t index = orderedLowerBound(page, key);
    if (index < page->count && page->keys[index] == key) {
        ++index;
    }
    return index;
}

} // namespace

OrderedMap::OrderedMap() {
    m_root = VIREO_PEER_NEW(OrderedMapPage);
    m_firstLeaf = m_root;
}

void OrderedMap::refreshFirstLeaf() {
    OrderedMapPage* page = m_root;
    while (!page->leaf) {
        page = page->children[0];
    }
    m_firstLeaf = page;
}

bool OrderedMap::insert(uint32_t key, void* value) {
    const Split split = insertInto(m_root, key, value);
    if (!split.inserted) {
        return false;
    }
    if (split.right != nullptr) {
        OrderedMapPage* root = VIREO_PEER_NEW(OrderedMapPage);
        root->leaf = false;
        root->count = 1;
        root->keys[0] = split.upKey;
        root->children[0] = m_root;
        root->children[1] = split.right;
        m_root = root;
    }
    ++m_size;
    return true;
}

OrderedMap::Split OrderedMap::insertInto(OrderedMapPage* page, uint32_t key, void* value) {
    Split result;
    if (page->leaf) {
        const uint32_t at = orderedLowerBound(page, key);
        if (at < page->count && page->keys[at] == key) {
            return result;
        }
        for (uint32_t i = page->count; i > at; --i) {
            page->keys[i] = page->keys[i - 1];
            page->values[i] = page->values[i - 1];
        }
        page->keys[at] = key;
        page->values[at] = value;
        ++page->count;
        result.inserted = true;
        if (page->count <= OrderedMapPage::kKeys) {
            return result;
        }
        // 17 keys: the lower page keeps 8, the new right leaf takes 9 and its first key goes up.
        OrderedMapPage* right = VIREO_PEER_NEW(OrderedMapPage);
        right->count = page->count - OrderedMapPage::kLeast;
        for (uint32_t i = 0; i < right->count; ++i) {
            right->keys[i] = page->keys[OrderedMapPage::kLeast + i];
            right->values[i] = page->values[OrderedMapPage::kLeast + i];
        }
        page->count = OrderedMapPage::kLeast;
        right->next = page->next;
        right->previous = page;
        if (page->next != nullptr) {
            page->next->previous = right;
        }
        page->next = right;
        result.upKey = right->keys[0];
        result.right = right;
        return result;
    }
    const uint32_t index = orderedChildIndex(page, key);
    const Split below = insertInto(page->children[index], key, value);
    result.inserted = below.inserted;
    if (below.right == nullptr) {
        return result;
    }
    for (uint32_t i = page->count; i > index; --i) {
        page->keys[i] = page->keys[i - 1];
        page->children[i + 1] = page->children[i];
    }
    page->keys[index] = below.upKey;
    page->children[index + 1] = below.right;
    ++page->count;
    if (page->count <= OrderedMapPage::kKeys) {
        return result;
    }
    // 17 keys: 8 stay, the ninth moves up, 8 go right with their 9 children.
    OrderedMapPage* right = VIREO_PEER_NEW(OrderedMapPage);
    right->leaf = false;
    right->count = page->count - OrderedMapPage::kLeast - 1;
    for (uint32_t i = 0; i < right->count; ++i) {
        right->keys[i] = page->keys[OrderedMapPage::kLeast + 1 + i];
    }
    for (uint32_t i = 0; i <= right->count; ++i) {
        right->children[i] = page->children[OrderedMapPage::kLeast + 1 + i];
    }
    result.upKey = page->keys[OrderedMapPage::kLeast];
    page->count = OrderedMapPage::kLeast;
    result.right = right;
    return result;
}

void* OrderedMap::get(uint32_t key) const {
    const OrderedMapPage* page = m_root;
    while (!page->leaf) {
        page = page->children[orderedChildIndex(page, key)];
    }
    const uint32_t at = orderedLowerBound(page, key);
    return at < page->count && page->keys[at] == key ? page->values[at] : nullptr;
}

bool OrderedMap::contains(uint32_t key) const {
    const OrderedMapPage* page = m_root;
    while (!page->leaf) {
        page = page->children[orderedChildIndex(page, key)];
    }
    const uint32_t at = orderedLowerBound(page, key);
    return at < page->count && page->keys[at] == key;
}

void* OrderedMap::remove(uint32_t key) {
    bool found = false;
    void* value = removeFrom(m_root, key, &found);
    if (!found) {
        return nullptr;
    }
    --m_size;
    if (!m_root->leaf && m_root->count == 0) {
        OrderedMapPage* old = m_root;
        m_root = old->children[0];
        VIREO_PEER_DELETE(old);
    }
    refreshFirstLeaf();
    return value;
}

void* OrderedMap::removeFrom(OrderedMapPage* page, uint32_t key, bool* found) {
    if (page->leaf) {
        const uint32_t at = orderedLowerBound(page, key);
        if (at >= page->count || page->keys[at] != key) {
            return nullptr;
        }
        void* value = page->values[at];
        for (uint32_t i = at + 1; i < page->count; ++i) {
            page->keys[i - 1] = page->keys[i];
            page->values[i - 1] = page->values[i];
        }
        --page->count;
        *found = true;
        return value;
    }
    const uint32_t index = orderedChildIndex(page, key);
    void* value = removeFrom(page->children[index], key, found);
    if (*found && page->children[index]->count < OrderedMapPage::kLeast) {
        rebalance(page, index);
    }
    return value;
}

void OrderedMap::rebalance(OrderedMapPage* parent, uint32_t index) {
    OrderedMapPage* child = parent->children[index];
    OrderedMapPage* left = index > 0 ? parent->children[index - 1] : nullptr;
    OrderedMapPage* right = index < parent->count ? parent->children[index + 1] : nullptr;
    if (left != nullptr && left->count > OrderedMapPage::kLeast) {
        for (uint32_t i = child->count; i > 0; --i) {
            child->keys[i] = child->keys[i - 1];
            child->values[i] = child->values[i - 1];
        }
        if (child->leaf) {
            child->keys[0] = left->keys[left->count - 1];
            child->values[0] = left->values[left->count - 1];
            parent->keys[index - 1] = child->keys[0];
        } else {
            for (uint32_t i = child->count + 1; i > 0; --i) {
                child->children[i] = child->children[i - 1];
            }
            child->keys[0] = parent->keys[index - 1];
            child->children[0] = left->children[left->count];
            parent->keys[index - 1] = left->keys[left->count - 1];
        }
        ++child->count;
        --left->count;
        return;
    }
    if (right != nullptr && right->count > OrderedMapPage::kLeast) {
        if (child->leaf) {
            child->keys[child->count] = right->keys[0];
            child->values[child->count] = right->values[0];
        } else {
            child->keys[child->count] = parent->keys[index];
            child->children[child->count + 1] = right->children[0];
        }
        ++child->count;
        const uint32_t moved = right->keys[0];
        for (uint32_t i = 1; i < right->count; ++i) {
            right->keys[i - 1] = right->keys[i];
            right->values[i - 1] = right->values[i];
        }
        if (!right->leaf) {
            for (uint32_t i = 1; i <= right->count; ++i) {
                right->children[i - 1] = right->children[i];
            }
        }
        --right->count;
        parent->keys[index] = right->leaf ? right->keys[0] : moved;
        return;
    }
    merge(parent, right != nullptr ? index : index - 1);
}

// Merges the children on both sides of the separator into the left one.
void OrderedMap::merge(OrderedMapPage* parent, uint32_t separator) {
    OrderedMapPage* left = parent->children[separator];
    OrderedMapPage* right = parent->children[separator + 1];
    if (left->leaf) {
        for (uint32_t i = 0; i < right->count; ++i) {
            left->keys[left->count + i] = right->keys[i];
            left->values[left->count + i] = right->values[i];
        }
        left->count += right->count;
        left->next = right->next;
        if (right->next != nullptr) {
            right->next->previous = left;
        }
    } else {
        left->keys[left->count] = parent->keys[separator];
        for (uint32_t i = 0; i < right->count; ++i) {
            left->keys[left->count + 1 + i] = right->keys[i];
        }
        for (uint32_t i = 0; i <= right->count; ++i) {
            left->children[left->count + 1 + i] = right->children[i];
        }
        left->count += right->count + 1;
    }
    for (uint32_t i = separator + 1; i < parent->count; ++i) {
        parent->keys[i - 1] = parent->keys[i];
        parent->children[i] = parent->children[i + 1];
    }
    --parent->count;
    VIREO_PEER_DELETE(right);
}

void OrderedMap::clear() {
    freePages();
    m_root = VIREO_PEER_NEW(OrderedMapPage);
    m_firstLeaf = m_root;
    m_size = 0;
}

void OrderedMap::freePages() {
    CircularQueue<OrderedMapPage*> pending;
    pending.push(m_root);
    while (!pending.empty()) {
        OrderedMapPage* page = pending.pop();
        if (!page->leaf) {
            for (uint32_t i = 0; i <= page->count; ++i) {
                pending.push(page->children[i]);
            }
        }
        VIREO_PEER_DELETE(page);
    }
    m_root = nullptr;
    m_firstLeaf = nullptr;
}

} // namespace vireo
