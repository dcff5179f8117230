// Covers the scene core's callback delivery: pair notifications reach the pair-notification callback in
// order with each object's scene-interface object, then the event stream follows; the stream's records
// (with and without extra bytes, padded to whole words) parse back to the leading word, the user words and
// the data the test fed in; both lists are emptied whether or not a callback is set; a record that runs
// past the stream's end is reported (code 4) and ends the walk after the whole records before it.

#include "physics-sdk/scenecore/SceneCallbacks.h"
#include "GeometryTestScene.h"
#include "physics-sdk/foundation/PhysicsErrors.h"

#include <cstring>
#include <string>
#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

struct NamedObject final : NotifiedObject {
    explicit NamedObject(void* object) : interfaceObject(object) {}
    void* getInterfaceObject() const override { return interfaceObject; }
    void* interfaceObject;
};

struct DeliveryLog {
    std::vector<std::string> calls;
};

struct RecordingPairCallback final : PairNotificationCallback {
    explicit RecordingPairCallback(DeliveryLog& shared) : log(shared) {}
    void onPairNotification(void* first, void* second, uint32_t events) override {
        log.calls.push_back("pair");
        entries.push_back({first, second, events});
    }
    struct Entry {
        void* first;
        void* second;
        uint32_t events;
    };
    DeliveryLog& log;
    std::vector<Entry> entries;
};

struct RecordingEventCallback final : EventStreamCallback {
    explicit RecordingEventCallback(DeliveryLog& shared) : log(shared) {}
    void onEvent(const SceneEventRecord& record, uint32_t leadingWord) override {
        log.calls.push_back("event");
        Event event{leadingWord, {}, {}, record.data != nullptr};
        std::memcpy(event.words, record.words, sizeof(event.words));
        if (record.data != nullptr) {
            const auto* bytes = static_cast<const uint8_t*>(record.data);
            event.data.assign(bytes, bytes + record.dataBytes);
        }
        events.push_back(event);
    }
    struct Event {
        uint32_t leadingWord;
        uint32_t words[kEventRecordWords];
        std::vector<uint8_t> data;
        bool hasData;
    };
    DeliveryLog& log;
    std::vector<Event> events;
};

class SceneCallbacksTest : public GeometryTestScene {
protected:
    // The user words of record n: 100 n + k, with the data marker's place left for the writer.
    static void userWordsOf(uint32_t n, uint32_t (&words)[kEventRecordWords]) {
        for (uint32_t k = 0; k < kEventRecordWords; ++k) {
            words[k] = 100 * n + k;
        }
    }
    static std::vector<uint8_t> bytesOf(uint32_t n, uint32_t count) {
        std::vector<uint8_t> bytes(count);
        for (uint32_t i = 0; i < count; ++i) {
            bytes[i] = uint8_t(n * 16 + i + 1);
        }
        return bytes;
    }

    DeliveryLog log;
};

TEST_F(SceneCallbacksTest, NotificationsReachTheCallbackInOrderBeforeTheEventStream) {
    int objects[4];
    NamedObject a(&objects[0]), b(&objects[1]), c(&objects[2]), d(&objects[3]);
    ASSERT_TRUE(scene->pairNotifications.pushBack(PairNotification{&a, &b, 0x1}));
    ASSERT_TRUE(scene->pairNotifications.pushBack(PairNotification{&c, &d, 0x2}));
    ASSERT_TRUE(scene->pairNotifications.pushBack(PairNotification{&b, &c, 0x6}));
    uint32_t words[kEventRecordWords];
    userWordsOf(1, words);
    ASSERT_TRUE(appendSceneEvent(scene->eventStream, 7, words, nullptr, 0));
    RecordingPairCallback pairs(log);
    RecordingEventCallback events(log);
    scene->setContactPairCallback(&pairs);
    scene->setEventStreamCallback(&events);

    scene->deliverCallbacks();

    ASSERT_EQ(pairs.entries.size(), 3u);
    const void* expected[3][2] = {
        {&objects[0], &objects[1]}, {&objects[2], &objects[3]}, {&objects[1], &objects[2]}};
    const uint32_t expectedEvents[3] = {0x1, 0x2, 0x6};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pairs.entries[i].first, expected[i][0]) << i;
        EXPECT_EQ(pairs.entries[i].second, expected[i][1]) << i;
        EXPECT_EQ(pairs.entries[i].events, expectedEvents[i]) << i;
    }
    EXPECT_EQ(log.calls, (std::vector<std::string>{"pair", "pair", "pair", "event"}));
    EXPECT_EQ(scene->pairNotifications.size(), 0u);
    EXPECT_EQ(scene->eventStream.count, 0u);

    // Delivered lists are not delivered again.
    scene->deliverCallbacks();
    EXPECT_EQ(log.calls.size(), 4u);
}

