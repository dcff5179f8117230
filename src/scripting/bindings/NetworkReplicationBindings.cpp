// The second networking unit: the connected players, the state stream a replica's script serialises
// through, the text forms of addresses, ids and replica ids, the join password, connecting (to one host,
// to several, through NAT traversal), the facilitator's and the relay server's addresses, the listing's
// servers as host records, spawning, and the replicated component with its remote calls, state source, mode,
// replica id, group and per-player visibility. A stream object's one field holds the native StateStream while
// the script's serialisation callback runs, and is cleared after it; the unit installs that callback as the
// replicas' script serialiser.

#include "scripting/bindings/NetworkBindings.h"

#include "core/containers/StringVector.h"
#include "core/log/Log.h"
#include "math/Quaternion.h"
#include "math/Vector.h"
#include "network/AddressServices.h"
#include "network/NetworkManager.h"
#include "network/NetworkSessionManager.h"
#include "network/PingRequest.h"
#include "network/RemoteCallArguments.h"
#include "network/ReplicationComponent.h"
#include "network/StateStream.h"
#include "network/peer/UdpPeer.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptClassRecord.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptMethods.h"
#include "scripting/bindings/BindingFramework.h"
#include "world/components/ScriptComponentServices.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

constexpr char kNetworkPlayerClassName[] = "NetPlayer";

ManagedClass* networkBindingsEngineClass(const char* name) {
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    ManagedImage* image = holder != nullptr ? holder->engineScriptImage() : nullptr;
    return image != nullptr ? findManagedClassInImage(image, kEngineScriptNamespace, name) : nullptr;
}

String networkBindingsText(ManagedString* text) {
    String out;
    if (text != nullptr) {
        managedStringToString(out, text);
    }
    return out;
}

// ---- the state stream ----

StateStream* networkBindingsStreamField(ManagedObject* self) {
    StateStream* stream = nullptr;
    std::memcpy(&stream, reinterpret_cast<const char*>(self) + kManagedObjectHeaderSize, sizeof(stream));
    return stream;
}

void networkBindingsSetStreamField(ManagedObject* self, StateStream* stream) {
    std::memcpy(reinterpret_cast<char*>(self) + kManagedObjectHeaderSize, &stream, sizeof(stream));
}

StateStream& networkBindingsStream(ManagedObject* self) {
    StateStream* stream = self != nullptr ? networkBindingsStreamField(self) : nullptr;
    if (stream == nullptr) {
        raiseNullReferenceErrorWithMessage("The network stream is used outside its serialisation callback");
    }
    return *stream;
}

uint8_t networkBindingsSerializeBool(ManagedObject* self, uint8_t* value) {
    StateStream& stream = networkBindingsStream(self);
    bool flag = *value != 0;
    stream.serializeBool(flag);
    *value = flag ? 1 : 0;
    return bindingBoolResult(stream.isOk());
}

uint8_t networkBindingsSerializeByte(ManagedObject* self, uint8_t* value) {
    StateStream& stream = networkBindingsStream(self);
    stream.serializeByte(*value);
    return bindingBoolResult(stream.isOk());
}

void networkBindingsSerializeShort(ManagedObject* self, int16_t* value) {
    networkBindingsStream(self).serializeInt16(*value);
}

uint8_t networkBindingsSerializeInt(ManagedObject* self, int32_t* value) {
    StateStream& stream = networkBindingsStream(self);
    stream.serializeInt32(*value);
    return bindingBoolResult(stream.isOk());
}

uint8_t networkBindingsSerializeFloat(ManagedObject* self, float* value, float tolerance) {
    StateStream& stream = networkBindingsStream(self);
    stream.serializeFloat(*value, tolerance);
    return bindingBoolResult(stream.isOk());
}

uint8_t networkBindingsSerializeQuaternion(ManagedObject* self, Quaternion* value, float tolerance) {
    StateStream& stream = networkBindingsStream(self);
    stream.serializeQuaternion(*value, tolerance);
    return bindingBoolResult(stream.isOk());
}

