// libFuzzer entry point for a scene's precomputed visibility data: the input is the stored block. It is
// loaded (either byte order) and checked; a block that loads is bound to a runtime and, when the runtime
// accepts its layout, the main query runs on it from cameras inside and around the rooms of the seeds,
// looking both ways along x, with every portal open and then closed, and boxes are tested against the depth
// target it leaves. Damaged blocks must be refused or queried without reading outside the block, the
// runtime's block or the lists, and a successful query never reports more entries than it counted.
// The seeds are rooms joined by arches and doors, written by the tests' data writer in both byte orders, and
// two reshaped blocks: a cell naming billions of objects in runs of 2^31 - 1 without object boxes, and a top
// tree all of whose nodes name one zone whose cells share one item range.
#include "FuzzSupport.h"

#include "culling/VisibilityData.h"
#include "culling/VisibilityQuery.h"
#include "culling/VisibilityRuntime.h"
#include "support/VisibilityDataWriter.h"
#include "support/VisibilityTestViews.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vireo {
namespace {

void visibilityFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (bool twoCells : {false, true}) {
        VisibilityRoomsDescription rooms;
        rooms.bounds = {0.0f, 10.0f, 20.0f, 30.0f};
        rooms.crossMax[0] = 5.0f;
        rooms.crossMax[1] = 10.0f;
        rooms.twoCellsPerRoom = twoCells;
        for (int i = 0; i < 2; ++i) {
            VisibilityDoorwayDescription doorway;
            doorway.openingMax[0] = 3.0f;
            doorway.openingMin[1] = 4.0f;
            doorway.openingMax[1] = 6.0f;
            doorway.door = i;
            rooms.doorways.push_back(doorway);
        }
        for (uint32_t i = 0; i < 3; ++i) {
            const float x = static_cast<float>(i) * 10.0f;
            rooms.addObject({x + 4.0f, 0.0f, 4.0f}, {x + 6.0f, 2.0f, 6.0f}, {i});
        }
        rooms.portalSlots = {3, 4};
        for (bool swapped : {false, true}) {
            const std::vector<uint8_t> bytes = writeVisibilityData(describeVisibilityRooms(rooms), swapped);
            seeds.add(twoCells ? (swapped ? "rooms-two-cells-swapped" : "rooms-two-cells")
                               : (swapped ? "rooms-swapped" : "rooms"),
                      bytes.data(), bytes.size());
        }
        const std::vector<uint8_t> native = writeVisibilityData(describeVisibilityRooms(rooms));
        if (!twoCells) {
            // No object boxes and a cell naming billions of objects in runs of 2^31 - 1.
            const uint32_t most = 0x7FFFFFFFu;
            const std::vector<uint8_t> runs = withVisibilityObjectRuns(
                native, {{0, most}, {0, most}, {0, most}}, 31, 31, 0xFFFFFFFFu, 0, 0xFFFFFFF0u);
            seeds.add("runs-of-billions", runs.data(), runs.size());
        } else {
            // Every node of a larger top tree naming one zone whose two cells share a range of items.
            const std::vector<uint8_t> shared =
                withVisibilityZoneOfEveryNode(native, 31, 40, 0, 40, 10, 20, -1);
            if (!shared.empty()) {
                seeds.add("zone-of-every-node", shared.data(), shared.size());
            }
        }
    }
}

void visibilityFuzzQuery(VisibilityRuntime* runtime, const float* eye, float direction) {
    int32_t visible[64];
    int32_t areas[64];
    ResultList visibleList{visible, 64, 0};
    ResultList areaList{areas, 64, 0};
    std::vector<uint8_t> depthMemory(kDepthTargetBlockBytes);
    DepthTarget* depth = DepthTarget::init(depthMemory.data());
    VisibilityResultSet results;
    VisibilityResultSet::init(&results, &visibleList, depth);
    VisibilityResultSet::setObjectList(&results, &areaList);
    const float forward[3] = {direction, 0.0f, 0.01f};
    const VisibilityTestCamera camera = visibilityLookCamera(eye, forward, 60.0f, 0.1f, 100.0f);
    QueryView view;
    QueryView::init(&view);
    QueryView::setCamera(&view, camera.clip, camera.eye, 0, 1);
    const int32_t status =
        runVisibilityQuery(runtime, kQueryFlagNearQuadStart, &results, &view, 0.0f, 0.0f, nullptr, 0, 1);
    if (status == kQueryOk && (visibleList.count > 64 || areaList.count > 64)) {
        __builtin_trap(); // an overflow is answered as out of space
    }
    const float low[3] = {eye[0] + 3.0f, 0.0f, 4.0f}, high[3] = {eye[0] + 4.0f, 1.0f, 5.0f};
    (void)testVisibilityGuarded(depth, low, high, 1);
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
                const float eye[3] = {x, 1.0f, 5.0f};
                visibilityFuzzQuery(runtime, eye, 1.0f);
                visibilityFuzzQuery(runtime, eye, -1.0f);
            }
            for (uint32_t p = 0; p < block->portalCount() && p < 64; ++p) {
                view.setBit(p, false);
            }
            const float eye[3] = {5.0f, 1.0f, 5.0f};
            visibilityFuzzQuery(runtime, eye, 1.0f);
        }
    }
    releaseVisibilityData(block);
    return 0;
}
