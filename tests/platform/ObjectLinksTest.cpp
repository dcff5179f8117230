// Two-way object links (handles attached, moved and detached, peers linked and cleared, the last link
// moving into every hole with its other end kept right) and the welding of equal vertex positions (merges,
// no merge, signed zeros, an index past the vertices).
#include "platform/ObjectLinks.h"
#include "platform/VertexWelding.h"

#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

// Every link's other end points back at it.
void objectLinksTestExpectConsistent(const ObjectLinkArray& owner) {
    for (size_t i = 0; i < owner.links.size(); ++i) {
        const ObjectLink& link = owner.links[i];
        // The target is untyped, so backIndex has to be read first: kObjectLinkToHandle means the
        // target is a handle, any other value is a slot in another array's links.
        if (link.backIndex == kObjectLinkToHandle) {
            const auto* handle = static_cast<const ObjectLinkHandle*>(link.target);
            EXPECT_EQ(handle->owner, &owner);
            EXPECT_EQ(handle->index, static_cast<int32_t>(i));
        } else {
            const auto* peer = static_cast<const ObjectLinkArray*>(link.target);
            // Asserted because the next line indexes the peer with this value. A negative
            // backIndex turns into a huge size_t and fails here as well.
            ASSERT_LT(static_cast<size_t>(link.backIndex), peer->links.size());
            const ObjectLink& back = peer->links[static_cast<size_t>(link.backIndex)];
            EXPECT_EQ(back.target, &owner);
            EXPECT_EQ(back.backIndex, static_cast<int32_t>(i));
        }
    }
}

} // namespace

TEST(ObjectLinksTest, AttachingAHandleOfAnotherOwnerMovesItAndTheLastLinkFillsTheHole) {
    ObjectLinkArray first;
    ObjectLinkArray second;
    ObjectLinkHandle moving;
    ObjectLinkHandle staying;
    moving.attach(first);
    staying.attach(first);
    EXPECT_EQ(moving.index, 0);
    EXPECT_EQ(staying.index, 1);
    // The handle is still attached to first, so attach has to take it out of slot 0 there before
    // adding it to second. The staying handle then drops from index 1 to 0.
    moving.attach(second);
    EXPECT_EQ(moving.owner, &second);
    EXPECT_EQ(moving.index, 0);
    ASSERT_EQ(first.links.size(), 1u);
    EXPECT_EQ(staying.index, 0) << "the last link moved into the hole";
    objectLinksTestExpectConsistent(first);
    objectLinksTestExpectConsistent(second);
    moving.detach();
    EXPECT_EQ(moving.owner, nullptr);
    EXPECT_EQ(moving.index, -1);
    EXPECT_TRUE(second.links.empty());
    // A handle without an owner may be detached again; its index of -1 must not be used to reach
    // into an array.
    moving.detach();
}

TEST(ObjectLinksTest, PeersKeepTheirReciprocalLinksThroughRemovalsAndClearing) {
    ObjectLinkArray a;
    ObjectLinkArray b;
    ObjectLinkArray c;
    ObjectLinkHandle handle;
    linkObjects(a, b);
    // b gets a peer, a handle and a second peer in turn, so losing its link to a later leaves both
    // kinds of link to keep right.
    handle.attach(b);
    linkObjects(a, c);
    linkObjects(c, b);
    for (const ObjectLinkArray* owner : {&a, &b, &c}) {
        objectLinksTestExpectConsistent(*owner);
    }
    EXPECT_EQ(a.links.size(), 2u);
    EXPECT_EQ(b.links.size(), 3u);
    clearObjectLinks(a);
    EXPECT_TRUE(a.links.empty());
    EXPECT_EQ(b.links.size(), 2u) << "b lost its link to a";
    EXPECT_EQ(c.links.size(), 1u) << "c lost its link to a";
    // The counts alone would still match if a moved link left an old index at its other end.
    objectLinksTestExpectConsistent(b);
    objectLinksTestExpectConsistent(c);
    // c is never cleared itself: it loses its last link because b removes both ends.
    clearObjectLinks(b);
    EXPECT_EQ(handle.owner, nullptr) << "a cleared owner detaches its handles";
    EXPECT_TRUE(c.links.empty());
}

