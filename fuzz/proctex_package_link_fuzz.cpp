// libFuzzer entry point for the procedural package linker: the input is one stored package, added with
// linkerAddPackageData, every output selected, then linked with linkerWriteResult (for a little-endian
// and a big-endian target, with merging on). Damaged packages must be refused when added or abandoned
// with a message when written, never read outside the package copy or the document, never loop without
// end, and never allocate more than a small multiple of the package's size. The seeds are the tests'
// sample package (nodes of several kinds, programs, stored pixels, a key list), a plain package and image
// nodes of crafted size exponents and layouts (above, at and below the runtime's largest image, a small
// one with its pixels).
#include "FuzzSupport.h"

#include "proctex/linker/PackageLinker.h"
#include "support/ProctexTestPackages.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

void proctexLinkFuzzWriteSeeds(FuzzSeeds& seeds) {
    std::vector<uint8_t> sample = test::proctexSamplePackage(7);
    seeds.add("sample", sample.data(), sample.size());
    std::vector<uint8_t> plain = test::proctexPlainPackage({1, 2}, {{0, 5}, {3, 6}}, 3);
    seeds.add("plain", plain.data(), plain.size());
    struct CraftedBitmap {
        const char* name;
        uint32_t log2Width, log2Height, source;
        bool colour, wide;
        uint32_t storedBytes;
    };
    static constexpr CraftedBitmap kCrafted[] = {
        {"bitmap-15-15-grey", 15, 15, test::kProctexBitmapGrey8, false, false, 0},
        {"bitmap-14-15-grey-into-wide-colour", 14, 15, test::kProctexBitmapGrey8, true, true, 0},
        {"bitmap-13-12-rgb", 13, 12, test::kProctexBitmapRgb8, true, false, 0},
        {"bitmap-12-12-rgba-wide", 12, 12, test::kProctexBitmapRgba8, true, true, 0},
        {"bitmap-2-2-grey-into-wide-colour", 2, 2, test::kProctexBitmapGrey8, true, true, 16},
        {"bitmap-2-3-grey16", 2, 3, test::kProctexBitmapGrey16, false, true, 64},
    };
    for (const CraftedBitmap& c : kCrafted) {
        std::vector<uint8_t> pixels(c.storedBytes, 0x5A);
        std::vector<uint8_t> package =
            test::proctexBitmapPackage(c.log2Width, c.log2Height, c.source, c.colour, c.wide, pixels);
        seeds.add(c.name, package.data(), package.size());
    }
}

void proctexLinkFuzzOnce(const uint8_t* bytes, uint32_t size, int32_t platform) {
    PackageLinker* linker = nullptr;
    LinkJob* job = nullptr;
    linkerCreate(&linker, kLinkerInterfaceVersion, platform);
    linkerCreateJob(&job, linker);
    if (linkerAddPackageData(job, bytes, size) == kLinkOk && job->context() != nullptr) {
        linkerSelectOutput(job, kSelectDeselectAll, 0);
        LinkVector<uint32_t> ids;
        for (const PackageGraph& graph : job->context()->graphs()) {
            ids.insert(ids.end(), graph.interface.outputs.begin(), graph.interface.outputs.end());
        }
        for (uint32_t id : ids) {
            linkerSelectOutput(job, kSelectSelect, id);
        }
    }
    const uint8_t* data = nullptr;
    uint32_t written = 0;
    linkerWriteResult(job, &data, &written);
    linkerReleaseJob(job);
    linkerRelease(linker);
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::proctexLinkFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > 0xFFFFFFFFu) {
        return 0;
    }
    // An exactly sized copy from the C allocator, whose blocks the address sanitizer guards; the document
    // of a single piece is read in place from it.
    uint8_t* package = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    std::memcpy(package, data, size);
    proctexLinkFuzzOnce(package, static_cast<uint32_t>(size), 19);
    proctexLinkFuzzOnce(package, static_cast<uint32_t>(size), 5);
    std::free(package);
    return 0;
}
