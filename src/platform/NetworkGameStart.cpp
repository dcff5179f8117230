#include "platform/NetworkGameStart.h"

#include "core/cmdline/CommandLine.h"
#include "core/log/Log.h"
#include "core/threads/Thread.h"
#include "core/time/Clock.h"
#include "network/NetworkManager.h"
#include "network/peer/NetAddress.h"
#include "network/peer/UdpPeer.h"
#include "platform/CommandLineOptions.h"
#include "platform/MainLoop.h"
#include "system/CrashFilter.h"

#include <cstring>

namespace vireo {

namespace {

constexpr uint32_t kHostTextBytes = 256;

// One pass of the manager (its received messages, its state pass), then a short pause.
void networkGamePass(NetworkManager& network) {
    network.update();
    sleepSeconds(kNetworkGamePollSeconds);
}

void hostNetworkGame(NetworkManager& network, const String& portText) {
    int32_t port = 0;
    if (!parseNetworkGamePort(portText.c_str(), true, &port)) {
        logPrintf(kNetworkGameBadOptionLine, kOptionHostGame, "a port from 0 to 65535", portText.c_str());
        return;
    }
    if (network.startServer(1, port, false) != 0) {
        // The manager has said why.
        return;
    }
    logPrintf(kNetworkGameHostingLine, static_cast<int>(network.getOwnPort()));
    const double deadline = getRealtimeSeconds() + kNetworkGameJoinWaitSeconds;
    // A pass may take a player in and lose it again (its join and its refused call read in one pass): it
    // still joined, and the game starts rather than wait for another.
    while (network.getJoinedPlayerCount() == 0) {
        if (getRealtimeSeconds() > deadline) {
            logPrintf(kNetworkGameNoPlayerLine, static_cast<int>(kNetworkGameJoinWaitSeconds));
            return;
        }
        networkGamePass(network);
    }
    logPrintf(kNetworkGamePlayerJoinedLine);
}

// A client that is in no game: an unattended run with no frame limit would otherwise never end, so it
// ends here; with a limit it plays alone to it.
void networkGameEndIfInNoGame() {
    if (isBatchMode() && getStartupOptions().frameLimit <= 0) {
        logPrintf(kNetworkGameNoGameEndsLine);
        requestUnattendedQuit();
    }
}

// Whether the peer still tries to reach the server or holds a connection to it. Between the end of the
// attempts and the connection's slot the peer briefly shows neither, so a join counts as failed only when
// two looks a pass apart both find nothing.
bool networkGameServerInReach(NetworkManager& network, const NetAddress& server) {
    UdpPeer* peer = network.getPeer();
    return peer != nullptr && peer->hasConnection(AddressOrId::fromAddress(server), true, false);
}

void joinNetworkGame(NetworkManager& network, const String& addressText) {
    char host[kHostTextBytes] = {};
    int32_t port = 0;
    if (!parseNetworkGameAddress(addressText.c_str(), host, sizeof(host), &port)) {
        logPrintf(kNetworkGameBadOptionLine, kOptionJoinGame, "<address>:<port>", addressText.c_str());
        networkGameEndIfInNoGame();
        return;
    }
    NetAddress server(0u, uint16_t(port));
    server.fromString(host);
    if (network.connect(host, port, 0, "") != 0) {
        logPrintf(kNetworkGameNoServerLine, addressText.c_str());
        networkGameEndIfInNoGame();
        return;
    }
    bool missedOnce = false;
    const double deadline = getRealtimeSeconds() + kNetworkGameJoinWaitSeconds;
    while (!network.hasClientRole()) {
        networkGamePass(network);
        if (network.hasClientRole()) {
            break;
        }
        if (getRealtimeSeconds() > deadline) {
            // A peer that answers but never lets this program join is no server of the game.
            network.disconnect(0, true);
            logPrintf(kNetworkGameNoServerLine, addressText.c_str());
            networkGameEndIfInNoGame();
            return;
        }
        if (networkGameServerInReach(network, server)) {
            missedOnce = false;
        } else if (missedOnce) {
            logPrintf(kNetworkGameNoServerLine, addressText.c_str());
            networkGameEndIfInNoGame();
            return;
        } else {
            missedOnce = true;
        }
    }
    logPrintf(kNetworkGameJoinedLine, addressText.c_str());
}

} // namespace

bool parseNetworkGamePort(const char* text, bool zeroAllowed, int32_t* port) {
    if (text == nullptr || text[0] == '\0') {
        return false;
    }
    int32_t value = 0;
    for (const char* at = text; *at != '\0'; ++at) {
        if (*at < '0' || *at > '9') {
            return false;
        }
        value = value * 10 + (*at - '0');
        if (value > 0xFFFF) {
            return false;
        }
    }
    if (value == 0 && !zeroAllowed) {
        return false;
    }
    *port = value;
    return true;
}

bool parseNetworkGameAddress(const char* text, char* host, uint32_t hostSize, int32_t* port) {
    if (text == nullptr || hostSize == 0) {
        return false;
    }
    const char* colon = std::strrchr(text, ':');
    if (colon == nullptr || colon == text) {
        return false;
    }
    const size_t length = size_t(colon - text);
    if (length >= hostSize || !parseNetworkGamePort(colon + 1, false, port)) {
        return false;
    }
    std::memcpy(host, text, length);
    host[length] = '\0';
    return true;
}

void startNetworkGameOfCommandLine() {
    const bool hosting = hasCommandLineFlag(String(kOptionHostGame));
    const bool joining = hasCommandLineFlag(String(kOptionJoinGame));
    if (!hosting && !joining) {
        return;
    }
    NetworkManager* network = getNetworkManager();
    if (network == nullptr) {
        logPrintf("Network game: there is no network manager, the game goes on alone\n");
        return;
    }
    if (hosting) {
        hostNetworkGame(*network, getCommandLineOptionValue(String(kOptionHostGame)));
    } else {
        joinNetworkGame(*network, getCommandLineOptionValue(String(kOptionJoinGame)));
    }
}

} // namespace vireo
