#pragma once
// A sound played while it is decoded. The stream owns a ring of decoded frames (its own sample sound) and
// the stream channel whose sub-channels play that ring; the stream (driven by the system's stream thread,
// or by the update with init flag 0x1) keeps the ring filled ahead of sub-channel 0 from the codec, so the
// sound plays without a gap across refills. At the codec's end a looping sound seeks its codec back to the
// start; another fills silence and, once its sub-channels have played the last decoded frame, is finished:
// its play ends at the system's next update. A codec failure while refilling finishes it too, and that
// update leaves the sound in the failed loading state. A stream short enough to lie whole in its ring is
// decoded once and its sub-channels play the ring as the sound itself (once, or over the stream's loop).
// Seeks move the codec and refill the ring; a stream opened non-blocking leaves the seek to its loader
// thread.

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioStreamVoice.h"
#include "audio-engine/StreamChannel.h"

#include <cstdint>

namespace vireo {

class ChannelSplitSound;
class CodecInstance;

// Ring frames: the system's stream block (in bytes of decoded frames, or frames), twice over, and never
// fewer than this.
constexpr uint32_t kStreamRingMinimumFrames = 4096;
// Sound state flag of a stream whose codec has ended.
constexpr uint32_t kSoundStateStreamEnded = 0x8;
// Loading state of a stream whose seek waits for its loader thread.
constexpr int32_t kSoundLoadingSeekPending = 7;
// Position units of a stream that plays a playlist: milliseconds, frames and bytes within the entry it
// stands in, the entry's index in the list and the slot of the part it plays.
constexpr uint32_t kPositionUnitEntryMilliseconds = 0x10000;
constexpr uint32_t kPositionUnitEntrySamples = 0x20000;
constexpr uint32_t kPositionUnitEntryBytes = 0x40000;
constexpr uint32_t kPositionUnitEntryIndex = 0x80000;
constexpr uint32_t kPositionUnitEntrySlot = 0x100000;

// One entry of a stream's playlist as the stream plays it: the slot and the sub-sound of the part it
// plays, the entry's first frame in the list and its frames (0 for an empty slot).
struct AudioStreamEntry {
    int32_t slot = 0;
    int32_t subsound = 0;
    uint32_t start = 0;
    uint32_t length = 0;
};

class AudioSoundStream final : public AudioStreamVoice {
public:
    // target: the stream sound (its format, mode and length are the stream's); ringSound: the ring the
    // sub-channels play, owned by the stream from here on. lengthFrames: the stream's length in frames
    // (kPcmLengthUnknown when the codec does not know it).
    AudioSoundStream(AudioEngineSound* target, AudioEngineSound* ringSound, CodecInstance* source,
                     bool loopsSource, uint32_t lengthFrames);
    ~AudioSoundStream() override;

    // Fills the whole ring from the codec's current place.
    AudioEngineResult prime();
    // Refills behind the sub-channels and follows the stream's position; a codec failure is returned (the
    // stream is then finished and failed). 54 while a deferred seek waits (the loader may move the stream).
    AudioEngineResult update() override;
    // Milliseconds, frames or bytes of the stream, or (with a playlist) the start of the entry of an index
    // (38 past the list): 37 for the other units within a playlist entry, or for the entry index without a
    // playlist, 25 for another unit, 38 at or past a known length, 54
    // while a deferred seek waits (unless fromLoader), the codec's seek failures as they come. A stream
    // that lies whole in its ring moves its sub-channels only; one whose file cannot seek answers 20 unless
    // it stays at its start (0). A stream opened non-blocking pauses its
    // sub-channels, silences the ring and queues the seek for its loader thread (0). Otherwise, under the
    // system's stream-update lock (unless fromLoader), the sub-channels are paused, the codec seeks, the
    // ring is refilled from the target and the sub-channels go on from the ring's start as they were.
    AudioEngineResult setPosition(uint32_t position, uint32_t unit, bool fromLoader) override;
    // Seeks back to the start when anything of the stream has been played (a new play starts there).
    AudioEngineResult restart() override;
    // The stream's position (what the sub-channels have played from it) in milliseconds, frames or bytes,
    // and with a playlist within the entry it stands in (milliseconds, frames, bytes), that entry's index
    // and its slot; 37 for a null out or a playlist unit without a playlist, 25 for another unit.
    AudioEngineResult getPosition(uint32_t* position, uint32_t unit) override;
    // The record, the ring sound, then the codec instance (once per report pass).
    AudioEngineResult reportMemory(AudioMemoryUsage* report) override;

    // Decides, before the channel starts, whether the ring plays as a ring or holds the whole stream (then
    // decoded into it from the start when it does not yet), and gives the ring the loop of that choice.
    AudioEngineResult prepareRing(uint32_t channelMode);
    // The loader thread's part of a deferred seek: the seek itself, then the channel's own pause state
    // back on its sub-channels; the sound's loading state becomes ready (or failed with the seek).
    AudioEngineResult completeDeferredSeek(uint32_t position, uint32_t unit);
    // The stream's loop kind follows a new mode of the sound or its channel; a stream played whole from
    // its ring loops there from now on, or plays on to its end.
    void followLoopMode(uint32_t newMode);
    // Takes the sound's playlist as it stands (the host changed it or its slots): the stream's length and
    // entries follow, and its next play starts at the list's first entry.
    void takePlaylist();
    // The part in slot (a sub-sound of the stream's file) becomes what the stream plays: with a playlist,
    // the stream goes to the first entry that plays the slot (37 when none does); without, the sound takes
    // the part's length, frequency, loop and speaker mask and the ring is filled from its start (25 for a
    // part of another format or channel count than the ring's, 37 for a slot without a part of the
    // stream's). lockHeld: the caller holds the stream-update lock.
    AudioEngineResult selectSubsound(int32_t slot, bool lockHeld);
    // The parts of the ring the sub-channels play: the ring itself, or each child of a split ring.
    int32_t ringPartCount() const;
    AudioEngineSound* ringPart(int32_t index) const;
    // Whether a deferred seek waits for the loader thread (read under the stream-update lock).
    bool seekWaiting() const;
    // The stream's loop count from now on (the turns left included).
    void setLoopsLeft(int32_t count);

