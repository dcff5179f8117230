// The start-up error report without a display: the text goes to standard error (and the log).

#include "host/ErrorDialog.h"
#include "host/HostTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

TEST(ErrorDialogTest, WithoutAWindowTheErrorsGoToStandardError) {
    HostTestEnvironment display("DISPLAY", nullptr);
    EXPECT_EQ(host::showErrorMessageWindow("title", "heading", "text"), 0) << "no display, no window";
    for (bool windowAllowed : {false, true}) {
        HostTestCapture capture;
        testing::internal::CaptureStderr();
        host::presentStartupErrors("Vireo", "The game could not start", "first\r\nsecond", windowAllowed);
        std::string written = testing::internal::GetCapturedStderr();
        EXPECT_NE(written.find("The game could not start\nfirst\r\nsecond\n"), std::string::npos) << written;
        EXPECT_TRUE(capture.logged("The game could not start")) << "and into the log";
    }
}

} // namespace vireo