uint8_t networkBindingsSerializeVector3(ManagedObject* self, Vector3* value, float tolerance) {
    StateStream& stream = networkBindingsStream(self);
    stream.serializeVector3(*value, tolerance);
    return bindingBoolResult(stream.isOk());
}

void networkBindingsSerializeReplicaId(ManagedObject* self, ReplicaId* value) {
    networkBindingsStream(self).serializeReplicaId(*value);
}

uint8_t networkBindingsStreamIsReading(ManagedObject* self) {
    return bindingBoolResult(networkBindingsStream(self).isReading());
}

uint8_t networkBindingsStreamIsWriting(ManagedObject* self) {
    return bindingBoolResult(!networkBindingsStream(self).isReading());
}

void networkBindingsSerializeString(ManagedObject* self, ManagedString** value) {
    StateStream& stream = networkBindingsStream(self);
    String text = networkBindingsText(*value);
    stream.serializeString(text);
    if (stream.isReading()) {
        *value = newManagedStringUtf8(text.c_str(), uint32_t(text.size()));
    }
}

// The replicas' script serialiser: the script's serialisation callback with a stream object bound to the
// pass's stream (and, for a callback of two parameters, the call information).
bool networkBindingsSerializeScript(Component* component, StateStream& stream, double timeStamp) {
    auto* script = static_cast<ScriptComponent*>(component);
    if (!script->hasEvent(kScriptEventNetworkSerialize) || script->instance() == nullptr) {
        VIREO_REPORT_ERROR("A replica's script source has no network serialisation callback");
        return false;
    }
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    ManagedClass* streamClass = networkBindingsEngineClass(kNetworkStreamClassName);
    if (streamClass == nullptr || api.threadMayRunManagedCode() == 0) {
        VIREO_REPORT_ERROR("A replica's script state cannot be serialised here");
        return false;
    }
    ManagedObject* streamObject = newManagedObject(streamClass);
    if (streamObject == nullptr) {
        return false;
    }
    networkBindingsSetStreamField(streamObject, &stream);
    const ScriptMethodHandle& method = script->eventMethod(kScriptEventNetworkSerialize);
    RemoteCallInfoValue info{timeStamp, kNoPlayerId, ReplicaId()};
    void* arguments[2] = {streamObject, &info};
    ManagedObject* exception = nullptr;
    api.invokeMethod(method.method, method.isInstance ? script->instance() : nullptr, arguments, &exception);
    networkBindingsSetStreamField(streamObject, nullptr);
    if (exception != nullptr) {
        logManagedException(exception, script->getInstanceId(), nullptr);
        return false;
    }
    return true;
}

// ---- players, texts and connections ----

ManagedArray* networkBindingsPlayers() {
    NetworkManager& manager = networkBindingsManager();
    ManagedClass* playerClass = networkBindingsEngineClass(kNetworkPlayerClassName);
    if (playerClass == nullptr) {
        raiseNullReferenceErrorWithMessage("The script player type is missing");
    }
    DynamicArray<int32_t> ids;
    manager.getPlayerIds(ids);
    ManagedArray* array = newManagedArray(playerClass, int32_t(sizeof(int32_t)), ids.size());
    for (size_t i = 0; array != nullptr && i < ids.size(); ++i) {
        std::memcpy(managedArrayElementAddress(array, i, sizeof(int32_t)), &ids[i], sizeof(int32_t));
    }
    return array;
}

ManagedString* networkBindingsPlayerAddress(int32_t player) {
    return newManagedString(networkBindingsManager().getPlayerAddressText(player).c_str());
}

ManagedString* networkBindingsOwnAddress() {
    NetworkManager& manager = networkBindingsManager();
    char text[kNetAddressTextWithPortBytes];
    manager.getOwnBoundAddress().toString(false, text, sizeof(text));
    return newManagedString(text);
}

ManagedString* networkBindingsPlayerIdText(int32_t player) {
    return newManagedString(networkBindingsManager().getPlayerPeerIdText(player).c_str());
}

ManagedString* networkBindingsOwnIdText() {
    return newManagedString(
        networkBindingsManager().getPeer()->idForAddress(kUnassignedAddress).toStringRotating());
}

