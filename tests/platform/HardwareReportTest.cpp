// The hardware report: it is posted once to the address the settings hold (a loopback server here) as a form
// of the machine's values with its machine id, the sent flag is stored before the request starts, a second
// start sends nothing, and without an address nothing is sent and the flag stays absent.
#include "platform/HardwareReport.h"

#include "core/containers/String.h"
#include "network/WebRequest.h"
#include "platform/CryptoDigest.h"
#include "platform/SettingsRegistryFlags.h"

#include "host/HostTestSupport.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace vireo {

namespace {

// Waits for the request to finish (at most about ten seconds).
bool hardwareReportTestWait(WebRequest* request) {
    for (int i = 0; i < 1000 && !request->isDone(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return request->isDone();
}

} // namespace

TEST(HardwareReportTest, TheReportIsPostedOnceToTheConfiguredAddressAsAForm) {
    HostTestScratch scratch;
    HostTestEnvironment config("XDG_CONFIG_HOME", scratch.path().c_str());
    LoopbackHttpServer server;
    ASSERT_TRUE(server.start());
    server.setRoute("/report", LoopbackHttpRoute{});
    ASSERT_TRUE(
        setSettingsRegistryString(kHardwareReportAddressValueName, String(server.url("/report").c_str())));

    HardwareReportHolder holder;
    sendHardwareReport(holder);
    ASSERT_NE(holder.request, nullptr);
    EXPECT_TRUE(getSettingsRegistryFlag(kHardwareReportSentValueName, false)) << "stored before the request";
    ASSERT_TRUE(hardwareReportTestWait(holder.request));
    ASSERT_EQ(server.requestCount(), 1u);
    const LoopbackHttpRequest request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");

    HardwareReportValues values = collectHardwareReportValues();
    const std::string body = request.body;
    EXPECT_EQ(body.rfind("os=" + std::string(urlEncodeFormValue(values.operatingSystem.view()).c_str()), 0),
              0u)
        << body;
    EXPECT_NE(body.find("&cpuCount=" + std::to_string(values.processorCount) + "&"), std::string::npos)
        << body;
    EXPECT_NE(body.find("&platform=2&"), std::string::npos) << body;
    EXPECT_NE(body.find(std::string("&build=") + kHardwareReportDefaultBuildText), std::string::npos) << body;

    // The machine id is the digest of the seed and the machine's texts, worked out here.
    std::string seeded =
        std::string(kHardwareReportMachineIdSeed) + values.operatingSystem.c_str() + values.processor.c_str();
    for (const String& text : values.graphicsTexts) {
        seeded += text.c_str();
    }
    uint8_t digest[kMd5DigestBytes] = {};
    ASSERT_TRUE(computeMd5(seeded.data(), seeded.size(), digest));
    std::string hex;
    for (uint8_t byte : digest) {
        static const char kDigits[] = "0123456789abcdef";
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    const size_t machine = body.find("&machine=");
    ASSERT_NE(machine, std::string::npos);
    std::string sent = body.substr(machine + 9, 32);
    for (char& c : sent) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(sent, hex);

    WebRequest* first = holder.request;
    sendHardwareReport(holder);
    EXPECT_EQ(holder.request, first) << "sent once per account";
    releaseHeldRequest(holder);
    EXPECT_EQ(holder.request, nullptr);
    EXPECT_EQ(server.requestCount(), 1u);
    server.stop();
}

TEST(HardwareReportTest, WithoutAnAddressNothingIsSentAndTheFlagStaysAbsent) {
    HostTestScratch scratch;
    HostTestEnvironment config("XDG_CONFIG_HOME", scratch.path().c_str());
    HardwareReportHolder holder;
    sendHardwareReport(holder);
    EXPECT_EQ(holder.request, nullptr);
    EXPECT_EQ(getSettingsRegistryString(kHardwareReportSentValueName), String());
}

} // namespace vireo
