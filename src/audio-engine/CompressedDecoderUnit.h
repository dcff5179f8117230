#pragma once
// The decoder unit a voice plays a sound kept compressed in memory through (mode 0x200): a resampling
// unit whose source is a codec instance reading a memory file over the sound's data, so the data is
// decoded to 16-bit PCM only as the mixer pulls it. The unit follows the sound's loop (normal or
// bidirectional), its reading direction, the playlist of a parent sound whose children are kept compressed
// (one entry after the other through the same decoder) and its voice's seek requests, which the voice
// writes into the play record and the unit takes up at its next read (the generation counters), so the
// interface thread never touches the decoder. A system keeps a pool of them per compressed format
// (AudioCodecUnitPool). Frames are read backwards by decoding a run forwards and handing it out in reverse
// order, as a sound decoded at load is read backwards.

#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/ResamplerDsp.h"

#include <cstdint>

namespace vireo {

class AudioEngineSound;
class CodecInstance;

// A pending loop count the unit has taken up already.
constexpr int32_t kDecoderLoopCountTaken = -2;
// No seek pending.
constexpr int32_t kDecoderNoSeek = -1;
// Unit flag: the unit outputs silence.
constexpr uint32_t kDecoderFlagStopped = 0x100;
// Pass modes: the unit walks a playlist entry after entry; or every read from the sound's first frame is
// a whole pass of its own (the loop, or the end, follows it), and the end of an entry ends the pass.
constexpr int32_t kDecoderPassWalksPlaylist = 0;
constexpr int32_t kDecoderPassSingleRead = 1;

// What the voice writes and the unit reads at its next block.
struct CompressedPlayState {
    uint32_t mode = 0;
    uint32_t loopStart = 0;
    uint32_t loopLength = 0;
    int32_t pendingLoopCount = kDecoderLoopCountTaken;
    int32_t loopGeneration = 0;
    int32_t seekPosition = kDecoderNoSeek;
    int32_t seekGeneration = 0;
};

class CompressedDecoderUnit : public ResamplerDsp {
public:
    // Reads through the decoder into 16-bit frames of the record's channel count.
    AudioEngineResult initialize(const DspPluginRecord* record) override;
    // Points the decoder at the sound's data (a parent's: at its playlist's first entry that has frames,
    // the list attached) and takes the voice's loop, reading forwards: 33 for a sound that keeps no
    // compressed data (a parent: no entry that does) or a unit without a decoder, 25 for a format no
    // pooled decoder reads, the decoder's failures as they come. Called under the system's DSP lock.
    AudioEngineResult bindSound(const AudioEngineSound* sound, uint32_t loopStart, uint32_t loopLength,
                                int32_t loopCount, uint32_t mode);
    // Switches the decoder to entry of the parent's playlist, at the entry's first frame: 33 when the
    // entry holds no sound with data, 25 for a child not kept compressed or of a format no pooled decoder
    // reads; the decoder's failures as they come.
    AudioEngineResult selectSubsound(const AudioEngineSound* list, int32_t entry);
    // Silences the unit for good if it plays the sound (which is going away), stopping a decoder that
    // decodes with what the sound holds; a child of the playlist it plays is let go of (the entry is
    // chosen again at the next read); nothing otherwise.
    void forgetSound(const AudioEngineSound* going);
    // The playlist of the parent the unit plays changed: the unit goes on at the frame that stands where
    // it was, with the list's new length (the DSP lock held).
    void followPlaylist(uint32_t frame);
    // Reads backwards from the next read on (the DSP lock held); a seek after it places the read for it.
    void setReadsBackwards(bool backwards);
    bool readsBackwards() const { return reversed; }
    // Stores a seek to the frame for the next read.
    void requestSeek(uint32_t frame);
    // Stores the loop region, its kind and the count of loops left for the next read.
    void requestLoop(uint32_t loopStart, uint32_t loopLength, uint32_t mode);
    void requestLoopCount(int32_t count);
    // The loops the unit has left (the pending count while the unit has not taken it up).
    int32_t loopCountLeft() const;
    // frames frames into out: 0, or 22 once the sound has ended (the rest of out silent); decoder failures
    // as they come.
    AudioEngineResult decode(uint8_t* out, uint32_t frames);

    CodecInstance* decoder = nullptr;
    AudioMemoryFile memoryFile;
    int32_t channels = 0;
    int32_t formatCode = kSampleFormatPcm16;
    // The sample format of the bound sound (which pool the unit belongs to).
    int32_t sourceFormat = kSampleFormatNone;
    // The sound the voice plays (null when none).
    const AudioEngineSound* boundSound = nullptr;
    // The parent whose playlist the unit plays (null for a sound without one), the entry whose child the
    // decoder reads (-1 while none is chosen) and the count of entries.
    const AudioEngineSound* subsounds = nullptr;
    int32_t subsoundEntry = -1;
    int32_t subsoundCount = 0;
    // The read position in frames of the whole sound (of the playlist for a parent): forwards the next
    // frame read, backwards the frame after it.
    uint32_t position = 0;
    uint32_t length = 0;
    int32_t loopsLeft = -1;
    int32_t pendingSeek = kDecoderNoSeek;
    int32_t seenSeekGeneration = 0;
    int32_t seenLoopGeneration = 0;
    int32_t passMode = kDecoderPassWalksPlaylist;
    CompressedPlayState playState;

private:
    // Opens the decoder of the sound's format on the unit's file over the sound's data, at frame 0.
    AudioEngineResult attachData(const AudioEngineSound* source);
    AudioEngineResult openDecoder(const AudioEngineSound* sound);
    AudioEngineResult performPendingSeek();
    void takePendingLoopCount();
    AudioEngineResult seekDecoder(uint32_t frame);
    // Puts the decoder at the frame of the whole sound, choosing the playlist entry that holds it: 22
    // when no entry (or frame of the sound) holds it.
    AudioEngineResult placeDecoder(uint32_t frame);
    // Up to frames frames from the position on into out, *got of them read; *ended when the pass is over
    // before them (the data ran out, or a single-read pass was read).
    AudioEngineResult readForward(uint8_t* out, uint32_t frames, uint32_t* got, bool* ended);
    // frames frames before the position into out, the frame before it first.
    AudioEngineResult readBackward(uint8_t* out, uint32_t frames);
    // Lets go of the entry's data (the next read chooses an entry again).
    void releaseEntry();
    uint32_t pcmFrameBytes() const { return uint32_t(channels) * 2u; }

    // The sound whose data the decoder reads (the sound, or the child of the current entry; null when none).
    const AudioEngineSound* entrySound = nullptr;
    // Set while the frames are read backwards.
    bool reversed = false;
    // The first frame of the decoder's entry in the whole sound, its frames, and the frame of the entry
    // the decoder delivers next.
    uint32_t entryStart = 0;
    uint32_t entryLength = 0;
    uint32_t decoderFrame = 0;
};

} // namespace vireo
