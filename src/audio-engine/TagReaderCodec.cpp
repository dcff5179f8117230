// The tag reader: offered every file first, it never accepts one. It reads the ID3v1 and ID3v2 tags at
// both ends of the file into its tag list (which the engine hands to the codec that accepts the file),
// moves the file's start past the leading tags, and declines, so the next codec sees the audio data.

#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineMemory.h"

#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

// Works through the tags from the file's end backwards, then from its start forwards, turning
// their fields and frames into addTag calls on the codec instance. tagReaderOpen drives both
// scans; the close, read and seek callbacks are stubs. Both parsers expect the file to stand just
// past the three identifier bytes, so the scans read the identifier, pick the parser and position
// the file for it. The leading scan then takes the position the parser leaves as the start of the
// next tag, while the trailing scan seeks afresh from the file's end each round.
constexpr uint32_t kSoundModeSkipTags = 0x2000000;
constexpr int32_t kTagKindId3v1 = 1;
constexpr int32_t kTagKindId3v2 = 2;
constexpr uint32_t kId3v1Bytes = 128;
constexpr uint32_t kId3v2LargestFrame = 0xFFFFF;

AudioEngineResult tagReaderNothing(CodecState*) {
    return kAudioResultOk;
}
// Sets the count to zero so that a caller sees an empty read and not a stale number.
AudioEngineResult tagReaderNoRead(CodecState*, void*, uint32_t, uint32_t* bytesRead) {
    *bytesRead = 0;
    return kAudioResultOk;
}
AudioEngineResult tagReaderNoSeek(CodecState*, int32_t, uint32_t, uint32_t) {
    return kAudioResultOk;
}

// Joins four bytes of seven bits each, ignoring their top bits: 00 00 02 01 gives 2 * 128 + 1 =
// 257. The result is at most 0x0FFFFFFF, so adding 10 or 20 for a header and footer cannot
// overflow 32 bits.
uint32_t synchsafe(const uint8_t* b) {
    return uint32_t(b[0] & 0x7F) << 21 | uint32_t(b[1] & 0x7F) << 14 | uint32_t(b[2] & 0x7F) << 7 |
           (b[3] & 0x7F);
}

// Turns a short read into kAudioResultFileError, whether or not the file reported its end.
// tagReaderOpen tolerates that code, so a tag that is cut off does not keep the file from the next
// codec. Other failures pass through unchanged.
AudioEngineResult readExactly(AudioEngineFile* file, void* buffer, uint32_t size) {
    uint32_t got = 0;
    AudioEngineResult result = file->read(buffer, 1, size, &got);
    if (result != kAudioResultOk && result != kAudioResultEndOfFile)
        return result;
    return got == size ? kAudioResultOk : kAudioResultFileError;
}

// Positioned just after the identifier.
AudioEngineResult parseId3v1(CodecInstance* codec) {
    static const char* const kNames[5] = {"TITLE", "ARTIST", "ALBUM", "YEAR", "COMMENT"};
    static const uint32_t kSizes[5] = {30, 30, 30, 4, 30};
    // One byte longer than the longest field and zeroed, so a field that fills all its 30 bytes
    // still ends in a zero for strlen.
    char fields[5][31] = {};
    for (int i = 0; i < 5; ++i) {
        AudioEngineResult result = readExactly(codec->file, fields[i], kSizes[i]);
        if (result != kAudioResultOk)
            return result;
    }
    // The genre is read before the first addTag, so a tag cut short adds nothing. It also brings
    // the file to the tag's end: 3 + 124 + 1 = 128 bytes.
    uint8_t genre = 0;
    AudioEngineResult result = readExactly(codec->file, &genre, 1);
    if (result != kAudioResultOk)
        return result;
    for (int i = 0; i < 5; ++i) {
        size_t length = std::strlen(fields[i]);
        // Empty fields add no tag. The length passed counts the terminating zero.
        if (length && (result = codec->addTag(kTagKindId3v1, kNames[i], fields[i], uint32_t(length + 1),
                                              kTagDataText, false)) != kAudioResultOk)
            return result;
    }
    char number[8];
    auto* comment = reinterpret_cast<const uint8_t*>(fields[4]);
    // A zero at byte 28 followed by a nonzero byte 29 marks a track number kept in the comment's
    // last byte. The comment added above has already stopped at that zero or earlier, so the
    // number does not leak into its text.
    if (comment[28] == 0 && comment[29] != 0) {
        int length = std::snprintf(number, sizeof number, "%u", unsigned(comment[29]));
        if ((result = codec->addTag(kTagKindId3v1, "TRACK", number, uint32_t(length + 1), kTagDataText,
                                    false)) != kAudioResultOk)
            return result;
    }
    int length = std::snprintf(number, sizeof number, "%u", unsigned(genre));
    return codec->addTag(kTagKindId3v1, "GENRE", number, uint32_t(length + 1), kTagDataText, false);
}

