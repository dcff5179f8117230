#pragma once
// A system's plug-in registry: copies of the registered output, codec and DSP descriptions in three
// lists, numeric plug-in handles shared by the three lists, the codecs kept in ascending priority (the
// order in which a file's format is tried), and the creation of output and DSP unit instances from the
// copies.

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioEngineListNode.h"
#include "audio-engine/AudioEngineTypes.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/DspUnit.h"

#include <cstdint>

namespace vireo {

class AudioEngineSystem;

using AudioPluginHandle = uint32_t;

// The registry keeps its own copy of a codec's description record; instances are made from the copy, so
// the codec's record is not referenced after registration.
using AudioCodecDescription = CodecDescription;

// Capacity of the search path, terminator included.
constexpr int32_t kPluginSearchPathLength = 256;
// The codec sentinel's priority: every registered priority sorts before it.
constexpr uint32_t kPluginSentinelPriority = 0xFFFFFFFF;
// What getBuiltinOutputCount answers.
constexpr int32_t kBuiltinOutputCount = 6;
// Memory type of the stream units' storage.
constexpr uint32_t kAudioMemoryTypeStreamUnit = 0x200000;

// A registered description's copy with its link and handle.
template <typename Description> struct AudioPluginEntry {
    AudioEngineListNode node;
    AudioPluginHandle handle = 0;
    Description description{};
};

class AudioPluginRegistry {
public:
    // Empty lists, the codec sentinel's priority, handles from 1, no search path and no system.
    AudioPluginRegistry();
    ~AudioPluginRegistry();
    AudioPluginRegistry(const AudioPluginRegistry&) = delete;
    AudioPluginRegistry& operator=(const AudioPluginRegistry&) = delete;

    // 37 for a path of 256 characters or more.
    AudioEngineResult setSearchPath(const char* path);
    AudioEngineResult setSystem(AudioEngineSystem* owner);

    // 37 for a null description, 43 when the copy cannot be made. A codec's copy takes every word of the
    // description but its priority and handle, which are the registry's; it goes after every codec of
    // its priority or lower. Outputs and DSPs are appended. handleOut may be null.
    AudioEngineResult registerCodec(const AudioCodecDescription* description, AudioPluginHandle* handleOut,
                                    uint32_t priority);
    AudioEngineResult registerDsp(const DspPluginRecord* description, AudioPluginHandle* handleOut);
    AudioEngineResult registerOutput(const AudioOutputDescription* description, AudioPluginHandle* handleOut);
    // The two sound-device outputs, in turn; the first failure is returned.
    AudioEngineResult registerBuiltinOutputs();

    AudioEngineResult countCodecs(int32_t* out) const;
    AudioEngineResult countOutputs(int32_t* out) const;
    AudioEngineResult countDsps(int32_t* out) const;
    // The handle of the index-th entry; 37 for a null out or an index outside the list.
    AudioEngineResult getCodec(int32_t index, AudioPluginHandle* out) const;
    AudioEngineResult getOutput(int32_t index, AudioPluginHandle* out) const;
    AudioEngineResult getDsp(int32_t index, AudioPluginHandle* out) const;
    // The copy with the handle; 37 for a null out, 66 when no entry has it.
    AudioEngineResult findCodec(AudioPluginHandle handle, AudioCodecDescription** out) const;
    AudioEngineResult findOutput(AudioPluginHandle handle, AudioOutputDescription** out) const;
    AudioEngineResult findDsp(AudioPluginHandle handle, DspPluginRecord** out) const;
    // The priority a codec was registered with; 37 / 66 as find.
    AudioEngineResult getCodecPriority(AudioPluginHandle handle, uint32_t* out) const;
    // Looked up among the DSPs, the codecs and the outputs in turn; 66 when none has the handle.
    AudioEngineResult unregister(AudioPluginHandle handle);
    // Unregisters every entry (the first failure is returned) and frees the registry.
    static AudioEngineResult release(AudioPluginRegistry* registry);
    AudioEngineResult getBuiltinOutputCount(int32_t* out) const;
    // The kind automatic selection takes: the first sound-device output whose driver reports a device,
    // else the real-time silent output.
    AudioEngineResult getDefaultOutputKind(int32_t* out) const;

    // An output instance of the description (a polled one when the description polls): 37 for null
    // arguments, 43 without memory. The instance keeps its own copy of the description.
    AudioEngineResult createOutput(const AudioOutputDescription* description, AudioOutput** out) const;
    // A unit of the description's category (a given *inOut unit is initialised in place instead): 37 for
    // null arguments or a category above 9, 25 for categories 3 and 4, 43 without memory; the unit's
    // initialisation and the description's create callback may fail (the new unit is freed).
    AudioEngineResult createDsp(const DspPluginRecord* description, DspUnit** inOut) const;
    // The same for a unit of the system (null: a unit of no system, as the codecs opened without one
    // make for their own mixing).
    static AudioEngineResult createDspOfSystem(AudioEngineSystem* system, const DspPluginRecord* description,
                                               DspUnit** inOut);

    char searchPath[kPluginSearchPathLength] = {};
    AudioEngineListNode outputs;
    int32_t outputCount = 0;
    AudioEngineListNode codecs;
    int32_t codecCount = 0;
    AudioEngineListNode dsps;
    int32_t dspCount = 0;
    AudioEngineSystem* system = nullptr;
    int32_t nextHandle = 1;
};

} // namespace vireo
