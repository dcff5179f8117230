// Script class records: classification, the event and message entries of the method table with their
// signature checks and reports, sharing through the script manager's map and the record's lifetime.
#include "scripting/ScriptClassRecord.h"

#include "core/threads/Thread.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptMethods.h"
#include "world/Transform.h"

#include "ScriptManagerTestWorld.h"

#include <atomic>
#include <cstring>

namespace vireo {

// Messages a script may receive (the names sort after every other message of the tests).
MessageIdentifier g_scriptClassRecordTestNoArgument("ZzRecordNoArgument", kMessageAllowFallback,
                                                    kMessageParameterNone);
// Sent without an argument, while the script's method of this name is refused; the method for the
// message above is kept.
MessageIdentifier g_scriptClassRecordTestNoArgumentTaken("ZzRecordNoArgumentTaken", kMessageAllowFallback,
                                                         kMessageParameterNone);
MessageIdentifier g_scriptClassRecordTestInt("ZzRecordInt", kMessageAllowFallback, kMessageParameterInt);
// An int message whose method in the script is refused, in contrast to ZzRecordInt, which has the
// same parameter and is kept.
MessageIdentifier g_scriptClassRecordTestIntAsFloat("ZzRecordIntAsFloat", kMessageAllowFallback,
                                                    kMessageParameterInt);
MessageIdentifier g_scriptClassRecordTestAnything("ZzRecordAnything", kMessageAllowFallback,
                                                  kMessageParameterFloat);
MessageIdentifier g_scriptClassRecordTestTwo("ZzRecordTwo", kMessageAllowFallback, kMessageParameterInt);
// The parameter may also be an engine class id, here Transform's, in place of one of the
// kMessageParameter constants.
MessageIdentifier g_scriptClassRecordTestComponent("ZzRecordComponent", kMessageAllowFallback,
                                                   Transform::kClassId);
// The reverse of the message above: the sender promises only a Component, and the refusal report
// names that type.
MessageIdentifier g_scriptClassRecordTestTransform("ZzRecordTransform", kMessageAllowFallback,
                                                   Component::kClassId);
// Lacks kMessageAllowFallback, so building a record passes over it, without an entry and without a
// report.
MessageIdentifier g_scriptClassRecordTestSkipped("ZzRecordSkipped", kMessageScriptVisible,
                                                 kMessageParameterInt);

class ScriptClassRecordTestFixture : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(world.reload(), kReloadSucceeded); }

    // A record retained by the context, as a component or an asset holds it.
    ScriptClassRecord* take(const char* className) {
        // The record comes back without a reference for the caller. The retain below adds one, and
        // TearDown gives back one for each entry in the list, even if a class was taken twice.
        ScriptClassRecord* record = getOrCreateScriptClassRecord(world.testClass(className), context);
        EXPECT_NE(record, nullptr);
        if (record != nullptr) {
            record->retain();
            held.push_back(record);
        }
        return record;
    }
    // Runs while the world member still exists, because a record's last release also takes it out
    // of that world's manager.
    void TearDown() override {
        for (ScriptClassRecord* record : held) {
            record->release();
        }
    }
    // Ids are positions in the message table and depend on which messages exist, so the tests
    // search by name. An unknown name fails the test but does not stop it.
    static int32_t messageId(const char* name) {
        const MessageHandlerTable* table = getMessageHandlerTable();
        for (int32_t id = 0; id < table->messageCount; ++id) {
            if (std::strcmp(table->getMessageName(id), name) == 0) {
                return id;
            }
        }
        ADD_FAILURE() << "no message " << name;
        return -1;
    }
    // Names the class that declares the method, which shows whether a handle came from the script
    // itself or from its base.
    static const char* methodClassName(const ScriptMethodHandle& handle) {
        return managedClassName(managedMethodClass(handle.method));
    }

    ScriptManagerTestWorld world;
    // Members are initialised in the order of declaration, so the world is already built when this
    // object is produced. Reports made while a record is built carry its instance id.
    Object* context = produceObject(kScriptComponentClassId, 0, kMemLabelObject, kCreateRegistered);
    std::vector<ScriptClassRecord*> held;
};

