/*
 * Drives the message system through its whole life: declared messages get ids, handlers registered
 * per class go into a table, finalisation settles inheritance, and sends are checked against what
 * the handlers saw. The order matters: initializeMessageSystem creates the table, registrations
 * follow, and nothing is delivered until finalizeMessageHandlers has run. Handlers, fallback query
 * and report hook are plain functions that write into file-level vectors, which the fixture's
 * SetUp empties. The MessageIdentifier globals stay in the message list between tests, while
 * messages made on the stack have to be taken out by MessagesTestListGuard.
 */
#include "world/entities/ComponentMessages.h"
#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {
namespace {

// Test classes, with ids that no engine class uses.
constexpr int32_t kMessagesTestBaseId = 225;    // base Object
constexpr int32_t kMessagesTestDerivedId = 226; // base 225
// 225, 226 and 227 form a chain, so a handler of 225 has to travel two levels down to reach the
// leaf.
constexpr int32_t kMessagesTestLeafId = 227;    // base 226
constexpr int32_t kMessagesTestScriptId = 228;  // base Object; has a fallback
// Base 228. It registers nothing itself, so whatever it takes comes from its base, the fallback
// included.
constexpr int32_t kMessagesTestScriptChildId = 229;
// The three plain classes derive from Object side by side, so each can register the same message
// with another parameter type and no handler of one reaches another by inheritance.
constexpr int32_t kMessagesTestPlainAId = 230;
constexpr int32_t kMessagesTestPlainBId = 231;
constexpr int32_t kMessagesTestPlainCId = 232;

// The letters test the order of ids; every other message of this file has a capital letter after the dot,
// so no other name sorts between them.
MessageIdentifier g_messagesTestB("ComponentMessagesTest.b");
// Declared after b, yet its id must be one lower: ids follow the names, not the order of
// declaration.
MessageIdentifier g_messagesTestA("ComponentMessagesTest.a");
MessageIdentifier g_messagesTestC("ComponentMessagesTest.c");
// Equal in name, type and flags to the declaration above, so it shares the id and causes no
// conflict report.
MessageIdentifier g_messagesTestASecond("ComponentMessagesTest.a");
// Kept out of the assignment: with a name of its own it has no id, with a collected name it shares that id.
MessageIdentifier g_messagesTestHidden("ComponentMessagesTest.Hidden",
                                       kMessageAllowFallback | kMessageSkipIdAssignment);
// Type 43 differs from the 0 of the other declarations of this name. Because this one is skipped,
// the difference is not reported and the record keeps type 0.
MessageIdentifier g_messagesTestHiddenA("ComponentMessagesTest.a", kMessageSkipIdAssignment, 43);
// Byte-wise order: a prefix first, capitals before small letters, bytes above 0x7f last.
MessageIdentifier g_messagesTestPre("ComponentMessagesTest.Pre");
MessageIdentifier g_messagesTestPrefix("ComponentMessagesTest.Prefix");
// The first byte, 0xc3, sorts after 'c' (0x63) only if bytes compare as unsigned; as a signed char
// it would be negative and come first.
MessageIdentifier g_messagesTestAccent("ComponentMessagesTest.\xc3\xa9");

MessageIdentifier g_messagesTestPing("ComponentMessagesTest.Ping");
// The one message here with a parameter type other than 0 that takes part in the assignment; the
// type check of registrations is tested against its 2.
MessageIdentifier g_messagesTestAttach("ComponentMessagesTest.Attach", kMessageDefaultFlags, 2,
                                       "ComponentMessagesTestArgument");
MessageIdentifier g_messagesTestOther("ComponentMessagesTest.Other");
// Bit 0 clear: no fallback handler takes it.
MessageIdentifier g_messagesTestPrivate("ComponentMessagesTest.Private", 0);

// One C++ class plays all the test classes: the class id is a constructor argument, and dispatch
// goes by that id.
class MessagesTestObject : public Object {
public:
    explicit MessagesTestObject(int32_t classId) : Object(kMemLabelDefault, kCreateRegistered), id(classId) {
        // Runs in this constructor's body, where id is set and a virtual getClassId call reaches
        // this class. In Object's constructor neither would hold yet.
        updateClassIdBits();
    }
    int32_t getClassId() const override { return id; }

private:
    int32_t id;
};

// What the handlers saw, in call order.
struct MessagesTestCall {
    std::string handler;
    Object* component;
    int messageId;
    // The pointer as the handler got it, kept to compare addresses. It must not be read once the
    // sender's MessageData is gone.
    MessageData* data;
};
// The handler signature has no room for a context pointer, so all handlers share this vector.
std::vector<MessagesTestCall> g_messagesTestCalls;
std::vector<std::string> g_messagesTestReports;
// The message id the fallback query says yes to.
int g_messagesTestQueryAccepts = -1;
// Copies rather than pointers, as the data shown to the query need not outlive that call.
std::vector<MessageData> g_messagesTestQueryData;

// The three handlers return 1, 2 and 3, so a result alone tells which of them ran.
int messagesTestBaseHandler(Object* component, int messageId, MessageData* data) {
    g_messagesTestCalls.push_back({"base", component, messageId, data});
    return 1;
}
int messagesTestDerivedHandler(Object* component, int messageId, MessageData* data) {
    g_messagesTestCalls.push_back({"derived", component, messageId, data});
    return 2;
}
int messagesTestFallbackHandler(Object* component, int messageId, MessageData* data) {
    g_messagesTestCalls.push_back({"fallback", component, messageId, data});
    return 3;
}
bool messagesTestFallbackQuery(Object*, int messageId, MessageData* data) {
    // Reads through data without a null check: canHandle takes no data from its caller, so the
    // table has to supply a MessageData of its own here.
    g_messagesTestQueryData.push_back(*data);
    return messageId == g_messagesTestQueryAccepts;
}

void messagesTestReportHook(const String& fullText, const char*, const char*, int, DiagnosticFlags flags,
                            int32_t, int32_t) {
    // Reports without the error bit are dropped, so the tests that expect no reports tolerate
    // plain log output.
    if ((flags & kDiagnosticError) != 0) {
        g_messagesTestReports.emplace_back(fullText.c_str());
    }
}

// Counts reports, not occurrences: a report that names the text twice still adds 1.
int messagesTestReportsNaming(const std::string& text) {
    int count = 0;
    for (const std::string& report : g_messagesTestReports) {
        count += report.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

// Takes stack-made messages out of the message list again when the test ends, however it ends.
class MessagesTestListGuard {
public:
    // Create the guard after the messages it owns. Locals are destroyed in reverse order, so the
    // guard then runs while the messages still exist.
    explicit MessagesTestListGuard(std::vector<MessageIdentifier*> messages) : owned(std::move(messages)) {}
    // Without the removal the list would keep pointers into a dead stack frame, and the walk over
    // the list in the id test would read through them. Entries are matched by address, so equal
    // names are not mixed up.
    ~MessagesTestListGuard() {
        MessageIdentifierList* list = getMessageIdentifierList();
        for (MessageIdentifier* message : owned) {
            // The search starts anew for each message because an erase shifts the entries behind
            // it. The null check covers a list that does not exist.
            for (size_t i = 0; list != nullptr && i < list->size(); ++i) {
                if ((*list)[i] == message) {
                    list->erase(i);
                    // Ends the search right after the erase, so i is not used on the shifted list;
                    // one entry is removed per message.
                    break;
                }
            }
        }
    }

private:
    std::vector<MessageIdentifier*> owned;
};

} // namespace

class ComponentMessagesTest : public testing::Test {
protected:
    void SetUp() override {
        g_messagesTestCalls.clear();
        g_messagesTestReports.clear();
        g_messagesTestQueryData.clear();
        g_messagesTestQueryAccepts = -1;
        // Set before the registry is built, so errors during the setup are recorded too and show
        // up in tests that expect an empty report list.
        setDiagnosticPostReportHook(messagesTestReportHook);
        createClassRegistry();
        registerObjectClass();
        // A base is added before the classes that name it: Object first, then 225 before 226
        // before 227, and 228 before 229.
        addTestClass(kMessagesTestBaseId, kObjectClassId, "ComponentMessagesTestBase");
        addTestClass(kMessagesTestDerivedId, kMessagesTestBaseId, "ComponentMessagesTestDerived");
        addTestClass(kMessagesTestLeafId, kMessagesTestDerivedId, "ComponentMessagesTestLeaf");
        addTestClass(kMessagesTestScriptId, kObjectClassId, "ComponentMessagesTestScript");
        addTestClass(kMessagesTestScriptChildId, kMessagesTestScriptId, "ComponentMessagesTestScriptChild");
        addTestClass(kMessagesTestPlainAId, kObjectClassId, "ComponentMessagesTestPlainA");
        addTestClass(kMessagesTestPlainBId, kObjectClassId, "ComponentMessagesTestPlainB");
        addTestClass(kMessagesTestPlainCId, kObjectClassId, "ComponentMessagesTestPlainC");
    }
    void TearDown() override {
        // The handler table goes before the registry whose class ids it is built on. Some tests
        // have destroyed the table already or never made one, so this call has to cope with no
        // table.
        destroyMessageHandlerTable();
        destroyClassRegistry();
        setDiagnosticPostReportHook(nullptr);
    }

    static void addTestClass(int32_t classId, int32_t baseId, const char* name) {
        // A failed ASSERT leaves this helper, not the calling test. The null in the creator's
        // place is enough because the tests construct their objects directly and do not go through
        // the registry.
        ASSERT_NE(addClassRecord(classId, baseId, name, static_cast<int32_t>(sizeof(MessagesTestObject)),
                                 nullptr, false),
                  nullptr);
    }

    // Reduces the calls to handler names, so one comparison checks which handlers ran, how often
    // and in what order.
    static std::vector<std::string> handlersCalled() {
        std::vector<std::string> names;
        for (const MessagesTestCall& call : g_messagesTestCalls) {
            names.push_back(call.handler);
        }
        return names;
    }
};

TEST_F(ComponentMessagesTest, IdsAreRanksOfNamesInByteOrderAndSharedByEqualNames) {
    // No table may be left over from an earlier test; TearDown sees to that.
    EXPECT_EQ(getMessageHandlerTable(), nullptr);
    initializeMessageSystem();
    const MessageHandlerTable* table = getMessageHandlerTable();
    ASSERT_NE(table, nullptr);

    const int a = g_messagesTestA.id;
    // An assertion that stops the test, because the later checks count on from a and look up its
    // record.
    ASSERT_GE(a, 0);
    EXPECT_EQ(g_messagesTestB.id, a + 1);
    EXPECT_EQ(g_messagesTestC.id, a + 2);
    EXPECT_EQ(g_messagesTestASecond.id, a);
    EXPECT_EQ(g_messagesTestHiddenA.id, a);
    EXPECT_EQ(g_messagesTestHidden.id, -1);
    EXPECT_LT(g_messagesTestPre.id, g_messagesTestPrefix.id);
    EXPECT_LT(g_messagesTestPrefix.id, a);
    EXPECT_GT(g_messagesTestAccent.id, g_messagesTestC.id);

    // The table's view: ids 0..n-1 in name order, records that match their name, and every message of the
    // list carrying the id of its name.
    ASSERT_EQ(table->nameToId.size(), table->messages.size());
    // The map iterates in name order, so comparing with a running counter proves at once that ids
    // start at 0, have no gaps and rise with the names.
    int32_t expected = 0;
    for (const auto& [name, id] : table->nameToId) {
        EXPECT_EQ(id, expected++);
        const MessageIdentifier& record = table->messages[static_cast<size_t>(id)];
        EXPECT_EQ(record.id, id);
        EXPECT_STREQ(record.name, name.c_str());
    }
    for (const MessageIdentifier* message : *getMessageIdentifierList()) {
        // Both kinds of skipped message are covered: Hidden finds no entry and must carry -1,
        // while the skipped declaration of ComponentMessagesTest.a finds the entry of its name and
        // must carry that id.
        auto it = table->nameToId.find(String(message->name));
        EXPECT_EQ(message->id, it != table->nameToId.end() ? it->second : -1) << message->name;
    }
    EXPECT_EQ(table->nameToId.count(String("ComponentMessagesTest.Hidden")), 0u);

    // The record of a shared name is the first declaration that took part, not the hidden one.
    const MessageIdentifier record = table->getMessage(a);
    EXPECT_EQ(record.name, g_messagesTestA.name);
    // Type and flags tell the record from the skipped declaration, which has type 43 and the skip
    // flag alone.
    EXPECT_EQ(record.parameterType, 0);
    EXPECT_EQ(record.flags, kMessageDefaultFlags);
    EXPECT_STREQ(table->getMessageName(g_messagesTestAttach.id), "ComponentMessagesTest.Attach");
    EXPECT_EQ(table->getParameterType(g_messagesTestAttach.id), 2);
    EXPECT_STREQ(table->getMessage(g_messagesTestAttach.id).parameterClassName,
                 "ComponentMessagesTestArgument");

    // Ids outside the table.
    const int count = static_cast<int>(table->messages.size());
    // The nearest ids on either side of the valid range 0..count-1. Each lookup has its own answer
    // for them: a null name, type -1, or a record with id -1 and no name.
    for (int bad : {-1, count}) {
        EXPECT_EQ(table->getMessageName(bad), nullptr);
        EXPECT_EQ(table->getParameterType(bad), -1);
        EXPECT_EQ(table->getMessage(bad).id, -1);
        EXPECT_EQ(table->getMessage(bad).name, nullptr);
    }
    // Covers the lookups above as well: asking for an id outside the table is not an error.
    EXPECT_TRUE(g_messagesTestReports.empty());
}

TEST_F(ComponentMessagesTest, ConflictingDeclarationsAreReportedAndTheFirstCounts) {
    static const char kName[] = "ComponentMessagesTest.Conflict";
    // The next three declarations each differ from this one in a single property: type, parameter
    // class or flags. The fifth agrees, so exactly three reports are due.
    MessageIdentifier first(kName, kMessageDefaultFlags, 0, nullptr);
    MessageIdentifier otherType(kName, kMessageDefaultFlags, 43, nullptr);
    MessageIdentifier otherClass(kName, kMessageDefaultFlags, 0, "ComponentMessagesTestArgument");
    MessageIdentifier otherFlags(kName, kMessageDefaultFlags | kMessageScriptVisible, 0, nullptr);
    MessageIdentifier agreeing(kName, kMessageDefaultFlags, 0, nullptr);
    MessagesTestListGuard guard({&first, &otherType, &otherClass, &otherFlags, &agreeing});

    initializeMessageSystem();
    EXPECT_EQ(messagesTestReportsNaming(kName), 3);
    // The total equals the count by name, so the conflicts caused no report about anything else.
    EXPECT_EQ(g_messagesTestReports.size(), 3u);

    const MessageHandlerTable* table = getMessageHandlerTable();
    ASSERT_GE(first.id, 0);
    for (const MessageIdentifier* message : {&otherType, &otherClass, &otherFlags, &agreeing}) {
        // A conflict does not cost a message its id: by name all five are one message, and only
        // the record's properties come from the first.
        EXPECT_EQ(message->id, first.id);
    }
    const MessageIdentifier record = table->getMessage(first.id);
    EXPECT_EQ(record.parameterType, 0);
    EXPECT_EQ(record.parameterClassName, nullptr);
    EXPECT_EQ(record.flags, kMessageDefaultFlags);
}

TEST_F(ComponentMessagesTest, ClassesInheritHandlersAndOwnOrNearerHandlersWin) {
    initializeMessageSystem();
    // The derived class registers before its base: inheritance waits for finalisation.
    registerMessageHandler(kMessagesTestDerivedId, g_messagesTestAttach, messagesTestDerivedHandler, 0);
    registerMessageHandler(kMessagesTestBaseId, g_messagesTestPing, messagesTestBaseHandler, 0);
    registerMessageHandler(kMessagesTestBaseId, g_messagesTestAttach, messagesTestBaseHandler, 0);
    finalizeMessageHandlers();
    const MessageHandlerTable* table = getMessageHandlerTable();

    MessagesTestObject base(kMessagesTestBaseId);
    MessagesTestObject derived(kMessagesTestDerivedId);
    // Registers nothing: it must get Ping from 225, two levels up, and Attach from 226, which is
    // nearer than 225's own handler for it.
    MessagesTestObject leaf(kMessagesTestLeafId);
    MessagesTestObject plain(kMessagesTestPlainAId);

    struct Case {
        MessagesTestObject* component;
        const MessageIdentifier* message;
        const char* handler; // null: nobody takes it
    };
    // The last two cases have no taker: Other has no handler in any class, and the plain class is
    // not derived from 225, where Ping is handled.
    const Case cases[] = {
        {&base, &g_messagesTestPing, "base"},    {&base, &g_messagesTestAttach, "base"},
        {&derived, &g_messagesTestPing, "base"}, {&derived, &g_messagesTestAttach, "derived"},
        {&leaf, &g_messagesTestPing, "base"},    {&leaf, &g_messagesTestAttach, "derived"},
        {&base, &g_messagesTestOther, nullptr},  {&plain, &g_messagesTestPing, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.component->getClassId()) + " " + c.message->name);
        // Emptied per case, so the size check below counts this send alone.
        g_messagesTestCalls.clear();
        MessageData data = MessageData::fromObject(2, c.component);
        // The table's answer and the actual delivery are checked together, since a mismatch
        // between them would mislead callers that ask before they send.
        EXPECT_EQ(table->classTakesMessage(c.component->getClassId(), c.message->id), c.handler != nullptr);
        sendMessageToComponent(c.component, *c.message, &data);
        if (c.handler == nullptr) {
            EXPECT_TRUE(g_messagesTestCalls.empty());
            continue;
        }
        // Has to stop the test on failure, because the lines below index the first call.
        ASSERT_EQ(g_messagesTestCalls.size(), 1u);
        EXPECT_EQ(g_messagesTestCalls[0].handler, c.handler);
        EXPECT_EQ(g_messagesTestCalls[0].component, c.component);
        EXPECT_EQ(g_messagesTestCalls[0].messageId, c.message->id);
        // Compares addresses: the handler must get the caller's own MessageData, not a copy.
        EXPECT_EQ(g_messagesTestCalls[0].data, &data);
        EXPECT_EQ(g_messagesTestCalls[0].data->getObject(), c.component);
    }

    // invoke hands back the handler's result.
    EXPECT_EQ(table->rows[kMessagesTestBaseId].invoke(&base, g_messagesTestPing.id, nullptr), 1);
    EXPECT_EQ(table->rows[kMessagesTestLeafId].invoke(&leaf, g_messagesTestAttach.id, nullptr), 2);
    EXPECT_TRUE(g_messagesTestReports.empty());
}

TEST_F(ComponentMessagesTest, LaterRegistrationReplacesTheHandler) {
    initializeMessageSystem();
    registerMessageHandler(kMessagesTestBaseId, g_messagesTestPing, messagesTestBaseHandler, 0);
    registerMessageHandler(kMessagesTestBaseId, g_messagesTestPing, messagesTestDerivedHandler, 0);
    finalizeMessageHandlers();
    MessagesTestObject base(kMessagesTestBaseId);
    sendMessageToComponent(&base, g_messagesTestPing, nullptr);
    // Exactly one name: the second registration takes the place of the first and is not called in
    // addition to it.
    EXPECT_EQ(handlersCalled(), std::vector<std::string>{"derived"});
}

TEST_F(ComponentMessagesTest, NothingIsDeliveredBeforeFinalisationOrAfterDestruction) {
    MessagesTestObject base(kMessagesTestBaseId);
    sendMessageToComponent(&base, g_messagesTestPing, nullptr); // no table at all

    initializeMessageSystem();
    registerMessageHandler(kMessagesTestBaseId, g_messagesTestPing, messagesTestBaseHandler, 0);
    const MessageHandlerTable* table = getMessageHandlerTable();
    // Registering alone leaves the bits empty; they are what classTakesMessage needs, so until
    // finalisation it says no even for a registered pair.
    EXPECT_TRUE(table->bits.empty());
    EXPECT_FALSE(table->classTakesMessage(kMessagesTestBaseId, g_messagesTestPing.id));
    sendMessageToComponent(&base, g_messagesTestPing, nullptr);
    EXPECT_TRUE(g_messagesTestCalls.empty());

    finalizeMessageHandlers();
    sendMessageToComponent(&base, g_messagesTestPing, nullptr);
    EXPECT_EQ(handlersCalled(), std::vector<std::string>{"base"});

    // From here on the table pointer fetched above must not be used, as the table is gone.
    destroyMessageHandlerTable();
    EXPECT_EQ(getMessageHandlerTable(), nullptr);
    sendMessageToComponent(&base, g_messagesTestPing, nullptr);
    // Still the one call from after finalisation, so the send without a table added nothing.
    EXPECT_EQ(g_messagesTestCalls.size(), 1u);
    EXPECT_TRUE(g_messagesTestReports.empty());
}

TEST_F(ComponentMessagesTest, FallbackTakesAllowedMessagesAndAnswersThroughItsQuery) {
    initializeMessageSystem();
    registerMessageFallback(kMessagesTestScriptId, messagesTestFallbackHandler, messagesTestFallbackQuery);
    registerMessageHandler(kMessagesTestScriptId, g_messagesTestAttach, messagesTestBaseHandler, 0);
    finalizeMessageHandlers();
    const MessageHandlerTable* table = getMessageHandlerTable();
    // Can be set only after initialisation, when Ping has its id. The query now says yes to Ping
    // and no to everything else.
    g_messagesTestQueryAccepts = g_messagesTestPing.id;

    MessagesTestObject script(kMessagesTestScriptId);
    MessagesTestObject child(kMessagesTestScriptChildId);
    for (MessagesTestObject* component : {&script, &child}) {
        const int classId = component->getClassId();
        SCOPED_TRACE(classId);
        EXPECT_TRUE(table->classTakesMessage(classId, g_messagesTestPing.id));
        // Says yes although the query would refuse Other: classTakesMessage looks at the class and
        // not at the component's query.
        EXPECT_TRUE(table->classTakesMessage(classId, g_messagesTestOther.id));
        EXPECT_TRUE(table->classTakesMessage(classId, g_messagesTestAttach.id));
        EXPECT_FALSE(table->classTakesMessage(classId, g_messagesTestPrivate.id));

        // The query decides for the fallback; an own handler needs no query; bit 0 clear is a no.
        g_messagesTestQueryData.clear();
        EXPECT_TRUE(table->canHandle(component, classId, g_messagesTestPing.id));
        EXPECT_FALSE(table->canHandle(component, classId, g_messagesTestOther.id));
        // One query each for Ping and Other.
        ASSERT_EQ(g_messagesTestQueryData.size(), 2u);
        for (const MessageData& data : g_messagesTestQueryData) {
            EXPECT_EQ(data.type, 0);
            EXPECT_EQ(data.value, 0u);
            EXPECT_EQ(data.reserved, 0);
        }
        // The query would refuse Attach, so a yes here can come only from the class's own handler.
        EXPECT_TRUE(table->canHandle(component, classId, g_messagesTestAttach.id));
        EXPECT_FALSE(table->canHandle(component, classId, g_messagesTestPrivate.id));
        EXPECT_EQ(g_messagesTestQueryData.size(), 2u);

        g_messagesTestCalls.clear();
        // Other reaches the fallback although the query refuses it: the query answers canHandle
        // and does not filter sends.
        sendMessageToComponent(component, g_messagesTestOther, nullptr);
        sendMessageToComponent(component, g_messagesTestAttach, nullptr);
        sendMessageToComponent(component, g_messagesTestPrivate, nullptr);
        // Three sends but two calls, as Private is dropped. For Attach the registered handler goes
        // before the fallback, also in the child that inherits both.
        EXPECT_EQ(handlersCalled(), (std::vector<std::string>{"fallback", "base"}));
        ASSERT_FALSE(g_messagesTestCalls.empty());
        EXPECT_EQ(g_messagesTestCalls[0].messageId, g_messagesTestOther.id);
    }

    // Out-of-range ids are a plain no.
    EXPECT_FALSE(table->canHandle(&script, -1, g_messagesTestPing.id));
    EXPECT_FALSE(table->canHandle(&script, kMessagesTestScriptId, -1));
    // The counts themselves are the first ids past the end, the values an off-by-one check would
    // let through.
    EXPECT_FALSE(table->classTakesMessage(table->classCount, g_messagesTestPing.id));
    EXPECT_FALSE(table->classTakesMessage(kMessagesTestScriptId, table->messageCount));
    EXPECT_TRUE(g_messagesTestReports.empty());
}

TEST_F(ComponentMessagesTest, MismatchedParameterTypeDropsTheHandlerWithAnError) {
    struct Case {
        int32_t classId;
        int32_t registeredType;
        bool takes;
    };
    // Attach is declared with type 2. A registration with 0 is accepted as well as one with the
    // same 2, while 43 is neither and loses its handler.
    const Case cases[] = {
        {kMessagesTestPlainAId, 0, true},
        {kMessagesTestPlainBId, 2, true},
        {kMessagesTestPlainCId, 43, false},
    };
    initializeMessageSystem();
    for (const Case& c : cases) {
        registerMessageHandler(c.classId, g_messagesTestAttach, messagesTestBaseHandler, c.registeredType);
    }
    finalizeMessageHandlers();
    const MessageHandlerTable* table = getMessageHandlerTable();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.registeredType);
        EXPECT_EQ(table->classTakesMessage(c.classId, g_messagesTestAttach.id), c.takes);
        MessagesTestObject component(c.classId);
        g_messagesTestCalls.clear();
        sendMessageToComponent(&component, g_messagesTestAttach, nullptr);
        EXPECT_EQ(g_messagesTestCalls.size(), c.takes ? 1u : 0u);
    }
    // One report for three registrations: the accepted types stay silent. A failure stops the
    // test, as the next line takes the first report.
    ASSERT_EQ(g_messagesTestReports.size(), 1u);
    const std::string& report = g_messagesTestReports[0];
    EXPECT_NE(report.find("ComponentMessagesTest.Attach"), std::string::npos) << report;
    EXPECT_NE(report.find("232"), std::string::npos) << report;
    EXPECT_NE(report.find(" 2"), std::string::npos) << report;
    EXPECT_NE(report.find("43"), std::string::npos) << report;
}

