// libFuzzer entry point for a scene's precomputed visibility data: the input is the stored block. It is
// loaded (either byte order) and checked; a block that loads is bound to a runtime and, when the runtime
// accepts its tables, walked from points inside and around its areas with every portal open and then
// closed. Damaged blocks must be refused or walked without reading outside the block or the lists.
// The seeds are rooms joined by doors, written by the tests' data writer in both byte orders.
#include "FuzzSupport.h"

#include "culling/VisibilityData.h"
#include "culling/VisibilityRuntime.h"
#include "support/VisibilityDataWriter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vireo {
namespace {

void visibilityFuzzWriteSeeds(FuzzSeeds& seeds) {
    VisibilityDataDescription rooms;
    for (int i = 0; i < 3; ++i) {
        const float x = static_cast<float>(i) * 10.0f;
        rooms.addObject({x + 4.0f, 0.0f, 4.0f}, {x + 6.0f, 2.0f, 6.0f}, i);
        VisibilityAreaDescription area;
        area.boxMin = {x, 0.0f, 0.0f};
        area.boxMax = {x + 10.0f, 5.0f, 10.0f};
        area.objects = {static_cast<uint32_t>(i)};
        if (i > 0) {
            area.portals.push_back({static_cast<uint32_t>(i - 1), {i - 1}, false});
        }
        if (i < 2) {
            area.portals.push_back({static_cast<uint32_t>(i + 1), {i}, i == 1});
        }
        rooms.areas.push_back(area);
    }
    rooms.portalSlots = {3, 4};
    for (bool swapped : {false, true}) {
        const std::vector<uint8_t> bytes = writeVisibilityData(rooms, swapped);
        seeds.add(swapped ? "three-rooms-swapped" : "three-rooms", bytes.data(), bytes.size());
    }
}

void visibilityFuzzWalk(VisibilityRuntime* runtime, const Vector3& camera) {
    int32_t visible[64];
    int32_t areas[64];
    ResultList visibleList{visible, 64, 0};
    ResultList areaList{areas, 64, 0};
    VisibilityResultSet results{&visibleList, &areaList};
    QueryView view;
    view.init();
    view.cameraPosition = camera;
    const int32_t status = runVisibilityQuery(runtime, 0, results, view);
    if (status == kQueryOk && (visibleList.count > 64 || areaList.count > 64)) {
        __builtin_trap(); // an overflow is answered as out of space
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::visibilityFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    VisibilityData* block = loadVisibilityDataFromMemory(data, size);
    if (block == nullptr) {
        return 0;
    }
    if (checkVisibilityData(block) == kVisibilityDataOk) {
        std::vector<uint8_t> memory(kVisibilityRuntimeBlockBytes);
        VisibilityRuntime* runtime = createVisibilityRuntime(memory.data(), block);
        if (runtime->data != nullptr) {
            std::vector<uint32_t> mask((block->portalMaskBytes() + 3) / 4 + 1, 0xFFFFFFFFu);
            BitSetView view;
            view.attach(mask.data(), block->portalMaskBytes(), true);
            VisibilityRuntime::setPortalMask(runtime, view);
            for (float x : {-1.0f, 5.0f, 15.0f, 25.0f}) {
                visibilityFuzzWalk(runtime, {x, 1.0f, 5.0f});
            }
            for (uint32_t p = 0; p < block->portalCount() && p < 64; ++p) {
                view.setBit(p, false);
            }
            visibilityFuzzWalk(runtime, {5.0f, 1.0f, 5.0f});
        }
    }
    releaseVisibilityData(block);
    return 0;
}