    AudioEngineSound* sound = nullptr;
    AudioEngineSound* ring = nullptr;
    // The ring when it is split into one single-channel child per channel (one voice of the output
    // plays fewer channels than the stream has), else null.
    ChannelSplitSound* split = nullptr;
    CodecInstance* codec = nullptr;
    StreamChannel channel{this};
    bool loops = false;
    // Turns left at the loop's end for a looping stream (-1 forever); a new play starts with the sound's
    // loop count. The turns left when the codec last sought, and the loop (first and last frame, the
    // sound's loop as it stood then; the last frame kPcmLengthUnknown for an endless stream).
    int32_t loopsLeft = -1;
    int32_t loopsAtSeek = -1;
    uint32_t loopFirst = 0;
    uint32_t loopLast = kPcmLengthUnknown;
    // The stream frame the codec reads next.
    uint32_t codecFrame = 0;
    uint32_t ringFrames = 0;
    uint32_t frameBytes = 0;
    // Frames written into the ring and frames the voice has taken from it, since the start.
    uint64_t written = 0;
    uint64_t consumed = 0;
    uint32_t lastCursor = 0;
    // Frames decoded from the codec since the start or the last seek; the stream's end once it is known.
    uint64_t decoded = 0;
    bool ended = false;
    uint32_t streamLength = 0;
    // The stream frame the ring's first frame holds (the last seek's target).
    uint32_t startFrame = 0;
    // Set while the sub-channels play the ring as the whole stream (no refills), and while the ring holds
    // the whole stream from its first frame.
    bool resident = false;
    bool ringHoldsWhole = false;
    // Set by the stream thread's update that found a deferred seek waiting.
    bool updateDeferred = false;
    // The playlist the stream plays (none: the sub-sound it was made from, of plainLength frames), the entry
    // the codec reads, and whether the list changed since the ring was last filled from its start.
    AudioStreamEntry* entries = nullptr;
    int32_t entryCount = 0;
    int32_t codecEntry = 0;
    bool playlistChanged = false;
    uint32_t plainLength = 0;
    int32_t plainSubsound = 0;
    // Set by the stream thread's refill that found its file's next block not read yet (the refill waits
    // for the file's service thread, not the source), and while the sub-channels have played everything
    // the ring held.
    bool diskBusy = false;
    bool starving = false;
    // The loader thread of a stream opened non-blocking (-1: seeks are done at once).
    int32_t loaderIndex = -1;
    // Told when a deferred seek is done (the create info's callback), or null.
    AudioSoundNonBlockingCallback loaderCallback = nullptr;

private:
    // Whether the codec goes back to the start at its end.
    bool turnsAtEnd() const { return loops && loopsLeft != 0; }
    // Sub-channel 0's ring cursor (false without sub-channels).
    bool subChannelCursor(uint32_t* cursor);
    // Writes frames into the ring at the write point (decoded, or silence after the end). With
    // onlyBuffered (the stream thread's refill) it stops before a piece whose file data are not read yet.
    AudioEngineResult fill(uint32_t frames, bool onlyBuffered = false);
    // Puts count interleaved frames (silence for null) into the ring at frame at, under the DSP lock.
    void writeRing(uint32_t at, const uint8_t* frames, uint32_t count);
    void silenceRing();
    // The ring parts' length and loop (kind, first frame and frames), under the DSP lock.
    void setRingLoop(uint32_t length, uint32_t loopKind, uint32_t loopStart, uint32_t loopLength);
    // The loop of the whole stream in the ring for a channel mode's loop kind.
    void residentLoop(uint32_t channelMode, uint32_t* loopKind, uint32_t* loopStart,
                      uint32_t* loopLength) const;
    // The stream ends (its last frame played) or fails (result not 0): finished.
    void finish(AudioEngineResult result);
    void pauseSubChannels(bool paused);
    void moveSubChannels(uint32_t frame);
    // Queues the seek for the loader thread (the sub-channels paused, the ring silent).
    AudioEngineResult deferSeek(uint32_t frame);
    AudioEngineResult seekCodecAndRefill(uint32_t target);
    // The codec goes back to the loop's first frame (and one turn is counted off).
    void turnCodec();
    // Moves the codec to a frame of the stream (through the playlist's entries when it has one); 75 when
    // every entry is empty.
    AudioEngineResult positionCodec(uint32_t frame);
    // The entry a frame of the playlist lies in (the last one at the list's end; -1 when every entry is
    // empty).
    int32_t entryOf(uint32_t frame) const;
    uint32_t entryEnd(int32_t entry) const { return entries[entry].start + entries[entry].length; }
    // The stream frame reached after played frames from the last seek target, through the loop's turns.
    uint64_t frameAfter(uint64_t played) const;
    // The stream frame sub-channel 0 plays now (the stream-update lock held).
    uint64_t playedFrame();
};

} // namespace vireo
