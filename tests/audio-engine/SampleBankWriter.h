/*
 * Builds whole sample banks in memory as byte vectors and does not check a description against
 * itself, so a test can state values that contradict each other. Both bank writers fill the record
 * area and the sample data first and put the header in front last, because it states sizes known
 * only then. A newer record holds the offset of its data, while an older one holds only sizes, so
 * there positions follow from the order of the sub-sounds. The Vorbis helper ends in the newer
 * writer, and the other two helpers make sample data to place in a sub-sound.
 */
#pragma once
// Writes sample banks of both layouts from the test's own description (sub-sounds with their data,
// rates, loops, names, sync points and extra chunks), so the bank tests state exactly what is stored; and
// a bank of the Vorbis packets oggenc wrote.

#include "support/OutsideAudioMedia.h"
#include "support/VorbisPackets.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vireo::test {

// ---- newer layout ----

struct BankChunkSpec {
    uint32_t type;
    std::vector<uint8_t> payload;
};

// The codes go into narrow bit fields: only the low four bits of rateCode and the low two of
// channelCode reach the bank. The name is stored only when the bank's names switch is set.
struct NewBankSubsound {
    uint32_t rateCode = 8;    // the code of 44100 Hz
    uint32_t channelCode = 0; // one channel
    uint32_t lengthPcm = 0;
    std::vector<uint8_t> data;
    std::vector<BankChunkSpec> chunks;
    std::string name;
};

struct NewBankSpec {
    uint32_t version = 1;
    int32_t format = 2;
    uint32_t flags = 0;
    // Non-zero: Vorbis setup chunks name their setup only.
    uint32_t vorbisSetupMode = 0;
    uint8_t sharingKey[16] = {};
    bool names = false;
    // Version 0 only: the 64-byte header form.
    bool longHeader = false;
    std::vector<NewBankSubsound> subsounds;
};

// The low word goes first, which the 64-bit record word relies on for its bit positions.
inline void bankPut64(std::vector<uint8_t>& out, uint64_t v) {
    appendLe32(out, uint32_t(v));
    appendLe32(out, uint32_t(v >> 32));
}

inline std::vector<uint8_t> writeNewBank(const NewBankSpec& spec) {
    std::vector<uint8_t> table;
    std::vector<uint8_t> data;
    for (const NewBankSubsound& s : spec.subsounds) {
        // Padding comes before each sub-sound rather than after it, since the record stores the
        // offset in units of 32 bytes and the division must be exact. The last sub-sound therefore
        // ends without padding.
        while (data.size() % 32)
            data.push_back(0);
        // Bit 0 tells that chunks follow, bits 1-4 hold the rate, 5-6 the channels, 7-33 the data
        // offset and 34-63 the length. With no chunks, rate code 8, channel code 0 and data at
        // byte 64, the low bits are 16 + (2 << 7) = 272. A length of 2^30 or more loses its top
        // bits.
        uint64_t word = (s.chunks.empty() ? 0 : 1) | uint64_t(s.rateCode & 15) << 1 |
                        uint64_t(s.channelCode & 3) << 5 | uint64_t(data.size() / 32) << 7 |
                        uint64_t(s.lengthPcm) << 34;
        bankPut64(table, word);
        for (size_t i = 0; i < s.chunks.size(); ++i) {
            const BankChunkSpec& c = s.chunks[i];
            // Bit 0 is set on all but the last chunk, bits 1-24 hold the payload size and the type
            // starts at bit 25, so a payload must stay below 2^24 bytes. A last chunk of type 11
            // with 16 bytes gives 0x16000020.
            uint32_t h = (i + 1 < s.chunks.size() ? 1u : 0u) | uint32_t(c.payload.size()) << 1 | c.type << 25;
            appendLe32(table, h);
            table.insert(table.end(), c.payload.begin(), c.payload.end());
        }
        data.insert(data.end(), s.data.begin(), s.data.end());
    }
    std::vector<uint8_t> names;
    if (spec.names) {
        // Offsets count from the start of the names block, so they begin past the offset table
        // itself. For the names "a" and "bc" they are 8 and 10, and the block is 13 bytes long
        // with both terminators.
        uint32_t at = uint32_t(spec.subsounds.size() * 4);
        std::vector<uint8_t> text;
        for (const NewBankSubsound& s : spec.subsounds) {
            appendLe32(names, at + uint32_t(text.size()));
            text.insert(text.end(), s.name.begin(), s.name.end());
            text.push_back(0);
        }
        names.insert(names.end(), text.begin(), text.end());
    }
    std::vector<uint8_t> out;
    appendText(out, "VSB5");
    appendLe32(out, spec.version);
    appendLe32(out, uint32_t(spec.subsounds.size()));
    appendLe32(out, uint32_t(table.size()));
    appendLe32(out, uint32_t(names.size()));
    appendLe32(out, uint32_t(data.size()));
    appendLe32(out, uint32_t(spec.format));
    appendLe32(out, spec.vorbisSetupMode);
    appendLe32(out, spec.flags);
    if (spec.longHeader)
        appendLe32(out, 0);
    // The fields so far take 36 bytes, or 40 with the extra word, so the header ends at 60 or 64
    // bytes after this value and the key.
    bankPut64(out, 0x1122334455667788ull);
    out.insert(out.end(), spec.sharingKey, spec.sharingKey + 16);
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), names.begin(), names.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// ---- older layout ----