// Positioned just after the "ID3" identifier; ends at the tag's end.
AudioEngineResult parseId3v2(CodecInstance* codec) {
    AudioEngineFile* file = codec->file;
    uint32_t start = 0;
    // Three bytes past the tag's start, which is why the end below adds 7 and not the full 10
    // header bytes.
    file->tell(&start);
    uint8_t header[7];
    AudioEngineResult result = readExactly(file, header, sizeof header);
    if (result != kAudioResultOk)
        return result;
    uint32_t version = header[0] | uint32_t(header[1]) << 8;
    uint32_t size = synchsafe(header + 3);
    // This flag announces a 10-byte footer after the frames, which the stored size leaves out.
    if (header[2] & 0x10)
        size += 10;
    // For a tag at the file's start, start is 3; a size of 257 gives 3 + 257 + 7 = 267, the first
    // byte after the tag. The sum is 64-bit so that it cannot wrap.
    uint64_t end = uint64_t(start) + size + 7;
    bool wide = version > 2;
    // Versions above 2 have a four-letter name, a four-byte size and two flag bytes; older ones
    // have a three-letter name and a three-byte size.
    uint32_t frameHeader = wide ? 10 : 6;
    // The seek offset is a signed 32-bit number, so an end beyond that range is clamped, not
    // turned negative.
    auto seekEnd = [&] { return file->seek(int32_t(end > 0x7FFFFFFF ? 0x7FFFFFFF : end), kAudioSeekStart); };
    for (uint64_t consumed = 10; consumed < size;) {
        uint8_t frame[10];
        result = readExactly(file, frame, frameHeader);
        if (result != kAudioResultOk)
            return result;
        uint32_t idLength = wide ? 4 : 3;
        uint32_t payload =
            wide ? (uint32_t(frame[4]) << 24 | uint32_t(frame[5]) << 16 | uint32_t(frame[6]) << 8 | frame[7])
                 : (uint32_t(frame[3]) << 16 | uint32_t(frame[4]) << 8 | frame[5]);
        bool named = true;
        for (uint32_t i = 0; i < idLength; ++i)
            named = named && (frame[i] == 0 || (frame[i] >= 32 && frame[i] <= 127));
        // A frame that does not look like one ends the tag here (its bytes are not trusted as a size).
        if (!named || payload == 0 || payload > kId3v2LargestFrame || consumed + frameHeader + payload > size)
            break;
        auto* data = static_cast<uint8_t*>(VIREO_AUDIO_ALLOC(payload, 0));
        if (!data) {
            seekEnd();
            return kAudioResultOutOfMemory;
        }
        if (readExactly(file, data, payload) != kAudioResultOk) {
            VIREO_AUDIO_FREE(data);
            return kAudioResultOk;
        }
        char name[5] = {};
        std::memcpy(name, frame, idLength);
        if (name[0] == 'T') {
            // The first byte of a text frame names its encoding, and 0 to 3 map onto consecutive
            // text types. It must be read before the terminator is written, because in a one-byte
            // payload both are the same byte.
            int32_t type = data[0] <= 3 ? kTagDataText + data[0] : kTagDataBinary;
            data[payload - 1] = 0;
            result = codec->addTag(kTagKindId3v2, name, data + 1, payload - 1, type, false);
        } else {
            result = codec->addTag(kTagKindId3v2, name, data, payload, kTagDataBinary, false);
        }
        // The frame's buffer is freed before the result is checked, so a failed addTag does not
        // leak it.
        VIREO_AUDIO_FREE(data);
        if (result != kAudioResultOk)
            return result;
        consumed += frameHeader + payload;
    }
    return seekEnd();
}

