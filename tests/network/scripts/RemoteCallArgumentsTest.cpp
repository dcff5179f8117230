// Script remote-call arguments on the real managed runtime: every kind of value sent by one entity's
// script and received by another's, with the call information filled by the receiver and string arrays
// travelling as strings; the wire sizes of arrays and of floats; the refusals of the sending side (null,
// missing and surplus arguments, other types and classes, kinds that cannot travel, unmarked and missing
// methods, ids too large for the wire), which write nothing; an over-long string reported and cut; the
// receiving side's table of truncated and corrupted argument bits (array counts beyond the message
// included), which invoke nothing; the count of a string array, bounded by the least bits a string takes
// and by a ceiling before the array is made; the walk over several scripts with the same call; coroutines.
#include "network/RemoteCallArguments.h"

#include "network/StateStream.h"
#include "network/peer/BitStream.h"
#include "scripting/ScriptComponentTestWorld.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {

class RemoteCallArgumentsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        ScriptComponentTestWorld::SetUp();
        scriptingTestInvoke(scriptingTestMethod("RemoteCallScript", "Reset", 0), nullptr);
    }

    // The boxed values that a static builder of the test script returns.
    std::vector<ManagedObject*> arguments(const char* builder) {
        auto* array = reinterpret_cast<ManagedArray*>(
            scriptingTestInvoke(scriptingTestMethod("RemoteCallScript", builder, 0), nullptr));
        // The collector does not scan the fixture's memory: a handle keeps the values alive.
        handles.push_back(newStrongGcHandle(reinterpret_cast<ManagedObject*>(array)));
        std::vector<ManagedObject*> values;
        for (uint32_t i = 0; i < managedArrayLength(array); ++i) {
            values.push_back(getManagedArrayElementRef(array, i));
        }
        return values;
    }

    Entity* entityWith(std::initializer_list<const char*> scripts) {
        Entity* entity = makeEntity();
        for (const char* script : scripts) {
            addScript(entity, script);
        }
        return entity;
    }

    static std::string callLog() {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("RemoteCallScript", "Log", 0), nullptr));
    }

    bool encode(Entity* entity, const char* name, const char* builder, BitStream& stream) {
        std::vector<ManagedObject*> values = arguments(builder);
        return encodeCallArguments(*entity, name, stream, values.data(), int32_t(values.size()));
    }

    void TearDown() override {
        for (uint32_t handle : handles) {
            freeGcHandle(handle);
        }
        ScriptComponentTestWorld::TearDown();
    }

    std::vector<uint32_t> handles;
};

namespace {

RemoteCallContext remoteCallTestContext() {
    RemoteCallContext context;
    context.senderPlayerId = 7;
    context.replicaId = ReplicaId{0, 42, 0};
    context.timestamp = 12.5;
    return context;
}

} // namespace

TEST_F(RemoteCallArgumentsTest, EveryKindOfValueReachesTheReceiversScriptWithTheCallInformation) {
    Entity* sender = entityWith({"RemoteCallScript"});
    Entity* receiver = entityWith({"RemoteCallScript"});
    BitStream stream;
    ASSERT_TRUE(encode(sender, "Everything", "EverythingArguments", stream));
    EXPECT_EQ(callLog(), ""); // encoding invokes nothing

    BitStream incoming(stream.getData(), stream.getBytesUsed(), true);
    ASSERT_TRUE(invokeRemoteMethod(*receiver, "Everything", incoming, remoteCallTestContext()));
    EXPECT_EQ(callLog(),
              "A.Everything(True,-42,2.5,the red tank,3,0:77:0,1/-2/3.25,0/0.5/0/0.75,"
              "1|-2|300000,0|255|7|8|9,True|False|True,0.125|-8,alpha||gamma,5,2:9:1,4/5/6,0/0/0/1,"
              "12.5:7:0:42:0);");
}

TEST_F(RemoteCallArgumentsTest, ArraysTravelAsTheirCountAndRawElementsAndFloatsTravelInFull) {
    Entity* sender = entityWith({"RemoteCallScript"});
    struct Case {
        const char* method;
        const char* builder;
        uint32_t bits;
    };
    const Case cases[] = {
        {"Arrays", "ArraysArguments", 32 + 3 * 32 + 32 + 5 * 8}, // int[3] and byte[5]
        {"Numbers", "NumbersArguments", 32 + 32},                // no changed bit, no tolerance
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        BitStream stream;
        ASSERT_TRUE(encode(sender, c.method, c.builder, stream));
        EXPECT_EQ(stream.getBitsUsed(), c.bits);
    }
}