constexpr uint32_t kLegacyFlagPcm16 = 0x10;
constexpr uint32_t kLegacyFlagPcm8 = 0x8;
constexpr uint32_t kLegacyFlagIma = 0x400000;
constexpr uint32_t kLegacyFlagMpeg = 0x200;
constexpr uint32_t kLegacyFlagVag = 0x8000;
constexpr uint32_t kLegacyFlagLoopNormal = 0x2;
constexpr uint32_t kLegacyFlagExtra = 0x80000000;
constexpr uint32_t kLegacyFlagRefused = 0x2000000;

struct LegacyBankSubsound {
    std::string name = "sound";
    uint32_t lengthPcm = 0;
    std::vector<uint8_t> data;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t flags = kLegacyFlagPcm16;
    uint32_t frequency = 22050;
    uint16_t volume = 255;
    uint16_t pan = 128;
    uint16_t priority = 128;
    uint16_t channels = 1;
    float minDistance = 1.0f;
    float maxDistance = 100.0f;
    std::vector<uint8_t> extra;
    // A record size other than 80 + extra (0xFFFF: the extended size below).
    uint32_t recordSize = 0;
    uint32_t extendedSize = 0;
};

struct LegacyBankSpec {
    uint32_t version = 0x40000;
    uint32_t flags = 0;
    bool shortRecords = false;
    uint8_t sharingKey[16] = {};
    std::vector<LegacyBankSubsound> subsounds;
};

inline void legacyAppendRecord(std::vector<uint8_t>& area, const LegacyBankSubsound& s) {
    size_t start = area.size();
    // An override changes only the stated size; the bytes written are still 80 plus the extra
    // ones.
    uint32_t size = s.recordSize ? s.recordSize : uint32_t(80 + s.extra.size());
    appendLe16(area, uint16_t(size > 0xFFFF ? 0xFFFF : size));
    char name[30] = {};
    // Shorter names are filled up with zeros, longer ones are cut, and a name of 30 characters or
    // more is stored without a terminator.
    std::memcpy(name, s.name.data(), std::min<size_t>(s.name.size(), 30));
    area.insert(area.end(), name, name + 30);
    appendLe32(area, s.lengthPcm);
    appendLe32(area, uint32_t(s.data.size()));
    appendLe32(area, s.loopStart);
    appendLe32(area, s.loopEnd);
    appendLe32(area, s.flags);
    appendLe32(area, s.frequency);
    appendLe16(area, s.volume);
    appendLe16(area, s.pan);
    appendLe16(area, s.priority);
    appendLe16(area, s.channels);
    uint32_t bits = 0;
    std::memcpy(&bits, &s.minDistance, 4);
    appendLe32(area, bits);
    std::memcpy(&bits, &s.maxDistance, 4);
    appendLe32(area, bits);
    appendLe32(area, s.extendedSize);
    appendLe16(area, 0);
    appendLe16(area, 0);
    (void)start;
    area.insert(area.end(), s.extra.begin(), s.extra.end());
}

