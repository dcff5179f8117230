// The command-line options of the start-up: bounds of the screen values, monitor and adapter numbers, the
// run modes, the frame limit, the OpenGL ES libraries of the OpenGL ES renderers, the log copy, the
// single-instance hand-off and the instance name.
#include "platform/CommandLineOptions.h"

#include "core/cmdline/CommandLine.h"
#include "core/log/Log.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GlesEntryPoints.h"
#include "host/HostErrors.h"
#include "host/HostTestSupport.h"
#include "host/Window.h"
#include "platform/SingleInstance.h"
#include "system/CrashFilter.h"
#include "system/ShellState.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vireo {

// Feeds command lines to applyCommandLineOptions and checks what they leave behind in process-wide
// state. The tests that apply options go through apply, which rebuilds the argument list, has it
// parsed and then applied. That state outlives a test, so reset puts the defaults back before and
// after each one, and the table-driven tests call it again before each row. What reset does not
// cover, such as the log hook, the graphics settings or the source of the process command line, is
// put back by the test that changes it.
class CommandLineOptionsTestFixture : public testing::Test {
protected:
    void SetUp() override { reset(); }
    // reset leaves the parsed arguments alone, so an empty line is parsed too, before the strings
    // of the last one die with the fixture.
    void TearDown() override {
        reset();
        parseCommandLine(0, nullptr);
    }

    static void reset() {
        g_shellState = ShellState{};
        // Assigning fresh options drops the logCopyFile pointer without closing the file, so a
        // test that opened a log copy closes it itself.
        getStartupOptions() = StartupOptions{};
        setBatchMode(false);
    }

    // Applies the options of one command line (the program's name first).
    bool apply(const std::vector<std::string>& options) {
        m_arguments = options;
        m_arguments.insert(m_arguments.begin(), "vireo");
        m_pointers.clear();
        // The pointers are taken only once m_arguments is complete, because inserting the
        // program's name moves the strings and would leave earlier pointers stale. Both vectors
        // are members so that the text outlives this call.
        for (const std::string& argument : m_arguments) {
            m_pointers.push_back(argument.c_str());
        }
        parseCommandLine(static_cast<int>(m_pointers.size()), m_pointers.data());
        return applyCommandLineOptions();
    }

private:
    std::vector<std::string> m_arguments;
    std::vector<const char*> m_pointers;
};

