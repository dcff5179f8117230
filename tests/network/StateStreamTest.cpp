// The state stream: what each value costs on the wire with and without a delta state (the changed bit,
// zero for missing previous values, floats against their tolerance and the drift that accumulates
// against the value last sent), the changed flag, a pass of every kind written and read back with the
// writer's and reader's new states byte-identical, truncated messages (ok cleared, previous values kept,
// strings never failing), byte blocks whose length changes, strings longer than their capacity stored as
// they travel, and a replica id too large for the wire, which marks the pass as failed.
#include "network/StateStream.h"

#include "math/Quaternion.h"
#include "math/Vector.h"
#include "network/ReplicaId.h"
#include "network/peer/BitStream.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

// One writing pass of a single int32 against a previous state; returns the bits it took.
uint32_t stateWriteInt32(int32_t value, const ByteVector& previous, ByteVector* next, bool* changed) {
    BitStream stream;
    StateStream state(&stream, next, previous.data(), uint32_t(previous.size()), false);
    state.serializeInt32(value);
    *changed = state.hasChanged();
    return stream.getBitsUsed();
}

// The values of one replica, serialized in one fixed order by both sides.
struct SampleState {
    bool flag = false;
    uint8_t byte = 0;
    int16_t shortValue = 0;
    int32_t count = 0;
    float speed = 0;
    Vector3 position{0, 0, 0};
    Quaternion rotation{0, 0, 0, 1};
    ReplicaId owner;
    uint8_t block[5] = {};
    String name;

    void serialize(StateStream& stream) {
        stream.serializeBool(flag);
        stream.serializeByte(byte);
        stream.serializeInt16(shortValue);
        stream.serializeInt32(count);
        stream.serializeFloat(speed, 0.01f);
        stream.serializeVector3(position, 0.001f);
        stream.serializeQuaternion(rotation, 0.0001f);
        stream.serializeReplicaId(owner);
        stream.serializeBytes(block, sizeof(block));
        stream.serializeString(name);
    }
    bool operator==(const SampleState& other) const {
        return flag == other.flag && byte == other.byte && shortValue == other.shortValue &&
               count == other.count && speed == other.speed && position.x == other.position.x &&
               position.y == other.position.y && position.z == other.position.z &&
               rotation.x == other.rotation.x && rotation.w == other.rotation.w && owner == other.owner &&
               std::memcmp(block, other.block, sizeof(block)) == 0 &&
               std::strcmp(name.c_str(), other.name.c_str()) == 0;
    }
};

SampleState stateSample(int variant) {
    SampleState s;
    s.flag = variant % 2 == 1;
    s.byte = uint8_t(200 + variant);
    s.shortValue = int16_t(-1234 - variant);
    s.count = 100000 * (variant + 1);
    s.speed = 2.5f + float(variant);
    s.position = Vector3{1.0f + float(variant), -2.0f, 3.5f};
    s.rotation = Quaternion{0.0f, 0.7071f, 0.0f, 0.7071f};
    s.owner = ReplicaId{3, uint32_t(700 + variant), 1};
    for (int i = 0; i < 5; ++i) {
        s.block[i] = uint8_t(i * 17 + variant);
    }
    s.name = String(variant == 0 ? "the red tank" : "the blue tank");
    return s;
}

} // namespace

TEST(StateStreamTest, AnInt32CostsItsChangedBitAndTheValueOnlyWhenItDiffersFromThePreviousState) {
    const ByteVector empty;
    ByteVector afterNonZero;
    bool changed = false;
    EXPECT_EQ(stateWriteInt32(77, empty, &afterNonZero, &changed), 33u);
    EXPECT_TRUE(changed);
    ByteVector afterZero;
    EXPECT_EQ(stateWriteInt32(0, empty, &afterZero, &changed), 1u); // a missing previous value counts as 0
    EXPECT_FALSE(changed);
    ByteVector again;
    EXPECT_EQ(stateWriteInt32(77, afterNonZero, &again, &changed), 1u);
    EXPECT_FALSE(changed);
    ASSERT_EQ(again.size(), 4u);
    int32_t stored = 0;
    std::memcpy(&stored, again.data(), 4);
    EXPECT_EQ(stored, 77);

    BitStream full;
    StateStream plain(&full, false);
    int32_t zero = 0;
    plain.serializeInt32(zero);
    EXPECT_EQ(full.getBitsUsed(), 32u);
    EXPECT_TRUE(plain.hasChanged()); // without a delta state everything written counts as changed
}

