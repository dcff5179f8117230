/*
 * Turns audio from several sources into engine sounds and plays them on channels: stored bytes, a
 * streamed side file, a download, a movie or a script that fills blocks of floats. The transfer
 * code or a setter fills the fields. loadSound() then drops the old sounds, createEngineSound()
 * picks the source, and refreshFormat() copies back what the engine found. The member sound is the
 * current sound, while instances pools streamed sounds so that several can play at once; an entry
 * there is often the same pointer as sound, which matters on release. Sample reads and writes lock
 * the engine's own memory and convert to or from floats.
 */
#include "audio/AudioClipAsset.h"
#include "audio/MoviePlayer.h"

#include "audio-engine/AudioEngineChannel.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio/AudioFilterBase.h"
#include "audio/AudioManager.h"
#include "audio/AudioSourceComponent.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringUtilities.h"
#include "core/threads/ThreadId.h"
#include "network/WebRequest.h"
#include "scripting/ManagedInvocation.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptWrappers.h"
#include "serialize/ConvertingReader.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TypeTree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vireo {

namespace {

constexpr MemoryLabel kMemLabelClipData = kMemLabelAudioSamples;

// Shifting instead of copying the integer gives little-endian bytes on any host. Bits above the
// low 16 are dropped.
void clipWriteLe16(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

// Lowest byte first: 44100 is 0xAC44 and is stored as 44 AC 00 00.
void clipWriteLe32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// The largest 24-bit sample.
constexpr int32_t kPcm24Largest = 0x7FFFFF;

// Width of one sample of one channel, not of a whole frame; bytesPerFrame() gives the latter.
// setData() skips its copy loop when this is 0.
int32_t clipSampleBytes(int32_t format) {
    return audioSampleFormatBits(format) / 8;
}

// A sample of a script's (or any caller's) floats as an integer of the width whose largest value is given:
// the float is kept within -1..1 (NaN is silence), multiplied by the width's full-scale factor in double
// precision, truncated toward zero and kept within the width (the 32-bit factor, as a float, is 2^31).
int32_t clipIntegerSample(float value, float fullScale, int32_t largest) {
    // NaN is replaced before the clamp because it fails both comparisons there and would come out
    // as NaN, which has no defined conversion to an integer.
    const double unit = std::isnan(value) ? 0.0 : std::clamp(static_cast<double>(value), -1.0, 1.0);
    const double product = std::trunc(unit * static_cast<double>(fullScale));
    // The upper limit matters at exactly 1.0: with the 32-bit factor the product is 2147483648,
    // one more than int32_t holds, and becomes 2147483647. At -1.0 the product -2147483648 fits,
    // hence the extra one on the lower limit.
    return static_cast<int32_t>(
        std::clamp(product, -static_cast<double>(largest) - 1.0, static_cast<double>(largest)));
}

// One float into the sample format at out, the product with the width's full scale truncated to zero.
void clipStoreSample(int32_t format, float value, uint8_t* out) {
    switch (format) {
    case kSampleFormatPcm8:
        *reinterpret_cast<int8_t*>(out) =
            static_cast<int8_t>(clipIntegerSample(value, kPcm8FullScale, INT8_MAX));
        break;
    case kSampleFormatPcm16: {
        const auto sample = static_cast<int16_t>(clipIntegerSample(value, kPcm16FullScale, INT16_MAX));
        // The bytes are copied rather than written through an int16_t pointer, as out need not be
        // aligned for the wider type.
        std::memcpy(out, &sample, 2);
        break;
    }
    case kSampleFormatPcm24: {
        const int32_t sample = clipIntegerSample(value, kPcm24FullScale, kPcm24Largest);
        // The low three bytes go out lowest first, the order clipLoadSample() puts together again:
        // -2 is stored as FE FF FF.
        out[0] = static_cast<uint8_t>(sample);
        out[1] = static_cast<uint8_t>(sample >> 8);
        out[2] = static_cast<uint8_t>(sample >> 16);
        break;
    }
    case kSampleFormatPcm32: {
        const int32_t sample = clipIntegerSample(value, kPcm32FullScale, INT32_MAX);
        std::memcpy(out, &sample, 4);
        break;
    }
    // Formats other than the four integer ones take the float's four bytes as they are, with no
    // clamp and no NaN test.
    default:
        std::memcpy(out, &value, 4);
        break;
    }
}

// The inverse of clipStoreSample(): each integer is divided by the full-scale factor it was
// multiplied by, so both must change together. A round trip can lose the fraction that truncation
// dropped.
float clipLoadSample(int32_t format, const uint8_t* in) {
    switch (format) {
    case kSampleFormatPcm8:
        return static_cast<float>(*reinterpret_cast<const int8_t*>(in)) / kPcm8FullScale;
    case kSampleFormatPcm16: {
        int16_t sample;
        std::memcpy(&sample, in, 2);
        return static_cast<float>(sample) / kPcm16FullScale;
    }
    case kSampleFormatPcm24: {
        const uint32_t bits = static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
                              (static_cast<uint32_t>(in[2]) << 16);
        // Moving the 24 bits to the top and back copies the sign bit down: FE FF FF gives
        // 0xFFFFFE, then 0xFFFFFE00, then -2. Without this, negative samples would read as large
        // positive ones.
        const int32_t sample = static_cast<int32_t>(bits << 8) >> 8;
        return static_cast<float>(sample) / kPcm24FullScale;
    }
    case kSampleFormatPcm32: {
        int32_t sample;
        std::memcpy(&sample, in, 4);
        // The division is done in double because a float holds only 24 significant bits; the value
        // is then rounded once, on the way to the result.
        return static_cast<float>(static_cast<double>(sample) / kPcm32FullScale);
    }
    default: {
        float sample;
        std::memcpy(&sample, in, 4);
        return sample;
    }
    }
}

// The data as a length-prefixed block (aligned after); a reader checks the length against what is present.
template <typename Kind> void clipTransferData(Kind& kind, DynamicArray<uint8_t>& bytes) {
    // Sample bytes hold no object references, so there is nothing to remap.
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        (void)kind;
        (void)bytes;
    } else {
        uint32_t count = static_cast<uint32_t>(bytes.size());
        kind.transferDataBlockSize(count, "data");
        // When reading, count has just come from the stream, and the array must have that size
        // before its bytes arrive. The new space can stay uninitialized because the next call
        // fills it. When writing, count is the array's own size.
        if constexpr (Kind::kIsReading) {
            bytes.resizeUninitialized(count);
        }
        kind.transferDataBlockBytes(count, bytes.data());
    }
}

// The older stored forms (versions 1 and 2) kept an index of six sample layouts: five of 16-bit PCM
// (indexes 1 and 2 mono, the rest stereo) and one of Ogg Vorbis.
constexpr int32_t kOldClipLayoutCount = 6;
// An index into the two tables below, which run in parallel and must keep the same order.
constexpr int32_t kOldClipOggLayout = 5;
// The Ogg entry also says 16-bit PCM, so the format alone does not tell the layouts apart; the
// sound type does.
constexpr int32_t kOldClipFormats[kOldClipLayoutCount] = {kSampleFormatPcm16, kSampleFormatPcm16,
                                                          kSampleFormatPcm16, kSampleFormatPcm16,
                                                          kSampleFormatPcm16, kSampleFormatPcm16};
constexpr int32_t kOldClipSoundTypes[kOldClipLayoutCount] = {kSoundTypeRawPcm, kSoundTypeRawPcm,
                                                             kSoundTypeRawPcm, kSoundTypeRawPcm,
                                                             kSoundTypeRawPcm, kSoundTypeOggVorbis};
// Field names of the older forms: the layout index, the rate of version 1 and of version 2, and the flag
// that asked for decoding at load (its negation is the load type).
constexpr char kOldClipLayoutField[] = "format";
constexpr char kOldClipRateFieldV1[] = "rate";
constexpr char kOldClipRateFieldV2[] = "sampleRate";
constexpr char kOldClipDecodeField[] = "decodeAtLoad";

// A streamed clip whose bytes stay in the package's streamed side file: the stream holds their size and
// offset there, and the clip keeps the file's path to stream from. False when the package has no such
// file (the bytes are then in the stream as usual).
template <typename Kind> bool clipReadExternalData(Kind& kind, AudioClipAsset& clip) {
    kind.setExternalDataMode();
    if (!kind.offersExternalSource()) {
        return false;
    }
    // Size comes before offset in the stream, and both are signed, so they are checked for
    // negative values before the casts to unsigned below.
    int32_t size = 0;
    int32_t offset = 0;
    kind.transfer(size, "size");
    kind.transfer(offset, "offset");
    StreamingReference reference;
    const bool taken = size >= 0 && offset >= 0 && !kind.cursor.hasFailed() &&
                       kind.cursor.makeStreamingReference(static_cast<uint32_t>(offset),
                                                          static_cast<uint32_t>(size), reference);
    // Cleared whether or not the reference was made, so that this clip's side data is not left set
    // for what is read next.
    kind.cursor.currentSideData = nullptr;
    clip.data.clear();
    if (!taken) {
        String message;
        formatString(message, "The audio clip '%s' names streamed data of %d bytes at %d: it is not read",
                     clip.getName(), size, offset);
        VIREO_REPORT_ERROR(message.c_str());
        // With no path and no bytes, createEngineSound() later finds empty data and returns null,
        // so the clip stays silent.
        clip.externalPath = String();
        clip.externalOffset = 0;
        clip.externalSize = 0;
        // True even though the data was refused: size and offset have already been taken from the
        // stream in place of the usual block, so the caller must not go on to read one.
        return true;
    }
    clip.externalPath = reference.path;
    clip.externalOffset = offset;
    clip.externalSize = size;
    return true;
}

// The methods of the engine's managed clip class that the engine calls for a script-made clip: the reader
// is handed a float array to fill, the position method the frame a seek goes to.
constexpr char kClipScriptReaderMethod[] = "ReadScriptSamples";
constexpr char kClipScriptPositionMethod[] = "SetScriptSamplePosition";
constexpr char kClipScriptExceptionPrefix[] = "Audio clip samples: ";

// Finds the clip through the user data that fillCreateInfo() or attachRecordSound() put on the
// sound. A null sound or a failed query gives null, which the callbacks check.
AudioClipAsset* clipOfSound(AudioEngineSound* sound) {
    void* user = nullptr;
    return sound != nullptr && AudioEngineSound::getUserData(sound, &user) == kAudioResultOk
               ? static_cast<AudioClipAsset*>(user)
               : nullptr;
}

// Runs the clip's script method with one argument, on the clip's domain when called off the main thread.
template <typename AddArgument>
void clipRunScriptMethod(AudioClipAsset& clip, const ScriptMethodHandle& method, AddArgument addArgument) {
    // An empty handle means the clip's class has no bound method, and without a wrapper there is
    // no object to call it on; in both cases the call is skipped.
    ScriptWrapper* wrapper = clip.getScriptWrapper();
    if (method.isEmpty() || wrapper == nullptr) {
        return;
    }
    // Remembers whether this call attached the thread, so that only then is it detached at the
    // end. The engine may call from its own threads, which is why bindScriptCallbacks() stores the
    // domain beforehand.
    const bool attached = !isMainThread() && attachThreadToRuntime(clip.scriptDomain) != 0;
    ScriptInvocationWithArguments invocation(method);
    invocation.target = asManagedObject(wrapper);
    addArgument(invocation.arguments);
    ManagedObject* exception = nullptr;
    invocation.run(&exception);
    // The exception is logged and goes no further, since the caller is an engine callback that has
    // no use for it.
    if (exception != nullptr) {
        logManagedException(exception, clip.getInstanceId(), kClipScriptExceptionPrefix);
    }
    if (attached) {
        detachThreadFromRuntime();
    }
}

// The engine's read of a script-made clip: the script fills the manager's clip array, presented with as
// many floats as the engine asks for, and the floats become the block read. A failing script leaves the
// block as the engine gave it.
AudioEngineResult clipScriptReadCallback(AudioEngineSound* sound, const void* data, uint32_t bytes) {
    AudioClipAsset* clip = clipOfSound(sound);
    AudioManager* manager = getAudioManager();
    ScriptSampleBuffer* buffer = manager != nullptr ? manager->scriptSampleBuffer : nullptr;
    if (clip == nullptr || buffer == nullptr) {
        return kAudioResultOk;
    }
    // The block is const in the callback's signature, yet it is the output here.
    auto* out = static_cast<float*>(const_cast<void*>(data));
    // Blocks longer than the shared array are filled a piece at a time.
    for (uint32_t done = 0; done < bytes / 4;) {
        // Counts are in floats, not bytes: a request of 16384 bytes is 4096 floats, and with a
        // shared array of 3000 it is filled in pieces of 3000 and 1096.
        const uint32_t count =
            std::min<uint32_t>(bytes / 4 - done, static_cast<uint32_t>(buffer->clipArrayLength));
        ManagedArray* array = buffer->clipView(static_cast<int32_t>(count));
        // A count of 0 would leave done unchanged and loop forever, so it ends the fill just as a
        // null view does.
        if (array == nullptr || count == 0) {
            break;
        }
        auto* elements = reinterpret_cast<float*>(managedArrayElementAddress(array, 0, sizeof(float)));
        // The array is shared between clips and pieces, so it is cleared first. Floats the script
        // does not write, or all of them when it throws early, then reach the block as silence
        // instead of earlier samples.
        std::memset(elements, 0, count * sizeof(float));
        clipRunScriptMethod(*clip, clip->pcmReaderMethod, [array](ScriptArgumentList& arguments) {
            arguments.addManagedObject(reinterpret_cast<ManagedObject*>(array));
        });
        std::memcpy(out + done, elements, count * sizeof(float));
        done += count;
    }
    return kAudioResultOk;
}

// Tells the script where a seek lands, so that its next fill can start from there. The result is
// OK even when no clip is found.
AudioEngineResult clipScriptPositionCallback(AudioEngineSound* sound, int32_t, uint32_t position, uint32_t) {
    if (AudioClipAsset* clip = clipOfSound(sound)) {
        clipRunScriptMethod(*clip, clip->positionMethod, [position](ScriptArgumentList& arguments) {
            arguments.addInt(static_cast<int32_t>(position));
        });
    }
    return kAudioResultOk;
}

} // namespace

