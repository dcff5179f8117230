#include "core/strings/SharedText.h"

#include "core/memory/MemoryManager.h"

#include <atomic>
#include <cstring>

namespace vireo {

namespace {

// Names that many objects carry; pointing at them costs no allocation. A handle tells a preset from a
// heap text by bit 0, so each preset lives in aligned storage: a plain string literal may start at an
// odd address (the optimiser packs them), and a handle to it would then read as a heap text.
struct alignas(8) SharedTextPreset {
    char characters[24];
};
const SharedTextPreset kSharedTextPresetStorage[] = {
    {""}, {"Main Camera"}, {"Camera"}, {"Light"}, {"Directional Light"}};
const char* const kSharedTextPresets[] = {
    kSharedTextPresetStorage[0].characters, kSharedTextPresetStorage[1].characters,
    kSharedTextPresetStorage[2].characters, kSharedTextPresetStorage[3].characters,
    kSharedTextPresetStorage[4].characters};
static_assert(sizeof(kSharedTextPresets) / sizeof(kSharedTextPresets[0]) ==
                  sizeof(kSharedTextPresetStorage) / sizeof(kSharedTextPresetStorage[0]),
              "one pointer per preset text");
constexpr uint32_t kSharedTextPresetCount = sizeof(kSharedTextPresets) / sizeof(kSharedTextPresets[0]);

// The header before the characters of a heap text: count in the low half, label in the high half.
struct SharedTextHeader {
    std::atomic<uint32_t> word;
};
static_assert(sizeof(SharedTextHeader) == 4, "the header of a heap text is 4 bytes");

constexpr uint32_t kSharedTextCountMask = 0xffffu;

SharedTextHeader* sharedTextHeaderOf(uintptr_t handle) {
    return reinterpret_cast<SharedTextHeader*>(handle & ~static_cast<uintptr_t>(1));
}

} // namespace

const char* const* getSharedTextPresets(uint32_t* countOut) {
    if (countOut != nullptr) {
        *countOut = kSharedTextPresetCount;
    }
    return kSharedTextPresets;
}

const char* SharedText::c_str() const {
    if (handle == 0) {
        return kSharedTextPresets[0];
    }
    if ((handle & 1u) == 0) {
        return reinterpret_cast<const char*>(handle);
    }
    return reinterpret_cast<const char*>(handle & ~static_cast<uintptr_t>(1)) + sizeof(SharedTextHeader);
}

uint32_t SharedText::getReferenceCount() const {
    if (!isHeapText()) {
        return 0;
    }
    return sharedTextHeaderOf(handle)->word.load(std::memory_order_relaxed) & kSharedTextCountMask;
}

void SharedText::release() {
    if ((handle & 1u) != 0) {
        SharedTextHeader* header = sharedTextHeaderOf(handle);
        // The label never changes, so the count can be decremented on the whole word.
        const uint32_t old = header->word.fetch_sub(1, std::memory_order_acq_rel);
        if ((old & kSharedTextCountMask) == 1) {
            const MemoryLabel label = static_cast<MemoryLabel>(old >> 16);
            header->word.~atomic();
            freeLabeled(header, label);
        }
    }
    handle = 0;
}

void SharedText::assignEmpty() {
    release();
    handle = reinterpret_cast<uintptr_t>(kSharedTextPresets[0]);
}

void SharedText::assign(const char* text, MemoryLabel label) {
    if (text == nullptr) {
        text = "";
    }
    for (uint32_t i = 0; i < kSharedTextPresetCount; ++i) {
        if (std::strcmp(kSharedTextPresets[i], text) == 0) {
            release();
            handle = reinterpret_cast<uintptr_t>(kSharedTextPresets[i]);
            return;
        }
    }
    // Copy before releasing: text may point into the text this handle holds.
    const size_t length = std::strlen(text);
    void* block = allocateLabeled(sizeof(SharedTextHeader) + length + 1, 4, label, 0, __FILE__, __LINE__);
    auto* header = new (block) SharedTextHeader;
    header->word.store(1u | (static_cast<uint32_t>(label) << 16), std::memory_order_relaxed);
    char* characters = static_cast<char*>(block) + sizeof(SharedTextHeader);
    std::memcpy(characters, text, length + 1);
    release();
    handle = reinterpret_cast<uintptr_t>(block) | 1u;
}

void SharedText::copy(const SharedText& other) {
    if (other.handle == handle) {
        return;
    }
    if (!other.isHeapText()) {
        release();
        handle = other.handle;
        return;
    }
    SharedTextHeader* header = sharedTextHeaderOf(other.handle);
    uint32_t word = header->word.load(std::memory_order_relaxed);
    // A count at its 16-bit limit cannot be raised: such a copy gets a text of its own.
    while (true) {
        if ((word & kSharedTextCountMask) == kSharedTextCountMask) {
            const MemoryLabel label = static_cast<MemoryLabel>(word >> 16);
            assign(other.c_str(), label);
            return;
        }
        if (header->word.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel)) {
            break;
        }
    }
    release();
    handle = other.handle;
}

} // namespace vireo