ManagedString* networkBindingsReplicaIdText(const ReplicaId* id) {
    return newManagedString(replicaIdText(*id).c_str());
}

ManagedString* networkBindingsJoinPassword() {
    const String password = networkBindingsManager().getJoinPassword();
    return newManagedStringUtf8(password.c_str(), uint32_t(password.size()));
}

int32_t networkBindingsSetJoinPassword(ManagedString* text) {
    networkBindingsManager().setJoinPassword(networkBindingsText(text).c_str());
    return 0;
}

int32_t networkBindingsConnect(ManagedString* host, int32_t remotePort, int32_t localPort,
                               ManagedString* password) {
    const String hostText = networkBindingsText(host);
    const String passwordText = networkBindingsText(password);
    return networkBindingsManager().connect(hostText.c_str(), remotePort, localPort, passwordText.c_str());
}

int32_t networkBindingsConnectThroughNat(ManagedString* id, ManagedString* password) {
    PeerId target;
    target.fromString(networkBindingsText(id).c_str());
    const String passwordText = networkBindingsText(password);
    return networkBindingsManager().connectThroughNat(target, 0, passwordText.c_str());
}

void networkBindingsSetFacilitatorHost(ManagedString* text) {
    networkBindingsManager().facilitatorAddress.fromString(networkBindingsText(text).c_str());
}

void networkBindingsSetRelayHost(ManagedString* text) {
    networkBindingsManager().relayAddress.fromString(networkBindingsText(text).c_str());
}

ManagedString* networkBindingsRelayPassword() {
    const String& password = networkBindingsManager().relayPassword;
    return newManagedStringUtf8(password.c_str(), uint32_t(password.size()));
}

void networkBindingsSetRelayPassword(ManagedString* text) {
    networkBindingsManager().relayPassword = networkBindingsText(text);
}

ManagedString* networkBindingsFacilitatorTextAsSet() {
    char text[kNetAddressTextWithPortBytes];
    networkBindingsManager().facilitatorAddress.toString(true, text, sizeof(text));
    return newManagedString(text);
}

int32_t networkBindingsConnectToHosts(ManagedArray* hosts, int32_t remotePort, int32_t localPort,
                                      ManagedString* password) {
    StringVector texts;
    const uint32_t count = hosts != nullptr ? managedArrayLength(hosts) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        texts.push_back(
            networkBindingsText(reinterpret_cast<ManagedString*>(getManagedArrayElementRef(hosts, i))));
    }
    const String passwordText = networkBindingsText(password);
    return networkBindingsManager().connectToHosts(texts, remotePort, localPort, passwordText.c_str());
}

ManagedObject* networkBindingsSpawn(ManagedObject* prefab, const Vector3* position,
                                    const Quaternion* rotation, int32_t group) {
    Object* object = resolveBindingArgument(prefab, kObjectClassId);
    if (object == nullptr) {
        raiseNullReferenceErrorWithMessage("The object to spawn is null or destroyed");
    }
    return bindingWrapperResult(networkBindingsManager().spawnTemplate(object, *position, *rotation, group));
}

// ---- pings ----

PingRequest* networkBindingsPingField(ManagedObject* self) {
    PingRequest* request = nullptr;
    std::memcpy(&request, reinterpret_cast<const char*>(self) + kManagedObjectHeaderSize, sizeof(request));
    return request;
}

void networkBindingsSetPingField(ManagedObject* self, PingRequest* request) {
    std::memcpy(reinterpret_cast<char*>(self) + kManagedObjectHeaderSize, &request, sizeof(request));
}

void networkBindingsReleasePing(ManagedObject* self) {
    if (PingRequest* request = self != nullptr ? networkBindingsPingField(self) : nullptr) {
        request->release();
        networkBindingsSetPingField(self, nullptr);
    }
}

uint8_t networkBindingsPingIsDone(ManagedObject* self) {
    PingRequest* request = self != nullptr ? networkBindingsPingField(self) : nullptr;
    return bindingBoolResult(request != nullptr && request->isAnswered());
}