// ---- the two small formats ----

void buildWavHeader(uint8_t* out, uint32_t byteLength, int32_t channels, int32_t rate, int32_t bits) {
    // Bytes of one frame across all channels: 2 channels of 16 bits give 4, so the byte rate
    // written below is 176400 at 44100 Hz.
    const uint32_t blockAlign = static_cast<uint32_t>(channels * bits / 8);
    std::memcpy(out, "RIFF", 4);
    // A RIFF size leaves out its own first 8 bytes: the 44-byte header less 8 is 36, plus the
    // samples.
    clipWriteLe32(out + 4, byteLength + 36);
    std::memcpy(out + 8, "WAVE", 4);
    std::memcpy(out + 12, "fmt ", 4);
    // The size of the plain PCM format chunk, followed by the format tag 1, which stands for
    // uncompressed PCM.
    clipWriteLe32(out + 16, 16);
    clipWriteLe16(out + 20, 1);
    clipWriteLe16(out + 22, static_cast<uint32_t>(channels));
    clipWriteLe32(out + 24, static_cast<uint32_t>(rate));
    clipWriteLe32(out + 28, static_cast<uint32_t>(rate) * blockAlign);
    clipWriteLe16(out + 32, blockAlign);
    clipWriteLe16(out + 34, static_cast<uint32_t>(bits));
    std::memcpy(out + 36, "data", 4);
    clipWriteLe32(out + 40, byteLength);
}