TEST_F(ComponentMessagesTest, RefusedRegistrationsAreReportedAndChangeNothing) {
    MessagesTestObject base(kMessagesTestBaseId);
    // Before the message system exists.
    registerMessageHandler(kMessagesTestBaseId, g_messagesTestPing, messagesTestBaseHandler, 0);
    EXPECT_EQ(g_messagesTestReports.size(), 1u);

    initializeMessageSystem();
    // Taken after initialisation, so the counts below cover the refused calls alone.
    const size_t before = g_messagesTestReports.size();
    // A message without an id, class ids outside the registry's range.
    registerMessageHandler(kMessagesTestBaseId, g_messagesTestHidden, messagesTestBaseHandler, 0);
    registerMessageHandler(kClassIdCount, g_messagesTestPing, messagesTestBaseHandler, 0);
    registerMessageHandler(-1, g_messagesTestPing, messagesTestBaseHandler, 0);
    registerMessageFallback(kClassIdCount, messagesTestFallbackHandler, messagesTestFallbackQuery);
    // One report for each of the four calls: no id, class id one past the end, class id below 0,
    // and a fallback past the end.
    EXPECT_EQ(g_messagesTestReports.size(), before + 4);
    EXPECT_EQ(messagesTestReportsNaming("ComponentMessagesTest.Hidden"), 1);
    finalizeMessageHandlers();

    // After finalisation, and a second finalisation.
    registerMessageHandler(kMessagesTestBaseId, g_messagesTestPing, messagesTestBaseHandler, 0);
    finalizeMessageHandlers();
    // The four from before plus one each for the late registration and the second finalisation.
    EXPECT_EQ(g_messagesTestReports.size(), before + 6);

    const MessageHandlerTable* table = getMessageHandlerTable();
    // Walks every pair of class and message, so a refused registration that landed in some other
    // row would be found too.
    for (int32_t classId = 0; classId < table->classCount; ++classId) {
        for (int32_t messageId = 0; messageId < table->messageCount; ++messageId) {
            ASSERT_FALSE(table->classTakesMessage(classId, messageId)) << classId << " " << messageId;
        }
    }
    sendMessageToComponent(&base, g_messagesTestHidden, nullptr);
    sendMessageToComponent(&base, g_messagesTestPing, nullptr);
    EXPECT_TRUE(g_messagesTestCalls.empty());
}