int32_t networkBindingsPingTime(ManagedObject* self) {
    PingRequest* request = self != nullptr ? networkBindingsPingField(self) : nullptr;
    return request != nullptr ? request->getRoundTrip() : 0;
}

void networkBindingsStartPing(ManagedObject* self, ManagedString* host) {
    if (self == nullptr) {
        raiseNullReferenceErrorWithMessage("The ping has no object");
    }
    PingRequest* request = PingRequest::create(networkBindingsText(host).c_str());
    networkBindingsReleasePing(self);
    networkBindingsSetPingField(self, request);
    networkBindingsManager().startPing(request);
}

ManagedString* networkBindingsPingHost(ManagedObject* self) {
    PingRequest* request = self != nullptr ? networkBindingsPingField(self) : nullptr;
    return newManagedString(request != nullptr ? request->getTarget().c_str() : "");
}

ManagedString* networkBindingsAddressTowardInternet() {
    return newManagedString(localAddressTowardHost().c_str());
}

int32_t networkBindingsSetTesterHost(ManagedString* text) {
    NetworkManager& manager = networkBindingsManager();
    NetAddress parsed = manager.testerAddress;
    parsed.fromString(networkBindingsText(text).c_str());
    char dotted[kNetAddressTextWithPortBytes];
    parsed.toString(false, dotted, sizeof(dotted));
    manager.setTesterAddress(dotted, parsed.port);
    return 0;
}

// ---- the listing ----

void networkBindingsFetchServers(ManagedString* category) {
    NetworkSessionManager* sessions = getNetworkSessionManager();
    if (sessions == nullptr) {
        raiseNullReferenceErrorWithMessage("The network session manager does not exist");
    }
    sessions->fetchServerList(networkBindingsText(category).c_str());
}

void networkBindingsPublishServer(ManagedString* category, ManagedString* title, ManagedString* description) {
    NetworkSessionManager* sessions = getNetworkSessionManager();
    if (sessions == nullptr) {
        raiseNullReferenceErrorWithMessage("The network session manager does not exist");
    }
    const String categoryText = networkBindingsText(category);
    const String titleText = networkBindingsText(title);
    const String descriptionText = networkBindingsText(description);
    sessions->publishServer(categoryText.c_str(), titleText.c_str(), descriptionText.c_str());
}

void networkBindingsSetListingHost(ManagedString* text) {
    NetworkSessionManager* sessions = getNetworkSessionManager();
    if (sessions == nullptr) {
        raiseNullReferenceErrorWithMessage("The network session manager does not exist");
    }
    sessions->setMasterAddressText(networkBindingsText(text).c_str());
}

ManagedString* networkBindingsListingHost() {
    NetworkSessionManager* sessions = getNetworkSessionManager();
    if (sessions == nullptr) {
        raiseNullReferenceErrorWithMessage("The network session manager does not exist");
    }
    char text[kNetAddressTextWithPortBytes];
    sessions->getMasterAddress().toString(true, text, sizeof(text));
    return newManagedString(text);
}

// The listed servers as scripts receive them: one host record per entry of the last server list, its
// fields filled in the entry's order.
constexpr char kNetworkHostRecordClassName[] = "NetHostRecord";

void networkBindingsSetObjectField(ManagedObject* object, ManagedClass* recordClass, const char* name,
                                   void* value) {
    ManagedField* field = findManagedField(recordClass, name);
    if (field == nullptr) {
        raiseNullReferenceErrorWithMessage("The script host record lacks a field");
    }
    getManagedRuntimeApi().setFieldValue(object, field, value);
}

void networkBindingsSetTextField(ManagedObject* object, ManagedClass* recordClass, const char* name,
                                 const String& text) {
    ManagedString* value = newManagedStringUtf8(text.c_str(), uint32_t(text.size()));
    networkBindingsSetObjectField(object, recordClass, name, value);
}

