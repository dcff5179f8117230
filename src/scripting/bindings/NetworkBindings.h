#pragma once
// The two networking units after the quaternion rows: the network manager (NetworkManagerBindings.cpp)
// and the connections, the state stream and the replicated component (NetworkReplicationBindings.cpp).

namespace vireo {

class NetworkManager;

// The manager of slot 13; a missing one raises the null-reference exception.
NetworkManager& networkBindingsManager();

void registerNetworkManagerBindings();
void registerNetworkReplicationBindings();

} // namespace vireo