TEST_F(ScriptClassRecordTestFixture, ClassifiesByBaseClassAndShape) {
    struct Case {
        const char* className;
        int32_t code;
    };
    // The suffix `1 is the runtime's way of naming a generic class with one type parameter.
    const Case cases[] = {
        {"PlayerScript", kScriptTypeBehaviour},
        {"SettingsData", kScriptTypeObject},
        {"PlainHelper", kScriptTypeNotDerived},
        {"RecordAbstract", kScriptTypeAbstract},
        {"RecordGeneric`1", kScriptTypeGenericOrInterface},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        ScriptClassRecord* record = take(c.className);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->getScriptType(), c.code);
        // The sign of the code carries the meaning: zero and above can be used as a script, below
        // zero cannot.
        EXPECT_EQ(isUsableScriptType(c.code), c.code >= 0);
        // Only usable classes get a method table.
        EXPECT_EQ(record->methodTable.empty(), c.code < 0);
    }
    ScriptClassRecord* missing = getOrCreateScriptClassRecord(nullptr, context);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getScriptType(), kScriptTypeMissing);
    EXPECT_EQ(missing->getClass(), nullptr);
    // This record was never retained here, so the release gives up the one reference it was
    // created with.
    missing->release();
}

TEST_F(ScriptClassRecordTestFixture, EventEntriesFollowTheParameterAndCoroutineRules) {
    ScriptingTestReportCapture capture;
    ScriptClassRecord* record = take("RecordEvents");
    ASSERT_NE(record, nullptr);
    const size_t messageCount = static_cast<size_t>(getMessageHandlerTable()->messageCount);
    // The table has a slot for each event and one for each message, whether or not the class has
    // the method; absent ones hold the empty handle.
    EXPECT_EQ(record->methodTable.size(), kScriptEventCount + messageCount);
    EXPECT_FALSE(record->getMethod(kScriptEventFrame).isEmpty());
    EXPECT_TRUE(record->getMethod(kScriptEventFrame).isInstance);
    // A parameter where none is allowed: dropped with a report.
    EXPECT_TRUE(record->getMethod(kScriptEventFrameEnd).isEmpty());
    // A coroutine: dropped with a report, dropped silently, or started as a coroutine.
    EXPECT_TRUE(record->getMethod(kScriptEventFixedStep).isEmpty());
    // Refused like the fixed step's coroutine, but without a report, which is why only two reports
    // are expected below.
    EXPECT_TRUE(record->getMethod(kScriptEventValidated).isEmpty());
    // The start events may be coroutines, so their entries stay.
    EXPECT_FALSE(record->getMethod(kScriptEventStart).isEmpty());
    EXPECT_FALSE(record->getMethod(kScriptEventLateStart).isEmpty());
    // The audio method with exactly (float[], int) stays.
    EXPECT_FALSE(record->getMethod(kScriptEventAudioSamples).isEmpty());
    // Absent methods and indexes past the table are the empty handle.
    EXPECT_TRUE(record->getMethod(kScriptEventDrawGui).isEmpty());
    // Indexes on either side of the table are answered with the empty handle, so callers need no
    // range check of their own.
    EXPECT_TRUE(record->getMethod(-1).isEmpty());
    EXPECT_TRUE(record->getMethod(100000).isEmpty());

    // One report for the parameter of OnFrameEnd and one for the coroutine OnFixedStep, in the
    // order of the events.
    ASSERT_EQ(capture.reports().size(), 2u);
    for (const ScriptingTestReport& report : capture.reports()) {
        EXPECT_EQ(report.flags, kScriptSignatureReportFlags);
        EXPECT_EQ(report.instanceId, context->getInstanceId());
    }
    EXPECT_NE(capture.reports()[0].text.find("RecordEvents.OnFrameEnd"), std::string::npos);
    EXPECT_NE(capture.reports()[1].text.find("RecordEvents.OnFixedStep"), std::string::npos);
}

TEST_F(ScriptClassRecordTestFixture, AudioMethodWithWrongParametersIsDroppedWithTheMatchingReport) {
    struct Case {
        const char* className;
        const char* fragment;
    };
    // A wrong number of parameters and wrong types each have their own text; in both cases the
    // entry is left empty.
    const Case cases[] = {{"RecordAudioShort", "must take 2 parameters (Single[], Int32)"},
                          {"RecordAudioWrong", "must take the parameters (Single[], Int32)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // A new capture for each case, so the count of 1 does not include the report of the case
        // before.
        ScriptingTestReportCapture capture;
        ScriptClassRecord* record = take(c.className);
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->getMethod(kScriptEventAudioSamples).isEmpty());
        EXPECT_EQ(scriptManagerTestCountReports(capture, kScriptSignatureReportFlags, c.fragment), 1);
    }
}