TEST_F(ComponentMessagesTest, LargestComponentClassIdIsComputedOnceAndKept) {
    // Without a Component class there is none.
    EXPECT_EQ(getMaxComponentClassId(), 0);
    // Drops the answer just given, so the next query looks at the classes added below.
    resetMaxComponentClassId();

    // A stand-in for the Component class in this test's own registry, a component class below it and a
    // class that is no component but has a larger id.
    addTestClass(2, kObjectClassId, "ComponentMessagesTestComponentRoot");
    addTestClass(233, 2, "ComponentMessagesTestComponent");
    addTestClass(234, kObjectClassId, "ComponentMessagesTestNotAComponent");
    // 234 is larger but derives from Object, so it does not count; 233 is the largest id derived
    // from class 2.
    EXPECT_EQ(getMaxComponentClassId(), 233);

    // The rows grow for class 234 first; the later registration of class 2 must not cut them back.
    // Class 233 registers nothing and takes the message from its base, class 2.
    initializeMessageSystem();
    registerMessageHandler(234, g_messagesTestPing, messagesTestDerivedHandler, 0);
    registerMessageHandler(2, g_messagesTestPing, messagesTestBaseHandler, 0);
    finalizeMessageHandlers();
    // One more than the highest class id registered, 234, since rows are indexed by class id.
    EXPECT_EQ(getMessageHandlerTable()->classCount, 235);
    MessagesTestObject component(233);
    MessagesTestObject other(234);
    sendMessageToComponent(&component, g_messagesTestPing, nullptr);
    sendMessageToComponent(&other, g_messagesTestPing, nullptr);
    EXPECT_EQ(handlersCalled(), (std::vector<std::string>{"base", "derived"}));
    EXPECT_TRUE(g_messagesTestReports.empty());

    // Kept: a class added later is seen only after a reset.
    addTestClass(235, 2, "ComponentMessagesTestComponentLate");
    EXPECT_EQ(getMaxComponentClassId(), 233);
    resetMaxComponentClassId();
    EXPECT_EQ(getMaxComponentClassId(), 235);
}