ManagedObject* networkBindingsHostRecord(ManagedClass* recordClass, const ListedServer& server) {
    ManagedObject* record = newManagedObject(recordClass);
    if (record == nullptr) {
        return nullptr;
    }
    int32_t natEnabled = server.natEnabled;
    int32_t playerCount = server.playerCount;
    int32_t playerCapacity = server.playerCapacity;
    int32_t port = server.port;
    int32_t needsPassword = server.needsPassword ? 1 : 0;
    StringVector addresses;
    for (const String& address : server.localAddresses) {
        addresses.push_back(address);
    }
    networkBindingsSetObjectField(record, recordClass, "NatEnabled", &natEnabled);
    networkBindingsSetTextField(record, recordClass, "Category", server.category);
    networkBindingsSetTextField(record, recordClass, "Title", server.title);
    networkBindingsSetObjectField(record, recordClass, "PlayerCount", &playerCount);
    networkBindingsSetObjectField(record, recordClass, "PlayerCapacity", &playerCapacity);
    networkBindingsSetObjectField(record, recordClass, "LocalAddresses",
                                  stringVectorToManagedArray(addresses));
    networkBindingsSetObjectField(record, recordClass, "Port", &port);
    networkBindingsSetObjectField(record, recordClass, "NeedsPassword", &needsPassword);
    networkBindingsSetTextField(record, recordClass, "Description", server.description);
    networkBindingsSetTextField(record, recordClass, "ServiceText", server.serviceText);
    return record;
}

ManagedArray* networkBindingsServerList() {
    NetworkSessionManager* sessions = getNetworkSessionManager();
    if (sessions == nullptr) {
        raiseNullReferenceErrorWithMessage("The network session manager does not exist");
    }
    ManagedClass* recordClass = networkBindingsEngineClass(kNetworkHostRecordClassName);
    if (recordClass == nullptr) {
        raiseNullReferenceErrorWithMessage("The script host record type is missing");
    }
    // A copy: the list may change while the records are made.
    const std::vector<ListedServer> servers = sessions->copyServerList();
    ManagedArray* array = newManagedArray(recordClass, int32_t(sizeof(ManagedObject*)), servers.size());
    for (size_t i = 0; array != nullptr && i < servers.size(); ++i) {
        setManagedArrayElementRef(array, i, networkBindingsHostRecord(recordClass, servers[i]));
    }
    return array;
}

// ---- the replicated component ----

ReplicationComponent* networkBindingsReplica(ManagedObject* self) {
    return resolveBindingReceiver<ReplicationComponent>(self);
}

// The arguments of a script call: the elements of the managed object array.
void networkBindingsCall(ReplicationComponent* replica, const String& name, int32_t target, bool toPlayer,
                         ManagedArray* arguments) {
    const uint32_t count = arguments != nullptr ? managedArrayLength(arguments) : 0;
    DynamicArray<ManagedObject*> values(kMemLabelTemp);
    for (uint32_t i = 0; i < count; ++i) {
        values.push_back(getManagedArrayElementRef(arguments, i));
    }
    if (toPlayer) {
        replica->callRemoteOnPlayer(name.c_str(), target, values.data(), int32_t(values.size()));
    } else {
        replica->callRemote(name.c_str(), uint32_t(target), values.data(), int32_t(values.size()));
    }
}

void networkBindingsCallRemote(ManagedObject* self, ManagedString* name, int32_t mode,
                               ManagedArray* arguments) {
    const String nameText = networkBindingsText(name);
    networkBindingsCall(networkBindingsReplica(self), nameText, mode, false, arguments);
}

void networkBindingsCallRemoteOnPlayer(ManagedObject* self, ManagedString* name, int32_t player,
                                       ManagedArray* arguments) {
    const String nameText = networkBindingsText(name);
    networkBindingsCall(networkBindingsReplica(self), nameText, player, true, arguments);
}

ManagedObject* networkBindingsGetStateSource(ManagedObject* self) {
    return bindingWrapperResult(networkBindingsReplica(self)->resolveStateSource());
}

void networkBindingsSetStateSource(ManagedObject* self, ManagedObject* component) {
    ReplicationComponent* replica = networkBindingsReplica(self);
    replica->setStateSource(resolveBindingArgument<Component>(component));
}

int32_t networkBindingsGetMode(ManagedObject* self) {
    return networkBindingsReplica(self)->replicationMode;
}