TEST(ObjectLinksTest, AnOwnerGoneAwayTakesItsLinksWithIt) {
    ObjectLinkArray kept;
    ObjectLinkHandle handle;
    {
        ObjectLinkArray gone;
        linkObjects(kept, gone);
        // Both ends of this link lie in the same array, so removing one end changes the very array
        // that is being emptied.
        linkObjects(gone, gone);
        handle.attach(gone);
    }
    // The inner scope destroyed gone while kept and the handle live on; a link left here would
    // point at a dead object.
    EXPECT_TRUE(kept.links.empty());
    EXPECT_EQ(handle.owner, nullptr);
}

TEST(VertexWeldingTest, EqualPositionsMergeAndIndicesFollowTheirKeptVertex) {
    const Vector3 a{1.0f, 2.0f, 3.0f};
    const Vector3 b{4.0f, 5.0f, 6.0f};
    struct Case {
        const char* name;
        std::vector<Vector3> positions;
        std::vector<uint16_t> indices;
        bool merged;
        size_t keptCount;
        // One entry for each original vertex, giving its place among the kept ones.
        std::vector<uint16_t> remap;
        std::vector<uint16_t> weldedIndices;
    };
    // In "b a b a" vertices 2 and 3 repeat 0 and 1, so the remap is 0 1 0 1 and the indices 3 2 1
    // 0 read through it become 1 0 1 0. Signed zeros compare equal but differ in their bits, so a
    // hash of the raw bits would keep them apart.
    Case cases[] = {
        {"a b a", {a, b, a}, {0, 1, 2}, true, 2, {0, 1, 0}, {0, 1, 0}},
        {"nothing equal", {a, b}, {1, 0, 1}, false, 2, {0, 1}, {1, 0, 1}},
        {"no vertices", {}, {}, false, 0, {}, {}},
        {"b a b a", {b, a, b, a}, {3, 2, 1, 0}, true, 2, {0, 1, 0, 1}, {1, 0, 1, 0}},
        {"signed zeros share a bucket",
         {{0.0f, 0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f}},
         {1, 0},
         true,
         1,
         {0, 0},
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DynamicArray<Vector3> positions;
        for (const Vector3& position : c.positions) {
            positions.push_back(position);
        }
        DynamicArray<uint16_t> indices;
        for (const uint16_t index : c.indices) {
            indices.push_back(index);
        }
        DynamicArray<uint16_t> remap;
        EXPECT_EQ(weldVertexPositions(positions, indices, remap), c.merged);
        ASSERT_EQ(positions.size(), c.keptCount);
        for (size_t i = 0; i < positions.size(); ++i) {
            // Comparing with the same place in the input works because each case lists its
            // distinct positions before any repeat. A case such as "a a b" would keep b at 1,
            // where the input has a.
            EXPECT_EQ(positions[i].x, c.positions[i].x) << "kept in their first order";
        }
        ASSERT_EQ(remap.size(), c.remap.size());
        for (size_t i = 0; i < remap.size(); ++i) {
            EXPECT_EQ(remap[i], c.remap[i]) << i;
        }
        ASSERT_EQ(indices.size(), c.weldedIndices.size());
        for (size_t i = 0; i < indices.size(); ++i) {
            EXPECT_EQ(indices[i], c.weldedIndices[i]) << i;
        }
    }
}

TEST(VertexWeldingTest, AnIndexPastTheVerticesIsReportedAndNothingChanges) {
    ReportCapture reports;
    // The two positions are equal and would merge if welding went ahead, so a size of 2 afterwards
    // shows that the bad index 7 was found first.
    DynamicArray<Vector3> positions{{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    DynamicArray<uint16_t> indices{0, 1, 7};
    DynamicArray<uint16_t> remap;
    EXPECT_FALSE(weldVertexPositions(positions, indices, remap));
    EXPECT_EQ(positions.size(), 2u);
    EXPECT_EQ(indices[2], 7);
    // False is also the result when nothing merges; the report is what tells a refused mesh from
    // that.
    EXPECT_TRUE(reports.contains("index names a vertex"));
}

} // namespace vireo
