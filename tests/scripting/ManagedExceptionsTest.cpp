/*
 * Raises managed exceptions from native code called by a script, and compares what the script
 * catches with what was raised. raiseProbeCatch hands a kind number and a text to the script
 * method Catch; the script calls back into raiseProbeInternalCall, which picks the raise for that
 * kind, and the outcome returns as "class|message", or as "returned" when nothing was raised. The
 * last test also calls the message formatter directly, so that its cut can be compared with the
 * one a script sees.
 */
#include "scripting/ManagedExceptions.h"

#include "ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <ostream>
#include <string>

namespace vireo {
namespace {

// Counts the times that code after a raise ran (it must never run).
int g_raiseProbeContinued = 0;
// The message texts reach the raise through a plain buffer: frames left by a raise run no destructors.
thread_local char g_raiseProbeText[kManagedExceptionMessageBufferSize + 64];

// The cases that raise have no break: a raise leaves this frame, so control does not reach the
// next label. The frame is not unwound either, so nothing here may own memory or need a destructor
// by the time the switch starts.
void raiseProbeInternalCall(int32_t kind, ManagedString* text) {
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    // Emptied first, so that a conversion that yields null leaves an empty text and not the one
    // from the call before.
    g_raiseProbeText[0] = '\0';
    if (char* utf8 = api.stringToUtf8(text)) {
        std::snprintf(g_raiseProbeText, sizeof(g_raiseProbeText), "%s", utf8);
        api.freeText(utf8);
    }
    switch (kind) {
    case 0:
        raiseIndexOutOfRangeError("%s", g_raiseProbeText);
    case 1:
        raiseNullReferenceErrorWithMessage("%s", g_raiseProbeText);
    case 2:
        raiseArgumentError("%s", g_raiseProbeText);
    case 3:
        raiseResourceError("%s", g_raiseProbeText);
    case 4:
        raiseNullReferenceError();
    case 5:
        requireNonNullArgument(nullptr);
        ++g_raiseProbeContinued;
        return;
    case 6:
        requireNonNullArgument(g_raiseProbeText);
        return;
    case 7:
        raiseEngineException("%s", g_raiseProbeText);
    default:
        return;
    }
}

std::string raiseProbeCatch(int32_t kind, const std::string& text) {
    static bool registered = false;
    scriptingTestRuntime();
    if (!registered) {
        // Registered once per process and before Catch is first invoked, since the script reaches
        // the probe through this name.
        getManagedRuntimeApi().registerInternalCall("VireoEngineTests.RaiseProbe::Raise",
                                                    reinterpret_cast<const void*>(&raiseProbeInternalCall));
        registered = true;
    }
    ManagedString* managedText = newManagedString(text.c_str());
    // The integer goes in by address, the string as the object pointer itself.
    void* arguments[2] = {&kind, managedText};
    return scriptingTestText(scriptingTestInvoke(scriptingTestMethod("RaiseProbe", "Catch", 2), arguments));
}

std::string formatExceptionMessage(const char* format, ...) {
    char buffer[kManagedExceptionMessageBufferSize];
    va_list arguments;
    va_start(arguments, format);
    formatManagedExceptionMessage(buffer, format, arguments);
    va_end(arguments);
    return buffer;
}

} // namespace

struct ManagedExceptionRaiseCase {
    const char* name;
    int32_t kind;
    const char* expectedClass;
    bool carriesText;
};

// GoogleTest finds this through the argument's namespace and prints the case name for a failing
// parameter instead of raw bytes.
void PrintTo(const ManagedExceptionRaiseCase& raise, std::ostream* out) {
    *out << raise.name;
}

class ManagedExceptionRaiseTest : public testing::TestWithParam<ManagedExceptionRaiseCase> {};

TEST_P(ManagedExceptionRaiseTest, ScriptCatchesTheNamedClassWithItsMessage) {
    const ManagedExceptionRaiseCase& raise = GetParam();
    g_raiseProbeContinued = 0;
    const std::string result = raiseProbeCatch(raise.kind, "index 7 of 3 (\xC3\xA9t\xC3\xA9)");
    const std::string expectedMessage = raise.carriesText ? "index 7 of 3 (\xC3\xA9t\xC3\xA9)" : "";
    EXPECT_EQ(result, std::string(raise.expectedClass) + "|" + expectedMessage);
    EXPECT_EQ(g_raiseProbeContinued, 0);
}

// Kinds 5 and 6 have a test of their own, because their outcome turns on the argument being null.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, ManagedExceptionRaiseTest,
    testing::Values(ManagedExceptionRaiseCase{"IndexOutOfRange", 0, "System.IndexOutOfRangeException", true},
                    ManagedExceptionRaiseCase{"NullReferenceWithMessage", 1, "System.NullReferenceException",
                                              true},
                    ManagedExceptionRaiseCase{"Argument", 2, "System.ArgumentException", true},
                    ManagedExceptionRaiseCase{"Resource", 3, "System.IO.IOException", true},
                    ManagedExceptionRaiseCase{"NullReference", 4, "System.NullReferenceException", false},
                    ManagedExceptionRaiseCase{"Engine", 7, "VireoEngine.EngineException", true}),
    [](const testing::TestParamInfo<ManagedExceptionRaiseCase>& info) {
        return std::string(info.param.name);
    });

TEST(ManagedExceptionTest, RequireNonNullArgumentRaisesOnlyForNull) {
    g_raiseProbeContinued = 0;
    EXPECT_EQ(raiseProbeCatch(5, ""),
              std::string("System.NullReferenceException|") + kRequiredArgumentMissingText);
    EXPECT_EQ(g_raiseProbeContinued, 0);
    EXPECT_EQ(raiseProbeCatch(6, "present"), "returned");
}

TEST(ManagedExceptionTest, MessageOfTheLongestLengthPassesWhole) {
    // 5119 characters and the terminating NUL fill the buffer exactly. The probe's own buffer is
    // 64 bytes larger, so it is not what limits the text.
    const std::string text(kManagedExceptionMessageBufferSize - 1, 'm');
    EXPECT_EQ(raiseProbeCatch(2, text), "System.ArgumentException|" + text);
}

TEST(ManagedExceptionTest, LongerMessageIsCutAtACharacterBoundary) {
    // 5118 ASCII bytes and one two-byte character: the character does not fit and is dropped whole.
    const std::string text = std::string(kManagedExceptionMessageBufferSize - 2, 'a') + "\xC3\xA9" + "tail";
    // One more byte would fit before the NUL, but it would be the first half of the character and
    // leave broken UTF-8; the cut therefore ends at 5118 bytes.
    const std::string cut = formatExceptionMessage("%s", text.c_str());
    EXPECT_EQ(cut, std::string(kManagedExceptionMessageBufferSize - 2, 'a'));
    const std::string fits = formatExceptionMessage("%s", "short \xE2\x9C\x93");
    EXPECT_EQ(fits, "short \xE2\x9C\x93");
    EXPECT_EQ(raiseProbeCatch(2, text), "System.ArgumentException|" + cut);
}

} // namespace vireo