TEST_F(CommandLineOptionsTestFixture, ScreenValuesCountOnlyFromTheirLowerBounds) {
    struct Case {
        std::vector<std::string> options;
        int32_t width;
        int32_t height;
        int32_t quality;
    };
    // The first row lies one below each bound (299, 199, 0) and leaves the unset value -1; the
    // second lies exactly on the bounds and counts. The third shows that the case of option names
    // does not matter. In the last, -window-width is followed by another option instead of a
    // number, so the width stays -1 while the height is still read as 720.
    const Case cases[] = {
        {{"-window-width", "299", "-window-height", "199", "-render-quality", "0"}, -1, -1, -1},
        {{"-window-width", "300", "-window-height", "200", "-render-quality", "1"}, 300, 200, 1},
        {{"-WINDOW-WIDTH", "1920", "-Window-Height", "1080", "-render-quality", "5"}, 1920, 1080, 5},
        {{"-window-width", "-window-height", "720"}, -1, 720, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        reset();
        // A value below its bound is ignored, it does not end the start-up.
        EXPECT_TRUE(apply(c.options));
        EXPECT_EQ(g_shellState.requestedScreenWidth, c.width);
        EXPECT_EQ(g_shellState.requestedScreenHeight, c.height);
        EXPECT_EQ(g_shellState.requestedQualityLevel, c.quality);
    }
}

TEST_F(CommandLineOptionsTestFixture, MonitorsCountFromOneAndAdaptersGoToBothBackEndsAsGiven) {
    struct Case {
        std::vector<std::string> options;
        int32_t monitor;
        int32_t adapter;
    };
    // A monitor number is stored less one, so 3 becomes index 2, and 0 ends as the same -1 as no
    // option at all. An adapter number is stored unshifted, with 0 as its default.
    const Case cases[] = {
        {{}, -1, 0},
        {{"-monitor", "1"}, 0, 0},
        {{"-monitor", "0"}, -1, 0},
        {{"-monitor", "3", "-adapter", "2"}, 2, 2},
        {{"-adapter", "12"}, -1, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        reset();
        EXPECT_TRUE(apply(c.options));
        EXPECT_EQ(getStartupOptions().requestedMonitorIndex, c.monitor);
        EXPECT_EQ(getStartupOptions().direct3D9AdapterNumber, c.adapter);
        EXPECT_EQ(getStartupOptions().direct3D11AdapterNumber, c.adapter);
    }
}

TEST_F(CommandLineOptionsTestFixture, RunModesBorderlessWindowAndFrameLimit) {
    struct Case {
        std::vector<std::string> options;
        bool headless;
        bool batch;
        bool borderless;
        int32_t frames;
    };
    // Both -batch-mode and -NonInteractive turn batch mode on. A negative frame count such as -3
    // leaves the limit at 0, the value without the option.
    const Case cases[] = {
        {{}, false, false, false, 0},
        {{"-nographic"}, true, false, false, 0},
        {{"-batch-mode"}, false, true, false, 0},
        {{"-NonInteractive", "-undecorated"}, false, true, true, 0},
        // The core's unattended-run flag alone is not batch mode.
        {{"-batch-run"}, false, false, false, 0},
        {{"-nographic", "-frames", "25"}, true, false, false, 25},
        {{"-frames", "-3"}, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        // Without this the batch mode set by the -NonInteractive row would still be on in the
        // -batch-run row, which expects it off.
        reset();
        EXPECT_TRUE(apply(c.options));
        EXPECT_EQ(g_shellState.headless, c.headless);
        EXPECT_EQ(isBatchMode(), c.batch);
        EXPECT_EQ(getStartupOptions().borderlessWindow, c.borderless);
        EXPECT_EQ(getStartupOptions().frameLimit, c.frames);
    }
}

TEST_F(CommandLineOptionsTestFixture,
       OnlyTheOpenGLESRenderersLoadTheirLibrariesAndTheLaterFlagChoosesThePair) {
    // Any other renderer, and a headless run asking for OpenGL ES, leave the libraries alone.
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
             {"-gfx-opengl"}, {"-gfx-direct3d11"}, {"-nographic", "-gfx-opengl-es2"}}) {
        SCOPED_TRACE(testing::PrintToString(options));
        reset();
        EXPECT_TRUE(apply(options));
        // reset does not return the table to NotLoaded, so these cases have to run before the
        // libraries are loaded below.
        EXPECT_EQ(getGlesFunctionTable().state, GlesBindingState::NotLoaded);
    }
    reset();
    EXPECT_TRUE(apply({"-gfx-opengl-es2", "-gfx-opengl-es3"}));
    EXPECT_EQ(getGraphicsStartupSettings().requestedRendererType, kRendererOpenGLES3);
    const GlesFunctionTable& table = getGlesFunctionTable();
    EXPECT_EQ(table.state, GlesBindingState::Loaded);
    EXPECT_EQ(std::string(table.primaryLibraryName), kGlesPrimaryLibraryNames[1]);
    EXPECT_NE(table.slot(GlesEntry::eglCreateContext), nullptr);
    // glTexStorage3D belongs to OpenGL ES 3.0, so a filled slot shows that the functions of the
    // later flag's version were bound.
    EXPECT_NE(table.slot(GlesEntry::glTexStorage3D), nullptr);
    // reset does not cover the graphics settings; the requested renderer would otherwise carry
    // over into later tests.
    getGraphicsStartupSettings() = GraphicsStartupSettings();
}

TEST_F(CommandLineOptionsTestFixture, TheLogCopyReceivesEveryLaterReportAndLeavesTheLogHookAlone) {
    HostTestScratch scratch;
    const std::string path = scratch / "copy.log";
    // A hook installed before stays installed: the copy is a listener of its own.
    static int hookCalls = 0;
    // The counter is static so that the lambda can reach it without a capture and still convert to
    // a plain function pointer. It therefore keeps its value when the test is repeated in one
    // process.
    hookCalls = 0;
    setLogHook([](int, const char*, va_list) {
        ++hookCalls;
        return false;
    });
    EXPECT_TRUE(apply({"-extra-log-file", path}));
    ASSERT_NE(getStartupOptions().logCopyFile, nullptr);
    reportDiagnostic("a report for the copy", "with its detail", __FILE__, __LINE__, kDiagnosticError, 0, 0);
    EXPECT_GT(hookCalls, 0) << "the log hook still sees the report's log line";
    // Flushed by the listener: readable before the file is closed.
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("a report for the copy\nwith its detail"), std::string::npos) << text.str();
    }
    // The listener goes before the file is closed, as a log line in between would be written to a
    // closed stream.
    removeAllLogListeners();
    std::fclose(getStartupOptions().logCopyFile);
    getStartupOptions().logCopyFile = nullptr;
    setLogHook(nullptr);

    // A file that cannot be opened adds no copy.
    reset();
    setLogHook([](int, const char*, va_list) { return false; });
    // The folder does not exist, so the open fails, yet the start-up goes on.
    EXPECT_TRUE(apply({"-extra-log-file", scratch / "no/such/folder/copy.log"}));
    setLogHook(nullptr);
    EXPECT_EQ(getStartupOptions().logCopyFile, nullptr);
}