// Here end is zero or negative: the offset from the file's end at which the already scanned tags
// begin. After one 128-byte tag it is -128, and the next round looks 256 bytes before the end.
AudioEngineResult scanTrailingTags(CodecInstance* codec) {
    AudioEngineFile* file = codec->file;
    int64_t end = 0;
    // Bounds the work on a file that ends in a long run of tags.
    for (int guard = 0; guard < 64; ++guard) {
        // The file must hold the whole tag before the part already scanned.
        if (int64_t(file->length) + end - int64_t(kId3v1Bytes) < 0 ||
            file->seek(int32_t(end - int64_t(kId3v1Bytes)), kAudioSeekEnd) != kAudioResultOk)
            return kAudioResultOk;
        uint32_t at = 0;
        file->tell(&at);
        char id[3];
        AudioEngineResult result = readExactly(file, id, 3);
        if (result != kAudioResultOk)
            return result;
        if (std::memcmp(id, "TAG", 3) == 0) {
            if ((result = parseId3v1(codec)) != kAudioResultOk)
                return result;
            if (at < kId3v1Bytes + 1)
                return kAudioResultOk;
            end -= kId3v1Bytes;
            continue;
        }
        if (int64_t(file->length) + end - 10 < 0 ||
            file->seek(int32_t(end - 10), kAudioSeekEnd) != kAudioResultOk)
            return kAudioResultOk;
        uint32_t footer = 0;
        file->tell(&footer);
        if ((result = readExactly(file, id, 3)) != kAudioResultOk)
            return result;
        if (std::memcmp(id, "3DI", 3) != 0)
            return kAudioResultOk;
        uint8_t rest[7];
        if ((result = readExactly(file, rest, 7)) != kAudioResultOk)
            return result;
        // The stored size covers neither the 10-byte header nor the 10-byte footer. With a size of
        // 257 and the footer at 990, the tag takes 277 bytes and starts at 1000 - 277 = 723.
        uint64_t tagBytes = uint64_t(synchsafe(rest + 3)) + 20;
        // Checked before the subtraction, which would wrap for a tag claiming more bytes than lie
        // before its end.
        if (tagBytes > footer + 10)
            return kAudioResultOk;
        uint32_t headerAt = uint32_t(footer + 10 - tagBytes);
        file->seek(int32_t(headerAt + 3), kAudioSeekStart);
        if ((result = parseId3v2(codec)) != kAudioResultOk)
            return result;
        end -= int64_t(tagBytes);
    }
    return kAudioResultOk;
}

AudioEngineResult scanLeadingTags(CodecInstance* codec, uint32_t* leadingEnd) {
    AudioEngineFile* file = codec->file;
    *leadingEnd = 0;
    file->seek(0, kAudioSeekStart);
    for (;;) {
        uint8_t block[16];
        uint32_t at = 0;
        file->tell(&at);
        // Fewer than 16 bytes left ends the scan without an error; the tags found so far still
        // count.
        if (readExactly(file, block, sizeof block) != kAudioResultOk)
            break;
        bool v2 = std::memcmp(block, "ID3", 3) == 0;
        if (!v2 && std::memcmp(block, "TAG", 3) != 0)
            break;
        file->seek(int32_t(at + 3), kAudioSeekStart);
        AudioEngineResult result = v2 ? parseId3v2(codec) : parseId3v1(codec);
        if (result != kAudioResultOk)
            return result;
        uint32_t next = 0;
        file->tell(&next);
        // Without progress the loop would parse the same tag forever.
        if (next <= at)
            break;
        *leadingEnd = next;
    }
    return file->seek(int32_t(*leadingEnd), kAudioSeekStart);
}

AudioEngineResult tagReaderOpen(CodecState* state, uint32_t mode, const AudioSoundCreateInfo*) {
    CodecInstance* codec = CodecInstance::fromState(state);
    codec->soundType = kCodecTypeTagReader;
    state->subsoundCount = 0;
    state->waveFormats = nullptr;
    if (mode & kSoundModeSkipTags)
        return kAudioResultUnsupportedFormat;
    AudioEngineFile* file = codec->file;
    // The trailing scan needs both seeking and a known length.
    if (!file->canSeek() || file->length < 0)
        return kAudioResultUnsupportedFormat;
    AudioEngineResult result = scanTrailingTags(codec);
    uint32_t leadingEnd = 0;
    if (result == kAudioResultOk)
        result = scanLeadingTags(codec, &leadingEnd);
    // A file error falls through to the rewind and the decline. Leading tags completed before it
    // are still skipped, since leadingEnd is updated after each one.
    if (result != kAudioResultOk && result != kAudioResultFileError)
        return result;
    if (leadingEnd) {
        uint32_t start = 0;
        file->getWindowStart(&start);
        // leadingEnd is counted from the current window's start, so that start is added to keep an
        // earlier offset.
        file->setWindow(start + leadingEnd);
    }
    result = file->seek(0, kAudioSeekStart);
    return result == kAudioResultOk ? kAudioResultUnsupportedFormat : result;
}

CodecDescription tagReaderDescription;

} // namespace

// Refills one shared static object on each call and returns a pointer to it, which the caller must
// not free. The instance size and constructor keep their defaults, as the callbacks use no members
// beyond CodecInstance's.
const CodecDescription* getTagReaderCodecDescription() {
    tagReaderDescription = CodecDescription{};
    tagReaderDescription.name = "Tag reader";
    tagReaderDescription.version = kCodecInterfaceVersion;
    tagReaderDescription.timeUnits = kPositionUnitSamples;
    tagReaderDescription.open = tagReaderOpen;
    tagReaderDescription.close = tagReaderNothing;
    tagReaderDescription.read = tagReaderNoRead;
    tagReaderDescription.setPosition = tagReaderNoSeek;
    tagReaderDescription.soundType = kCodecTypeTagReader;
    return &tagReaderDescription;
}

} // namespace vireo