TEST_F(SceneCallbacksTest, WithoutCallbacksBothListsAreStillEmptied) {
    int object = 0;
    NamedObject a(&object);
    ASSERT_TRUE(scene->pairNotifications.pushBack(PairNotification{&a, &a, 0x4}));
    uint32_t words[kEventRecordWords];
    userWordsOf(2, words);
    const std::vector<uint8_t> bytes = bytesOf(2, 9);
    ASSERT_TRUE(appendSceneEvent(scene->eventStream, 3, words, bytes.data(), 9));

    scene->deliverCallbacks();

    EXPECT_EQ(scene->pairNotifications.size(), 0u);
    EXPECT_EQ(scene->eventStream.count, 0u);
}

TEST_F(SceneCallbacksTest, EventStreamAloneIsEmptiedWithoutItsCallback) {
    uint32_t words[kEventRecordWords];
    userWordsOf(3, words);
    ASSERT_TRUE(appendSceneEvent(scene->eventStream, 5, words, nullptr, 0));
    RecordingPairCallback pairs(log);
    scene->setContactPairCallback(&pairs);

    scene->deliverEventStream();

    EXPECT_EQ(scene->eventStream.count, 0u);
    EXPECT_TRUE(log.calls.empty());
}

// Records of these extra byte counts, one after the other, parse back to what was fed in: whole-word and
// padded data alike keep the next record's header in place.
TEST_F(SceneCallbacksTest, EventRecordsParseBackToTheirWordsAndData) {
    const uint32_t extraBytes[] = {0, 1, 4, 5, 11, 0, 48};
    const uint32_t n = sizeof(extraBytes) / sizeof(extraBytes[0]);
    std::vector<std::vector<uint8_t>> fed;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t words[kEventRecordWords];
        userWordsOf(i, words);
        fed.push_back(bytesOf(i, extraBytes[i]));
        ASSERT_TRUE(appendSceneEvent(scene->eventStream, 1000 + i, words, fed.back().data(), extraBytes[i]));
    }
    uint32_t expectedWords = 0;
    for (uint32_t bytes : extraBytes) {
        expectedWords += kEventHeaderWords + (bytes + 3) / 4;
    }
    EXPECT_EQ(scene->eventStream.count, expectedWords);
    RecordingEventCallback events(log);
    scene->setEventStreamCallback(&events);

    scene->deliverEventStream();

    ASSERT_EQ(events.events.size(), size_t(n));
    for (uint32_t i = 0; i < n; ++i) {
        const auto& event = events.events[i];
        EXPECT_EQ(event.leadingWord, 1000 + i) << i;
        for (uint32_t k = 0; k < kEventRecordWords; ++k) {
            // Header word 3 (user word 2) is the data marker.
            const uint32_t expected =
                k == kEventHeaderDataMarker - 1 ? (extraBytes[i] != 0 ? 1u : 0u) : 100 * i + k;
            EXPECT_EQ(event.words[k], expected) << i << " word " << k;
        }
        EXPECT_EQ(event.hasData, extraBytes[i] != 0) << i;
        EXPECT_EQ(event.data, fed[i]) << i;
    }
}

TEST_F(SceneCallbacksTest, TheDataAddressIsJustBehindTheRecordHeader) {
    uint32_t words[kEventRecordWords];
    userWordsOf(4, words);
    const std::vector<uint8_t> bytes = bytesOf(4, 8);
    ASSERT_TRUE(appendSceneEvent(scene->eventStream, 9, words, bytes.data(), 8));
    struct AddressCallback final : EventStreamCallback {
        void onEvent(const SceneEventRecord& record, uint32_t) override { data = record.data; }
        const void* data = nullptr;
    } callback;
    const uint32_t* header = scene->eventStream.data;
    scene->setEventStreamCallback(&callback);
    scene->deliverEventStream();
    EXPECT_EQ(callback.data, header + kEventHeaderWords);
}

TEST_F(SceneCallbacksTest, ARecordRunningPastTheStreamIsReportedAndEndsTheWalk) {
    uint32_t words[kEventRecordWords];
    userWordsOf(5, words);
    ASSERT_TRUE(appendSceneEvent(scene->eventStream, 1, words, nullptr, 0));
    ASSERT_TRUE(appendSceneEvent(scene->eventStream, 2, words, nullptr, 0));
    // The second record claims 64 extra bytes the stream does not hold.
    scene->eventStream.data[kEventHeaderWords + kEventHeaderExtraBytes] = 64;
    // Two stray words follow it.
    scene->eventStream.pushBack(3).pushBack(0);
    RecordingEventCallback events(log);
    scene->setEventStreamCallback(&events);

    scene->deliverEventStream();

    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(events.events[0].leadingWord, 1u);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInternal), 1u);
    EXPECT_EQ(scene->eventStream.count, 0u);

    // A stream that ends inside a header.
    ASSERT_TRUE(appendSceneEvent(scene->eventStream, 4, words, nullptr, 0));
    scene->eventStream.count -= 1;
    scene->deliverEventStream();
    EXPECT_EQ(events.events.size(), 1u);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInternal), 2u);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