TEST_F(CommandLineOptionsTestFixture, ACommandLineThatCannotBeReadEndsTheStartUpWithExitCode1) {
    // The process's own command line splits into its arguments.
    StringVector arguments;
    ASSERT_TRUE(splitProcessCommandLine(arguments));
    EXPECT_GE(arguments.size(), 1u);

    HostTestScratch scratch;
    const std::string source = scratch / "cmdline";
    {
        std::ofstream out(source, std::ios::binary);
        // The length is given because the text holds zero bytes: 5 + 1 + 10 + 2 + 4 = 22. Without
        // it the string would end after "vireo".
        out << std::string("vireo\0-nographic\0\0last", 22);
    }
    setProcessCommandLineSource(source.c_str());
    ASSERT_TRUE(splitProcessCommandLine(arguments));
    // The two adjoining zero bytes enclose an empty argument, which counts as one of the four.
    ASSERT_EQ(arguments.size(), 4u);
    EXPECT_STREQ(arguments[1].c_str(), "-nographic");
    EXPECT_STREQ(arguments[2].c_str(), "");
    EXPECT_STREQ(arguments[3].c_str(), "last") << "a last argument without its zero byte still counts";

    const std::string missing = scratch / "no-such-cmdline";
    setProcessCommandLineSource(missing.c_str());
    EXPECT_FALSE(splitProcessCommandLine(arguments));
    EXPECT_EQ(host::getLastError(), host::ERROR_FILE_NOT_FOUND);
    // In this style the child process runs the test again from its start, so the files and the
    // source above are set up there as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setBatchMode(true);
            apply({"-nographic"});
        },
        testing::ExitedWithCode(1),
        "The command line could not be read(.|\n)*could not be split into arguments: The system cannot find "
        "the file");
    // The source came from a local string's c_str, so it is cleared before that string goes.
    setProcessCommandLineSource(nullptr);
}

TEST_F(CommandLineOptionsTestFixture, TheInstanceNameKeepsTheLast30BytesWithOtherBytesAsDashes) {
    EXPECT_EQ(std::string(makeInstanceName(String("/opt/vireo")).c_str()), "-opt-vireo");
    // Each byte of a two-byte character becomes one dash.
    EXPECT_EQ(std::string(makeInstanceName(String("/home/\xc3\xa9t\xc3\xa9/run")).c_str()),
              "-home---t---run");
    // The tail has 36 bytes, more than the 30 that are kept, so the differing starts of both paths
    // are cut off along with "/commo". The underscore becomes a dash like the slashes.
    const std::string tail = "/common/games/shared/part/vireo_game";
    const String a = makeInstanceName(String(("/first" + tail).c_str()));
    const String b = makeInstanceName(String(("/second/place" + tail).c_str()));
    EXPECT_EQ(a.size(), kInstanceNameMaxBytes);
    EXPECT_EQ(std::string(a.c_str()), std::string(b.c_str())) << "the same last 30 bytes share one name";
    EXPECT_EQ(std::string(a.c_str()), "n-games-shared-part-vireo-game");
}

TEST_F(CommandLineOptionsTestFixture, TheSingleInstanceOptionWithoutAnotherInstanceGoesOnAndKeepsTheGuard) {
    HostTestScratch scratch;
    // Keeps the test independent of the user's own runtime folder and of what runs there.
    HostTestEnvironment runtime("XDG_RUNTIME_DIR", scratch.path().c_str());
    HostTestEnvironment display("DISPLAY", nullptr);
    ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
    EXPECT_TRUE(apply({"-single-instance"}));
    EXPECT_NE(getKeptSingleInstanceGuard(), nullptr);
    // The guard is kept process-wide; it is dropped while the window system is still open and the
    // scratch folder still exists.
    keepSingleInstanceGuard(nullptr);
    host::closeWindowSystem();
}

} // namespace vireo
