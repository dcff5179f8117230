#pragma once
// Ordered maps: red-black trees whose nodes come from labelled memory (label 49 unless the owner names one).

#include "core/memory/LabeledAllocator.h"

#include <functional>
#include <map>
#include <set>

namespace vireo {

template <typename Key, typename Value, MemoryLabel Label = kMemLabelTreeMapNodes,
          typename Compare = std::less<Key>>
using TreeMap = std::map<Key, Value, Compare, LabeledAllocator<std::pair<const Key, Value>, Label>>;

template <typename Key, MemoryLabel Label = kMemLabelTreeMapNodes, typename Compare = std::less<Key>>
using TreeSet = std::set<Key, Compare, LabeledAllocator<Key, Label>>;

} // namespace vireo
