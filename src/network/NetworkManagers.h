#pragma once
// The manager classes of this subsystem that fill slots of the manager table: the network manager
// (NetworkManager.h, slot 13) and the session manager (NetworkSessionManager.h, slot 14).

#include "network/NetworkManager.h"
#include "network/NetworkSessionManager.h"