void networkBindingsSetMode(ManagedObject* self, int32_t mode) {
    networkBindingsReplica(self)->replicationMode = mode;
}

void networkBindingsGetReplicaId(ManagedObject* self, ReplicaId* out) {
    *out = networkBindingsReplica(self)->getReplicaId();
}

void networkBindingsSetReplicaId(ManagedObject* self, const ReplicaId* id) {
    networkBindingsReplica(self)->setReplicaId(*id);
}

int32_t networkBindingsGetGroup(ManagedObject* self) {
    return networkBindingsReplica(self)->getGroup();
}

void networkBindingsSetGroup(ManagedObject* self, int32_t group) {
    networkBindingsReplica(self)->setGroup(group);
}

uint8_t networkBindingsSetVisibility(ManagedObject* self, int32_t player, uint32_t visible) {
    return bindingBoolResult(
        networkBindingsReplica(self)->setPlayerVisibility(player, bindingBoolArgument(visible)));
}

const BindingEntry kNetworkReplicationBindingRows[] = {
    {"VireoEngine.Network::get_Players", reinterpret_cast<const void*>(&networkBindingsPlayers)},
    {"VireoEngine.NetworkStream::SerializeBool",
     reinterpret_cast<const void*>(&networkBindingsSerializeBool)},
    {"VireoEngine.NetworkStream::SerializeByte",
     reinterpret_cast<const void*>(&networkBindingsSerializeByte)},
    {"VireoEngine.NetworkStream::SerializeShort",
     reinterpret_cast<const void*>(&networkBindingsSerializeShort)},
    {"VireoEngine.NetworkStream::SerializeInt", reinterpret_cast<const void*>(&networkBindingsSerializeInt)},
    {"VireoEngine.NetworkStream::SerializeFloat",
     reinterpret_cast<const void*>(&networkBindingsSerializeFloat)},
    {"VireoEngine.NetworkStream::SerializeQuaternion",
     reinterpret_cast<const void*>(&networkBindingsSerializeQuaternion)},
    {"VireoEngine.NetworkStream::SerializeVector3",
     reinterpret_cast<const void*>(&networkBindingsSerializeVector3)},
    {"VireoEngine.NetworkStream::SerializeViewId",
     reinterpret_cast<const void*>(&networkBindingsSerializeReplicaId)},
    {"VireoEngine.NetworkStream::get_IsReading",
     reinterpret_cast<const void*>(&networkBindingsStreamIsReading)},
    {"VireoEngine.NetworkStream::get_IsWriting",
     reinterpret_cast<const void*>(&networkBindingsStreamIsWriting)},
    {"VireoEngine.Network::GetPlayerAddress", reinterpret_cast<const void*>(&networkBindingsPlayerAddress)},
    {"VireoEngine.Network::get_OwnAddress", reinterpret_cast<const void*>(&networkBindingsOwnAddress)},
    {"VireoEngine.Network::GetPlayerPeerId", reinterpret_cast<const void*>(&networkBindingsPlayerIdText)},
    {"VireoEngine.Network::get_OwnPeerId", reinterpret_cast<const void*>(&networkBindingsOwnIdText)},
    {"VireoEngine.Network::ViewIdText", reinterpret_cast<const void*>(&networkBindingsReplicaIdText)},
    {"VireoEngine.Network::get_JoinPassword", reinterpret_cast<const void*>(&networkBindingsJoinPassword)},
    {"VireoEngine.Network::SetJoinPassword", reinterpret_cast<const void*>(&networkBindingsSetJoinPassword)},
    {"VireoEngine.Network::Connect", reinterpret_cast<const void*>(&networkBindingsConnect)},
    {"VireoEngine.Network::ConnectThroughNat",
     reinterpret_cast<const void*>(&networkBindingsConnectThroughNat)},
    {"VireoEngine.Network::SetFacilitatorHost",
     reinterpret_cast<const void*>(&networkBindingsSetFacilitatorHost)},
    {"VireoEngine.Network::SetRelayHost", reinterpret_cast<const void*>(&networkBindingsSetRelayHost)},
    {"VireoEngine.Network::get_RelayPassword", reinterpret_cast<const void*>(&networkBindingsRelayPassword)},
    {"VireoEngine.Network::set_RelayPassword",
     reinterpret_cast<const void*>(&networkBindingsSetRelayPassword)},
    {"VireoEngine.NetworkStream::SerializeString",
     reinterpret_cast<const void*>(&networkBindingsSerializeString)},
    {"VireoEngine.Network::get_FacilitatorAddressAsSet",
     reinterpret_cast<const void*>(&networkBindingsFacilitatorTextAsSet)},
    {"VireoEngine.Network::ConnectToHosts", reinterpret_cast<const void*>(&networkBindingsConnectToHosts)},
    {"VireoEngine.Network::Spawn", reinterpret_cast<const void*>(&networkBindingsSpawn)},
    {"VireoEngine.ReplicationComponent::CallRemote",
     reinterpret_cast<const void*>(&networkBindingsCallRemote)},
    {"VireoEngine.ReplicationComponent::CallRemoteOnPlayer",
     reinterpret_cast<const void*>(&networkBindingsCallRemoteOnPlayer)},
    {"VireoEngine.ReplicationComponent::get_StateSource",
     reinterpret_cast<const void*>(&networkBindingsGetStateSource)},
    {"VireoEngine.ReplicationComponent::set_StateSource",
     reinterpret_cast<const void*>(&networkBindingsSetStateSource)},
    {"VireoEngine.ReplicationComponent::get_Mode", reinterpret_cast<const void*>(&networkBindingsGetMode)},
    {"VireoEngine.ReplicationComponent::set_Mode", reinterpret_cast<const void*>(&networkBindingsSetMode)},
    {"VireoEngine.ReplicationComponent::GetViewId",
     reinterpret_cast<const void*>(&networkBindingsGetReplicaId)},
    {"VireoEngine.ReplicationComponent::SetViewId",
     reinterpret_cast<const void*>(&networkBindingsSetReplicaId)},
    {"VireoEngine.ReplicationComponent::get_Group", reinterpret_cast<const void*>(&networkBindingsGetGroup)},
    {"VireoEngine.ReplicationComponent::set_Group", reinterpret_cast<const void*>(&networkBindingsSetGroup)},
    {"VireoEngine.ReplicationComponent::SetVisibleTo",
     reinterpret_cast<const void*>(&networkBindingsSetVisibility)},
    {"VireoEngine.NetworkPing::Dispose", reinterpret_cast<const void*>(&networkBindingsReleasePing)},
    {"VireoEngine.NetworkPing::get_IsDone", reinterpret_cast<const void*>(&networkBindingsPingIsDone)},
    {"VireoEngine.NetworkPing::get_Time", reinterpret_cast<const void*>(&networkBindingsPingTime)},
    {"VireoEngine.NetworkPing::Start", reinterpret_cast<const void*>(&networkBindingsStartPing)},
    {"VireoEngine.NetworkPing::get_Host", reinterpret_cast<const void*>(&networkBindingsPingHost)},
    {"VireoEngine.Network::get_AddressTowardInternet",
     reinterpret_cast<const void*>(&networkBindingsAddressTowardInternet)},
    {"VireoEngine.Network::SetTesterHost", reinterpret_cast<const void*>(&networkBindingsSetTesterHost)},
    {"VireoEngine.ServerListing::RequestServerList",
     reinterpret_cast<const void*>(&networkBindingsFetchServers)},
    {"VireoEngine.ServerListing::PublishServer",
     reinterpret_cast<const void*>(&networkBindingsPublishServer)},
    {"VireoEngine.ServerListing::SetHost", reinterpret_cast<const void*>(&networkBindingsSetListingHost)},
    {"VireoEngine.ServerListing::get_HostAddress",
     reinterpret_cast<const void*>(&networkBindingsListingHost)},
    {"VireoEngine.ServerListing::GetServerList", reinterpret_cast<const void*>(&networkBindingsServerList)},
};

} // namespace

void registerNetworkReplicationBindings() {
    registerBindingRows<kNetworkReplicationBindingRows>();
    setScriptStateSerializer(networkBindingsSerializeScript);
}

} // namespace vireo
