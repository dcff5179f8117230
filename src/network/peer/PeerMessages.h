#pragma once
// The ids of the peer's own messages (the first byte of a message), the states of a connection slot, the
// marker that every unconnected message carries and the protocol version. These numbers travel on the
// wire: two peers agree on them.
#include <cstdint>

namespace vireo {

inline constexpr uint8_t kMsgLinkPing = 0;
inline constexpr uint8_t kMsgDiscover = 1;
inline constexpr uint8_t kMsgDiscoverIfOpen = 2;
inline constexpr uint8_t kMsgLinkPong = 3;
inline constexpr uint8_t kMsgJoinRequest = 4;
inline constexpr uint8_t kMsgSecureChallenge = 5;
inline constexpr uint8_t kMsgSecureResponse = 6;
inline constexpr uint8_t kMsgRemoteCallIndex = 7;
inline constexpr uint8_t kMsgKeepAlive = 8;
inline constexpr uint8_t kMsgSlotRequest = 9;
inline constexpr uint8_t kMsgSlotOffer = 10;
inline constexpr uint8_t kMsgRemoteCall = 11;
inline constexpr uint8_t kMsgRemoteCallReply = 12;
inline constexpr uint8_t kMsgUnconnectedData = 13;
inline constexpr uint8_t kMsgJoinAccepted = 14;
inline constexpr uint8_t kMsgJoinFailed = 15;
inline constexpr uint8_t kMsgDuplicateJoin = 16;
inline constexpr uint8_t kMsgJoinConfirm = 17;
inline constexpr uint8_t kMsgServerFull = 18;
inline constexpr uint8_t kMsgGoodbye = 19;
inline constexpr uint8_t kMsgLinkTimedOut = 20;
inline constexpr uint8_t kMsgAcceptorKeyDiffers = 21;
inline constexpr uint8_t kMsgAddressBlocked = 22;
inline constexpr uint8_t kMsgJoinPasswordRejected = 23;
inline constexpr uint8_t kMsgProtocolDiffers = 24;
inline constexpr uint8_t kMsgTooSoon = 25;
inline constexpr uint8_t kMsgTampered = 26;
inline constexpr uint8_t kMsgTimePrefix = 27;
inline constexpr uint8_t kMsgDiscoverReply = 28;

inline constexpr uint8_t kWireVersion = 11;

// 16 fixed bytes at a known offset of every unconnected message.
inline constexpr uint8_t kUnconnectedMarker[16] = {0x56, 0x69, 0x72, 0x65, 0x6F, 0xF1, 0x0E, 0x5A,
                                                   0xA5, 0x3C, 0xC3, 0x17, 0x71, 0x2B, 0xD4, 0x96};
inline constexpr uint32_t kUnconnectedMarkerBytes = 16;

// The user byte of an unconnected presence notice.
inline constexpr uint8_t kPresenceNoticeUserByte = 29;
// The largest response data a probe reply carries, and the bounds of an unconnected data message.
inline constexpr uint32_t kProbeReplyDataLimit = 399;
inline constexpr uint32_t kUnconnectedDataSmallest = 26;
inline constexpr uint32_t kUnconnectedDataLargest = 425;

enum ConnectionState : uint8_t {
    kStateFree = 0,
    kStateClosingFlush = 1,     // closing: kept while messages remain to send
    kStateClosingSilent = 2,    // the same, entered on refusals
    kStateClosingAfterAcks = 3, // the remote said goodbye: kept while acknowledgements remain
    kStateJoinRequested = 4,    // this side asked to join
    kStateJoinAccepting = 5,    // the remote's request was accepted, waiting for its confirmation
    kStateUnverified = 6,       // made for a remote's open request, waiting for its join request
    kStateSecuredAccepting = 7, // as accepting, with a key agreed
    kStateConnected = 8,
};

inline bool connectionStateIsClosing(uint8_t state) {
    return state >= kStateClosingFlush && state <= kStateClosingAfterAcks;
}
inline bool connectionStateIsJoining(uint8_t state) {
    return state >= kStateJoinRequested && state <= kStateSecuredAccepting;
}

// Reasons given to the plugins' closed-connection hook.
enum CloseReason : uint8_t {
    kClosedHere = 0,
    kClosedByRemote = 1,
    kConnectionLost = 2,
};

} // namespace vireo