// Checks that the bytes open with the first page of an Ogg stream carrying a Vorbis identification
// packet, and takes the channel count from it. On failure the count is 0.
bool probeOggVorbis(const uint8_t* bytes, uint32_t length, int32_t* channels) {
    constexpr uint8_t kBeginOfStream = 0x02;
    constexpr uint8_t kContinuedPacket = 0x01;
    constexpr uint8_t kEndOfStream = 0x04;
    constexpr uint8_t kIdentificationPacket = 1;
    *channels = 0;
    // The length is tested before any byte is read, as the checks below use fixed positions up to
    // byte 39. Byte 4 is the page's version.
    if (bytes == nullptr || length < kOggProbeMinimumBytes || std::memcmp(bytes, "OggS", 4) != 0 ||
        bytes[4] != 0) {
        return false;
    }
    const uint8_t headerType = bytes[5];
    // A first page must carry the begin flag and neither continue a packet nor end the stream.
    // With one entry in its segment table the page header takes 27 + 1 bytes, so the packet starts
    // at byte 28: its type, then "vorbis" at 29 to 34, a 4-byte version at 35 to 38, and the
    // channel count at 39.
    if ((headerType & kBeginOfStream) == 0 || (headerType & (kContinuedPacket | kEndOfStream)) != 0 ||
        bytes[28] != kIdentificationPacket || std::memcmp(bytes + 29, "vorbis", 6) != 0) {
        return false;
    }
    *channels = bytes[39];
    return true;
}

