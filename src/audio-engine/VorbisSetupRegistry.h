#pragma once
// The process-wide registry of Vorbis setups: sample banks store Vorbis audio as bare packets that name a
// setup (the codebooks and modes many sounds share) by a 32-bit identifier. Each distinct identifier is
// decoded once, by libvorbis's header decoding fed an identification header made from the channels, the
// rate and the block sizes 256 and 2048, and shared by reference count. Every operation holds the
// registry's lock.

#include "audio-engine/AudioEngineTypes.h"

#include <cstdint>

struct vorbis_block;
struct vorbis_dsp_state;
struct vorbis_info;

namespace vireo {

// The block sizes every packet stream of the banks uses (they carry no identification header).
constexpr int32_t kVorbisPacketShortBlock = 256;
constexpr int32_t kVorbisPacketLongBlock = 2048;

// Registers a use of the setup: an identifier already known gains a use (0); otherwise the setup bytes
// (data, or with no data the built-in setup of that identifier) are decoded into a new entry with one
// use. 33 when no data is given and no built-in setup has the identifier, 25 when the bytes are not a
// Vorbis setup packet, 19 when they do not decode for these channels and rate, 43 out of memory.
AudioEngineResult registerVorbisSetup(int32_t channels, int32_t rate, uint32_t setupId, const void* data,
                                      uint32_t size);
// Drops a use; the last frees the entry. 33 when no entry has the identifier.
AudioEngineResult releaseVorbisSetup(uint32_t setupId);
// The decoded setup of the identifier and its use count; null (and 0) when none. The setup stays valid
// while the caller holds a registration.
const vorbis_info* findVorbisSetup(uint32_t setupId, int32_t* useCount = nullptr);
// Starts a decoder (its state and block) on the registered setup, under the registry's lock because the
// first decoder of a setup completes the setup's shared codebooks. 33 when the identifier is not
// registered, 19 when libvorbis cannot start on it.
AudioEngineResult vorbisSetupStartDecoder(uint32_t setupId, vorbis_dsp_state* dsp, vorbis_block* block);

} // namespace vireo
