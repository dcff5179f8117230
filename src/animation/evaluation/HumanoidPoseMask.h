#pragma once
// The mask of the parts of a humanoid pose: the root, the 52 body values, the four limb goals and the two
// hands, one bit each (59 bits in two words). Bits 59-63 are never set or read.

#include <cstdint>

namespace vireo {

// Which parts of a humanoid pose an operation touches: bit 0 the root, bits 1-52 the body values, 53-56 the
// goals, 57 and 58 the hands; bit n lies in word n / 32.
struct HumanoidPoseMask {
    uint32_t words[2] = {0, 0};

    bool test(uint32_t bit) const { return bit < kDefinedBits && (words[bit / 32] >> (bit % 32) & 1u) != 0; }
    void set(uint32_t bit) {
        if (bit < kDefinedBits) {
            words[bit / 32] |= 1u << (bit % 32);
        }
    }
    bool selectsRoot() const { return test(kRootBit); }
    // Every defined bit: word 0 all ones, word 1 bits 32-58.
    void setFull() {
        words[0] = 0xFFFFFFFFu;
        words[1] = 0x07FFFFFFu;
    }
    bool isFull() const { return words[0] == 0xFFFFFFFFu && words[1] == 0x07FFFFFFu; }
    // Bits 19 to 34 (values 18-33, both eight-value groups) all set.
    bool hasValues18To33() const {
        for (uint32_t bit = kFirstBodyValueBit + 18; bit <= kFirstBodyValueBit + 33; ++bit) {
            if (!test(bit)) {
                return false;
            }
        }
        return true;
    }

    static constexpr uint32_t kRootBit = 0;
    static constexpr uint32_t kFirstBodyValueBit = 1;
    static constexpr uint32_t kFirstGoalBit = 53;
    static constexpr uint32_t kFirstHandBit = 57;
    static constexpr uint32_t kDefinedBits = 59;
};

} // namespace vireo