// One leading dot is skipped and only ASCII letters are lowered, so ".WAV" and "wav" both give
// kSoundTypeWav.
int32_t soundTypeFromExtension(const String& extension) {
    String lower;
    const char* text = extension.c_str();
    if (*text == '.') {
        ++text;
    }
    for (; *text != '\0'; ++text) {
        const char c = *text;
        lower.append(1, (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c);
    }
    struct ExtensionType {
        const char* text;
        int32_t type;
    };
    // Exact three-letter names, then whole names.
    static constexpr ExtensionType kThreeLetter[] = {{"ogg", kSoundTypeOggVorbis},
                                                     {"mp3", kSoundTypeRefused},
                                                     {"mp2", kSoundTypeRefused},
                                                     {"wav", kSoundTypeWav}};
    static constexpr ExtensionType kWhole[] = {{"it", kSoundTypeImpulseModule},
                                               {"xm", kSoundTypeExtendedModule},
                                               {"s3m", kSoundTypeScreamModule},
                                               {"mod", kSoundTypeModModule}};
    // Three-letter names that are not in the first table, such as s3m and mod, fall through to the
    // second.
    if (lower.size() == 3) {
        for (const ExtensionType& entry : kThreeLetter) {
            if (std::strcmp(lower.c_str(), entry.text) == 0) {
                return entry.type;
            }
        }
    }
    for (const ExtensionType& entry : kWhole) {
        if (std::strcmp(lower.c_str(), entry.text) == 0) {
            return entry.type;
        }
    }
    return kSoundTypeUnknown;
}

// A type that is recognized but refused counts as unsupported, so "mp3" gives false just as an
// unknown name does.
bool isSupportedAudioExtension(const char* extension) {
    const int32_t type = soundTypeFromExtension(String(extension != nullptr ? extension : ""));
    return type != kSoundTypeUnknown && type != kSoundTypeRefused;
}

// ---- life cycle ----

AudioClipAsset::AudioClipAsset(MemoryLabel label, ObjectCreationMode mode)
    : NamedAsset(label, mode), data(kMemLabelClipData), pcmQueue(kMemLabelAudioComponents),
      instances(kMemLabelAudioComponents) {}

AudioClipAsset::~AudioClipAsset() {
    // The sounds carry this clip as their user data, which the script callbacks read back, so they
    // have to go before the object does.
    releaseSounds();
    releaseDownload();
    // The movie that feeds the clip stops feeding it.
    if (movie != nullptr && movie->audioClip == this) {
        // Done only while the movie still names this clip; if another clip has taken its place,
        // that link is left alone.
        movie->audioClip = nullptr;
    }
}

void AudioClipAsset::awake(int32_t mode) {
    // Bit 2 (a field copy or a run-time creation): the caller sets the data and loads it itself.
    constexpr int32_t kAwakeSkipSoundBit = 1 << 2;
    if ((mode & kAwakeSkipSoundBit) == 0) {
        loadSound();
    }
}

// Derived anew on each call, so the answer follows changes to the source, loadType or soundType.
bool AudioClipAsset::isStream() const {
    return (getCreationMode() & kSoundModeStream) != 0;
}

// The sources are tested in a fixed order: external source, script, side file, then bytes in
// memory. The first three return early, so loadType and the tracker bits count only for bytes in
// memory.
uint32_t AudioClipAsset::getCreationMode() const {
    uint32_t mode = kClipModeBase | (is3D ? kSoundMode3d : kSoundMode2d);
    if (externalSource) {
        return mode | kSoundModeStream;
    }
    if (isScriptGenerated) {
        return mode | kSoundModeHostDefined | (scriptStream ? kSoundModeStream : 0u);
    }
    if (!externalPath.empty()) {
        return mode | kSoundModeStream;
    }
    mode |= kSoundModeMemoryBlock;
    // Both load types lead to the same choice, which the sound type settles: a WAV clip becomes a
    // compressed sample, while an Ogg Vorbis clip falls to the default and is streamed.
    if (loadType == kClipLoadCompressed || loadType == kClipLoadStream) {
        switch (soundType) {
        case 2:
        case kSoundTypeImpulseModule:
        case kSoundTypeModModule:
        case kSoundTypeRefused:
        case kSoundTypeScreamModule:
        case kSoundTypeWav:
        case kSoundTypeExtendedModule:
        case 22:
            mode |= kClipModeCompressedSample;
            break;
        default:
            mode |= kSoundModeStream;
            break;
        }
    }
    // Added whatever the load type is, on top of the bits chosen above.
    switch (soundType) {
    case kSoundTypeImpulseModule:
    case kSoundTypeModModule:
    case kSoundTypeRefused:
    case kSoundTypeScreamModule:
    case kSoundTypeExtendedModule:
        mode |= kClipModeTrackerModule;
        break;
    default:
        break;
    }
    return mode;
}

void AudioClipAsset::fillCreateInfo(AudioSoundCreateInfo& info) const {
    info.size = kSoundCreateInfoSize;
    info.length = static_cast<uint32_t>(data.size());
    info.channels = channels;
    info.defaultFrequency = frequency;
    info.format = format;
    info.codecType = soundType;
    // This is how the engine's callbacks find their way back to the clip; see clipOfSound().
    info.userData = const_cast<AudioClipAsset*>(this);
    if (isScriptGenerated) {
        // In bytes, with 4 per float: 2 channels of 44100 frames give 352800.
        info.length = static_cast<uint32_t>(channels * scriptLengthSamples * 4);
        info.readCallback = clipScriptReadCallback;
        info.seekCallback = clipScriptPositionCallback;
    }
    // The side file can hold more than this clip, so offset and length mark out the clip's part of
    // it.
    if (!externalPath.empty()) {
        info.length = static_cast<uint32_t>(externalSize);
        info.fileOffset = static_cast<uint32_t>(externalOffset);
    }
}

// Makes a new sound without storing it: the caller owns the result and must keep it in sound or
// the pool so that releaseSounds() can release it. Null means that no sound could be made, or that
// its data is not there yet.
AudioEngineSound* AudioClipAsset::createEngineSound() {
    AudioManager* manager = getAudioManager();
    if (manager == nullptr) {
        return nullptr;
    }
    if (externalSource && movie != nullptr) {
        AudioEngineSound* created = manager->createSoundFromMovie(this, is3D);
        if (created == nullptr) {
            String message;
            formatString(message, "The sound of the movie of %d channels could not be played: %s", channels,
                         manager->lastErrorText.c_str());
            VIREO_REPORT(message.c_str(), kDiagnosticError, getInstanceId());
        }
        return created;
    }
    if (externalSource) {
        // A download's sound reads its body; one that does not stream while downloading waits for the end.
        if (download == nullptr || (!streamWhileDownloading && !download->isDone())) {
            return nullptr;
        }
        AudioEngineSound* created =
            manager->createStreamFromCallbacks(download, is3D, soundType, format, frequency, channels,
                                               streamWhileDownloading, downloadCompressed);
        // While the download still runs, a failure can simply mean too few bytes so far, and
        // pollReady() tries again later. Only a finished download is reported.
        if (created == nullptr && download->isDone()) {
            String message;
            formatString(message, "The audio clip downloaded from '%s' could not be loaded: %s",
                         download->getUrl(), manager->lastErrorText.c_str());
            VIREO_REPORT(message.c_str(), kDiagnosticError, getInstanceId());
        }
        return created;
    }
    AudioSoundCreateInfo info;
    fillCreateInfo(info);
    // The mode must agree with the first argument passed below, which is a name, a path or a
    // pointer to bytes depending on the source. Both follow the same order of tests.
    const uint32_t mode = getCreationMode();
    AudioEngineSound* created = nullptr;
    if (isScriptGenerated) {
        created = manager->createSound(getName(), info, mode);
    } else if (!externalPath.empty()) {
        created = manager->createSound(externalPath.c_str(), info, mode);
    } else {
        // No bytes is not reported here.
        if (data.empty()) {
            return nullptr;
        }
        created = manager->createSound(data.data(), info, mode);
        // A streamed sound needs the clip's bytes for as long as it lives, and
        // getFreeInstanceChannel() makes further sounds from them, so they stay. Otherwise the
        // clip's copy is dropped to save memory, and reload() then has nothing to load from.
        if (created != nullptr && (mode & kSoundModeStream) == 0) {
            data.clear();
            data.shrinkToFit();
        }
    }
    if (created == nullptr) {
        // Damaged, unsupported or missing data: the clip stays silent, and says why.
        String message;
        formatString(message, "The audio clip '%s' could not be loaded: %s", getName(),
                     manager->lastErrorText.c_str());
        VIREO_REPORT(message.c_str(), kDiagnosticError, getInstanceId());
    }
    return created;
}

bool AudioClipAsset::loadSound() {
    // The old sounds go first, so a failed load leaves the clip without a sound rather than with
    // the former one.
    releaseSounds();
    sound = createEngineSound();
    if (sound == nullptr) {
        loadState = kClipNotLoaded;
        return false;
    }
    loadState = kClipLoaded;
    // A streamed sound joins the pool with channel 0, meaning not playing. Sounds that stream
    // during a download stay out because createChannel() makes them anew for each play. The mode
    // is asked for before refreshFormat(), which may fill in an unknown soundType.
    if (isStream() && !streamNotPooled && !streamWhileDownloading) {
        instances.pushBack(AudioClipInstance{sound, 0});
    }
    refreshFormat();
    return true;
}

void AudioClipAsset::releaseSounds() {
    // The sound made at load may stand outside the pool (a clip not pooled): it is released with the rest.
    bool soundPooled = false;
    for (const AudioClipInstance& instance : instances) {
        // A channel is stopped before the sound it plays is released.
        if (instance.channel != 0) {
            AudioEngineChannel::stop(instance.channel);
        }
        // The member sound is often the same pointer as a pool entry. Noting this keeps it from
        // being released twice.
        soundPooled = soundPooled || instance.sound == sound;
        AudioEngineSound::release(instance.sound);
    }
    if (sound != nullptr && !soundPooled) {
        AudioEngineSound::release(sound);
    }
    instances.clear();
    sound = nullptr;
}

void AudioClipAsset::reload() {
    // A sound that is not streamed has given up its bytes after loading. Loading again would then
    // release the working sound and put nothing in its place, so such a clip is left as it is.
    if (!data.empty() || isScriptGenerated || !externalPath.empty()) {
        loadSound();
    }
}

bool AudioClipAsset::pollReady() {
    // A clip with neither download nor movie has nothing to wait for and answers true, even if its
    // load failed. For the others, each call made before the clip is loaded tries the load again.
    if ((download == nullptr && movie == nullptr) || loadState == kClipLoaded) {
        return true;
    }
    if (!loadSound()) {
        loadState = kClipNotLoaded;
        return false;
    }
    loadState = kClipLoaded;
    return true;
}

void AudioClipAsset::refreshFormat() {
    if (sound == nullptr) {
        return;
    }
    int32_t type = 0;
    int32_t sampleFormat = 0;
    int32_t channelCount = 0;
    int32_t bits = 0;
    if (AudioEngineSound::describeFormat(sound, &type, &sampleFormat, &channelCount, &bits) ==
        kAudioResultOk) {
        // A type or format that is already known is kept and only an unknown one is filled in,
        // whereas channels, bits, frequency and the 3D flag are taken from the engine each time.
        if (soundType == kSoundTypeUnknown) {
            soundType = type;
        }
        if (format == 0) {
            format = sampleFormat;
        }
        channels = channelCount;
        bitsPerSample = bits;
    }
    float defaultFrequency = 0.0f;
    if (AudioEngineSound::getPlaybackDefaults(sound, &defaultFrequency, nullptr, nullptr, nullptr) ==
        kAudioResultOk) {
        frequency = static_cast<int32_t>(defaultFrequency);
    }
    uint32_t mode = 0;
    if (AudioEngineSound::getMode(sound, &mode) == kAudioResultOk) {
        is3D = (mode & kSoundMode3d) != 0;
    }
}

// ---- channels ----

AudioEngineChannelHandle AudioClipAsset::launchSound(AudioEngineSound* played) {
    AudioManager* manager = getAudioManager();
    // The engine's reader takes its loop from the sound when the channel starts: the loop the source
    // asks for is set on the sound first.
    setSoundModeBits(played, kChannelLoopBits, launchLooping ? kChannelModeLoopOn : kChannelModeLoopOff);
    return manager != nullptr ? manager->playSound(played, true) : 0;
}

AudioEngineChannelHandle AudioClipAsset::createChannel(AudioSourceComponent* source) {
    AudioManager* manager = getAudioManager();
    // Kept in a member because launchSound() is also reached through getFreeInstanceChannel(),
    // which does not know the source. It must be set before either is called; a null source means
    // no loop.
    launchLooping = source != nullptr && source->looping;
    if (manager == nullptr || sound == nullptr) {
        return 0;
    }
    AudioEngineChannelHandle handle = 0;
    // A sound that is not streamed can play on many channels at once, so the one sound serves them
    // all. A streamed one carries its own read position and needs an instance for each channel.
    if (!isStream()) {
        handle = launchSound(sound);
    } else if (streamWhileDownloading) {
        // Each play gets a fresh sound that reads the download from its start, and the former one
        // is released because no pool holds it.
        AudioEngineSound::release(sound);
        sound = createEngineSound();
        handle = sound != nullptr ? launchSound(sound) : 0;
    } else {
        handle = getFreeInstanceChannel();
    }
    if (handle != 0) {
        setChannelPositional(handle, is3D);
    }
    return handle;
}

AudioEngineChannelHandle AudioClipAsset::getFreeInstanceChannel() {
    for (AudioClipInstance& instance : instances) {
        // The member follows the search, so after a successful launch it is the sound just
        // started, and length queries refer to that one.
        sound = instance.sound;
        uint8_t playing = 0;
        uint8_t channelPaused = 0;
        // An instance is busy only when both queries succeed and its channel is playing or paused.
        // A paused channel still belongs to its source, while a handle the engine no longer
        // accepts counts as free.
        if (instance.channel != 0 &&
            AudioEngineChannel::isPlaying(instance.channel, &playing) == kAudioResultOk &&
            AudioEngineChannel::getPaused(instance.channel, &channelPaused) == kAudioResultOk &&
            (playing != 0 || channelPaused != 0)) {
            continue;
        }
        if (instance.channel != 0) {
            // The source that last used the channel is told before the instance is reused, so that
            // it does not go on steering a handle whose sound now plays for another.
            if (AudioSourceComponent* owner = findSourceOfChannel(instance.channel)) {
                owner->onChannelEnded(instance.channel);
            }
        }
        instance.channel = launchSound(instance.sound);
        // If the launch fails, the search goes on with the next instance.
        if (instance.channel != 0) {
            return instance.channel;
        }
    }
    // Every pooled sound plays: a new one joins the pool. A sound made at load that stayed outside the
    // pool (a clip not pooled) is released first, or it would be lost once sound points elsewhere.
    if (sound != nullptr && std::none_of(instances.begin(), instances.end(),
                                         [this](const AudioClipInstance& i) { return i.sound == sound; })) {
        AudioEngineSound::release(sound);
        sound = nullptr;
    }
    // With two pooled sounds both busy, a third is made here. The pool keeps it for later plays
    // until releaseSounds() empties it.
    AudioEngineSound* created = createEngineSound();
    if (created == nullptr) {
        return 0;
    }
    sound = created;
    const AudioEngineChannelHandle handle = launchSound(created);
    // Pooled even when the launch failed and the handle is 0: the sound then still has an owner
    // and can be tried again at the next play.
    instances.pushBack(AudioClipInstance{created, handle});
    return handle;
}

void AudioClipAsset::set3D(bool value) {
    is3D = value;
    if (sound != nullptr) {
        // The sound's bits decide for channels started later; the loop below switches the pooled
        // channels that already exist. The attenuation bits are in the mask so that going to 2D
        // also clears the custom curve.
        setSoundModeBits(sound, kChannelDimensionBits | kSoundModeAttenuationBits,
                         value ? kChannelMode3d | kSoundModeCustomAttenuation : kChannelMode2d);
    }
    for (const AudioClipInstance& instance : instances) {
        if (instance.channel != 0) {
            setChannelPositional(instance.channel, value);
        }
    }
}

// In frames, so the channel count does not enter into it. A missing sound or a failed query gives
// 0, which makes setData() and getData() turn away any offset.
uint32_t AudioClipAsset::getLengthSamples() {
    uint32_t length = 0;
    if (sound == nullptr ||
        AudioEngineSound::getLength(sound, &length, kPositionUnitSamples) != kAudioResultOk) {
        return 0;
    }
    return length;
}

float AudioClipAsset::getLengthSeconds() {
    uint32_t length = 0;
    if (sound == nullptr ||
        AudioEngineSound::getLength(sound, &length, kPositionUnitMilliseconds) != kAudioResultOk) {
        return 0.0f;
    }
    // The engine answers in whole milliseconds, so 2500 becomes 2.5 and finer parts are lost.
    return static_cast<float>(length) / 1000.0f;
}

// ---- samples as floats ----

uint32_t AudioClipAsset::bytesPerFrame() const {
    // Uses the values refreshFormat() took from the sound: 16 bits in stereo give 2 * 2 = 4, 24
    // bits in stereo 3 * 2 = 6.
    return static_cast<uint32_t>(bitsPerSample / 8 * channels);
}

bool AudioClipAsset::lockFrames(uint32_t offset, uint32_t count, void** first, void** second,
                                uint32_t* firstBytes, uint32_t* secondBytes) {
    // Offset and count are in frames, and the engine wants bytes. The region can come back in two
    // pieces, of which the second may be empty. After a true result the caller must unlock with
    // the same four values.
    const uint32_t frameBytes = bytesPerFrame();
    const AudioEngineResult result = AudioEngineSound::lockData(
        sound, offset * frameBytes, count * frameBytes, first, second, firstBytes, secondBytes);
    if (result != kAudioResultOk) {
        reportAudioFailure("Locking the audio clip's samples", result, getInstanceId());
        return false;
    }
    return true;
}

// Count and offset are in frames, while values holds count times channels floats, interleaved by
// channel.
void AudioClipAsset::setData(const float* values, uint32_t count, uint32_t offset) {
    if (sound == nullptr) {
        return;
    }
    if (isStream()) {
        VIREO_REPORT("The samples of a streamed audio clip cannot be written", kDiagnosticError,
                     getInstanceId());
        return;
    }
    const uint32_t length = getLengthSamples();
    if (offset >= length) {
        VIREO_REPORT("The write starts past the end of the audio clip", kDiagnosticError, getInstanceId());
        return;
    }
    // The subtraction cannot wrap because offset is below length by now. With 1000 frames, an
    // offset of 900 and a count of 300, the warning says 200 and 100 frames are written.
    if (count > length - offset) {
        String message;
        formatString(message, "The write is %u frames longer than the audio clip; it is cut",
                     count - (length - offset));
        VIREO_REPORT(message.c_str(), kDiagnosticWarning, getInstanceId());
        count = length - offset;
    }
    void* pieces[2] = {nullptr, nullptr};
    uint32_t pieceBytes[2] = {0, 0};
    if (count == 0 || !lockFrames(offset, count, &pieces[0], &pieces[1], &pieceBytes[0], &pieceBytes[1])) {
        return;
    }
    const int32_t sampleBytes = clipSampleBytes(format);
    const uint32_t total = count * static_cast<uint32_t>(channels);
    uint32_t next = 0;
    // A width of 0 would never advance b, so it skips the loop. The inner tests leave out a
    // partial sample at the end of a piece and stop at total, so values is not read past its end
    // even if more was locked.
    for (int piece = 0; piece < 2 && sampleBytes > 0; ++piece) {
        auto* out = static_cast<uint8_t*>(pieces[piece]);
        for (uint32_t b = 0; out != nullptr && b + sampleBytes <= pieceBytes[piece] && next < total;
             b += sampleBytes) {
            clipStoreSample(format, values[next++], out + b);
        }
    }
    AudioEngineSound::unlockData(sound, pieces[0], pieces[1], pieceBytes[0], pieceBytes[1]);
}

// Fills out with count times channels interleaved floats, so the caller must provide that much
// room. When the read is cut, the rest of out is left untouched.
void AudioClipAsset::getData(float* out, uint32_t count, uint32_t offset) {
    if (sound == nullptr) {
        return;
    }
    if (isStream()) {
        VIREO_REPORT("The samples of a streamed audio clip cannot be read", kDiagnosticError,
                     getInstanceId());
        return;
    }
    // The offset is checked as well as the count: a read never leaves the sound.
    const uint32_t length = getLengthSamples();
    if (offset >= length) {
        VIREO_REPORT("The read starts past the end of the audio clip", kDiagnosticError, getInstanceId());
        return;
    }
    if (count > length - offset) {
        String message;
        formatString(message, "The read asks for more than the audio clip's %u frames; it is cut", length);
        VIREO_REPORT(message.c_str(), kDiagnosticWarning, getInstanceId());
        count = length - offset;
    }
    // Tested before the lock, so that this early return leaves nothing locked and the division by
    // the sample width below has a format it knows. The range relies on the order of the format
    // constants.
    if (format < kSampleFormatPcm8 || format > kSampleFormatFloat) {
        VIREO_REPORT("The audio clip's sample format cannot be read as floats", kDiagnosticError,
                     getInstanceId());
        return;
    }
    void* pieces[2] = {nullptr, nullptr};
    uint32_t pieceBytes[2] = {0, 0};
    if (count == 0 || !lockFrames(offset, count, &pieces[0], &pieces[1], &pieceBytes[0], &pieceBytes[1])) {
        return;
    }
    const uint32_t sampleBytes = static_cast<uint32_t>(clipSampleBytes(format));
    const uint32_t total = count * static_cast<uint32_t>(channels);
    // For 100 frames of 16-bit stereo, total is 200 and 400 locked bytes give 200 samples. More
    // than total would overrun out, so nothing is copied then, but the region is still unlocked.
    const uint32_t lockedSamples = (pieceBytes[0] + pieceBytes[1]) / sampleBytes;
    if (lockedSamples > total) {
        String message;
        formatString(message, "The locked region holds %u samples more than asked for",
                     lockedSamples - total);
        VIREO_REPORT(message.c_str(), kDiagnosticWarning, getInstanceId());
    } else {
        uint32_t next = 0;
        for (int piece = 0; piece < 2; ++piece) {
            const auto* in = static_cast<const uint8_t*>(pieces[piece]);
            for (uint32_t b = 0; in != nullptr && b + sampleBytes <= pieceBytes[piece]; b += sampleBytes) {
                out[next++] = clipLoadSample(format, in + b);
            }
        }
    }
    AudioEngineSound::unlockData(sound, pieces[0], pieces[1], pieceBytes[0], pieceBytes[1]);
}

// ---- data set by code ----

bool AudioClipAsset::setFromMemory(const void* bytes, uint32_t length, bool threeD, bool notPooled,
                                   int32_t load, bool external, int32_t type, int32_t sampleFormat) {
    // All of these are set before loadSound(), which derives the creation mode and the engine's
    // create info from them. Channels and frequency are not given here; refreshFormat() takes them
    // from the new sound.
    is3D = threeD;
    streamNotPooled = notPooled;
    loadType = load;
    externalSource = external;
    soundType = type;
    format = sampleFormat;
    data.resizeUninitialized(length);
    if (length != 0) {
        // The clip keeps its own copy, so the caller's buffer can go once this returns.
        std::memcpy(data.data(), bytes, length);
    }
    return loadSound();
}

void AudioClipAsset::setPcmData(int32_t rate, uint32_t byteLength, int32_t channelCount, int32_t bits,
                                const void* samples) {
    // Built apart from data because samples may point into data itself, as in
    // readOlderStoredForm(); the move comes only after the copy. The WAV header gives the engine a
    // complete file image to open. No sound is loaded here, which is left to the caller.
    DynamicArray<uint8_t> image(kMemLabelClipData);
    image.resizeUninitialized(kWavHeaderBytes + byteLength);
    buildWavHeader(image.data(), byteLength, channelCount, rate, bits);
    if (byteLength != 0) {
        std::memcpy(image.data() + kWavHeaderBytes, samples, byteLength);
    }
    data = std::move(image);
    channels = channelCount;
    frequency = rate;
    format = kSampleFormatPcm16;
    soundType = kSoundTypeWav;
}

bool AudioClipAsset::createFromScript(const char* clipName, int32_t lengthFrames, int32_t channelCount,
                                      int32_t rate, bool threeD, bool stream) {
    reset();
    releaseSounds();
    scriptLengthSamples = lengthFrames;
    scriptStream = stream;
    frequency = rate;
    channels = static_cast<int16_t>(channelCount);
    is3D = threeD;
    isScriptGenerated = true;
    format = kSampleFormatFloat;
    bitsPerSample = 32;
    setName(clipName != nullptr ? clipName : "");
    // Bound ahead of loadSound(), so that reads the engine makes while creating the sound already
    // find their method.
    bindScriptCallbacks();
    // The script is handed the manager's shared clip array, made here on the main thread.
    if (AudioManager* manager = getAudioManager()) {
        // The read callback only looks at the buffer and fills nothing when there is none, so it
        // has to exist before the sound does.
        manager->getScriptSampleBuffer();
    }
    loadSound();
    return true;
}

void AudioClipAsset::bindScriptCallbacks() {
    // Both handles are emptied first, so the early returns below leave no method of an earlier
    // binding behind. clipRunScriptMethod() skips empty handles.
    pcmReaderMethod = g_emptyScriptMethodHandle;
    positionMethod = g_emptyScriptMethodHandle;
    // A clip no script has seen has nothing to call (and the runtime may not be loaded at all).
    ScriptWrapper* wrapper = getScriptWrapper();
    if (wrapper == nullptr) {
        return;
    }
    // Stored for the callbacks, which attach engine threads to this domain before they run the
    // script.
    scriptDomain = getRuntimeDomain();
    ManagedClass* scriptClass = scriptObjectHelper().objectClass(asManagedObject(wrapper));
    if (scriptClass == nullptr) {
        return;
    }
    findMethodInClass(pcmReaderMethod, scriptClass, kClipScriptReaderMethod, 1, 0);
    findMethodInClass(positionMethod, scriptClass, kClipScriptPositionMethod, 1, 0);
}

// Takes over a sound made elsewhere: from here on releaseSounds() releases it with the clip. It
// stays outside the pool.
void AudioClipAsset::attachRecordSound(AudioEngineSound* recordSound) {
    releaseSounds();
    bindScriptCallbacks();
    sound = recordSound;
    loadState = kClipLoaded;
    refreshFormat();
    // The sound was not made from fillCreateInfo(), so the link from sound to clip has to be set
    // by hand.
    AudioEngineSound::setUserData(sound, this);
}

// ---- stored form ----

template <typename Kind> void AudioClipAsset::transfer(Kind& kind) {
    NamedAsset::transfer(kind);
    kind.setVersion(kTransferVersion);
    // Stays -1 for every kind but the writer, so the reduced form is only ever written.
    int32_t target = -1;
    if constexpr (std::is_same_v<Kind, StreamWriter>) {
        target = kind.targetPlatform;
    }
    if (target == kAudioReducedTargetA || target == kAudioReducedTargetB) {
        if constexpr (std::is_same_v<Kind, StreamWriter>) {
            // The count comes from the live sound, so it is 0 when the clip has none.
            int32_t frames = static_cast<int32_t>(getLengthSamples());
            kind.transfer(frames, "frames");
            kind.transfer(is3D, "is3D");
            if (target == kAudioReducedTargetB) {
                kind.align();
            }
            clipTransferData(kind, data);
        }
        return;
    }
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // An older form has a different set of fields, so it is read in full elsewhere and none of
        // the current fields may be read after it.
        if (kind.isVersionAtMost(kVersionWithoutLoadType)) {
            readOlderStoredForm(kind);
            return;
        }
    }
    kind.transfer(format, "format");
    kind.transfer(soundType, "soundType");
    kind.transfer(is3D, "is3D");
    kind.transfer(streamNotPooled, "streamNotPooled");
    // The two flags before this leave the position off a boundary, and loadType starts on an
    // aligned one.
    kind.align();
    kind.transfer(loadType, "loadType");
    if constexpr (std::is_same_v<Kind, StreamReader> || std::is_same_v<Kind, SwappedStreamReader>) {
        // False means that the package offers no side file and the bytes follow in the stream,
        // where the last step reads them.
        if (loadType == kClipLoadStream && clipReadExternalData(kind, *this)) {
            return;
        }
    }
    clipTransferData(kind, data);
}