TEST_F(ScriptClassRecordTestFixture, DerivedMethodHidesTheBaseOneAndBaseMethodsAreFound) {
    ScriptClassRecord* record = take("RecordDerived");
    ASSERT_NE(record, nullptr);
    ASSERT_FALSE(record->getMethod(kScriptEventFrame).isEmpty());
    // Both classes offer this event and the derived one's method is taken. The created event
    // exists only in the base and is found there.
    EXPECT_STREQ(methodClassName(record->getMethod(kScriptEventFrame)), "RecordDerived");
    ASSERT_FALSE(record->getMethod(kScriptEventCreated).isEmpty());
    EXPECT_STREQ(methodClassName(record->getMethod(kScriptEventCreated)), "RecordBase");
}

TEST_F(ScriptClassRecordTestFixture, MessageEntriesAreCheckedAgainstTheMessageParameter) {
    ScriptingTestReportCapture capture;
    ScriptClassRecord* record = take("RecordMessages");
    ASSERT_NE(record, nullptr);
    struct Case {
        const char* message;
        bool kept;
    };
    // Four methods are kept and five entries stay empty. Four of those five were refused;
    // ZzRecordSkipped was never looked at, so the reports below number four and not five.
    const Case cases[] = {
        {"ZzRecordNoArgument", true},  {"ZzRecordNoArgumentTaken", false}, {"ZzRecordInt", true},
        {"ZzRecordIntAsFloat", false}, {"ZzRecordAnything", true},         {"ZzRecordTwo", false},
        {"ZzRecordComponent", true},   {"ZzRecordTransform", false},       {"ZzRecordSkipped", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(record->getMessageMethod(messageId(c.message)).isEmpty(), !c.kept);
    }
    // One report for each refused method; the message without the fallback flag is not looked at.
    EXPECT_EQ(scriptManagerTestCountReports(capture, kScriptSignatureReportFlags), 4);
    EXPECT_EQ(scriptManagerTestCountReports(capture, kScriptSignatureReportFlags, "ZzRecordSkipped"), 0);
    EXPECT_EQ(scriptManagerTestCountReports(capture, kScriptSignatureReportFlags, "type Component"), 1);
}

TEST_F(ScriptClassRecordTestFixture, OneSharedRecordPerClassLivesUntilItsLastHolderReleases) {
    ManagedClass* playerClass = world.testClass("PlayerScript");
    ScriptClassRecord* first = getOrCreateScriptClassRecord(playerClass, context);
    ASSERT_NE(first, nullptr);
    // The count of 1 is the map's own reference, not the caller's. Until somebody retains the
    // record, the manager does not find it by its hash.
    EXPECT_EQ(first->getReferenceCount(), 1);
    EXPECT_EQ(world.manager->findClassRecord(first->getKeyHash()), nullptr);
    first->retain();
    EXPECT_EQ(world.manager->findClassRecord(first->getKeyHash()), first);
    ScriptClassRecord* second = getOrCreateScriptClassRecord(playerClass, context);
    // Asking again returns the same record and leaves the count alone: 2 after the first retain,
    // still 2 here, 3 after the second retain.
    EXPECT_EQ(second, first);
    second->retain();
    EXPECT_EQ(first->getReferenceCount(), 3);
    const int32_t hash = first->getKeyHash();
    EXPECT_EQ(hash, scriptClassKeyHash(playerClass));
    // The count goes from 3 to 2 and the record stays. The next release leaves only the map's
    // reference, and the record goes, so neither pointer may be used after it.
    first->release();
    EXPECT_EQ(world.manager->findClassRecord(hash), second);
    second->release();
    EXPECT_EQ(world.manager->findClassRecord(hash), nullptr);

    // Every missing class shares the record of the fixed key.
    ScriptClassRecord* missing = getOrCreateScriptClassRecord(nullptr, context);
    missing->retain();
    // Works without a context object too, and again adds no reference, so the single release below
    // is enough to remove the record.
    EXPECT_EQ(getOrCreateScriptClassRecord(nullptr, nullptr), missing);
    EXPECT_EQ(formatScriptClassKey(nullptr), kMissingScriptClassKey);
    missing->release();
    EXPECT_EQ(world.manager->findClassRecord(scriptClassKeyHash(nullptr)), nullptr);
}

namespace {

// Takes and lets go of the record of one class over and over, attached to the runtime as the loader's
// worker is.
struct ScriptClassRecordTestTaker {
    // Set for the worker only, which has to attach itself to the runtime; the main thread's taker
    // leaves it null.
    ManagedDomain* domain = nullptr;
    ManagedClass* managedClass = nullptr;
    int rounds = 0;
    // Counts the rounds in which the record in hand was also the one in the map.
    std::atomic<int> sharedWithMap{0};
};

void scriptClassRecordTestTake(ScriptClassRecordTestTaker& taker) {
    for (int i = 0; i < taker.rounds; ++i) {
        // Unlike getOrCreateScriptClassRecord, this returns a record already retained for the
        // caller, so each round releases it without a retain of its own.
        ScriptClassRecord* record = acquireScriptClassRecord(taker.managedClass, nullptr);
        if (record != nullptr) {
            // While this thread holds the record, the map must hold the same one. Had the two
            // threads each built a record for the class, the pointers would differ in one of them.
            if (getScriptManager()->findClassRecord(record->getKeyHash()) == record) {
                taker.sharedWithMap.fetch_add(1);
            }
            record->release();
        }
    }
}

uint32_t scriptClassRecordTestTakerEntry(void* data) {
    auto* taker = static_cast<ScriptClassRecordTestTaker*>(data);
    // The thread must be attached before it touches managed classes, and it detaches again before
    // it ends.
    attachThreadToRuntime(taker->domain);
    scriptClassRecordTestTake(*taker);
    detachThreadFromRuntime();
    return 0;
}

} // namespace

// A component read on the loader's worker takes its record while the main thread's script assets take and
// let go of theirs: the map is changed from both threads, and a record is never used after its last
// holder let it go.
TEST_F(ScriptClassRecordTestFixture, RecordsAreTakenAndLetGoFromTwoThreadsAtOnce) {
    ScriptClassRecordTestTaker worker;
    worker.domain = getRuntimeDomain();
    worker.managedClass = world.testClass("PlayerScript");
    // Each round may be the one that creates the record or lets it go for the last time, so many
    // rounds let the two threads meet at those moments.
    worker.rounds = 300;
    ScriptClassRecordTestTaker main;
    main.managedClass = worker.managedClass;
    main.rounds = worker.rounds;
    Thread thread;
    thread.run(scriptClassRecordTestTakerEntry, &worker, 0, -1);
    // The main thread takes its turns between starting the worker and waiting for it, so that both
    // work on the map at the same time.
    scriptClassRecordTestTake(main);
    // The worker uses a taker on this stack frame, so the thread has to end before the counts are
    // read and the frame goes.
    thread.waitForExit(false);
    EXPECT_EQ(worker.sharedWithMap.load(), worker.rounds) << "every record taken is the one the map holds";
    EXPECT_EQ(main.sharedWithMap.load(), main.rounds);
    EXPECT_EQ(world.manager->findClassRecord(scriptClassKeyHash(worker.managedClass)), nullptr)
        << "the record goes with its last holder";
}

TEST_F(ScriptClassRecordTestFixture, ProblemTextsNameTheScriptOrTheDefaultName) {
    EXPECT_FALSE(describeScriptTypeProblem(kScriptTypeMissing, "Mover").empty());
    // The text for a missing class never contains the name, even when one is given. The other
    // problem texts quote it, or 'unnamed' when the name is empty.
    EXPECT_EQ(describeScriptTypeProblem(kScriptTypeMissing, "Mover").find("Mover"), std::string::npos);
    for (int32_t code : {kScriptTypeGenericOrInterface, kScriptTypeAbstract, kScriptTypeNotDerived}) {
        SCOPED_TRACE(code);
        EXPECT_NE(std::string(describeScriptTypeProblem(code, "Mover").c_str()).find("'Mover'"),
                  std::string::npos);
        EXPECT_NE(std::string(describeScriptTypeProblem(code, "").c_str()).find("'unnamed'"),
                  std::string::npos);
    }
    EXPECT_TRUE(describeScriptTypeProblem(kScriptTypeBehaviour, "Mover").empty());
    // A code without a problem text gives an empty string, the same answer as for a usable type.
    EXPECT_TRUE(describeScriptTypeProblem(-3, "Mover").empty());
}

TEST_F(ScriptClassRecordTestFixture, ValidClassIdsAreTheRegisteredOnes) {
    EXPECT_TRUE(isValidClassId(kObjectClassId));
    EXPECT_TRUE(isValidClassId(ScriptManager::kClassId));
    EXPECT_FALSE(isValidClassId(-1));
    // The count is one past the last possible id and so is not an id itself.
    EXPECT_FALSE(isValidClassId(kClassIdCount));
    // Message parameters share one integer with class ids, so the constants for plain types must
    // not be mistaken for a registered class.
    EXPECT_FALSE(isValidClassId(kMessageParameterInt));
}

} // namespace vireo