inline std::vector<uint8_t> writeLegacyBank(const LegacyBankSpec& spec) {
    std::vector<uint8_t> area;
    std::vector<uint8_t> data;
    for (size_t i = 0; i < spec.subsounds.size(); ++i) {
        const LegacyBankSubsound& s = spec.subsounds[i];
        // With short records only the first sub-sound gets a full record; later ones store 8
        // bytes, and their other settings are ignored.
        if (spec.shortRecords && i > 0) {
            appendLe32(area, s.lengthPcm);
            appendLe32(area, uint32_t(s.data.size()));
        } else {
            legacyAppendRecord(area, s);
        }
        // A nameless sub-sound with a full record adds no data, though its record still states the
        // data's size.
        if (!spec.shortRecords && s.name.empty())
            continue;
        data.insert(data.end(), s.data.begin(), s.data.end());
        while (data.size() % 32)
            data.push_back(0);
    }
    std::vector<uint8_t> out;
    appendText(out, "VSB4");
    appendLe32(out, uint32_t(spec.subsounds.size()));
    appendLe32(out, uint32_t(area.size()));
    appendLe32(out, 0);
    appendLe32(out, spec.version);
    appendLe32(out, spec.flags | (spec.shortRecords ? 0x2u : 0u));
    // Banks below this version have a 24-byte header; from it on, these 24 bytes more make it 48.
    if (spec.version >= 0x40000) {
        bankPut64(out, 0x0102030405060708ull);
        out.insert(out.end(), spec.sharingKey, spec.sharingKey + 16);
    }
    out.insert(out.end(), area.begin(), area.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// ---- sample data ----

inline std::vector<uint8_t> pcm16Bytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    for (int16_t s : samples)
        appendLe16(out, uint16_t(s));
    return out;
}

// Seeded IMA ADPCM blocks of 36 bytes per channel in the published interleaved layout (the channels'
// 4-byte headers, then 4-byte groups per channel); step indexes stay valid.
inline std::vector<uint8_t> seededImaBlocks(uint32_t blocks, int32_t channels, uint32_t seed) {
    std::vector<uint8_t> out;
    uint32_t state = seed;
    auto next = [&state]() {
        // The arithmetic wraps modulo 2^32, and the top byte is taken because the low bits of such
        // a generator repeat after short periods.
        state = state * 1664525u + 1013904223u;
        return state >> 24;
    };
    for (uint32_t b = 0; b < blocks; ++b) {
        for (int32_t c = 0; c < channels; ++c) {
            // The starting sample lies between -8192 and 8128.
            appendLe16(out, uint16_t(int16_t((int32_t(next()) - 128) * 64)));
            // Indexes 0 to 59 stay below 88, the last entry of the IMA step table.
            out.push_back(uint8_t(next() % 60));
            out.push_back(0);
        }
        for (uint32_t i = 0; i < 32u * uint32_t(channels); ++i)
            out.push_back(uint8_t(next()));
    }
    return out;
}

// The audio packets of oggenc's f.ogg in the media folder as a stereo 44100 Hz bank's one sub-sound that
// carries its setup under setupId (lengths in four bytes of 20-byte headers, no seek table), as long as
// oggdec's decoding r.raw; empty when f.ogg holds no audio packets.
inline std::vector<uint8_t> writeVorbisPacketBank(const OutsideAudioMedia& media, uint32_t setupId) {
    std::vector<std::vector<uint8_t>> packets = oggVorbisPackets(media.bytes("f.ogg"));
    // A Vorbis stream opens with three header packets, the third being the setup, so audio starts
    // at index 3.
    if (packets.size() < 4)
        return {};
    NewBankSubsound s;
    s.channelCode = 1;
    // A stereo frame of 16-bit samples takes four bytes.
    s.lengthPcm = uint32_t(media.bytes("r.raw").size() / 4);
    for (size_t i = 3; i < packets.size(); ++i) {
        appendLe32(s.data, uint32_t(packets[i].size()));
        // Sixteen zeros complete the 20-byte header, so a packet of 100 bytes takes 120.
        s.data.resize(s.data.size() + 16, 0);
        s.data.insert(s.data.end(), packets[i].begin(), packets[i].end());
    }
    BankChunkSpec setup{11, {}};
    for (uint32_t v : {0u, setupId, 0u, uint32_t(packets[2].size())})
        appendLe32(setup.payload, v);
    setup.payload.insert(setup.payload.end(), packets[2].begin(), packets[2].end());
    s.chunks = {setup};
    NewBankSpec spec;
    spec.format = 15;
    spec.subsounds = {s};
    return writeNewBank(spec);
}

} // namespace vireo::test
