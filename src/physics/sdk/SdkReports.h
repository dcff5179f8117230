#pragma once
// The physics SDK's report objects as the engine installs them on its main scene: triggers, contact pairs
// with their contact stream, and the step notifier whose first call is a broken joint. The engine's
// physics includes this adapter header, never the SDK's own.

#include "physics-sdk/public/SceneReports.h"