TEST(ComponentMessagesDataTest, ValueHoldsPointersIntegersAndFloatBits) {
    // The value field carries object pointers, so a narrower type would cut them off.
    static_assert(sizeof(MessageData::value) >= sizeof(void*));
    MessageData empty;
    EXPECT_EQ(empty.type, 0);
    EXPECT_EQ(empty.value, 0u);
    EXPECT_EQ(empty.reserved, 0);

    int anchor = 0;
    // Just a distinct address to send through the value field; it is not dereferenced as an
    // Object.
    Object* object = reinterpret_cast<Object*>(&anchor);
    const MessageData pointer = MessageData::fromObject(2, object);
    EXPECT_EQ(pointer.type, 2);
    EXPECT_EQ(pointer.getObject(), object);
    EXPECT_EQ(pointer.reserved, 0);

    const MessageData integer = MessageData::fromInt(100001, -7);
    // A negative number shows that the sign survives the trip through the value field.
    EXPECT_EQ(integer.getInt(), -7);
    const MessageData real = MessageData::fromFloat(100002, -1.5f);
    EXPECT_EQ(real.getFloat(), -1.5f);
    // The bits of -1.5f: sign 1, exponent 127, top fraction bit set, which gives 0xbfc00000. The
    // comparison covers the whole field, so where value is wider than 32 bits the upper part must
    // be zero and not a copy of the sign.
    EXPECT_EQ(real.value, 0xbfc00000u);
}

} // namespace vireo
