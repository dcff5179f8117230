/*
 * Numbers allocators from 1 upwards through an atomic counter and sorts block sizes into
 * power-of-two histogram classes.
 */
#include "core/memory/Allocator.h"

#include <atomic>

namespace vireo {

namespace {
std::atomic<int32_t> g_allocatorIdCounter{0};
} // namespace

Allocator::Allocator(const char* name) : m_name(name), m_id(g_allocatorIdCounter.fetch_add(1) + 1) {}

Allocator::~Allocator() = default;

void Allocator::clearCounts(uint32_t* counts, int n) {
    for (int i = 0; i < n; ++i) {
        counts[i] = 0;
    }
}

int Allocator::sizeClassOf(size_t bytes, int n) {
    // Zero bypasses __builtin_clzll, whose result is undefined for it; 100 bytes gives 63 - 57 =
    // 6.
    int k = bytes == 0 ? 0 : 63 - __builtin_clzll(static_cast<unsigned long long>(bytes));
    return k < n - 1 ? k : n - 1;
}

} // namespace vireo
