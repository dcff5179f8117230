// The sample game's second scene as the program meets it: the sample builder's content bundle, served by a
// loopback server whose address the game finds in its data folder, is downloaded, mounted and its scene
// loaded beside the first, which the game's script logs with the scene's tower standing; an address where
// no server listens, and no address at all, leave the game without the scene, which it logs, and the run
// still ends with 0.
#include "host/HostTestSupport.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace vireo {
namespace {

std::string sampleSecondSceneRead(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(SampleSecondSceneTest, TheServedBundlesSceneJoinsTheGameAndAMissingServerLeavesItOut) {
    enum class Address { kServer, kNoListener, kNone };
    struct Case {
        const char* name;
        Address address;
        const char* expectedLine;
    };
    const Case cases[] = {
        {"served", Address::kServer, "BannerFetch: the second scene 'Banner' is in (its tower stands)"},
        {"no listener", Address::kNoListener, "BannerFetch: the second scene could not be fetched ("},
        {"no address", Address::kNone,
         "BannerFetch: the second scene could not be fetched (no server address in served/address.txt)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostTestScratch folder;
        const std::string data = folder / "vireo_content";
        ASSERT_EQ(
            std::system((std::string(VIREO_SAMPLE_BUILDER_PATH) + " '" + data + "' > /dev/null").c_str()), 0);
        ASSERT_EQ(std::system(
                      ("cp '" + std::string(VIREO_PROGRAM_PATH) + "' '" + (folder / "vireo") + "'").c_str()),
                  0);
        const std::string bundle = sampleSecondSceneRead(data + "/served/banner.bundle");
        ASSERT_FALSE(bundle.empty());
        LoopbackHttpServer server;
        LoopbackHttpRoute route;
        route.body = bundle;
        server.setRoute("/banner.bundle", route);
        ASSERT_TRUE(server.start());
        if (c.address == Address::kServer) {
            std::ofstream(data + "/served/address.txt") << server.url("/banner.bundle") << "\n";
        } else if (c.address == Address::kNoListener) {
            // A port that was just listened on and is closed again: nothing answers there.
            LoopbackHttpServer closed;
            ASSERT_TRUE(closed.start());
            const std::string address = closed.url("/banner.bundle");
            closed.stop();
            std::ofstream(data + "/served/address.txt") << address << "\n";
        }
        // The scene is in within some ten frames of the start; sixty leave room for a slow machine.
        const std::string log = folder / "vireo.log";
        const std::string command = "env -u DISPLAY -u VIREO_LOG_FILE '" + (folder / "vireo") +
                                    "' -nographic -batch-run -batch-mode -frames 60 -logfile '" + log +
                                    "' > '" + (folder / "output.txt") + "' 2>&1";
        const int status = std::system(command.c_str());
        server.stop();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << sampleSecondSceneRead(folder / "output.txt");
        const std::string text = sampleSecondSceneRead(log);
        EXPECT_NE(text.find(c.expectedLine), std::string::npos) << text;
        const bool served = c.address == Address::kServer;
        EXPECT_EQ(text.find("Added scene 'BundleScene-Banner'") != std::string::npos, served) << text;
        EXPECT_EQ(server.requestCount(), served ? 1u : 0u);
    }
}

} // namespace
} // namespace vireo
