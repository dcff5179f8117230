// The sample run's loopback server as a process: it serves the one file it was given, byte for byte,
// under its file name on 127.0.0.1 and answers every other path (other names, paths that climb out of the
// folder or name the file's folder) with 404, survives requests with a damaged length, and on SIGTERM
// stops, exits with 0 and takes its address file away; a file it cannot read, or wrong arguments, end it
// with an error before it listens.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vireo {
namespace {

struct ServerAnswer {
    std::string statusLine;
    std::string body;
};

// One request on a fresh connection, read to the server's close.
ServerAnswer askServer(int port, const std::string& request) {
    ServerAnswer answer;
    const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(connection);
        return answer;
    }
    ::send(connection, request.data(), request.size(), MSG_NOSIGNAL);
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(connection, buffer, sizeof(buffer), 0)) > 0;) {
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(connection);
    const size_t headerEnd = bytes.find("\r\n\r\n");
    answer.statusLine = bytes.substr(0, bytes.find("\r\n"));
    answer.body = headerEnd == std::string::npos ? std::string() : bytes.substr(headerEnd + 4);
    return answer;
}

class SampleBundleServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vireo-bundle-server-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        folder = made;
        served = folder + "/served/banner.bundle";
        addressFile = folder + "/served/address.txt";
        ASSERT_EQ(std::system(("mkdir -p '" + folder + "/served'").c_str()), 0);
        // Every byte value, so that no byte is lost or changed on the way.
        for (int k = 0; k < 70000; ++k) {
            content.push_back(static_cast<char>((k * 7 + k / 256) & 0xFF));
        }
        std::ofstream(served, std::ios::binary) << content;
        std::ofstream(folder + "/secret.txt") << "not served";
    }
    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        std::system(("rm -rf '" + folder + "'").c_str());
    }

    // Starts the server on the arguments; its first output line (or what it printed before it ended).
    std::string start(const std::vector<std::string>& arguments) {
        int output[2];
        if (::pipe(output) != 0) {
            return {};
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        std::vector<std::string> line = {VIREO_SAMPLE_BUNDLE_SERVER_PATH};
        line.insert(line.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : line) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        if (spawned != 0) {
            pid = -1;
            ::close(output[0]);
            return {};
        }
        std::string text;
        char c = 0;
        while (::read(output[0], &c, 1) == 1 && c != '\n') {
            text += c;
        }
        ::close(output[0]);
        return text;
    }

    // The exit status after the signal (-1 when it did not exit normally).
    int stopWith(int signal) {
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int exitStatus() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string folder;
    std::string served;
    std::string addressFile;
    std::string content;
    pid_t pid = -1;
};

TEST_F(SampleBundleServerTest, ServesOnlyItsFileUnderItsNameOnTheLoopbackAndStopsOnTerminate) {
    start({served, addressFile});
    std::ifstream addressIn(addressFile);
    std::string address;
    std::getline(addressIn, address);
    const std::string prefix = "http://127.0.0.1:";
    ASSERT_EQ(address.rfind(prefix, 0), 0u) << address;
    const size_t pathStart = address.find('/', prefix.size());
    ASSERT_NE(pathStart, std::string::npos);
    EXPECT_EQ(address.substr(pathStart), "/banner.bundle");
    const int port = std::atoi(address.c_str() + prefix.size());
    ASSERT_GT(port, 0);

    const ServerAnswer file = askServer(port, "GET /banner.bundle HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(file.statusLine, "HTTP/1.0 200 OK");
    EXPECT_TRUE(file.body == content) << file.body.size() << " bytes of " << content.size();

    struct Refused {
        const char* request;
    };
    const Refused refused[] = {
        {"GET /secret.txt HTTP/1.0\r\n\r\n"},
        {"GET /../secret.txt HTTP/1.0\r\n\r\n"},
        {"GET /served/banner.bundle HTTP/1.0\r\n\r\n"},
        {"GET /banner.bundle/../../secret.txt HTTP/1.0\r\n\r\n"},
        {"GET / HTTP/1.0\r\n\r\n"},
        {"POST /banner.bundle?x HTTP/1.0\r\nContent-Length: 2\r\n\r\nab"},
    };
    for (const Refused& c : refused) {
        const ServerAnswer answer = askServer(port, c.request);
        EXPECT_EQ(answer.statusLine, "HTTP/1.0 404 Not Found") << c.request;
        EXPECT_EQ(answer.body.find("not served"), std::string::npos) << c.request;
    }
    // A length that is no number, and one far past anything sent: the server answers and goes on serving.
    for (const char* damaged : {"GET /banner.bundle HTTP/1.0\r\nContent-Length: lots\r\n\r\n",
                                "GET /nothing HTTP/1.0\r\nContent-Length: -5\r\n\r\n"}) {
        askServer(port, damaged);
        EXPECT_EQ(askServer(port, "GET /banner.bundle HTTP/1.0\r\n\r\n").body.size(), content.size())
            << damaged;
    }

    EXPECT_EQ(stopWith(SIGTERM), 0);
    EXPECT_NE(::access(addressFile.c_str(), F_OK), 0) << "the address file is taken away";
}

TEST_F(SampleBundleServerTest, AMissingFileOrWrongArgumentsEndItWithAnErrorAndNoAddress) {
    const std::vector<std::vector<std::string>> cases = {
        {folder + "/served/missing.bundle", addressFile},
        {folder + "/served", addressFile},
        {served},
        {},
    };
    for (const std::vector<std::string>& arguments : cases) {
        start(arguments);
        EXPECT_NE(exitStatus(), 0) << arguments.size() << " arguments";
        EXPECT_NE(::access(addressFile.c_str(), F_OK), 0);
    }
}

} // namespace
} // namespace vireo
