// The sample game for two programs: a server (-host-game, on any free port, which its log names) and a
// client (-join-game) as child processes, each a copy of the program with a data folder of its own, run
// headless. The client sees the server's game: the server's score changes reach it one by one, both end on
// the same final score, and its replicated walker, cube and bodies end where the server's did. A client
// with no server says so once and plays alone to its frame limit, and with no limit ends at once (a batch run
// of a client in no game would otherwise never end), and a client whose server is killed ends once its link
// times out; a server whose client is killed logs the loss and goes on; a player written here (a peer of the
// test's own, no game) whose remote calls are malformed is refused and disconnected with a report, and the
// server's game goes on.
#include "host/HostTestSupport.h"
#include "network/NetworkEngineMessages.h"
#include "network/ReplicaId.h"
#include "network/peer/BitStream.h"
#include "network/peer/PeerMessages.h"
#include "network/peer/UdpPeer.h"
#include "network/peer/UdpPeerTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vireo {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNetworkGameProgram = VIREO_PROGRAM_PATH;
constexpr const char* kNetworkGameBuilder = VIREO_SAMPLE_BUILDER_PATH;
// Only a bound on a hang: a process still running then is killed and the case fails.
constexpr int kNetworkGameHangSeconds = 180;

std::string networkGameRead(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int networkGameCount(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// The integers that follow each occurrence of the text, in order.
std::vector<int> networkGameNumbersAfter(const std::string& text, const std::string& part) {
    std::vector<int> numbers;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        numbers.push_back(std::atoi(text.c_str() + at + part.size()));
    }
    return numbers;
}

// A child process with its output in a file.
class NetworkGameChild {
public:
    NetworkGameChild(const std::vector<std::string>& command, const fs::path& outputFile) {
        std::vector<char*> argv;
        for (const std::string& argument : command) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~NetworkGameChild() { kill(); }
    NetworkGameChild(const NetworkGameChild&) = delete;
    NetworkGameChild& operator=(const NetworkGameChild&) = delete;

    bool started() const { return m_pid > 0; }
    // The exit code once it has ended by itself; -1 when it did not within the hang bound (it is killed).
    int wait() {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(kNetworkGameHangSeconds);
        while (m_pid > 0) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                kill();
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    void kill() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    bool running() {
        if (m_pid <= 0) {
            return false;
        }
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return false;
        }
        return true;
    }

private:
    pid_t m_pid = -1;
};

// Waits until the file's text satisfies the test, while the child runs (within the hang bound); the text
// at the end.
bool networkGameWaitForLog(const fs::path& log, NetworkGameChild& child,
                           const std::function<bool(const std::string&)>& wanted, std::string* text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kNetworkGameHangSeconds);
    for (;;) {
        *text = networkGameRead(log);
        if (wanted(*text)) {
            return true;
        }
        if (!child.running() || std::chrono::steady_clock::now() > deadline) {
            *text = networkGameRead(log);
            return wanted(*text);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A UDP port on the loopback address that nothing answers on while the socket holding it is open.
class NetworkGameSilentPort {
public:
    NetworkGameSilentPort() : m_socket(::socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~NetworkGameSilentPort() { ::close(m_socket); }
    int port() const { return m_port; }

private:
    int m_socket;
    int m_port = 0;
};

// One replicated object's place at the end of a program's game: position and turn about the up axis.
struct NetworkGameEndPlace {
    float x = 0.0f, y = 0.0f, z = 0.0f, turn = 0.0f;
};

std::map<std::string, NetworkGameEndPlace> networkGameEndPlaces(const std::string& log) {
    std::map<std::string, NetworkGameEndPlace> places;
    const std::string head = "NetworkGame: at the end ";
    for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + head.size())) {
        const size_t nameStart = at + head.size();
        const size_t nameEnd = log.find(" is at ", nameStart);
        if (nameEnd == std::string::npos) {
            break;
        }
        NetworkGameEndPlace place;
        if (std::sscanf(log.c_str() + nameEnd, " is at %f %f %f turned %f", &place.x, &place.y, &place.z,
                        &place.turn) == 4) {
            places[log.substr(nameStart, nameEnd - nameStart)] = place;
        }
    }
    return places;
}

// The difference of two angles in degrees, folded into 0..180.
float networkGameAngleApart(float a, float b) {
    const float apart = std::fmod(std::fabs(a - b), 360.0f);
    return apart > 180.0f ? 360.0f - apart : apart;
}

} // namespace

class NetworkGameProcessTest : public testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        m_folder =
            fs::absolute("network-game-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(m_folder);
        m_environment.emplace_back("XDG_CONFIG_HOME", m_scratch.path().c_str());
        m_environment.emplace_back("XDG_RUNTIME_DIR", m_scratch.path().c_str());
        m_environment.emplace_back("DISPLAY", nullptr);
        m_environment.emplace_back("VIREO_LOG_FILE", nullptr);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // A copy of the program in a folder of its own, with the sample game's data folder beside it.
    fs::path install(const std::string& name) {
        const fs::path folder = m_folder / name;
        fs::create_directories(folder);
        const fs::path program = folder / "vireo";
        std::error_code error;
        fs::create_hard_link(kNetworkGameProgram, program, error);
        if (error) {
            fs::copy_file(kNetworkGameProgram, program);
        }
        NetworkGameChild builder({kNetworkGameBuilder, (folder / "vireo_content").string()},
                                 folder / "builder.txt");
        EXPECT_EQ(builder.wait(), 0) << networkGameRead(folder / "builder.txt");
        return program;
    }
    static fs::path logOf(const fs::path& program) { return program.parent_path() / "vireo.log"; }
    static std::vector<std::string> command(const fs::path& program, std::vector<std::string> options) {
        std::vector<std::string> all = {program.string(), "-nographic", "-batch-run",
                                        "-batch-mode",    "-logfile",   logOf(program).string()};
        all.insert(all.end(), options.begin(), options.end());
        return all;
    }

    // Starts the server on any free port and answers the port its log names (0 when it names none).
    int startServer(std::unique_ptr<NetworkGameChild>& server, const fs::path& program,
                    std::vector<std::string> options) {
        options.push_back("-host-game");
        options.push_back("0");
        server = std::make_unique<NetworkGameChild>(command(program, options), m_folder / "server.txt");
        EXPECT_TRUE(server->started());
        const std::string hosting = "Network game: hosting on port ";
        std::string log;
        if (!networkGameWaitForLog(
                logOf(program), *server,
                [&](const std::string& text) { return text.find(hosting) != std::string::npos; }, &log)) {
            ADD_FAILURE() << "the server names no port:\n" << log << networkGameRead(m_folder / "server.txt");
            return 0;
        }
        return std::atoi(log.c_str() + log.find(hosting) + hosting.size());
    }

    HostTestScratch m_scratch;
    std::deque<HostTestEnvironment> m_environment;
    fs::path m_folder;
};

// The server replays the recording for 120 frames; the client joins before its first frame, replays
// nothing, and ends when the server's game does. Every score change the server logs reaches the client in
// order; both end on the sum of the server's points; the walker, the cube and every body end on the client
// where the server's ended (the walker moved there, with no input of the client's own).
TEST_F(NetworkGameProcessTest, TheClientFollowsTheServersGameToTheSameFinalScore) {
    const fs::path serverProgram = install("server");
    const fs::path clientProgram = install("client");
    std::unique_ptr<NetworkGameChild> server;
    const int port = startServer(server, serverProgram, {"-frames", "120"});
    ASSERT_GT(port, 0);
    NetworkGameChild client(command(clientProgram, {"-join-game", "127.0.0.1:" + std::to_string(port)}),
                            m_folder / "client.txt");
    ASSERT_TRUE(client.started());
    EXPECT_EQ(server->wait(), 0) << networkGameRead(m_folder / "server.txt");
    EXPECT_EQ(client.wait(), 0) << networkGameRead(m_folder / "client.txt");
    const std::string serverLog = networkGameRead(logOf(serverProgram));
    const std::string clientLog = networkGameRead(logOf(clientProgram));

    EXPECT_EQ(networkGameCount(serverLog, "Network game: a player joined, the game starts"), 1) << serverLog;
    EXPECT_EQ(
        networkGameCount(clientLog, "Network game: joined the game at 127.0.0.1:" + std::to_string(port)), 1)
        << clientLog;
    EXPECT_EQ(networkGameCount(clientLog, "InputReplay: a client replays no input"), 1) << clientLog;
    EXPECT_EQ(networkGameCount(serverLog, "InputReplay: a client replays no input"), 0) << serverLog;
    EXPECT_EQ(networkGameCount(serverLog, "No script of"), 0) << serverLog;
    EXPECT_EQ(networkGameCount(clientLog, "No script of"), 0) << clientLog;
    EXPECT_EQ(networkGameCount(clientLog, "No replica with id"), 0) << clientLog;

    // The server's points, summed here, and its running totals as the client logs them.
    int total = 0;
    std::vector<int> totals;
    for (int points : networkGameNumbersAfter(serverLog, "Score: +")) {
        total += points;
        totals.push_back(total);
    }
    ASSERT_GE(totals.size(), 2u) << serverLog;
    EXPECT_EQ(networkGameNumbersAfter(clientLog, "Score: "), totals) << clientLog;
    EXPECT_EQ(networkGameNumbersAfter(serverLog, "Final score: "), std::vector<int>{total}) << serverLog;
    EXPECT_EQ(networkGameNumbersAfter(clientLog, "Final score: "), std::vector<int>{total}) << clientLog;

    const auto serverPlaces = networkGameEndPlaces(serverLog);
    const auto clientPlaces = networkGameEndPlaces(clientLog);
    ASSERT_TRUE(serverPlaces.count("Walker") != 0 && serverPlaces.count("Player") != 0) << serverLog;
    ASSERT_GT(serverPlaces.size(), 2u) << serverLog;
    ASSERT_EQ(clientPlaces.size(), serverPlaces.size()) << clientLog;
    // The delta passes skip changes below a ten-thousandth; the log writes four decimals.
    constexpr float kTolerance = 0.002f;
    for (const auto& [name, place] : serverPlaces) {
        ASSERT_TRUE(clientPlaces.count(name) != 0) << name;
        const NetworkGameEndPlace& copy = clientPlaces.at(name);
        EXPECT_NEAR(copy.x, place.x, kTolerance) << name;
        EXPECT_NEAR(copy.y, place.y, kTolerance) << name;
        EXPECT_NEAR(copy.z, place.z, kTolerance) << name;
        EXPECT_LE(networkGameAngleApart(copy.turn, place.turn), 0.05f) << name;
    }
    // The walker starts at x -3 and the recording's clicks walk it away; the client's own walker would not
    // have moved.
    EXPECT_GT(std::fabs(clientPlaces.at("Walker").x + 3.0f), 0.5f) << clientLog;
}

// A client whose server does not answer says so once, then plays the game for one (the recorded input
// replayed) to its frame limit.
TEST_F(NetworkGameProcessTest, AClientWithNoServerSaysSoOnceAndPlaysAlone) {
    const fs::path clientProgram = install("client");
    NetworkGameSilentPort silent;
    const std::string address = "127.0.0.1:" + std::to_string(silent.port());
    NetworkGameChild client(command(clientProgram, {"-frames", "20", "-join-game", address}),
                            m_folder / "client.txt");
    ASSERT_TRUE(client.started());
    EXPECT_EQ(client.wait(), 0) << networkGameRead(m_folder / "client.txt");
    const std::string log = networkGameRead(logOf(clientProgram));
    const std::string alone = "Network game: no server answered at " + address + ", the game goes on alone";
    EXPECT_EQ(networkGameCount(log, alone), 1) << log;
    EXPECT_EQ(networkGameCount(log, "Network game: joined"), 0) << log;
    EXPECT_EQ(networkGameCount(log, "InputReplay: a client replays no input"), 0) << log;
    const size_t saidAt = log.find(alone);
    const size_t limitAt = log.find("The frame limit of 20 frames is reached");
    ASSERT_NE(limitAt, std::string::npos) << log;
    EXPECT_LT(saidAt, limitAt) << log;
    EXPECT_EQ(networkGameCount(log, "Final score: "), 1) << log;
}

// A client in batch mode with no frame limit whose server never answers: nothing would end its game for one,
// so it says so and ends by itself, before any frame of the game's.
TEST_F(NetworkGameProcessTest, AClientWithNoServerAndNoFrameLimitEndsByItself) {
    const fs::path clientProgram = install("client");
    NetworkGameSilentPort silent;
    const std::string address = "127.0.0.1:" + std::to_string(silent.port());
    NetworkGameChild client(command(clientProgram, {"-join-game", address}), m_folder / "client.txt");
    ASSERT_TRUE(client.started());
    EXPECT_EQ(client.wait(), 0) << networkGameRead(m_folder / "client.txt");
    const std::string log = networkGameRead(logOf(clientProgram));
    const std::string alone = "Network game: no server answered at " + address + ", the game goes on alone";
    const std::string ends =
        "Network game: a batch run of a client in no game and with no -frames limit ends";
    EXPECT_EQ(networkGameCount(log, alone), 1) << log;
    EXPECT_EQ(networkGameCount(log, ends), 1) << log;
    EXPECT_LT(log.find(alone), log.find(ends)) << log;
    EXPECT_EQ(networkGameCount(log, "The frame limit of"), 0) << log;
}

// A client killed in the middle of the game: the server logs the loss of its player and goes on with its
// frames (the director's once-a-second reports continue after the loss).
TEST_F(NetworkGameProcessTest, AServerWhoseClientIsKilledLogsTheLossAndGoesOn) {
    const fs::path serverProgram = install("server");
    const fs::path clientProgram = install("client");
    std::unique_ptr<NetworkGameChild> server;
    const int port = startServer(server, serverProgram, {});
    ASSERT_GT(port, 0);
    NetworkGameChild client(command(clientProgram, {"-join-game", "127.0.0.1:" + std::to_string(port)}),
                            m_folder / "client.txt");
    ASSERT_TRUE(client.started());
    std::string clientLog;
    ASSERT_TRUE(networkGameWaitForLog(
        logOf(clientProgram), client,
        [](const std::string& text) { return text.find("NetworkGame: client of ") != std::string::npos; },
        &clientLog))
        << clientLog << networkGameRead(m_folder / "client.txt");
    client.kill();

    const std::string gone = "NetworkGame: player 1 is gone; the game goes on";
    const std::string report = "Spinner: time ";
    std::string serverLog;
    const bool wentOn = networkGameWaitForLog(
        logOf(serverProgram), *server,
        [&](const std::string& text) {
            const size_t at = text.find(gone);
            return at != std::string::npos && text.find(report, at) != std::string::npos;
        },
        &serverLog);
    EXPECT_TRUE(server->running()) << serverLog;
    server->kill();
    EXPECT_TRUE(wentOn) << serverLog;
    EXPECT_EQ(networkGameCount(serverLog, gone), 1) << serverLog;
}

// The server killed in the middle of the game: its client, in batch mode with no frame limit, is in no game
// once its link times out, and ends by itself, saying why.
TEST_F(NetworkGameProcessTest, AClientWhoseServerIsKilledEndsByItself) {
    const fs::path serverProgram = install("server");
    const fs::path clientProgram = install("client");
    std::unique_ptr<NetworkGameChild> server;
    const int port = startServer(server, serverProgram, {});
    ASSERT_GT(port, 0);
    NetworkGameChild client(command(clientProgram, {"-join-game", "127.0.0.1:" + std::to_string(port)}),
                            m_folder / "client.txt");
    ASSERT_TRUE(client.started());
    std::string clientLog;
    ASSERT_TRUE(networkGameWaitForLog(
        logOf(clientProgram), client,
        [](const std::string& text) { return text.find("NetworkGame: client of ") != std::string::npos; },
        &clientLog))
        << clientLog << networkGameRead(m_folder / "client.txt");
    server->kill();
    EXPECT_EQ(client.wait(), 0) << networkGameRead(m_folder / "client.txt");
    clientLog = networkGameRead(logOf(clientProgram));
    EXPECT_EQ(networkGameCount(clientLog, "NetworkGame: the session with the server ended"), 1) << clientLog;
    EXPECT_EQ(networkGameCount(clientLog, "Final score: "), 1) << clientLog;
}

// The malformed calls a hostile player sends: a name the game has with arguments that are cut short before
// the replica id, the same name with the game's replica id and no arguments (they fit no parameter list),
// and a name nothing registered.
struct NetworkGameMalformedCall {
    const char* name;
    bool replicaHeader;
    uint32_t garbageBits;
};

class NetworkGameMalformedCallTest : public NetworkGameProcessTest,
                                     public testing::WithParamInterface<NetworkGameMalformedCall> {};

TEST_P(NetworkGameMalformedCallTest, IsRefusedTheCallerDisconnectedAndTheGameGoesOn) {
    const NetworkGameMalformedCall& call = GetParam();
    const fs::path serverProgram = install("server");
    std::unique_ptr<NetworkGameChild> server;
    const int port = startServer(server, serverProgram, {});
    ASSERT_GT(port, 0);

    // A bare peer that joins as the game's client does: connected, it says hello and takes the welcome.
    UdpPeer player;
    const SocketSpec loopback(0, "127.0.0.1");
    ASSERT_TRUE(player.startup(2, 0, &loopback, 1));
    NetAddress serverAddress(0u, uint16_t(port));
    serverAddress.fromString("127.0.0.1");
    ASSERT_TRUE(player.connect("127.0.0.1", uint16_t(port), nullptr, 0, 0, 12, 500));
    InboundMessage* accepted = peerTestWaitForId(player, kMsgJoinAccepted, kNetworkGameHangSeconds * 1000);
    ASSERT_NE(accepted, nullptr) << networkGameRead(logOf(serverProgram));
    player.releaseInboundMessage(accepted);
    BitStream hello;
    writeEngineMessageId(hello, kEngineMsgHello);
    hello.appendValue(uint32_t(1));
    ASSERT_NE(player.queueSendStream(hello, kPriorityHigh, kGuaranteedInOrder, 0,
                                     AddressOrId::fromAddress(serverAddress), false),
              0u);
    InboundMessage* welcome = peerTestWaitForId(player, kEngineMsgWelcome, kNetworkGameHangSeconds * 1000);
    ASSERT_NE(welcome, nullptr) << networkGameRead(logOf(serverProgram));
    player.releaseInboundMessage(welcome);
    // The hostile call comes once the game runs with its player: sent at once, the server may read the
    // join and the call in one pass of its wait for a player, before its game has started.
    std::string startedLog;
    ASSERT_TRUE(networkGameWaitForLog(
        logOf(serverProgram), *server,
        [](const std::string& text) { return text.find("NetworkGame: server of ") != std::string::npos; },
        &startedLog))
        << startedLog;

    BitStream arguments;
    if (call.replicaHeader) {
        ReplicaId game;
        game.number = 1;
        game.isSceneReplica = 1;
        writeReplicaId(arguments, game);
        const uint8_t toServer = 0;
        arguments.appendBits(&toServer, 3, true);
    }
    for (uint32_t bit = 0; bit < call.garbageBits; ++bit) {
        arguments.appendOneBit();
    }
    ASSERT_TRUE(player.callRemote(call.name, arguments.getData(), arguments.getBitsUsed(), kPriorityHigh,
                                  kGuaranteedInOrder, 0, AddressOrId::fromAddress(serverAddress), false,
                                  nullptr, nullptr, nullptr));
    InboundMessage* goodbye = peerTestWaitForId(player, kMsgGoodbye, kNetworkGameHangSeconds * 1000);
    EXPECT_NE(goodbye, nullptr) << networkGameRead(logOf(serverProgram));
    if (goodbye != nullptr) {
        player.releaseInboundMessage(goodbye);
    }
    player.shutdown(0);

    const std::string refused = "Player 1 at 127.0.0.1:";
    const std::string gone = "NetworkGame: player 1 is gone; the game goes on";
    const std::string report = "Spinner: time ";
    std::string serverLog;
    const bool wentOn = networkGameWaitForLog(
        logOf(serverProgram), *server,
        [&](const std::string& text) {
            const size_t at = text.find(gone);
            return at != std::string::npos && text.find(report, at) != std::string::npos;
        },
        &serverLog);
    EXPECT_TRUE(server->running()) << serverLog;
    server->kill();
    EXPECT_TRUE(wentOn) << serverLog;
    const size_t refusedAt = serverLog.find(refused);
    ASSERT_NE(refusedAt, std::string::npos) << serverLog;
    EXPECT_NE(serverLog.find("is disconnected: its remote call was refused", refusedAt), std::string::npos)
        << serverLog;
    EXPECT_EQ(networkGameCount(serverLog, "is disconnected: its remote call was refused"), 1) << serverLog;
    EXPECT_EQ(networkGameCount(serverLog, gone), 1) << serverLog;
}

INSTANTIATE_TEST_SUITE_P(Calls, NetworkGameMalformedCallTest,
                         testing::Values(NetworkGameMalformedCall{"ScoreIs", false, 3},
                                         NetworkGameMalformedCall{"ScoreIs", true, 0},
                                         NetworkGameMalformedCall{"NoSuchCall", true, 8}));

} // namespace vireo
