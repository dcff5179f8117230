#pragma once
// The per-frame operation of the network layer's managers, which the frame calls for the network manager
// and then the session manager (the program installs it as the shell's frame-manager service).
namespace vireo {

class Object;

// Runs the manager's per-frame operation; other objects are left alone.
void updateNetworkManagerOfFrame(Object* manager);

} // namespace vireo
