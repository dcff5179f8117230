// The script log as scripts reach it through Debug: the mode flags of each log type, the context object's
// instance id, no source position (never the binding's own), the exception report, and the two calls that do
// nothing.

#include "core/log/Log.h"
#include "scripting/bindings/BindingFramework.h"
#include "world/Transform.h"

#include "scripting/ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

class ScriptLogBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        ScriptComponentTestWorld::SetUp();
        registerAllScriptBindings();
        context = static_cast<Transform*>(makeEntity()->getTransform());
    }

    static ManagedObject* probe(const char* method, int32_t count, void** arguments) {
        return scriptingTestInvoke(scriptingTestMethod("TransformBindingProbes", method, count), arguments);
    }

    Transform* context = nullptr;
};

TEST_F(ScriptLogBindingsTest, LogLinesCarryTheModeOfTheirTypeAndTheContextId) {
    struct Case {
        const char* what;
        int32_t call; // 0 Log, 1 LogWarning, 2 LogError; 10 + type: the raw log type
        bool withContext;
        DiagnosticFlags expectedFlags;
    };
    const Case cases[] = {
        {"log", 0, true, 0x4400},
        {"warning", 1, true, 0x4200},
        {"error", 2, true, 0x4100},
        {"log without a context", 0, false, 0x4400},
        {"error without a context", 2, false, 0x4100},
        {"type 0", 10, false, 0x4400},
        {"type 1", 11, false, 0x4200},
        {"type 2", 12, false, 0x4100},
        {"type 7", 17, false, 0x4100},
        {"type -1", 9, false, 0x4100},
    };
    for (const Case& c : cases) {
        ScriptingTestReportCapture capture;
        const std::string message = std::string("script says: ") + c.what;
        if (c.call >= 9) {
            int32_t logType = c.call - 10;
            void* arguments[] = {&logType, newManagedString(message.c_str())};
            probe("LogWithType", 2, arguments);
        } else {
            int32_t which = c.call;
            void* arguments[] = {&which, newManagedString(message.c_str()),
                                 c.withContext ? bindingWrapperResult(context) : nullptr};
            probe("Log", 3, arguments);
        }
        ASSERT_EQ(capture.reports().size(), 1u) << c.what;
        const ScriptingTestReport& report = capture.reports()[0];
        EXPECT_EQ(report.flags, c.expectedFlags) << c.what;
        EXPECT_EQ(report.instanceId, c.withContext ? context->getInstanceId() : 0) << c.what;
        EXPECT_NE(report.text.find(message), std::string::npos) << c.what << ": " << report.text;
        // The binding's marker and line are taken out by the bridge's pre-report hook: the runtime knows
        // no script position, and the marker's line is the binding's own.
        EXPECT_EQ(report.file, "") << c.what;
        EXPECT_EQ(report.line, 0) << c.what;
    }
}

TEST_F(ScriptLogBindingsTest, ExceptionsAreReportedAsExceptionsAgainstTheContext) {
    for (const bool withContext : {true, false}) {
        ScriptingTestReportCapture capture;
        void* arguments[] = {newManagedString("the probe failed"),
                             withContext ? bindingWrapperResult(context) : nullptr};
        probe("LogException", 2, arguments);
        ASSERT_EQ(capture.reports().size(), 1u);
        const ScriptingTestReport& report = capture.reports()[0];
        EXPECT_NE(report.flags & kDiagnosticException, 0u);
        EXPECT_EQ(report.instanceId, withContext ? context->getInstanceId() : 0);
        EXPECT_NE(report.text.find("InvalidOperationException"), std::string::npos) << report.text;
        EXPECT_NE(report.text.find("the probe failed"), std::string::npos) << report.text;
    }
}

TEST_F(ScriptLogBindingsTest, BreakAndDrawLineDoNothing) {
    ScriptingTestReportCapture capture;
    EXPECT_EQ(scriptingTestText(probe("CallEmptyLogRows", 0, nullptr)), "ok");
    EXPECT_TRUE(capture.reports().empty());
}

} // namespace vireo
