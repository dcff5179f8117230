#pragma once
// The peer library's ordered map: a B+ tree from unsigned 32-bit keys to pointers. Pages hold up to 16 keys
// (leaves their 16 values and links to the neighbouring leaves, inner pages 17 children); a full page splits
// in the middle, the lower page keeping 8 keys; a page left with fewer than 8 borrows from a neighbour
// holding more than 8 or merges with one. Leaves can be walked in key order from the first. No lock.
#include <cstdint>

namespace vireo {

struct OrderedMapPage {
    static constexpr uint32_t kKeys = 16;
    static constexpr uint32_t kLeast = 8;

    bool leaf = true;
    uint32_t count = 0;
    // One slot more than a page holds: an insertion overflows first, then the page splits.
    uint32_t keys[kKeys + 1] = {};
    void* values[kKeys + 1] = {};
    OrderedMapPage* children[kKeys + 2] = {};
    OrderedMapPage* next = nullptr;
    OrderedMapPage* previous = nullptr;
};

class OrderedMap {
public:
    OrderedMap();
    ~OrderedMap() { freePages(); }
    OrderedMap(const OrderedMap&) = delete;
    OrderedMap& operator=(const OrderedMap&) = delete;

    // False (nothing changes) when the key is present.
    bool insert(uint32_t key, void* value);
    // The stored value, or null when the key is absent.
    void* remove(uint32_t key);
    void* get(uint32_t key) const;
    bool contains(uint32_t key) const;
    uint32_t size() const { return m_size; }
    // Calls visit(key, value) for every entry in key order; visit must not change the map.
    template <typename Visit> void forEach(Visit visit) const {
        for (const OrderedMapPage* leaf = m_firstLeaf; leaf != nullptr; leaf = leaf->next) {
            for (uint32_t i = 0; i < leaf->count; ++i) {
                visit(leaf->keys[i], leaf->values[i]);
            }
        }
    }
    // The leftmost leaf; follow next for key order.
    const OrderedMapPage* firstLeaf() const { return m_firstLeaf; }
    const OrderedMapPage* root() const { return m_root; }
    // Frees every page.
    void clear();

private:
    struct Split {
        bool inserted = false;
        uint32_t upKey = 0;
        OrderedMapPage* right = nullptr;
    };
    Split insertInto(OrderedMapPage* page, uint32_t key, void* value);
    void* removeFrom(OrderedMapPage* page, uint32_t key, bool* found);
    void rebalance(OrderedMapPage* parent, uint32_t index);
    void merge(OrderedMapPage* parent, uint32_t separator);
    void refreshFirstLeaf();
    void freePages();

    OrderedMapPage* m_root = nullptr;
    OrderedMapPage* m_firstLeaf = nullptr;
    uint32_t m_size = 0;
};

} // namespace vireo
