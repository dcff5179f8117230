// Remote procedure calls: the registry and name maps, the call and reply messages, handling a received call
// and the blocking wait for a reply. Every blocking call has a deadline, and a call only succeeds on a reply.
#include "network/peer/RemoteCalls.h"

#include "network/peer/PeerFoundation.h"
#include "network/peer/UdpPeer.h"

#include <cstring>

namespace vireo {

namespace {

// A name with its terminator.
constexpr uint32_t kCallNameBuffer = kRemoteNameCapacity + 1;
// How long a blocking call waits for its reply: unreliable calls without a known target, reliable calls, and
// the least any call waits (a loopback ping of 0 ms would otherwise give no time at all).
constexpr uint64_t kCallUntargetedDeadlineMilliseconds = 1500;
constexpr uint64_t kCallReliableDeadlineMilliseconds = 30000;
constexpr uint64_t kCallShortestDeadlineMilliseconds = 100;
// The longest single wait for the reply event, so that a lost connection, a stopped peer or a
// passed deadline is noticed within about this time.
constexpr uint32_t kCallPollMilliseconds = 30;
// The relay id byte after which the relay address follows.
constexpr uint8_t kCallRelayWithAddress = 134;

// The copy belongs to the registry or name map that stores it and is released there with
// VIREO_PEER_FREE.
char* callCopyName(const char* name) {
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(VIREO_PEER_ALLOC(length + 1));
    std::memcpy(copy, name, length + 1);
    return copy;
}

} // namespace

// ---- registry ----

uint8_t RemoteFunctionRegistry::add(const char* name, void* function, bool isMember) {
    // Adding a known name returns its index and leaves the entry alone; the new function and
    // member flag are not taken over.
    const uint8_t existing = find(name);
    if (existing != kNoRemoteIndex) {
        return existing;
    }
    RemoteFunctionEntry entry;
    entry.name = callCopyName(name);
    entry.function = function;
    entry.isMember = isMember;
    // Slots emptied by remove are filled before the list grows. The other entries stay where they
    // are, because an index is what remote peers send in place of the name.
    for (uint32_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].name == nullptr) {
            m_entries[i] = entry;
            return uint8_t(i);
        }
    }
    // The list never holds more than kNoRemoteIndex entries, so that value cannot be a real index
    // and get returns null for it.
    if (m_entries.size() >= kNoRemoteIndex) {
        VIREO_PEER_FREE(entry.name);
        return kNoRemoteIndex;
    }
    m_entries.push(entry);
    return uint8_t(m_entries.size() - 1);
}

void RemoteFunctionRegistry::remove(const char* name) {
    const uint8_t index = find(name);
    if (index != kNoRemoteIndex) {
        VIREO_PEER_FREE(m_entries[index].name);
        // The slot is emptied and not taken out of the list, which would shift the index of every
        // later function.
        m_entries[index] = RemoteFunctionEntry();
    }
}

// A null name finds nothing. Emptied slots have a null name and are skipped.
uint8_t RemoteFunctionRegistry::find(const char* name) const {
    for (uint32_t i = 0; name != nullptr && i < m_entries.size(); ++i) {
        if (m_entries[i].name != nullptr && std::strcmp(m_entries[i].name, name) == 0) {
            return uint8_t(i);
        }
    }
    return kNoRemoteIndex;
}

const RemoteFunctionEntry* RemoteFunctionRegistry::get(uint8_t index) const {
    if (index >= m_entries.size() || m_entries[index].name == nullptr) {
        return nullptr;
    }
    return &m_entries[index];
}

void RemoteFunctionRegistry::clear() {
    for (uint32_t i = 0; i < m_entries.size(); ++i) {
        VIREO_PEER_FREE(m_entries[i].name);
    }
    m_entries.clear(false);
}

// ---- name map ----

void RemoteNameMap::set(const char* name, uint8_t index) {
    if (name == nullptr || index == kNoRemoteIndex) {
        return;
    }
    // A name has one index at a time. If the peer now gives it another, the old slot is emptied,
    // or find could still return the earlier index.
    const uint8_t old = find(name);
    if (old != kNoRemoteIndex && old != index) {
        VIREO_PEER_FREE(m_names[old]);
        m_names[old] = nullptr;
    }
    // Indices can arrive in any order. A first index of 5 makes slots 0 to 5, with null in those
    // not yet known.
    while (m_names.size() <= index) {
        m_names.push(nullptr);
    }
    VIREO_PEER_FREE(m_names[index]);
    m_names[index] = callCopyName(name);
}