TEST(StateStreamTest, FloatsTravelWhenTheirDistanceFromTheLastSentValueReachesTheTolerance) {
    struct Case {
        const char* what;
        float tolerance;
        std::vector<float> values; // one pass each, starting from an empty previous state
        std::vector<bool> sent;
    };
    const Case cases[] = {
        {"small steps accumulate against the value last sent",
         1.0f,
         {0.0f, 0.4f, 0.8f, 1.2f, 1.6f},
         {false, false, false, true, false}},
        {"a difference equal to the tolerance counts as changed",
         0.5f,
         {0.5f, 1.0f, 1.25f},
         {true, true, false}},
        {"a tolerance of 0 sends every pass, even an unchanged value",
         0.0f,
         {3.0f, 3.0f, 3.0f},
         {true, true, true}},
        {"a negative tolerance behaves as 0", -1.0f, {0.0f, 0.0f}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteVector previous;
        float lastSent = 0.0f;
        for (size_t pass = 0; pass < c.values.size(); ++pass) {
            BitStream stream;
            ByteVector next;
            StateStream state(&stream, &next, previous.data(), uint32_t(previous.size()), false);
            float value = c.values[pass];
            state.serializeFloat(value, c.tolerance);
            EXPECT_EQ(stream.getBitsUsed(), c.sent[pass] ? 33u : 1u) << "pass " << pass;
            EXPECT_EQ(state.hasChanged(), bool(c.sent[pass])) << "pass " << pass;
            if (c.sent[pass]) {
                lastSent = c.values[pass];
            }
            float stored = 0.0f;
            std::memcpy(&stored, next.data(), 4);
            EXPECT_EQ(stored, lastSent) << "the state keeps the value last sent, pass " << pass;
            previous = next;
        }
    }
}

TEST(StateStreamTest, ABoolIsAlwaysOneBitAndOnlyAFlipCountsAsAChange) {
    struct Case {
        bool previous;
        bool value;
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        const ByteVector previous{uint8_t(c.previous)};
        BitStream stream;
        ByteVector next;
        StateStream state(&stream, &next, previous.data(), 1, false);
        bool value = c.value;
        state.serializeBool(value);
        EXPECT_EQ(stream.getBitsUsed(), 1u);
        EXPECT_EQ(state.hasChanged(), c.previous != c.value);
        ASSERT_EQ(next.size(), 1u);
        EXPECT_EQ(next[0], uint8_t(c.value));
    }
}

TEST(StateStreamTest, PassesOfEveryKindReadBackWithTheWritersAndReadersStatesIdentical) {
    ByteVector writerState;
    ByteVector readerState;
    SampleState received;
    for (int pass = 0; pass < 3; ++pass) {
        SampleState sent = stateSample(pass == 2 ? 1 : pass);
        BitStream stream;
        ByteVector writerNext;
        StateStream writer(&stream, &writerNext, writerState.data(), uint32_t(writerState.size()), false);
        sent.serialize(writer);
        EXPECT_TRUE(writer.isOk());
        EXPECT_EQ(writer.hasChanged(), pass != 2) << "pass " << pass;

        BitStream incoming(stream.getData(), stream.getBytesUsed(), true);
        ByteVector readerNext;
        StateStream reader(&incoming, &readerNext, readerState.data(), uint32_t(readerState.size()), true);
        received.serialize(reader);
        EXPECT_TRUE(reader.isOk());
        EXPECT_TRUE(received == sent) << "pass " << pass;
        ASSERT_EQ(writerNext.size(), readerNext.size());
        EXPECT_EQ(std::memcmp(writerNext.data(), readerNext.data(), writerNext.size()), 0) << "pass " << pass;
        if (pass == 2) {
            // Nothing changed since pass 1: ten values (the vector and quaternion three and four) cost one
            // bit each, and the bool its value bit.
            EXPECT_EQ(stream.getBitsUsed(), 1u + 1 + 1 + 1 + 1 + 3 + 4 + 1 + 1 + 1);
        }
        writerState = writerNext;
        readerState = readerNext;
    }
}

TEST(StateStreamTest, ValuesWithoutADeltaStateRoundTripInFull) {
    SampleState sent = stateSample(1);
    BitStream stream;
    StateStream writer(&stream, false);
    sent.serialize(writer);
    BitStream incoming(stream.getData(), stream.getBytesUsed(), true);
    StateStream reader(&incoming, true);
    SampleState received;
    received.serialize(reader);
    EXPECT_TRUE(reader.isOk());
    EXPECT_TRUE(received == sent);
}

TEST(StateStreamTest, ATruncatedMessageClearsOkAndLeavesTheValuesPastItsEndAsTheRulesSay) {
    // The message: int32 (changed), int32 (changed), string (changed); previous state 5, 6, "old".
    ByteVector previous;
    {
        BitStream scratch;
        StateStream seed(&scratch, &previous, nullptr, 0, false);
        int32_t a = 5, b = 6;
        String text("old");
        seed.serializeInt32(a);
        seed.serializeInt32(b);
        seed.serializeString(text);
    }
    BitStream message;
    {
        ByteVector ignored;
        StateStream writer(&message, &ignored, previous.data(), uint32_t(previous.size()), false);
        int32_t a = 50, b = 60;
        String text("new text");
        writer.serializeInt32(a);
        writer.serializeInt32(b);
        writer.serializeString(text);
    }
    struct Case {
        uint32_t bits;
        bool ok;
        int32_t a, b;
        const char* text;
    };
    const Case cases[] = {
        {0, false, 5, 6, "old"},   // no changed bits: they count as 0, the previous values stay
        {20, false, -1, 6, "old"}, // inside the first value: its read fails and leaves the variable
        {33, false, 50, 6, "old"}, // the second value's changed bit is missing
        {66, true, 50, 60, "old"}, // the string's bit is missing: it keeps the previous, ok stays set
        {70, true, 50, 60, "old"}, // a string cut short fails to decode: the previous again
        {message.getBitsUsed(), true, 50, 60, "new text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        BitStream cut(message.getData(), message.getBytesUsed(), true);
        cut.setBitLength(c.bits);
        ByteVector next;
        StateStream reader(&cut, &next, previous.data(), uint32_t(previous.size()), true);
        int32_t a = -1, b = -1;
        String text("untouched");
        reader.serializeInt32(a);
        reader.serializeInt32(b);
        reader.serializeString(text);
        EXPECT_EQ(reader.isOk(), c.ok);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        EXPECT_STREQ(text.c_str(), c.text);
    }

    // Without a delta state: an int32 past the end stays as it was, a string becomes empty.
    BitStream empty;
    StateStream plain(&empty, true);
    int32_t untouched = 9;
    String text("kept?");
    plain.serializeInt32(untouched);
    plain.serializeString(text);
    EXPECT_FALSE(plain.isOk());
    EXPECT_EQ(untouched, 9);
    EXPECT_TRUE(text.empty());
}

TEST(StateStreamTest, AnIdenticalStringCostsOneBitAndAnOverlongOneIsStoredAsItTravels) {
    const std::string longText(5000, 'a');
    for (const std::string& text : {std::string("hello there"), longText}) {
        SCOPED_TRACE(text.size());
        ByteVector writerState, readerState;
        for (int pass = 0; pass < 2; ++pass) {
            BitStream stream;
            ByteVector writerNext, readerNext;
            StateStream writer(&stream, &writerNext, writerState.data(), uint32_t(writerState.size()), false);
            String value(text.c_str());
            writer.serializeString(value);
            if (pass == 1) {
                EXPECT_EQ(stream.getBitsUsed(), 1u);
                EXPECT_FALSE(writer.hasChanged());
            }
            BitStream incoming(stream.getData(), stream.getBytesUsed(), true);
            StateStream reader(&incoming, &readerNext, readerState.data(), uint32_t(readerState.size()),
                               true);
            String received;
            reader.serializeString(received);
            EXPECT_EQ(std::string(received.c_str()), text.substr(0, size_t(kStateStringCapacity - 1)));
            ASSERT_EQ(writerNext.size(), readerNext.size());
            EXPECT_EQ(std::memcmp(writerNext.data(), readerNext.data(), writerNext.size()), 0);
            writerState = writerNext;
            readerState = readerNext;
        }
    }
}

TEST(StateStreamTest, AByteBlockWhoseLengthChangesIsSentInFull) {
    uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    ByteVector first;
    {
        BitStream stream;
        StateStream writer(&stream, &first, nullptr, 0, false);
        writer.serializeBytes(bytes, 4);
        EXPECT_EQ(stream.getBitsUsed(), 1u + 32);
    }
    struct Case {
        uint32_t length;
        uint32_t bits;
    };
    for (const Case c : {Case{4, 1}, Case{6, 1 + 48}, Case{3, 1 + 24}}) {
        BitStream stream;
        ByteVector next;
        StateStream writer(&stream, &next, first.data(), uint32_t(first.size()), false);
        writer.serializeBytes(bytes, c.length);
        EXPECT_EQ(stream.getBitsUsed(), c.bits) << c.length;
        EXPECT_EQ(next.size(), 4u + c.length);
    }
}

TEST(StateStreamTest, AReplicaIdTooLargeForTheWireClearsOkSoTheMessageIsNotSent) {
    ReportCapture reports;
    BitStream stream;
    StateStream writer(&stream, false);
    ReplicaId tooLarge{0, 0x40000000, 0};
    int32_t after = 1;
    writer.serializeReplicaId(tooLarge);
    writer.serializeInt32(after);
    EXPECT_FALSE(writer.isOk());
    EXPECT_TRUE(reports.contains("too large"));
}

} // namespace vireo