TEST_F(RemoteCallArgumentsTest, ArgumentsThatDoNotMatchAreRefusedAndNothingIsWritten) {
    struct Case {
        std::initializer_list<const char*> scripts;
        const char* method;
        const char* builder;
        const char* report;
    };
    const Case cases[] = {
        {{"RemoteCallScript"}, "Numbers", "NullArguments", "is null"},
        {{"RemoteCallScript"}, "Numbers", "TextForNumbers", "is a"},
        {{"RemoteCallScript"}, "Numbers", "FloatArrayForNumbers", "is a"},
        {{"RemoteCallScript"}, "Numbers", "OneNumber", "must be the call information"},
        {{"RemoteCallScript"}, "Numbers", "EverythingArguments", "takes 2 arguments, not 17"},
        {{"RemoteCallScript"}, "Turn", "VectorForTurn", "is a"},
        {{"RemoteCallScript"}, "Precise", "OneDouble", "cannot travel"},
        {{"RemoteCallScript"}, "Informed", "InformedArguments", "cannot travel"},
        {{"RemoteCallScript"}, "NotMarked", "OneNumber", "not marked as a remote call"},
        {{"RemoteCallScript"}, "Missing", "OneNumber", "has the remote call Missing"},
        {{"ViewRemoteCallScript"}, "View", "OverlargeView", "too large"},
        {{"RemoteCallScript", "MismatchedRemoteCallScript"}, "Numbers", "NumbersArguments", "is a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " with " + c.builder);
        Entity* sender = entityWith(c.scripts);
        ReportCapture reports;
        BitStream stream;
        EXPECT_FALSE(encode(sender, c.method, c.builder, stream));
        EXPECT_EQ(stream.getBitsUsed(), 0u);
        EXPECT_TRUE(reports.contains(c.report)) << (reports.count() ? reports.messages[0] : "no report");
    }
    EXPECT_EQ(callLog(), "");
}

TEST_F(RemoteCallArgumentsTest, AnOverlongStringIsReportedAndArrivesCutToItsCapacity) {
    Entity* sender = entityWith({"RemoteCallScript"});
    Entity* receiver = entityWith({"RemoteCallScript"});
    ReportCapture reports;
    BitStream stream;
    ASSERT_TRUE(encode(sender, "Named", "LongText", stream));
    EXPECT_TRUE(reports.contains("is cut"));
    BitStream incoming(stream.getData(), stream.getBytesUsed(), true);
    ASSERT_TRUE(invokeRemoteMethod(*receiver, "Named", incoming, remoteCallTestContext()));
    EXPECT_EQ(callLog(), "A.Named(" + std::to_string(kStateStringCapacity - 1) + ");");
}

TEST_F(RemoteCallArgumentsTest, TruncatedAndCorruptedArgumentsInvokeNothing) {
    Entity* sender = entityWith({"RemoteCallScript"});
    Entity* receiver = entityWith({"RemoteCallScript"});
    BitStream everything;
    ASSERT_TRUE(encode(sender, "Everything", "EverythingArguments", everything));
    auto counts = [](int32_t ints, int32_t bytes, uint32_t extraBytes) {
        BitStream stream;
        stream.appendValue(ints);
        stream.appendValue(bytes);
        for (uint32_t i = 0; i < extraBytes; ++i) {
            stream.appendValue(int16_t(0));
        }
        return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getBytesUsed());
    };
    constexpr uint32_t kWhole = 0xFFFFFFFF;
    struct Case {
        const char* what;
        const char* method;
        std::vector<uint8_t> bytes;
        uint32_t bits;
    };
    const std::vector<uint8_t> all(everything.getData(), everything.getData() + everything.getBytesUsed());
    const uint32_t length = everything.getBitsUsed();
    const Case cases[] = {
        {"no bits", "Everything", all, 0},
        {"cut inside the first int", "Everything", all, 20},
        {"cut inside the string", "Everything", all, 1 + 32 + 32 + 10},
        {"cut halfway", "Everything", all, length / 2},
        {"cut by one bit", "Everything", all, length - 1},
        {"an int array longer than the message", "Arrays", counts(0x7FFFFFFF, 0, 8), kWhole},
        {"a negative array count", "Arrays", counts(-1, 0, 0), kWhole},
        {"byte count beyond the message", "Arrays", counts(0, 1000, 4), kWhole},
        {"a float missing", "Numbers", counts(7, 0, 0), 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitStream incoming(c.bytes.data(), uint32_t(c.bytes.size()), true);
        incoming.setBitLength(c.bits != kWhole ? c.bits : uint32_t(c.bytes.size() * 8));
        ReportCapture reports;
        EXPECT_FALSE(invokeRemoteMethod(*receiver, c.method, incoming, remoteCallTestContext()));
        EXPECT_TRUE(reports.contains("do not match"));
    }
    EXPECT_EQ(callLog(), "");
}

TEST_F(RemoteCallArgumentsTest, AStringArrayCountIsBoundedByTheMessageAndByACeilingBeforeTheArrayIsMade) {
    Entity* receiver = entityWith({"RemoteCallScript"});
    // An empty text is its packed bit count 0: three set bits for the zero upper bytes, one for the short
    // low byte, then its four zero bits; the least a string can take.
    constexpr uint32_t kEmptyTextBits = 8;
    constexpr int32_t kMostStrings = 4096;
    struct Case {
        const char* what;
        int32_t count;
        uint32_t emptyTexts;
        bool invoked;
        const char* report;
    };
    const Case cases[] = {
        {"three empty strings", 3, 3, true, nullptr},
        {"as many strings as the ceiling allows", kMostStrings, kMostStrings, true, nullptr},
        {"one string past the ceiling, all present", kMostStrings + 1, kMostStrings + 1, false,
         "holds 4097 strings; at most 4096 may travel"},
        {"the largest count", 0x7FFFFFFF, 64, false, "at most 4096 may travel"},
        // Nine strings need at least 72 bits; the two bytes left would have passed a count of one bit a
        // string.
        {"more strings than the bits could hold", 9, 2, false,
         "array of 9 elements is longer than its message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scriptingTestInvoke(scriptingTestMethod("RemoteCallScript", "Reset", 0), nullptr);
        BitStream stream;
        stream.appendValue(c.count);
        for (uint32_t i = 0; i < c.emptyTexts; ++i) {
            stream.appendPackedUint32(0);
        }
        ASSERT_EQ(stream.getBitsUsed(), 32 + c.emptyTexts * kEmptyTextBits);
        BitStream incoming(stream.getData(), stream.getBytesUsed(), true);
        ReportCapture reports;
        EXPECT_EQ(invokeRemoteMethod(*receiver, "Names", incoming, remoteCallTestContext()), c.invoked);
        if (c.invoked) {
            EXPECT_EQ(callLog(), "A.Names(" + std::to_string(c.count) + ");");
            EXPECT_EQ(reports.count(), 0u);
        } else {
            EXPECT_EQ(callLog(), "");
            EXPECT_TRUE(reports.contains(c.report)) << (reports.count() ? reports.messages[0] : "no report");
        }
    }
}

TEST_F(RemoteCallArgumentsTest, AScriptThatThrowsPassesTheCallToTheNextScriptWithTheSameCall) {
    Entity* sender = entityWith({"ThrowingRemoteCallScript", "RemoteCallScript"});
    Entity* receiver = entityWith({"ThrowingRemoteCallScript", "RemoteCallScript"});
    BitStream stream;
    ASSERT_TRUE(encode(sender, "Numbers", "NumbersArguments", stream));
    EXPECT_EQ(stream.getBitsUsed(), 64u); // written once for both scripts
    ReportCapture reports;
    BitStream incoming(stream.getData(), stream.getBytesUsed(), true);
    EXPECT_TRUE(invokeRemoteMethod(*receiver, "Numbers", incoming, remoteCallTestContext()));
    EXPECT_EQ(callLog(), "T.Numbers;A.Numbers(7,0.5);");
    EXPECT_TRUE(reports.contains("refused"));
}

// What a server holds against the sender: a call it could not take (no script has it, or its arguments fit
// no script's method) is the call's fault; a method that ran and threw is the receiving script's own.
TEST_F(RemoteCallArgumentsTest, OnlyACallThatFitsNoScriptIsMarkedMalformed) {
    Entity* sender = entityWith({"RemoteCallScript"});
    BitStream numbers;
    ASSERT_TRUE(encode(sender, "Numbers", "NumbersArguments", numbers));
    struct Case {
        const char* what;
        std::vector<const char*> receiverScripts;
        const char* method;
        uint32_t bits;
        bool invoked;
        bool malformed;
    };
    const uint32_t whole = numbers.getBitsUsed();
    const Case cases[] = {
        {"a call that is taken", {"RemoteCallScript"}, "Numbers", whole, true, false},
        {"the only method throws", {"ThrowingRemoteCallScript"}, "Numbers", whole, false, false},
        {"arguments cut short", {"RemoteCallScript"}, "Numbers", whole - 8, false, true},
        {"a name no script has", {"RemoteCallScript"}, "NoSuchCall", whole, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Entity* receiver = makeEntity();
        for (const char* script : c.receiverScripts) {
            addScript(receiver, script);
        }
        BitStream incoming(numbers.getData(), numbers.getBytesUsed(), true);
        incoming.setBitLength(c.bits);
        ReportCapture reports;
        bool malformed = !c.malformed;
        EXPECT_EQ(invokeRemoteMethod(*receiver, c.method, incoming, remoteCallTestContext(), &malformed),
                  c.invoked);
        EXPECT_EQ(malformed, c.malformed);
    }
}

TEST_F(RemoteCallArgumentsTest, ACallThatReturnsAnEnumeratorRunsAsACoroutineOfItsScript) {
    Entity* sender = entityWith({"RemoteCallScript"});
    Entity* receiver = makeEntity();
    ScriptComponent* script = addScript(receiver, "RemoteCallScript");
    BitStream stream;
    ASSERT_TRUE(encode(sender, "Later", "OneNumber", stream));
    BitStream incoming(stream.getData(), stream.getBytesUsed(), true);
    ASSERT_TRUE(invokeRemoteMethod(*receiver, "Later", incoming, remoteCallTestContext()));
    EXPECT_EQ(callLog(), "A.Later(7);");
    EXPECT_EQ(script->getCoroutineCount(), 1u);
    runFrame();
    EXPECT_EQ(callLog(), "A.Later(7);A.Later.resumed;");
}

} // namespace vireo