uint8_t RemoteNameMap::find(const char* name) const {
    for (uint32_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] != nullptr && std::strcmp(m_names[i], name) == 0) {
            return uint8_t(i);
        }
    }
    return kNoRemoteIndex;
}

// Null stands both for an index beyond the list and for a gap inside it.
const char* RemoteNameMap::nameAt(uint8_t index) const {
    return index < m_names.size() ? m_names[index] : nullptr;
}

void RemoteNameMap::clear() {
    for (uint32_t i = 0; i < m_names.size(); ++i) {
        VIREO_PEER_FREE(m_names[i]);
    }
    m_names.clear(false);
}

// ---- object directory ----

uint32_t NetworkObjectDirectory::lowerBound(const NetMessageHeader& key) const {
    uint32_t low = 0;
    uint32_t high = m_entries.size();
    while (low < high) {
        const uint32_t middle = (low + high) / 2;
        if (m_entries[middle].key.lessThan(key)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

void NetworkObjectDirectory::add(const NetMessageHeader& key, void* object, void* replacement) {
    const uint32_t at = lowerBound(key);
    // Adding a key again replaces its pointers, so each key occurs once. The directory stores the
    // pointers and does not take ownership of the objects.
    if (at < m_entries.size() && m_entries[at].key.equals(key)) {
        m_entries[at].object = object;
        m_entries[at].replacement = replacement;
        return;
    }
    Entry entry;
    entry.key = key;
    entry.object = object;
    entry.replacement = replacement;
    // Inserting at the lower bound keeps the entries sorted, which every search here depends on.
    m_entries.insertAt(entry, at);
}

void NetworkObjectDirectory::remove(const NetMessageHeader& key) {
    const uint32_t at = lowerBound(key);
    if (at < m_entries.size() && m_entries[at].key.equals(key)) {
        m_entries.removeAt(at);
    }
}

void* NetworkObjectDirectory::find(const NetMessageHeader& key) const {
    if (key.target.isUnassigned()) {
        return nullptr;
    }
    const uint32_t at = lowerBound(key);
    if (at >= m_entries.size() || !m_entries[at].key.equals(key)) {
        return nullptr;
    }
    // A replacement, when there is one, receives the calls in place of the object registered with
    // it.
    return m_entries[at].replacement != nullptr ? m_entries[at].replacement : m_entries[at].object;
}

// ---- calling ----

bool UdpPeer::writeCall(BitStream& stream, const char* name, const uint8_t* parameters,
                        uint32_t parameterBits, const uint64_t* timeStamp, const NetMessageHeader* objectId,
                        bool wantReply, PeerConnection* connection, uint8_t relayIdByte,
                        const NetAddress* relay) {
    // The stream is reused for several targets, so what was written for the previous one must go
    // first.
    stream.clear();
    if (relay != nullptr) {
        stream.appendBytes(&relayIdByte, 1);
        if (relayIdByte == kCallRelayWithAddress) {
            relay->transferOut(stream);
        }
    }
    if (timeStamp != nullptr) {
        const uint8_t prefix = kMsgTimePrefix;
        stream.appendBytes(&prefix, 1);
        stream.appendValue(*timeStamp);
    }
    const uint8_t id = kMsgRemoteCall;
    stream.appendBytes(&id, 1);
    // Each connection has its own map, because the index is the one the far side assigned. Without
    // a connection, as for a local call, the name goes as text.
    const uint8_t index = connection != nullptr ? connection->names.find(name) : kNoRemoteIndex;
    if (index != kNoRemoteIndex) {
        // This bit is the flag handleRemoteCall reads first: 0 for a packed index, 1 for the name
        // as text. The fields after it must keep the order in which that method reads them.
        stream.appendZeroBit();
        stream.appendPacked(&index, 8, true);
    } else {
        stream.appendOneBit();
        if (getTextCompressor() == nullptr ||
            !getTextCompressor()->encodeText(name, int32_t(kCallNameBuffer), stream, 0)) {
            return false;
        }
    }
    stream.appendFlag(wantReply);
    stream.appendPackedUint32(parameterBits);
    const bool hasObject = objectId != nullptr && !objectId->target.isUnassigned();
    stream.appendFlag(hasObject);
    if (hasObject) {
        objectId->transferOut(stream);
    }
    if (parameterBits > 0 && parameters != nullptr) {
        stream.appendBits(parameters, parameterBits, false);
    } else {
        stream.appendPackedUint32(0);
    }
    return true;
}

bool UdpPeer::callRemote(const char* name, const uint8_t* parameters, uint32_t parameterBits,
                         uint8_t priority, uint8_t kind, uint8_t channel, const AddressOrId& target,
                         bool broadcast, const uint64_t* timeStamp, const NetMessageHeader* objectId,
                         BitStream* replyStream, uint8_t relayIdByte, const NetAddress* relay) {
    // The longest accepted name still fits the receiver's buffer together with its terminator.
    if (name == nullptr || name[0] == '\0' || std::strlen(name) > kRemoteNameCapacity) {
        return false;
    }
    if (parameters == nullptr) {
        parameterBits = 0;
    }
    const bool wantReply = replyStream != nullptr;
    if (wantReply) {
        bool expected = false;
        // Only one call at a time may wait for a reply on a peer, since there is a single set of
        // reply fields. A second one fails at once and does not queue.
        if (!blockingCallInProgress.compare_exchange_strong(expected, true)) {
            return false;
        }
        // Replies are matched by address, so a target given by id is resolved to the address of
        // its connection. For a broadcast this stays the address that the broadcast leaves out.
        NetAddress awaited = target.address;
        if (!broadcast) {
            MutexLock slots(slotTableLock);
            if (const PeerConnection* connection = findTarget(target, true)) {
                awaited = connection->address;
            }
        }
        // The reply fields are set and the event reset before anything is sent. A reset after
        // sending could wipe out the signal of a quick reply.
        MutexLock lock(callReplyLock);
        blockingCallBroadcast = broadcast;
        blockingCallTarget = awaited;
        blockingCallReply = replyStream;
        blockingCallAnswered = false;
        callReplyArrived.reset();
    }
    BitStream stream;
    bool sent = false;
    bool toLocalHandler = false;
    {
        // The targets' name maps are the update thread's: the messages are written under the table's lock.
        MutexLock slots(slotTableLock);
        PeerConnection* directed = broadcast ? nullptr : findTarget(target, true);
        NetList<PeerConnection*> targets;
        for (uint32_t i = 0; connections != nullptr && isRunning() && i < slotCount; ++i) {
            PeerConnection& connection = connections[i];
            if (!connection.active) {
                continue;
            }
            // A broadcast goes to every active connection except the given address. A directed
            // call goes to its one connection, unless that is closing.
            if (broadcast ? !connection.address.equals(target.address)
                          : &connection == directed && !connectionStateIsClosing(connection.state)) {
                targets.push(&connection);
            }
        }
        // With no connection to send to, a directed call can be run by this peer itself if the
        // local handler is enabled.
        toLocalHandler = targets.empty() && !broadcast && localCallHandler;
        for (uint32_t i = 0; i < targets.size(); ++i) {
            if (writeCall(stream, name, parameters, parameterBits, timeStamp, objectId, wantReply, targets[i],
                          relayIdByte, relay)) {
                // The message is queued before sent is looked at. With the operands the other way
                // round, the first success would keep later targets from getting theirs.
                sent = queueSendStream(stream, priority, kind, channel,
                                       AddressOrId::fromAddress(targets[i]->address), false) != 0 ||
                       sent;
            }
        }
    }
    if (toLocalHandler) {
        if (writeCall(stream, name, parameters, parameterBits, timeStamp, objectId, wantReply, nullptr,
                      relayIdByte, relay)) {
            // The function writes straight into the caller's stream. The empty sender address
            // keeps handleRemoteCall from sending an index notice or a reply message.
            localReplyStream = replyStream;
            sent = handleRemoteCall(stream.getData(), stream.getBytesUsed(), NetAddress()) == nullptr;
            localReplyStream = nullptr;
        }
        if (wantReply) {
            blockingCallInProgress.store(false, std::memory_order_release);
        }
        return sent;
    }
    if (!wantReply) {
        return sent;
    }
    bool answered = false;
    if (sent) {
        uint64_t wait = kCallReliableDeadlineMilliseconds;
        if (kind == kBestEffort) {
            // Best-effort calls wait three times the average ping: 50 ms gives 150 ms, while 20 ms
            // gives 60 and is raised to 100. A broadcast or a target without a known ping gets the
            // fixed time.
            const int32_t ping = broadcast ? -1 : pingAverage(target);
            wait =
                target.isUnassigned() || ping < 0 ? kCallUntargetedDeadlineMilliseconds : 3 * uint64_t(ping);
            if (wait < kCallShortestDeadlineMilliseconds) {
                wait = kCallShortestDeadlineMilliseconds;
            }
        }
        answered = waitForReply(kind, target, broadcast, getTimeMilliseconds() + wait);
    }
    {
        // The caller may destroy its stream once this returns. Clearing the pointer under the lock
        // that takeReplyFor holds while writing ensures that no reply is written to it later, and
        // it is done before another call may start.
        MutexLock lock(callReplyLock);
        blockingCallReply = nullptr;
    }
    blockingCallInProgress.store(false, std::memory_order_release);
    return answered;
}

bool UdpPeer::waitForReply(uint8_t kind, const AddressOrId& target, bool broadcast, uint64_t deadline) {
    (void)kind;
    for (;;) {
        // Replies the update thread queued are taken out of the inbound queue; other packets keep their
        // places for the application.
        NetList<InboundMessage*> replies;
        {
            MutexLock lock(inboundQueueLock);
            // The index moves on only when a packet stays, because removing one brings the next
            // packet to the same position.
            for (uint32_t i = 0; i < inboundQueue.size();) {
                InboundMessage* packet = inboundQueue.at(i);
                if (packet->length > 0 && packet->data[0] == kMsgRemoteCallReply) {
                    replies.push(packet);
                    inboundQueue.removeAt(i);
                } else {
                    ++i;
                }
            }
        }
        for (uint32_t i = 0; i < replies.size(); ++i) {
            // Replies are handled after the queue's lock is released, so that lock and the reply
            // lock are never held together here. A reply that matches no waiting call is dropped,
            // not handed to the application.
            takeReplyFor(replies[i]);
            releaseInboundMessage(replies[i]);
        }
        {
            MutexLock lock(callReplyLock);
            if (blockingCallAnswered) {
                return true;
            }
        }
        // Tested after the queue was emptied, so a reply that is already there still counts at the
        // deadline or when the connection has just gone.
        if (!isRunning() || getTimeMilliseconds() >= deadline) {
            return false;
        }
        if (!broadcast && !hasConnection(target, false, false)) {
            return false;
        }
        callReplyArrived.waitFor(kCallPollMilliseconds);
        // Resetting after the wait loses nothing: a reply signalled in between is seen in
        // blockingCallAnswered on the next pass.
        callReplyArrived.reset();
    }
}

bool UdpPeer::takeReplyFor(InboundMessage* packet) {
    MutexLock lock(callReplyLock);
    // Only the first matching reply is taken. Those of the other peers in a broadcast are refused
    // from then on.
    if (!blockingCallInProgress.load(std::memory_order_acquire) || blockingCallReply == nullptr ||
        blockingCallAnswered) {
        return false;
    }
    const bool fromTarget = packet->sender.equals(blockingCallTarget);
    // Both being equal is the wrong case: a directed call wants the target's reply, and a
    // broadcast wants one from anyone but the address it left out.
    if (fromTarget == blockingCallBroadcast) {
        return false;
    }
    // The first byte is the message id and is not passed on. A reply of that byte alone still
    // answers the call, with nothing added to the stream.
    if (packet->length > 1) {
        blockingCallReply->appendBytes(packet->data + 1, packet->length - 1);
    }
    blockingCallAnswered = true;
    callReplyArrived.set();
    return true;
}

// ---- receiving calls ----

const char* UdpPeer::handleRemoteCall(const uint8_t* data, uint32_t length, const NetAddress& sender) {
    // Returns null when the call was handled and otherwise a fixed text saying why it was refused.
    // Everything is read and tested before the function runs, so a refused call has no effect.
    if (data == nullptr || length == 0) {
        return "empty call";
    }
    BitStream reader(data, length, false);
    uint8_t id = 0;
    uint64_t timeStamp = 0;
    reader.takeBytes(&id, 1);
    if (id == kMsgTimePrefix) {
        if (!reader.takeValue(&timeStamp) || !reader.takeBytes(&id, 1) || id != kMsgRemoteCall) {
            return "call time stamp unreadable";
        }
    } else if (id != kMsgRemoteCall) {
        return "not a call";
    }
    bool nameAsText = false;
    if (!reader.takeFlag(&nameAsText)) {
        return "call name unreadable";
    }
    char name[kCallNameBuffer] = {};
    uint8_t index = kNoRemoteIndex;
    if (nameAsText) {
        if (getTextCompressor() == nullptr ||
            !getTextCompressor()->decodeText(name, int32_t(kCallNameBuffer), reader, 0)) {
            return "call name unreadable";
        }
        // An unknown name gives kNoRemoteIndex, for which the registry has no entry, so it is
        // refused below just like an unknown index.
        index = callRegistry.find(name);
    } else if (!reader.takePacked(&index, 8, true)) {
        return "call index unreadable";
    }
    bool wantReply = false;
    uint32_t parameterBits = 0;
    bool hasObject = false;
    NetMessageHeader objectId;
    // The reads run in the order writeCall wrote the fields, and || stops at the first that fails.
    // The object id is present only if its flag was set.
    if (!reader.takeFlag(&wantReply) || !reader.takePackedUint32(&parameterBits) ||
        !reader.takeFlag(&hasObject) || (hasObject && !objectId.transferIn(reader))) {
        return "call header unreadable";
    }
    const RemoteFunctionEntry* entry = callRegistry.get(index);
    if (entry == nullptr) {
        return "call of a name that is not registered";
    }
    if (entry->isMember && !hasObject) {
        return "member call without an object";
    }
    if (!entry->isMember && hasObject) {
        return "plain call with an object";
    }
    // The parameter count comes from the wire: the bits must be there before anything is sized by it.
    if (parameterBits > reader.unreadBits()) {
        return "call parameters shorter than announced";
    }
    // Stays unassigned for a local call or when the sender has no matching connection. The
    // function still runs then, but no notice or reply is sent.
    NetAddress caller;
    if (!sender.isUnassigned()) {
        MutexLock slots(slotTableLock);
        if (const PeerConnection* connection = findSlot(sender, false, true)) {
            caller = connection->address;
        }
    }
    // Tells the caller the index of a name it spelled out, so later calls can send the index. If
    // this best-effort notice is lost, the caller keeps sending the text, and the next call brings
    // another notice.
    if (nameAsText && !caller.isUnassigned()) {
        BitStream notice;
        const uint8_t noticeId = kMsgRemoteCallIndex;
        notice.appendBytes(&noticeId, 1);
        getTextCompressor()->encodeText(name, int32_t(kCallNameBuffer), notice, 0);
        notice.appendPacked(&index, 8, true);
        queueSendStream(notice, kPriorityHigh, kBestEffort, 0, AddressOrId::fromAddress(caller), false);
    }
    BitStream input;
    // The parameters need not begin on a byte boundary in the message. Copying them to a stream of
    // their own lets the function read them from bit 0.
    if (parameterBits > 0) {
        input.reserveBits(parameterBits);
        input.appendBitsFrom(reader, parameterBits);
    }
    BitStream reply;
    CallArguments arguments;
    arguments.input = input.getData();
    arguments.inputBits = parameterBits;
    arguments.sender = sender;
    arguments.timeStamp = timeStamp;
    // A local call writes to the waiting caller's stream; a remote one collects its reply here, to
    // be sent after the function returns.
    arguments.reply = localReplyStream != nullptr ? localReplyStream : &reply;
    arguments.peer = this;
    if (entry->isMember) {
        void* object = objectDirectory != nullptr ? objectDirectory->find(objectId) : nullptr;
        // An object id that the directory does not know runs nothing, and this is not reported as
        // an error.
        if (object != nullptr) {
            reinterpret_cast<RemoteMethod>(entry->function)(object, &arguments);
        }
    } else {
        reinterpret_cast<RemoteFunction>(entry->function)(&arguments);
    }
    if (wantReply && !caller.isUnassigned()) {
        BitStream answer;
        const uint8_t answerId = kMsgRemoteCallReply;
        answer.appendBytes(&answerId, 1);
        // The message is sent even when the function wrote nothing, because the waiting side needs
        // the id byte to count its call as answered.
        if (reply.getBytesUsed() > 0) {
            answer.appendBytes(reply.getData(), reply.getBytesUsed());
        }
        queueSendStream(answer, kPriorityHigh, kGuaranteed, 0, AddressOrId::fromAddress(caller), false);
    }
    return nullptr;
}

// Receives the notice that handleRemoteCall sends for a call by name. Once the index is stored,
// writeCall uses it on this connection in place of the text; an unreadable notice or an empty name
// changes nothing.
void UdpPeer::handleCallIndex(PeerConnection* connection, const uint8_t* data, uint32_t length) {
    BitStream reader(data, length, false);
    reader.skipBytes(1);
    char name[kRemoteNameCapacity] = {};
    uint8_t index = kNoRemoteIndex;
    if (getTextCompressor() == nullptr ||
        !getTextCompressor()->decodeText(name, int32_t(kRemoteNameCapacity), reader, 0) ||
        !reader.takePacked(&index, 8, true) || name[0] == '\0') {
        return;
    }
    connection->names.set(name, index);
}

} // namespace vireo
