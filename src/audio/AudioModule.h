#pragma once
// The audio module's start-up: registerAudioModule adds the module's class registration to the engine's
// module list and installs the module interface object (AudioModuleInterface) in its slot.

namespace vireo {

class AudioModuleInterface;

void registerAudioModule();
// The registration hook: the audio classes' callbacks, in class-id groups (manager, listener, source, clip,
// the component base, the filters and the reverb zone, the filter base, the
// movie texture and the capture-device texture).
void registerAudioClasses(void* argument);
// The installed interface object (created once, kept for the process's life).
AudioModuleInterface* getAudioModule();

} // namespace vireo
