#include "audio-engine/AudioProfileServer.h"

#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioUsage.h"

#include <cstring>

namespace vireo {

namespace {

AudioProfileClient* profileClientOf(AudioEngineListNode* node) {
    return static_cast<AudioProfileClient*>(node->owner);
}

uint32_t profileReadWord(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace

// ---- modules ----

AudioEngineResult AudioProfileModule::release() {
    audioDelete(this);
    return kAudioResultOk;
}

// ---- clients ----

AudioProfileClient::~AudioProfileClient() {
    AudioNetwork::closeSocket(socket);
    for (AudioProfileSlot& slot : slots)
        if (slot.buffer)
            VIREO_AUDIO_FREE(slot.buffer);
}

AudioEngineResult AudioProfileClient::queuePacket(const AudioProfilePacket* packet) {
    if (closed())
        return kAudioResultOk;
    for (AudioProfileSlot& slot : slots) {
        if (slot.kind != packet->kind || slot.subKind != packet->subKind)
            continue;
        if (slot.filled != 0 || !(packet->time - slot.lastTime > slot.interval))
            return kAudioResultOk;
        if (slot.capacity < packet->size) {
            const uint32_t capacity = slot.buffer ? packet->size * 2 : packet->size;
            void* grown = slot.buffer ? audioEngineGlobals().memoryPool->reallocate(slot.buffer, capacity,
                                                                                    __FILE__, __LINE__, 0)
                                      : VIREO_AUDIO_ALLOC(capacity, 0);
            if (!grown)
                return kAudioResultOutOfMemory;
            slot.buffer = static_cast<uint8_t*>(grown);
            slot.capacity = capacity;
        }
        std::memcpy(slot.buffer, packet, packet->size);
        slot.filled = packet->size;
        slot.sent = 0;
        slot.lastTime = packet->time;
        return kAudioResultOk;
    }
    return kAudioResultOk;
}

AudioEngineResult AudioProfileClient::receivePart(void* buffer, uint32_t length, bool idleAllowed,
                                                  uint32_t* heldMs) {
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    uint32_t done = 0, waited = 0;
    while (done < length) {
        uint32_t got = 0;
        AudioEngineResult result = AudioNetwork::receiveExactly(socket, bytes + done, length - done, &got);
        done += got;
        if (result == kAudioResultOk)
            break;
        if (result == kAudioResultWouldBlock && done == 0 && idleAllowed)
            return kAudioResultWouldBlock;
        // A request that has begun must arrive in full soon; a stalled or broken one ends the client.
        if (result != kAudioResultWouldBlock || waited >= kAudioProfileRequestWaitMs ||
            *heldMs >= kAudioProfileClientHoldMs) {
            stateFlags |= kAudioProfileClientClosed;
            return kAudioResultEndOfFile;
        }
        AudioPlatform::sleep(1);
        ++waited;
        ++*heldMs;
    }
    return kAudioResultOk;
}

void AudioProfileClient::subscribe(uint8_t kind, uint8_t subKind, uint32_t interval) {
    for (AudioProfileSlot& slot : slots) {
        if (slot.kind == kind && slot.subKind == subKind) {
            if (interval == 0)
                slot.kind = kAudioProfileFreeSlot;
            else
                slot.interval = interval;
            slot.filled = slot.sent = 0;
            return;
        }
    }
    if (interval == 0)
        return;
    for (AudioProfileSlot& slot : slots) {
        if (slot.kind != kAudioProfileFreeSlot)
            continue;
        slot.kind = kind;
        slot.subKind = subKind;
        slot.interval = interval;
        slot.lastTime = 0;
        slot.filled = slot.sent = 0;
        return;
    }
}

AudioEngineResult AudioProfileClient::receive() {
    uint32_t heldMs = 0;
    for (int32_t request = 0; request < kAudioProfileRequestsPerPass && !closed(); ++request) {
        uint8_t header[sizeof(AudioProfilePacket)];
        AudioEngineResult result = receivePart(header, sizeof header, true, &heldMs);
        if (result == kAudioResultWouldBlock)
            return kAudioResultOk;
        if (result != kAudioResultOk)
            return kAudioResultOk;
        const uint32_t size = profileReadWord(header);
        if (size < sizeof header || size > kAudioProfileMaxRequest) {
            stateFlags |= kAudioProfileClientClosed;
            return kAudioResultOk;
        }
        uint8_t body[kAudioProfileMaxRequest];
        const uint32_t bodyLength = size - uint32_t(sizeof header);
        if (bodyLength > 0 && receivePart(body, bodyLength, false, &heldMs) != kAudioResultOk)
            return kAudioResultOk;
        const bool subscription = header[8] == 0 && header[9] == 0;
        if (subscription && bodyLength >= kAudioProfileSubscriptionBody)
            subscribe(body[0], body[1], profileReadWord(body + 2));
    }
    return kAudioResultOk;
}

AudioEngineResult AudioProfileClient::send() {
    for (int32_t visited = 0; visited < kAudioProfileSlotCount; ++visited) {
        AudioProfileSlot& slot = slots[sendCursor];
        sendCursor = (sendCursor + 1) % kAudioProfileSlotCount;
        if (slot.sent >= slot.filled)
            continue;
        uint32_t part = 0;
        AudioEngineResult result =
            AudioNetwork::sendAll(socket, slot.buffer + slot.sent, slot.filled - slot.sent, &part);
        slot.sent += part;
        if (slot.sent >= slot.filled)
            slot.filled = slot.sent = 0;
        if (result != kAudioResultOk)
            return result;
    }
    return kAudioResultOk;
}

// ---- server ----

AudioProfileServer::AudioProfileServer() {
    clients.owner = this;
    modules.owner = this;
}

AudioProfileServer::~AudioProfileServer() = default;

uint32_t AudioProfileServer::now() const {
    if (clock)
        return clock();
    uint32_t milliseconds = 0;
    AudioPlatform::getMilliseconds(&milliseconds);
    return milliseconds;
}

AudioEngineResult AudioProfileServer::release() {
    AudioNetwork::closeSocket(listenSocket);
    listenSocket = kAudioInvalidSocket;
    while (!clients.isAlone()) {
        AudioProfileClient* client = profileClientOf(clients.next);
        client->node.unlink();
        audioDelete(client);
    }
    AudioEngineGlobals& globals = audioEngineGlobals();
    while (!modules.isAlone()) {
        AudioProfileModule* module = static_cast<AudioProfileModule*>(modules.next->owner);
        module->node.unlink();
        for (AudioProfileModule** slot : {&globals.decoderPoolModule, &globals.counterModule,
                                          &globals.cpuUsageModule, &globals.dspGraphModule})
            if (*slot == module)
                *slot = nullptr;
        module->release();
    }
    if (lock)
        AudioPlatform::deleteCriticalSection(lock, false);
    lock = nullptr;
    AudioNetwork::stopNetwork();
    audioDelete(this);
    return kAudioResultOk;
}

void AudioProfileServer::addModule(AudioProfileModule* module) {
    module->node.owner = module;
    module->node.insertBefore(&modules);
}

AudioEngineResult AudioProfileServer::broadcast(AudioProfilePacket* packet) {
    AudioLockScope scope(lock);
    packet->time = now() - startTime;
    if (clients.isAlone())
        return kAudioResultWouldBlock;
    AudioEngineResult first = kAudioResultOk;
    for (AudioEngineListNode* node = clients.next; node != &clients; node = node->next) {
        AudioEngineResult result = profileClientOf(node)->queuePacket(packet);
        if (first == kAudioResultOk)
            first = result;
    }
    return first;
}

AudioEngineResult AudioProfileServer::acceptClient() {
    AudioSocket accepted = kAudioInvalidSocket;
    if (AudioNetwork::acceptSocket(listenSocket, &accepted) != kAudioResultOk)
        return kAudioResultOk;
    AudioProfileClient* client = VIREO_AUDIO_NEW(AudioProfileClient, accepted);
    if (!client) {
        AudioNetwork::closeSocket(accepted);
        return kAudioResultOutOfMemory;
    }
    AudioLockScope scope(lock);
    client->node.insertBefore(&clients);
    return kAudioResultOk;
}

AudioEngineResult AudioProfileServer::updateModules(uint32_t elapsedMs) {
    for (AudioEngineListNode* node = modules.next; node != &modules; node = node->next) {
        AudioProfileModule* module = static_cast<AudioProfileModule*>(node->owner);
        module->accumulated += elapsedMs;
        if (module->interval != 0 && module->accumulated < module->interval)
            continue;
        AudioEngineResult result = module->update(this, elapsedMs);
        if (result != kAudioResultOk)
            return result;
        module->accumulated = 0;
    }
    return kAudioResultOk;
}

AudioEngineResult AudioProfileServer::serveClients() {
    AudioLockScope scope(lock);
    for (AudioEngineListNode* node = clients.next; node != &clients; node = node->next) {
        AudioProfileClient* client = profileClientOf(node);
        if (client->closed())
            continue;
        client->receive();
        if (client->closed())
            continue;
        AudioEngineResult result = client->send();
        if (result != kAudioResultOk && result != kAudioResultWouldBlock) {
            // The peer went away: it is dropped below; the others are served on the next update.
            client->stateFlags |= kAudioProfileClientClosed;
            return result;
        }
    }
    return kAudioResultOk;
}

void AudioProfileServer::dropClosedClients() {
    AudioLockScope scope(lock);
    for (AudioEngineListNode* node = clients.next; node != &clients;) {
        AudioEngineListNode* next = node->next;
        AudioProfileClient* client = profileClientOf(node);
        if (client->closed()) {
            client->node.unlink();
            audioDelete(client);
        }
        node = next;
    }
}

AudioEngineResult AudioProfileServer::update(uint32_t /*time*/, uint32_t elapsedMs) {
    elapsed += elapsedMs;
    if (elapsed < kAudioProfileUpdateMs)
        return kAudioResultOk;
    const uint32_t passed = elapsed;
    elapsed = 0;
    AudioEngineResult result = acceptClient();
    if (result == kAudioResultOk)
        result = updateModules(passed);
    if (result == kAudioResultOk)
        result = serveClients();
    dropClosedClients();
    return result;
}

void AudioProfileServer::reportMemory(AudioMemoryUsage* report) {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryProfiler, uint32_t(sizeof(AudioProfileServer)));
    for (AudioEngineListNode* node = clients.next; node != &clients; node = node->next) {
        AudioProfileClient* client = profileClientOf(node);
        uint32_t bytes = uint32_t(sizeof(AudioProfileClient));
        for (const AudioProfileSlot& slot : client->slots)
            bytes += slot.capacity;
        AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryProfiler, bytes);
    }
    for (AudioEngineListNode* node = modules.next; node != &modules; node = node->next)
        static_cast<AudioProfileModule*>(node->owner)->reportMemory(report);
}

// ---- process-wide server ----

AudioProfileServer* audioProfileServer() {
    return audioEngineGlobals().profileServer;
}

AudioEngineResult startProfileServer(uint16_t port, uint32_t address) {
    AudioEngineGlobals& globals = audioEngineGlobals();
    if (globals.profileServer)
        return kAudioResultOk;
    AudioProfileServer* server = VIREO_AUDIO_NEW(AudioProfileServer);
    if (!server)
        return kAudioResultOutOfMemory;
    AudioEngineResult result = AudioNetwork::startNetwork();
    if (result != kAudioResultOk) {
        audioDelete(server);
        return result;
    }
    result =
        AudioNetwork::listenSocket(port ? port : kAudioProfileDefaultPort, &server->listenSocket, address);
    if (result == kAudioResultOk)
        result = AudioPlatform::createCriticalSection(&server->lock, false);
    if (result != kAudioResultOk) {
        server->release();
        return result;
    }
    server->startTime = server->now();
    globals.profileServer = server;
    return kAudioResultOk;
}

AudioEngineResult stopProfileServer() {
    AudioEngineGlobals& globals = audioEngineGlobals();
    AudioProfileServer* server = globals.profileServer;
    if (!server)
        return kAudioResultOk;
    globals.profileServer = nullptr;
    return server->release();
}

AudioEngineResult updateProfileServer(uint32_t time, uint32_t elapsedMs) {
    AudioProfileServer* server = audioProfileServer();
    if (!server)
        return kAudioResultNotInitialized;
    return server->update(time, elapsedMs);
}

} // namespace vireo
