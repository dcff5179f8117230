#pragma once
// The program's own options of a network game, acted on once the first scene is in and before the first
// frame, so that both programs' frames start with the session in place:
//   -host-game <port>           hosts the game for one player on the UDP port (0: any free one, which the
//                               log names) and waits for the player to join (at most
//                               kNetworkGameJoinWaitSeconds; then the game starts alone);
//   -join-game <address>:<port> joins the game hosted there; when no server answers (or none lets it join
//                               within kNetworkGameJoinWaitSeconds), the game goes on alone: to its frame
//                               limit, and in batch mode with no limit it ends at once (nothing else
//                               would end it).
// Each outcome is one line of the log.

#include <cstdint>

namespace vireo {

inline constexpr const char* kOptionHostGame = "host-game";
inline constexpr const char* kOptionJoinGame = "join-game";
// How long a host waits for its player, and a client for its join, before the game starts alone.
inline constexpr double kNetworkGameJoinWaitSeconds = 60.0;
// The pause between two passes of the network manager while a session is set up.
inline constexpr double kNetworkGamePollSeconds = 0.01;

// The log lines of the outcomes (formats: the port, or the address as given).
inline constexpr char kNetworkGameHostingLine[] = "Network game: hosting on port %d, waiting for a player\n";
inline constexpr char kNetworkGamePlayerJoinedLine[] = "Network game: a player joined, the game starts\n";
inline constexpr char kNetworkGameNoPlayerLine[] =
    "Network game: no player joined in %d seconds, the game starts alone\n";
inline constexpr char kNetworkGameJoinedLine[] = "Network game: joined the game at %s\n";
inline constexpr char kNetworkGameNoServerLine[] =
    "Network game: no server answered at %s, the game goes on alone\n";
inline constexpr char kNetworkGameNoGameEndsLine[] =
    "Network game: a batch run of a client in no game and with no -frames limit ends\n";
inline constexpr char kNetworkGameBadOptionLine[] =
    "Network game: the option -%s needs %s, not '%s'; the game goes on alone\n";

// Splits "<address>:<port>"; false for a missing address or a port outside 1..65535.
bool parseNetworkGameAddress(const char* text, char* host, uint32_t hostSize, int32_t* port);
// Parses a port of 1..65535 (0 too when zeroAllowed); false otherwise.
bool parseNetworkGamePort(const char* text, bool zeroAllowed, int32_t* port);

// Hosts or joins as the command line asks; nothing without either option.
void startNetworkGameOfCommandLine();

} // namespace vireo