void AudioClipAsset::readOlderStoredForm(ConvertingReader& kind) {
    // The value that counts if the stream lacks the field: the clip is then decoded at load.
    bool decodeAtLoad = true;
    // The later of the older forms names its sound type directly, so no layout index has to be
    // translated.
    if (!kind.isVersionAtMost(kVersionWithLayoutIndex)) {
        kind.transfer(soundType, "soundType");
        kind.transfer(is3D, "is3D");
        clipTransferData(kind, data);
        kind.transfer(decodeAtLoad, kOldClipDecodeField);
        loadType = decodeAtLoad ? kClipLoadDecompress : kClipLoadCompressed;
        return;
    }
    int32_t layout = 0;
    kind.transfer(layout, kOldClipLayoutField);
    kind.transfer(frequency, kind.isVersion(1) ? kOldClipRateFieldV1 : kOldClipRateFieldV2);
    clipTransferData(kind, data);
    kind.transfer(decodeAtLoad, kOldClipDecodeField);
    loadType = decodeAtLoad ? kClipLoadDecompress : kClipLoadCompressed;
    // Checked before the index is used on the two tables. The bytes already read are dropped
    // because nothing tells how to interpret them.
    if (layout < 0 || layout >= kOldClipLayoutCount) {
        String message;
        formatString(message, "The audio clip '%s' has the unknown stored sample layout %d: it stays silent",
                     getName(), layout);
        VIREO_REPORT_ERROR(message.c_str());
        data.clear();
        format = 0;
        soundType = kSoundTypeUnknown;
        return;
    }
    format = kOldClipFormats[layout];
    soundType = kOldClipSoundTypes[layout];
    // The block was read as plain bytes, so 16-bit samples from a stream of the other byte order
    // are swapped in pairs: 12 34 becomes 34 12. An odd last byte stays. Ogg data has its own
    // fixed byte order and is left alone. This must come before setPcmData() adds a header, which
    // is already in the right order.
    if (kind.swapsBytes() && soundType != kSoundTypeOggVorbis && format == kSampleFormatPcm16) {
        for (size_t i = 0; i + 1 < data.size(); i += 2) {
            std::swap(data[i], data[i + 1]);
        }
    }
    int32_t probed = 0;
    if (layout == 1 || layout == 2) {
        channels = 1;
    } else if (layout == kOldClipOggLayout &&
               probeOggVorbis(data.data(), static_cast<uint32_t>(data.size()), &probed)) {
        channels = probed;
    } else {
        // The remaining PCM layouts are stereo, and Ogg data that the probe does not recognize is
        // taken as stereo too.
        channels = 2;
    }
    // These forms store no 3D flag, so it follows from the channels: layout 1 is mono and becomes
    // 3D, layout 0 is stereo and becomes 2D.
    is3D = channels == 1;
    // Ogg data is a complete file already; bare PCM samples need the WAV header, which also
    // changes soundType from raw PCM to WAV.
    if (layout != kOldClipOggLayout) {
        setPcmData(frequency, static_cast<uint32_t>(data.size()), channels, 16, data.data());
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(AudioClipAsset, AudioClipAsset::kClassName);

Object* createAudioClipObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(AudioClipAsset, label, label, mode);
}

void registerAudioClipClass() {
    // The clip's record names the base class as its parent, so that one is registered first unless
    // it already is.
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(AudioClipAsset::kClassId, NamedAsset::kClassId, AudioClipAsset::kClassName,
                   static_cast<int32_t>(sizeof(AudioClipAsset)), createAudioClipObject, false);
}

} // namespace vireo
