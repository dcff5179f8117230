// libFuzzer entry point for the contact stream a scene hands the engine's contact report with each
// reported actor pair (physics-sdk/public/SceneReports.h), as the report's walk reads it
// (walkContactStream, physics/PhysicsReports.h): the input's whole 32-bit words, in the machine's byte
// order, are the stream, held in a buffer of exactly that many words. The walk hands on each point with
// its shape references; it never follows them.
// Property: nothing is read outside the words; the walk visits the same points, with the same positions,
// normals and references, as a plain reading of the layout that stops at the first count running past
// the words, and it answers the stream whole exactly when that reading used every word.
#include "FuzzSupport.h"

#include "physics-sdk/public/SceneReports.h"
#include "physics/PhysicsReports.h"

#include <cstring>
#include <vector>

namespace vireo {
namespace {

using namespace physicssdk;

struct ContactStreamFuzzPoint {
    const void* shapes[2];
    uint32_t words[6]; // position and normal, as bits
};

void contactStreamFuzzKeep(void* context, const ContactStreamPoint& point) {
    ContactStreamFuzzPoint kept{{point.shapes[0], point.shapes[1]}, {}};
    std::memcpy(kept.words, &point.position, 3 * sizeof(uint32_t));
    std::memcpy(kept.words + 3, &point.normal, 3 * sizeof(uint32_t));
    static_cast<std::vector<ContactStreamFuzzPoint>*>(context)->push_back(kept);
}

// The plain reading: every field in order, each checked against the words left before it is read.
bool contactStreamFuzzModel(const std::vector<uint32_t>& w, std::vector<ContactStreamFuzzPoint>& out) {
    if (w.empty()) {
        return true;
    }
    size_t at = 1;
    const auto left = [&](size_t n) { return at + n <= w.size(); };
    for (uint32_t pair = 0; pair < w[0]; ++pair) {
        if (!left(5)) {
            return false;
        }
        const uint32_t flags = w[at + 4] >> 16;
        const void* shapes[2] = {
            (flags & kContactPairFirstRemoved) != 0 ? nullptr : readContactShapeReference(&w[at]),
            (flags & kContactPairSecondRemoved) != 0 ? nullptr : readContactShapeReference(&w[at + 2])};
        const uint32_t patches = w[at + 4] & 0xFFFFu;
        at += 5;
        for (uint32_t patch = 0; patch < patches; ++patch) {
            if (!left(4)) {
                return false;
            }
            const size_t normal = at;
            const uint32_t points = w[at + 3];
            at += 4;
            for (uint32_t i = 0; i < points; ++i) {
                if (!left(4)) {
                    return false;
                }
                ContactStreamFuzzPoint point{
                    {shapes[0], shapes[1]},
                    {w[at], w[at + 1], w[at + 2], w[normal], w[normal + 1], w[normal + 2]}};
                size_t tail = (flags & kContactPairPointForces) != 0 ? 1 : 0;
                if ((flags & kContactPairFeatures) != 0) {
                    tail += (w[at + 3] & kContactSeparationWideFeatures) != 0 ? 2 : 1;
                }
                at += 4;
                if (!left(tail)) {
                    return false;
                }
                at += tail;
                out.push_back(point);
            }
        }
    }
    return at == w.size();
}

void contactStreamFuzzPushVector(std::vector<uint32_t>& words, float x, float y, float z) {
    for (float f : {x, y, z}) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof(bits));
        words.push_back(bits);
    }
}

void contactStreamFuzzWriteSeeds(FuzzSeeds& seeds) {
    // Two shape pairs: one plain with two patches, one with forces and wide features.
    std::vector<uint32_t> words{2};
    for (uint32_t flags : {0u, kContactPairPointForces | kContactPairFeatures}) {
        words.insert(words.end(), {0x10u, 0x1u, 0x20u, 0x3u});
        words.push_back((flags << kContactPairFlagShift) | 2u);
        for (int patch = 0; patch < 2; ++patch) {
            contactStreamFuzzPushVector(words, 0.0f, 1.0f, 0.0f);
            words.push_back(2);
            for (int point = 0; point < 2; ++point) {
                contactStreamFuzzPushVector(words, float(point), 0.0f, float(patch));
                words.push_back(flags != 0 && point == 1 ? kContactSeparationWideFeatures : 0u);
                if (flags != 0) {
                    words.push_back(0);
                    words.push_back(5);
                    if (point == 1) {
                        words.push_back(0x10000);
                    }
                }
            }
        }
    }
    seeds.add("two-pairs", words.data(), words.size() * sizeof(uint32_t));
    const uint32_t removed[] = {
        1, 0x10, 0x1, 0x20, 0x3, (kContactPairSecondRemoved << kContactPairFlagShift) | 1, 0, 0, 0,
        1, 0,    0,   0,    0};
    seeds.add("removed-shape", removed, sizeof(removed));
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::contactStreamFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 16)) {
        return 0;
    }
    // Exactly the whole words: a read past them leaves the buffer.
    std::vector<uint32_t> words(size / sizeof(uint32_t));
    if (!words.empty()) {
        std::memcpy(words.data(), data, words.size() * sizeof(uint32_t));
    }
    words.shrink_to_fit();
    std::vector<ContactStreamFuzzPoint> walked;
    const bool whole = walkContactStream(words.empty() ? nullptr : words.data(),
                                         static_cast<uint32_t>(words.size()), contactStreamFuzzKeep, &walked);
    std::vector<ContactStreamFuzzPoint> modelled;
    const bool modelWhole = contactStreamFuzzModel(words, modelled);
    if (whole != modelWhole || walked.size() != modelled.size() || walked.size() > words.size() / 4) {
        __builtin_trap();
    }
    for (size_t i = 0; i < walked.size(); ++i) {
        if (walked[i].shapes[0] != modelled[i].shapes[0] || walked[i].shapes[1] != modelled[i].shapes[1] ||
            std::memcmp(walked[i].words, modelled[i].words, sizeof(walked[i].words)) != 0) {
            __builtin_trap();
        }
    }
    return 0;
}
