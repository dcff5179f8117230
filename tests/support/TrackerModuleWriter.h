/*
 * Turns plain structs into the bytes of a complete module file, held in memory. A test fills
 * sample, instrument and cell structs and hands them to the writer of one format, whose setters
 * only store them; bytes() then lays out the file afresh and leaves the writer unchanged. Where a
 * format stores offsets, bytes() reserves the tables and headers first and fills them in once the
 * position of the later data is known. The override fields and setters change only the stated
 * number while the real data is still written, which gives files that contradict themselves. Row,
 * channel and sample numbers index the storage directly, so callers must keep them in range.
 */
#pragma once
// Small tracker modules written byte by byte from the formats' public layouts, for the module codec
// tests and the fuzz seeds: Amiga MOD files (31 sample headers, a 128-entry order list, the channel tag,
// 4-byte cells; big-endian lengths in words), Scream Tracker 3 files (a header with parapointers in
// 16-byte units, 80-byte instruments, packed patterns, unsigned sample data) and extended modules (a
// header with the order table, packed patterns of any row count, instruments with keymaps, envelopes and
// delta-coded samples) and Impulse Tracker files (a header with offset tables, 554-byte instruments with
// keyboards and three envelopes, 80-byte sample headers, packed patterns with per-channel masks).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vireo::test {

// A looping sine of periods periods of periodSamples samples each (signed 8-bit, amplitude 0-127).
inline std::vector<int8_t> trackerSine8(uint32_t periodSamples, uint32_t periods, double amplitude = 120.0) {
    // The buffer holds whole periods, so a loop over all of it joins end to start without a step.
    // A zero for either count gives an empty vector, and the loop below never runs.
    std::vector<int8_t> out(size_t(periodSamples) * periods);
    // The phase comes from the position within one period, not from the running index, so every
    // period has identical bytes. With periodSamples 32, sample 8 is a quarter turn and gives 120
    // at the default amplitude, and so does sample 40.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] =
            int8_t(std::lrint(amplitude * std::sin(2.0 * M_PI * double(i % periodSamples) / periodSamples)));
    return out;
}

// ---- MOD ----

struct ModSample {
    // Signed frames, written in pairs because the header counts words: 5 frames give a stored
    // length of 2 and 4 bytes of data.
    std::vector<int8_t> data;
    uint8_t finetune = 0;
    uint8_t volume = 64;
    // In 16-bit words, as stored; a loop length of 0 or 1 word means no loop.
    uint16_t loopStartWords = 0;
    uint16_t loopLengthWords = 0;
    // When set, the stored length in words (else data.size() / 2).
    int32_t lengthWordsOverride = -1;
};

// One pattern cell before packing. The file has room for 12 bits of period and 4 bits of effect,
// so higher bits are masked off; a default cell packs to four zero bytes.
struct ModCell {
    uint16_t period = 0;
    uint8_t instrument = 0;
    uint8_t effect = 0;
    uint8_t parameter = 0;
};

// Writes the header, then the patterns, then the data of all 31 sample slots with nothing between
// them. The format stores no offsets: a reader finds the samples by counting patterns and adding
// up the stated lengths, so one wrong length shifts every later sample.
class ModWriter {
public:
    // The tag is stored as given and is not derived from the channel count, so a count other than
    // 4 needs its matching tag passed along with it. Only the first 4 characters are written.
    explicit ModWriter(int32_t channels = 4, std::string tag = "M.K.")
        : channels_(channels), tag_(std::move(tag)) {}

    void setTitle(const std::string& title) { title_ = title; }
    // 1-based instrument number.
    void setSample(int32_t number, ModSample sample) { samples_[size_t(number - 1)] = std::move(sample); }
    // The list also decides how many patterns are written, so a pattern filled with setCell is
    // left out unless its number is at or below the highest entry here.
    void setOrders(std::vector<uint8_t> orders) { orders_ = std::move(orders); }
    void setCell(int32_t pattern, int32_t row, int32_t channel, ModCell cell) {
        ensurePattern(pattern);
        // Cells lie row after row: with 4 channels, row 2 and channel 1 give index 2 * 4 + 1 = 9.
        // The row must be 0-63 and the channel below the count given at construction.
        cells_[size_t(pattern)][size_t(row * channels_ + channel)] = cell;
    }
    // Adds empty patterns of 64 rows up to and including this number. Existing patterns keep their
    // cells, so repeated calls do no harm.
    void ensurePattern(int32_t pattern) {
        while (int32_t(cells_.size()) <= pattern)
            cells_.emplace_back(size_t(64 * channels_));
    }
    // Patterns written = the highest order entry + 1 (the reader's count); extra ones are dropped.
    std::vector<uint8_t> bytes() const {
        // 1084 is 20 for the title, 31 * 30 for the sample headers, 1 + 1 + 128 for the order
        // count, the byte after it and the order list, and 4 for the tag. The zero fill pads short
        // names and unused order entries.
        std::vector<uint8_t> out(1084, 0);
        std::memcpy(out.data(), title_.data(), std::min<size_t>(title_.size(), 20));
        for (int i = 0; i < 31; ++i) {
            const ModSample& s = samples_[size_t(i)];
            uint8_t* h = &out[20 + size_t(i) * 30];
            std::string name = "sample " + std::to_string(i + 1);
            std::memcpy(h, name.data(), name.size());
            // An override changes only this header field; the data below is still written in full.
            // The stated length can therefore run past the end of the file or stop short of the
            // real data.
            uint32_t words =
                s.lengthWordsOverride >= 0 ? uint32_t(s.lengthWordsOverride) : uint32_t(s.data.size() / 2);
            putBe16(h + 22, uint16_t(words));
            h[24] = s.finetune;
            h[25] = s.volume;
            putBe16(h + 26, s.loopStartWords);
            putBe16(h + 28, s.loopLengthWords);
        }
        out[950] = uint8_t(orders_.size());
        out[951] = 127;
        int32_t highest = 0;
        // Only the first 128 entries fit the list, and only those count towards the highest
        // pattern number.
        for (size_t i = 0; i < orders_.size() && i < 128; ++i) {
            out[952 + i] = orders_[i];
            highest = std::max<int32_t>(highest, orders_[i]);
        }
        std::memcpy(&out[1080], tag_.data(), std::min<size_t>(tag_.size(), 4));
        for (int32_t p = 0; p <= highest; ++p) {
            for (int32_t c = 0; c < 64 * channels_; ++c) {
                // A pattern that the orders name but nobody filled is written as empty cells, so
                // the number of patterns in the file still matches what a reader derives from the
                // order list.
                ModCell cell = p < int32_t(cells_.size()) ? cells_[size_t(p)][size_t(c)] : ModCell{};
                // The instrument number is split: its high nibble shares the first byte with the
                // top period bits, its low nibble shares the third with the effect. Instrument
                // 0x12, period 0x1AC, effect 0xC and parameter 0x20 become 11 AC 2C 20.
                out.push_back(uint8_t((cell.instrument & 0xF0) | ((cell.period >> 8) & 0x0F)));
                out.push_back(uint8_t(cell.period & 0xFF));
                out.push_back(uint8_t(((cell.instrument & 0x0F) << 4) | (cell.effect & 0x0F)));
                out.push_back(cell.parameter);
            }
        }
        // Slots are written in number order, and unset ones add nothing. Rounding down to an even
        // count keeps the bytes in step with the length in words above.
        for (const ModSample& s : samples_)
            for (size_t k = 0; k < (s.data.size() / 2) * 2; ++k)
                out.push_back(uint8_t(s.data[k]));
        return out;
    }
    // Where the pattern data starts and how long each pattern is.
    static constexpr size_t kPatternStart = 1084;
    // 4 bytes per cell, so 1024 for 4 channels. Pattern p starts at kPatternStart + p *
    // patternBytes(), which lets a test find or cut a given pattern.
    size_t patternBytes() const { return size_t(64 * channels_ * 4); }

private:
    static void putBe16(uint8_t* at, uint16_t value) {
        at[0] = uint8_t(value >> 8);
        at[1] = uint8_t(value);
    }
    int32_t channels_;
    std::string tag_;
    std::string title_ = "vireo test";
    ModSample samples_[31];
    // A single entry naming pattern 0, so a writer with nothing set still produces one empty
    // pattern.
    std::vector<uint8_t> orders_{0};
    std::vector<std::vector<ModCell>> cells_;
};

// ---- S3M ----

struct S3mSample {
    // Signed 8-bit frames (for stereo: all left, then all right); stored unsigned.
    std::vector<int8_t> data;
    // When set, data holds both halves, so the frame count in the header is data.size() / 2.
    bool stereo = false;
    bool loop = false;
    uint32_t loopBegin = 0;
    uint32_t loopEnd = 0;
    uint8_t volume = 64;
    uint16_t c2Rate = 8363;
    // When set, the stored length in frames (else the data's frames).
    int64_t lengthOverride = -1;
    // When set, the stored sample parapointer (else where the data is written).
    int64_t dataPointerOverride = -1;
};

// One cell of a pattern. A field left at its default takes no space in the packed data, and a cell
// with all defaults is skipped entirely.
struct S3mCell {
    // 0 none; else the S3M note byte (octave << 4 | semitone), 254 note off.
    uint8_t note = 0;
    // This flag, not the value of note, decides whether a note is written, because 0 is also a
    // valid note byte.
    bool hasNote = false;
    uint8_t instrument = 0;
    // Negative means no volume in the cell; 0 is written as a real volume of 0.
    int32_t volume = -1;
    // When this is 0 the parameter is dropped too, since both are stored under the same flag.
    uint8_t effect = 0; // letter number, A = 1
    uint8_t parameter = 0;
};

// Writes the header, orders, pointer tables and optional pan table, then the sample headers, the
// patterns and the sample data. Each pointed-to block starts on a 16-byte boundary, because a
// parapointer can express nothing finer.
class S3mWriter {
public:
    // channelSettings: one byte per file channel (0-7 left, 8-15 right, 255 off).
    explicit S3mWriter(std::vector<uint8_t> channelSettings = {0, 8, 1, 9})
        : settings_(std::move(channelSettings)) {
        // The header always has 32 channel bytes: missing ones become 255 (off) and extra ones are
        // cut.
        settings_.resize(32, 255);
    }
    void setOrders(std::vector<uint8_t> orders) { orders_ = std::move(orders); }
    // The order of calls gives the numbering: cells refer to the first sample added as instrument
    // 1, since 0 means none.
    void addSample(S3mSample sample) { samples_.push_back(std::move(sample)); }
    void setSpeedTempo(uint8_t speed, uint8_t tempo) {
        speed_ = speed;
        tempo_ = tempo;
    }
    void setMasterVolume(uint8_t value) { master_ = value; }
    void setGlobalVolume(uint8_t value) { global_ = value; }
    void setVersion(uint16_t value) { version_ = value; }
    void setFlags(uint16_t value) { flags_ = value; }
    void setPanTable(std::vector<uint8_t> table) { panTable_ = std::move(table); }
    // File channel index.
    void setCell(int32_t pattern, int32_t row, int32_t channel, S3mCell cell) {
        while (int32_t(patterns_.size()) <= pattern)
            patterns_.emplace_back(64 * 32);
        // Every pattern has 32 channels in memory however many are switched on, so row 1 and
        // channel 3 give index 35.
        patterns_[size_t(pattern)][size_t(row * 32 + channel)] = cell;
    }
    // When set, a pattern's parapointer is this value instead of its place.
    void setPatternPointerOverride(int32_t pattern, uint16_t value) {
        // Entries up to the given pattern are filled with -1, meaning no override; growing with
        // max keeps a later call for a lower pattern from cutting the list. A value of 0 is a real
        // override.
        patternPointerOverride_.resize(std::max<size_t>(patternPointerOverride_.size(), size_t(pattern) + 1),
                                       -1);
        patternPointerOverride_[size_t(pattern)] = value;
    }

    std::vector<uint8_t> bytes() const {
        // 64 bytes of fields followed by the 32 channel settings. Fields not set below stay 0.
        std::vector<uint8_t> out(96, 0);
        std::memcpy(out.data(), "vireo s3m", 9);
        out[28] = 0x1A;
        out[29] = 16;
        putLe16(&out[32], uint16_t(orders_.size()));
        putLe16(&out[34], uint16_t(samples_.size()));
        putLe16(&out[36], uint16_t(patterns_.size()));
        putLe16(&out[38], flags_);
        putLe16(&out[40], version_);
        putLe16(&out[42], 2);
        std::memcpy(&out[44], "SCRM", 4);
        out[48] = global_;
        out[49] = speed_;
        out[50] = tempo_;
        out[51] = master_;
        // 252 announces the pan table that is inserted after the pointers below. The two
        // conditions must stay the same, or a reader would look for a table that is not there.
        out[53] = panTable_.empty() ? 0 : 252;
        for (int i = 0; i < 32; ++i)
            out[64 + size_t(i)] = settings_[size_t(i)];
        out.insert(out.end(), orders_.begin(), orders_.end());
        // Sample pointers come first, then pattern pointers, all zero until their targets are
        // placed. The position is kept as an index because out moves in memory as it grows.
        size_t pointerAt = out.size();
        out.resize(out.size() + 2 * (samples_.size() + patterns_.size()), 0);
        if (!panTable_.empty()) {
            std::vector<uint8_t> table = panTable_;
            table.resize(32, 0);
            out.insert(out.end(), table.begin(), table.end());
        }
        // Sample headers are only reserved in this pass. They hold the address of the sample data,
        // which is not known until the patterns have been written.
        std::vector<size_t> headerAt;
        for (size_t i = 0; i < samples_.size(); ++i) {
            align(out);
            headerAt.push_back(out.size());
            // With one order, one sample, one pattern and no pan table, the tables end at byte 96
            // + 1 + 4 = 101; aligning gives 112, so the stored pointer is 7.
            putLe16(&out[pointerAt + 2 * i], uint16_t(out.size() / 16));
            out.resize(out.size() + 80, 0);
        }
        for (size_t p = 0; p < patterns_.size(); ++p) {
            align(out);
            uint16_t pointer = uint16_t(out.size() / 16);
            // The pattern is still written at its own place; only the stored pointer is replaced.
            if (p < patternPointerOverride_.size() && patternPointerOverride_[p] >= 0)
                pointer = uint16_t(patternPointerOverride_[p]);
            putLe16(&out[pointerAt + 2 * (samples_.size() + p)], pointer);
            std::vector<uint8_t> packed;
            for (int r = 0; r < 64; ++r) {
                for (int c = 0; c < 32; ++c) {
                    const S3mCell& cell = patterns_[p][size_t(r * 32 + c)];
                    // The low five bits carry the channel and the top three say which fields
                    // follow. A note with a volume on channel 2 gives 0x62, followed by note,
                    // instrument and volume.
                    uint8_t what = uint8_t(c);
                    if (cell.hasNote || cell.instrument)
                        what |= 0x20;
                    if (cell.volume >= 0)
                        what |= 0x40;
                    if (cell.effect)
                        what |= 0x80;
                    // No flag was added, so the cell is empty. It must be skipped: on channel 0
                    // its byte would be 0, which ends the row.
                    if (what == uint8_t(c))
                        continue;
                    packed.push_back(what);
                    if (what & 0x20) {
                        // Note and instrument share one flag and are always stored together, so an
                        // instrument without a note needs 255 in the note's place.
                        packed.push_back(cell.hasNote ? cell.note : 255);
                        packed.push_back(cell.instrument);
                    }
                    if (what & 0x40)
                        packed.push_back(uint8_t(cell.volume));
                    if (what & 0x80) {
                        packed.push_back(cell.effect);
                        packed.push_back(cell.parameter);
                    }
                }
                // Ends the row, including rows without any cell; a reader counts 64 of these.
                packed.push_back(0);
            }
            size_t at = out.size();
            out.resize(at + 2);
            // The stated length includes its own two bytes, unlike the lengths in the XM and IT
            // pattern headers below.
            putLe16(&out[at], uint16_t(packed.size() + 2));
            out.insert(out.end(), packed.begin(), packed.end());
        }
        for (size_t i = 0; i < samples_.size(); ++i) {
            const S3mSample& s = samples_[i];
            align(out);
            size_t dataAt = out.size();
            // Flipping the top bit turns signed into unsigned: -128 becomes 0, 0 becomes 128 and
            // 127 becomes 255.
            for (int8_t v : s.data)
                out.push_back(uint8_t(v) ^ 0x80);
            // Taken only now, after the data has been appended, because growing out can move it
            // and would leave an earlier pointer dangling.
            uint8_t* h = &out[headerAt[i]];
            h[0] = 1;
            int64_t pointer = s.dataPointerOverride >= 0 ? s.dataPointerOverride : int64_t(dataAt / 16);
            // The pointer has 24 bits, stored with the high byte first and then the low word in
            // little-endian order. Data at byte 0x123450 has the pointer 0x12345, stored as 01 45
            // 23.
            h[13] = uint8_t(pointer >> 16);
            putLe16(h + 14, uint16_t(pointer));
            uint32_t frames = uint32_t(s.stereo ? s.data.size() / 2 : s.data.size());
            putLe32(h + 16, s.lengthOverride >= 0 ? uint32_t(s.lengthOverride) : frames);
            putLe32(h + 20, s.loopBegin);
            putLe32(h + 24, s.loopEnd);
            h[28] = s.volume;
            h[31] = uint8_t((s.loop ? 1 : 0) | (s.stereo ? 2 : 0));
            putLe16(h + 32, s.c2Rate);
            std::memcpy(h + 48, "s3m sample", 10);
            std::memcpy(h + 76, "SCRS", 4);
        }
        return out;
    }

private:
    // Pads with zeros to the next multiple of 16; a size of 101 becomes 112, while 112 stays as it
    // is.
    static void align(std::vector<uint8_t>& out) { out.resize((out.size() + 15) / 16 * 16, 0); }
    static void putLe16(uint8_t* at, uint16_t value) {
        at[0] = uint8_t(value);
        at[1] = uint8_t(value >> 8);
    }
    static void putLe32(uint8_t* at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            at[i] = uint8_t(value >> (8 * i));
    }
    std::vector<uint8_t> settings_;
    std::vector<uint8_t> orders_{0};
    std::vector<S3mSample> samples_;
    std::vector<std::vector<S3mCell>> patterns_;
    // -1 marks no override, so the type has to be wider than the 16-bit pointers it holds.
    std::vector<int32_t> patternPointerOverride_;
    std::vector<uint8_t> panTable_;
    uint8_t speed_ = 6;
    uint8_t tempo_ = 125;
    uint8_t master_ = 0xB0;
    uint8_t global_ = 64;
    uint16_t version_ = 0x1320;
    uint16_t flags_ = 0;
};

// ---- XM ----

struct XmSample {
    std::vector<int8_t> data; // 8-bit frames (or, with wide, the 16-bit frames' values / 256)
    bool wide = false;
    uint8_t loopType = 0;   // 0 none, 1 forward, 2 ping-pong
    uint32_t loopStart = 0; // frames
    uint32_t loopLength = 0;
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t pan = 128;
    int8_t relativeNote = 0;
};

// One pattern cell. Zero means absent for each field, and zero fields are left out of the packed
// data.
struct XmCell {
    uint8_t note = 0; // 1-96, 97 key off
    uint8_t instrument = 0;
    uint8_t volume = 0;
    uint8_t effect = 0;
    uint8_t parameter = 0;
};

// An XM envelope: up to 12 (tick, value) points; type bits 1 on, 2 sustain, 4 loop.
struct XmEnvelope {
    std::vector<std::pair<uint16_t, uint16_t>> points;
    uint8_t type = 0;
    uint8_t sustain = 0;
    uint8_t loopStart = 0;
    uint8_t loopEnd = 0;
};

// What an XM instrument has beyond its samples and keymap.
struct XmInstrumentFields {
    XmEnvelope volume;
    XmEnvelope pan;
    uint8_t vibratoType = 0;
    uint8_t vibratoSweep = 0;
    uint8_t vibratoDepth = 0;
    uint8_t vibratoRate = 0;
    uint16_t fadeout = 0;
};

// Writes the header with its order table, then the patterns, then each instrument with its sample
// headers and data. Nothing is addressed by offset; a reader steps from block to block by the
// stated sizes, so a wrong size throws off everything after it.
class XmWriter {
public:
    // Both counts are fixed here because they set the size and indexing of the cell storage. Every
    // pattern of one writer has the same number of rows.
    explicit XmWriter(int32_t channels = 4, int32_t rows = 64) : channels_(channels), rows_(rows) {}
    void setLinear(bool linear) { linear_ = linear; }
    void setSpeedTempo(uint16_t speed, uint16_t tempo) {
        speed_ = speed;
        tempo_ = tempo;
    }
    void setOrders(std::vector<uint8_t> orders) { orders_ = std::move(orders); }
    // An instrument of these samples; every note plays sample keyTo (default 0).
    void addInstrument(std::vector<XmSample> samples, std::vector<uint8_t> keymap = {},
                       XmInstrumentFields fields = {}) {
        // Exactly 96 entries, one per note, so the fields after the keymap keep their offsets.
        // Missing entries become 0, the instrument's first sample.
        keymap.resize(96, 0);
        instruments_.push_back({std::move(samples), std::move(keymap), std::move(fields)});
    }
    void setCell(int32_t pattern, int32_t row, int32_t channel, XmCell cell) {
        ensurePattern(pattern);
        cells_[size_t(pattern)][size_t(row * channels_ + channel)] = cell;
    }
    void ensurePattern(int32_t pattern) {
        while (int32_t(cells_.size()) <= pattern)
            cells_.emplace_back(size_t(rows_ * channels_));
    }

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out;
        put(out, "Extended Module: ", 17);
        put(out, "vireo xm", 20);
        out.push_back(0x1A);
        put(out, "vireo", 20);
        le16(out, 0x0104);
        // The size is counted from this field itself: 4 for the field, eight 16-bit values and the
        // 256-byte order table make 4 + 16 + 256 = 276.
        le32(out, 276);
        le16(out, uint16_t(orders_.size()));
        le16(out, 0);
        le16(out, uint16_t(channels_));
        le16(out, uint16_t(cells_.size()));
        le16(out, uint16_t(instruments_.size()));
        le16(out, linear_ ? 1 : 0);
        le16(out, speed_);
        le16(out, tempo_);
        // The table always takes 256 bytes, whatever number of orders was stated above. Resizing a
        // copy keeps the method const.
        std::vector<uint8_t> orders = orders_;
        orders.resize(256, 0);
        out.insert(out.end(), orders.begin(), orders.end());
        for (const auto& pattern : cells_) {
            std::vector<uint8_t> packed;
            for (const XmCell& cell : pattern) {
                uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.parameter};
                // Bit 7 marks the byte as a mask and not a note, and bits 0-4 say which fields
                // follow. Note 49 with instrument 1 gives 83 31 01, and an empty cell is the
                // single byte 80.
                uint8_t flags = 0x80;
                for (int f = 0; f < 5; ++f)
                    if (fields[f])
                        flags |= uint8_t(1 << f);
                packed.push_back(flags);
                for (int f = 0; f < 5; ++f)
                    if (fields[f])
                        packed.push_back(fields[f]);
            }
            // The pattern header is 9 bytes: this length, the packing type, the row count and the
            // packed size (4 + 1 + 2 + 2). The packed size does not include the header.
            le32(out, 9);
            out.push_back(0);
            le16(out, uint16_t(rows_));
            le16(out, uint16_t(packed.size()));
            out.insert(out.end(), packed.begin(), packed.end());
        }
        for (const auto& [samples, keymap, fields] : instruments_) {
            // The offsets written through h below are relative to this point, the start of the
            // instrument's 263-byte header.
            size_t start = out.size();
            le32(out, 263);
            put(out, "instrument", 22);
            out.push_back(0);
            le16(out, uint16_t(samples.size()));
            le32(out, 40);
            out.insert(out.end(), keymap.begin(), keymap.end());
            // The appended fields and the keymap fill the first 129 bytes (4 + 22 + 1 + 2 + 4 +
            // 96). The rest is zeroed here and then set by offset. The resize must come before h
            // is taken, since it can move the buffer.
            out.resize(start + 263, 0);
            uint8_t* h = &out[start];
            const XmEnvelope* envelopes[2] = {&fields.volume, &fields.pan};
            // The volume envelope is written first, then pan. Their points lie 48 bytes apart,
            // their sustain and loop bytes 3 apart and their counts and types 1 apart, hence the
            // different factors of e.
            for (int e = 0; e < 2; ++e) {
                const XmEnvelope& envelope = *envelopes[e];
                // 12 points of 4 bytes fill the 48 bytes of one envelope; a thirteenth would
                // overwrite the next envelope or the counts.
                for (size_t n = 0; n < envelope.points.size() && n < 12; ++n) {
                    putLe16(h + 129 + e * 48 + n * 4, envelope.points[n].first);
                    putLe16(h + 129 + e * 48 + n * 4 + 2, envelope.points[n].second);
                }
                h[225 + e] = uint8_t(envelope.points.size());
                h[227 + e * 3] = envelope.sustain;
                h[228 + e * 3] = envelope.loopStart;
                h[229 + e * 3] = envelope.loopEnd;
                h[233 + e] = envelope.type;
            }
            h[235] = fields.vibratoType;
            h[236] = fields.vibratoSweep;
            h[237] = fields.vibratoDepth;
            h[238] = fields.vibratoRate;
            putLe16(h + 239, fields.fadeout);
            for (const XmSample& s : samples) {
                uint32_t width = s.wide ? 2 : 1;
                // Length and loop are stored in bytes, while the struct counts frames: 100 wide
                // frames give a stored length of 200.
                le32(out, uint32_t(s.data.size()) * width);
                le32(out, s.loopStart * width);
                le32(out, s.loopLength * width);
                out.push_back(s.volume);
                out.push_back(uint8_t(s.finetune));
                out.push_back(uint8_t(s.loopType | (s.wide ? 0x10 : 0)));
                out.push_back(s.pan);
                out.push_back(uint8_t(s.relativeNote));
                out.push_back(0);
                put(out, "sample", 22);
            }
            // All sample headers of the instrument come before any of its data, so a second pass
            // over the same samples is needed.
            for (const XmSample& s : samples) {
                // Every sample starts from 0 again, so its first delta is the first value itself.
                int32_t previous = 0;
                for (int8_t v : s.data) {
                    int32_t value = s.wide ? v * 256 : v;
                    // The difference may exceed the stored width and is cut to it; the reader's
                    // sum wraps back. For 8-bit values 100 then -100, the delta -200 is stored as
                    // 56, and 100 + 56 = 156 reads as -100.
                    int32_t delta = value - previous;
                    previous = value;
                    if (s.wide)
                        le16(out, uint16_t(delta));
                    else
                        out.push_back(uint8_t(delta));
                }
            }
        }
        return out;
    }

private:
    // Writes text into a field of exactly size bytes: longer text is cut and shorter text is
    // padded with zeros. A text that fills the field gets no terminator.
    static void put(std::vector<uint8_t>& out, const char* text, size_t size) {
        size_t length = std::min(std::strlen(text), size);
        out.insert(out.end(), text, text + length);
        out.resize(out.size() + size - length, 0);
    }
    static void le16(std::vector<uint8_t>& out, uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }
    static void le32(std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    }
    static void putLe16(uint8_t* at, uint16_t v) {
        at[0] = uint8_t(v);
        at[1] = uint8_t(v >> 8);
    }
    // The member order matters: addInstrument fills it by position, and bytes() unpacks it by
    // position.
    struct Instrument {
        std::vector<XmSample> samples;
        std::vector<uint8_t> keymap;
        XmInstrumentFields fields;
    };
    int32_t channels_;
    int32_t rows_;
    bool linear_ = true;
    uint16_t speed_ = 6;
    uint16_t tempo_ = 125;
    std::vector<uint8_t> orders_{0};
    std::vector<Instrument> instruments_;
    std::vector<std::vector<XmCell>> cells_;
};

// ---- IT ----

// Codes of one compressed IT sample block, least significant bit first.
class ItBlockWriter {
public:
    // Appends the low bits of value, opening a new byte at each multiple of 8, so codes run across
    // byte borders. Putting 0x0A and then 0xFD, 9 bits each, gives 0A FA 01.
    void put(uint32_t value, uint32_t bits) {
        for (uint32_t i = 0; i < bits; ++i) {
            if (bitCount_ % 8 == 0)
                data_.push_back(0);
            if (value >> i & 1)
                data_.back() |= uint8_t(1u << (bitCount_ % 8));
            bitCount_ += 1;
        }
    }
    // The block with its length, appended to out.
    void finish(std::vector<uint8_t>& out) {
        // The length is 16 bits, low byte first, and does not count itself.
        out.push_back(uint8_t(data_.size()));
        out.push_back(uint8_t(data_.size() >> 8));
        out.insert(out.end(), data_.begin(), data_.end());
        // Clearing both lets the same writer start another block on a byte boundary.
        data_.clear();
        bitCount_ = 0;
    }

private:
    std::vector<uint8_t> data_;
    uint32_t bitCount_ = 0;
};

// 8-bit frames compressed with single deltas, every delta a full-width (9-bit) code, 0x8000 to a block.
inline std::vector<uint8_t> itCompress8(const std::vector<int8_t>& frames) {
    std::vector<uint8_t> out;
    for (size_t start = 0; start < frames.size(); start += 0x8000) {
        // Each block gets its own writer and starts from 0, so a reader can decode it without the
        // one before. A full block has 0x8000 * 9 / 8 = 36864 bytes, which fits the 16-bit length.
        ItBlockWriter writer;
        int8_t previous = 0;
        for (size_t i = start; i < std::min(frames.size(), start + 0x8000); ++i) {
            // The delta wraps to 8 bits and goes through uint8_t, so the ninth bit is always 0.
            // Frames 10 and 7 give the codes 10 and 253, the latter standing for -3.
            writer.put(uint8_t(int8_t(frames[i] - previous)), 9);
            previous = frames[i];
        }
        writer.finish(out);
    }
    return out;
}

struct ItSample {
    // Signed frames (8-bit, or with wide the 16-bit values / 256); stereo: all left, then all right.
    std::vector<int8_t> data;
    bool wide = false;
    bool stereo = false;
    bool loop = false;
    // Sets its own header bit and does not imply loop, so a ping-pong loop needs both.
    bool pingPong = false;
    uint32_t loopBegin = 0;
    uint32_t loopEnd = 0;
    uint8_t volume = 64;
    uint8_t globalVolume = 64;
    uint32_t speed = 8363;
    // Bit 7 set: the sample's pan (0-64) is used.
    uint8_t defaultPan = 0;
    uint8_t vibratoSpeed = 0;
    uint8_t vibratoDepth = 0;
    uint8_t vibratoRate = 0;
    uint8_t vibratoType = 0;
    bool storedSigned = true;
    // When not empty, written in place of the data with the compressed flag (and the length of data's
    // frames, or lengthOverride).
    std::vector<uint8_t> compressed;
    // Only sets the header bit. itCompress8 makes single deltas, so its output belongs with false
    // here.
    bool doubleDelta = false;
    int64_t lengthOverride = -1;
    // When not negative, the stored file offset of the data; the data itself is still written at
    // its usual place.
    int64_t dataOffsetOverride = -1;
};

// An IT envelope: file flags (1 on, 2 loop, 4 sustain loop, 8 carry, 0x80 filter), nodes of (value, tick).
struct ItEnvelope {
    uint8_t flags = 0;
    std::vector<std::pair<int8_t, uint16_t>> nodes;
    uint8_t loopStart = 0;
    uint8_t loopEnd = 0;
    uint8_t sustainStart = 0;
    uint8_t sustainEnd = 0;
};

struct ItInstrumentSpec {
    uint8_t newNoteAction = 0;
    uint8_t duplicateCheckType = 0;
    uint8_t duplicateCheckAction = 0;
    uint16_t fadeout = 0;
    int8_t pitchPanSeparation = 0;
    uint8_t pitchPanCentre = 60;
    uint8_t globalVolume = 128;
    uint8_t defaultPan = 0x80; // bit 7: not used
    // Every note plays this 1-based sample at its own note, unless keyboard is given (120 pairs).
    uint8_t sample = 1;
    // Pairs of (note to play, 1-based sample), indexed by the note in the pattern. With fewer than
    // 120 pairs, the remaining notes use the default mapping.
    std::vector<std::pair<uint8_t, uint8_t>> keyboard;
    // Bit 7 of the cutoff turns the resonant filter on.
    uint8_t filterCutoff = 0x7F;
    uint8_t filterResonance = 0;
    // Bit 7 set: the low bits name the plug-in slot (from 1) the instrument plays through.
    uint8_t midiChannel = 0;
    ItEnvelope volume;
    ItEnvelope pan;
    ItEnvelope pitch;
};

// One pattern cell. Note and volume use -1 for absent because 0 is a valid value for both;
// instrument and command use 0.
struct ItCell {
    int32_t note = -1; // 0-119, 254 note cut, 255 note off
    uint8_t instrument = 0;
    int32_t volume = -1; // the file's volume column value
    uint8_t command = 0; // letter number, A = 1
    uint8_t parameter = 0;
};

// Header bits for ItWriter::setFlags, to be combined with |. The setter replaces the whole value,
// so the default linear bit is lost unless passed again, and adding instruments does not set
// kItWriterInstruments by itself.
constexpr uint16_t kItWriterInstruments = 0x0004;
constexpr uint16_t kItWriterLinear = 0x0008;
constexpr uint16_t kItWriterOldEffects = 0x0010;
constexpr uint16_t kItWriterExtendedFilterRange = 0x1000;

// A plug-in slot chunk: the slot (0-49), the plug-in's identifier, its parameters (stored as floats after
// their byte length), the slot's flags (1 master insert, 2 bypassed) and its output routing byte.
struct ItPluginChunk {
    int32_t slot = 0;
    std::string identifier;
    std::vector<float> parameters;
    uint32_t flags = 0;
    uint8_t output = 0;
    // When set, the parameter block's stated length (else the parameters' bytes).
    int64_t statedBytes = -1;
};

// Writes the header, orders and offset tables, then the extension data and message, the
// instruments, the sample headers, the patterns and the sample data. The tables hold absolute byte
// offsets, so no block needs aligning.
class ItWriter {
public:
    explicit ItWriter(int32_t rows = 64) : rows_(rows) {
        pans_.assign(64, 32);
        volumes_.assign(64, 64);
    }
    void setFlags(uint16_t flags) { flags_ = flags; }
    void setCompatibleVersion(uint16_t version) { compatible_ = version; }
    void setSpeedTempo(uint8_t speed, uint8_t tempo) {
        speed_ = speed;
        tempo_ = tempo;
    }
    void setGlobalVolume(uint8_t value) { global_ = value; }
    void setMixVolume(uint8_t value) { mix_ = value; }
    void setChannelPan(int32_t channel, uint8_t pan) { pans_[size_t(channel)] = pan; }
    void setChannelVolume(int32_t channel, uint8_t volume) { volumes_[size_t(channel)] = volume; }
    void setOrders(std::vector<uint8_t> orders) { orders_ = std::move(orders); }
    void setMessage(std::string message) { message_ = std::move(message); }
    // Extension data between the offset tables and the message: edit history entries, the embedded MIDI
    // configuration (with its header flag), the two name chunks, the channels' plug-in slots (from 1) and
    // plug-in slot chunks. extraChunk is appended raw after them (damaged chunks).
    void setEditHistory(uint16_t entries) { editHistory_ = entries; }
    void setEmbeddedMidi(bool on) { midi_ = on; }
    void setNameChunks(bool on) { nameChunks_ = on; }
    void setChannelPlugins(std::vector<uint32_t> slots) { channelPlugins_ = std::move(slots); }
    void addPlugin(ItPluginChunk plugin) { plugins_.push_back(std::move(plugin)); }
    void setExtraChunk(std::vector<uint8_t> bytes) { extraChunk_ = std::move(bytes); }
    void addSample(ItSample sample) { samples_.push_back(std::move(sample)); }
    void addInstrument(ItInstrumentSpec instrument) { instruments_.push_back(std::move(instrument)); }
    void setCell(int32_t pattern, int32_t row, int32_t channel, ItCell cell) {
        ensurePattern(pattern);
        // Cells always have 64 channels per row, so the row must be below the count given at
        // construction and the channel below 64.
        patterns_[size_t(pattern)].cells[size_t(row * 64 + channel)] = cell;
    }
    void ensurePattern(int32_t pattern) {
        while (int32_t(patterns_.size()) <= pattern)
            patterns_.push_back(Pattern{rows_, std::vector<ItCell>(size_t(rows_) * 64), {}});
    }
    // The pattern's packed data as given (its row count stays).
    void setPackedPattern(int32_t pattern, std::vector<uint8_t> packed) {
        ensurePattern(pattern);
        // Takes the place of the cells when the file is written. An empty vector means not given,
        // so passing one goes back to packing the cells.
        patterns_[size_t(pattern)].packed = std::move(packed);
    }
    // When set, the stored pattern offset (0 makes the pattern empty).
    void setPatternOffsetOverride(int32_t pattern, uint32_t offset) {
        patternOffsetOverride_.resize(std::max<size_t>(patternOffsetOverride_.size(), size_t(pattern) + 1),
                                      -1);
        patternOffsetOverride_[size_t(pattern)] = offset;
    }
    // Where the header fields and tables lie.
    static constexpr size_t kOrdersAt = 192;
    // These three follow from the current numbers of orders, instruments and samples, so ask only
    // once everything is added. With 1 order, 2 instruments and 1 sample the tables start at 193,
    // 201 and 205.
    size_t instrumentTableAt() const { return kOrdersAt + orders_.size(); }
    size_t sampleTableAt() const { return instrumentTableAt() + 4 * instruments_.size(); }
    size_t patternTableAt() const { return sampleTableAt() + 4 * samples_.size(); }

    std::vector<uint8_t> bytes() const {
        // 64 bytes of fields, 64 channel pans and 64 channel volumes, which is also the value of
        // kOrdersAt.
        std::vector<uint8_t> out(192, 0);
        std::memcpy(out.data(), "IMPM", 4);
        std::memcpy(&out[4], "vireo it", 8);
        putLe16(&out[32], uint16_t(orders_.size()));
        putLe16(&out[34], uint16_t(instruments_.size()));
        putLe16(&out[36], uint16_t(samples_.size()));
        putLe16(&out[38], uint16_t(patterns_.size()));
        putLe16(&out[40], 0x0214);
        putLe16(&out[42], compatible_);
        // Bit 0 is always set. Bit 15 is added whenever appendExtensions writes the MIDI block, so
        // a reader knows to step over it.
        putLe16(&out[44], uint16_t(flags_ | 1 | (midi_ ? 0x8000 : 0)));
        out[48] = global_;
        out[49] = mix_;
        out[50] = speed_;
        out[51] = tempo_;
        out[52] = 128;
        for (int c = 0; c < 64; ++c) {
            out[64 + size_t(c)] = pans_[size_t(c)];
            out[128 + size_t(c)] = volumes_[size_t(c)];
        }
        out.insert(out.end(), orders_.begin(), orders_.end());
        const size_t tables = out.size();
        // Makes room for one 4-byte offset per instrument, sample and pattern, plus 2 bytes for
        // the edit history count, which appendExtensions fills in.
        out.resize(tables + 4 * (instruments_.size() + samples_.size() + patterns_.size()) + 2, 0);
        // Must directly follow the resize, because it finds the history count as the last two
        // bytes of out.
        appendExtensions(out);
        // Without a message, its length and offset in the header both stay 0.
        if (!message_.empty()) {
            putLe16(&out[54], uint16_t(message_.size()));
            putLe32(&out[56], uint32_t(out.size()));
            out.insert(out.end(), message_.begin(), message_.end());
        }
        for (size_t i = 0; i < instruments_.size(); ++i) {
            putLe32(&out[tables + 4 * i], uint32_t(out.size()));
            writeInstrument(out, instruments_[i]);
        }
        // Only space for the 80-byte headers is reserved here; they are filled in once the sample
        // data has a place.
        std::vector<size_t> headers;
        for (size_t i = 0; i < samples_.size(); ++i) {
            putLe32(&out[tables + 4 * (instruments_.size() + i)], uint32_t(out.size()));
            headers.push_back(out.size());
            out.resize(out.size() + 80, 0);
        }
        for (size_t p = 0; p < patterns_.size(); ++p) {
            uint32_t offset = uint32_t(out.size());
            if (p < patternOffsetOverride_.size() && patternOffsetOverride_[p] >= 0)
                offset = uint32_t(patternOffsetOverride_[p]);
            putLe32(&out[tables + 4 * (instruments_.size() + samples_.size() + p)], offset);
            // Raw data from setPackedPattern wins over the cells. The row count in the header is
            // the pattern's own either way.
            std::vector<uint8_t> packed =
                patterns_[p].packed.empty() ? pack(patterns_[p]) : patterns_[p].packed;
            size_t at = out.size();
            // An 8-byte header: packed size, row count and 4 bytes left at 0. The size does not
            // include these 8 bytes.
            out.resize(at + 8, 0);
            putLe16(&out[at], uint16_t(packed.size()));
            putLe16(&out[at + 2], uint16_t(patterns_[p].rows));
            out.insert(out.end(), packed.begin(), packed.end());
        }
        for (size_t i = 0; i < samples_.size(); ++i) {
            const ItSample& s = samples_[i];
            size_t dataAt = out.size();
            // Compressed bytes are copied untouched, so storedSigned and wide convert nothing
            // here, though both still set their header bits. data then serves only to give the
            // frame count.
            if (!s.compressed.empty()) {
                out.insert(out.end(), s.compressed.begin(), s.compressed.end());
            } else {
                for (int8_t v : s.data) {
                    if (s.wide) {
                        // The value is widened first and its sign bit flipped afterwards. A frame
                        // of -1 becomes 0xFF00 when signed and 0x7F00 when unsigned.
                        uint16_t value = uint16_t(int16_t(v * 256));
                        if (!s.storedSigned)
                            value ^= 0x8000;
                        out.push_back(uint8_t(value));
                        out.push_back(uint8_t(value >> 8));
                    } else {
                        out.push_back(uint8_t(v) ^ (s.storedSigned ? 0 : 0x80));
                    }
                }
            }
            // The data has been appended by now, so out no longer moves while this pointer is in
            // use.
            uint8_t* h = &out[headers[i]];
            std::memcpy(h, "IMPS", 4);
            h[17] = s.globalVolume;
            // Built from the struct's switches, with bit 0 always set. A wide sample with a
            // forward loop gives 1 + 2 + 0x10 = 0x13.
            h[18] = uint8_t(1 | (s.wide ? 2 : 0) | (s.stereo ? 4 : 0) | (s.compressed.empty() ? 0 : 8) |
                            (s.loop ? 0x10 : 0) | (s.pingPong ? 0x40 : 0));
            h[19] = s.volume;
            std::memcpy(h + 20, "it sample", 9);
            h[46] = uint8_t((s.storedSigned ? 1 : 0) | (s.doubleDelta ? 4 : 0));
            h[47] = s.defaultPan;
            // Counted in frames, not bytes: width does not matter, and a stereo sample counts one
            // side.
            uint32_t frames = uint32_t(s.stereo ? s.data.size() / 2 : s.data.size());
            putLe32(h + 48, s.lengthOverride >= 0 ? uint32_t(s.lengthOverride) : frames);
            putLe32(h + 52, s.loopBegin);
            putLe32(h + 56, s.loopEnd);
            putLe32(h + 60, s.speed);
            putLe32(h + 72, s.dataOffsetOverride >= 0 ? uint32_t(s.dataOffsetOverride) : uint32_t(dataAt));
            h[76] = s.vibratoSpeed;
            h[77] = s.vibratoDepth;
            h[78] = s.vibratoRate;
            h[79] = s.vibratoType;
        }
        return out;
    }

private:
    void appendExtensions(std::vector<uint8_t>& out) const {
        putLe16(&out[out.size() - 2], editHistory_);
        // Each history entry takes 8 bytes, so a reader skips count * 8 to reach whatever follows.
        out.resize(out.size() + 8 * size_t(editHistory_), 0x11);
        if (midi_) {
            // Text macros of the configuration: the codec does not interpret them.
            std::vector<uint8_t> midi(4896, 0);
            std::memcpy(midi.data(), "FC00", 4);
            out.insert(out.end(), midi.begin(), midi.end());
        }
        if (nameChunks_) {
            appendChunk(out, "PNAM", std::vector<uint8_t>(32, 'p'));
            appendChunk(out, "CNAM", std::vector<uint8_t>(20, 'c'));
        }
        if (!channelPlugins_.empty()) {
            std::vector<uint8_t> table(4 * channelPlugins_.size());
            for (size_t c = 0; c < channelPlugins_.size(); ++c)
                putLe32(&table[4 * c], channelPlugins_[c]);
            appendChunk(out, "CHFX", table);
        }
        for (const ItPluginChunk& plugin : plugins_) {
            // 128 bytes of slot information, a 4-byte parameter length at 128 and the parameters
            // from 132 on. The chunk's own length always covers the real parameters, even when
            // statedBytes says otherwise.
            std::vector<uint8_t> body(132 + 4 * plugin.parameters.size(), 0);
            putLe32(&body[8], plugin.flags);
            body[12] = plugin.output;
            std::memcpy(&body[32], "slot", 4);
            // The identifier field ends at 128, where the length begins, so at most 64 characters
            // are copied.
            std::memcpy(&body[64], plugin.identifier.data(), std::min<size_t>(plugin.identifier.size(), 64));
            putLe32(&body[128], plugin.statedBytes >= 0 ? uint32_t(plugin.statedBytes)
                                                        : uint32_t(4 * plugin.parameters.size()));
            for (size_t i = 0; i < plugin.parameters.size(); ++i) {
                uint32_t bits = 0;
                // Copies the bit pattern of the float into an integer, so that putLe32 can store
                // it low byte first on any host.
                std::memcpy(&bits, &plugin.parameters[i], 4);
                putLe32(&body[132 + 4 * i], bits);
            }
            // The slot becomes two decimal digits, so slot 7 gives FX07. This holds for slots
            // 0-99.
            const char id[5] = {'F', 'X', char('0' + plugin.slot / 10), char('0' + plugin.slot % 10), 0};
            appendChunk(out, id, body);
        }
        out.insert(out.end(), extraChunk_.begin(), extraChunk_.end());
    }
    // A chunk is a 4-character id, the length of the body without these 8 bytes, and the body. A
    // reader can step over an unknown id by that length.
    static void appendChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body) {
        size_t at = out.size();
        out.resize(at + 8);
        std::memcpy(&out[at], id, 4);
        putLe32(&out[at + 4], uint32_t(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    }
    // One pattern in both forms: packed is used when it is not empty, otherwise the cells are
    // packed on writing.
    struct Pattern {
        int32_t rows;
        std::vector<ItCell> cells;
        std::vector<uint8_t> packed;
    };
    // Packs the cells row by row. Every used cell states its mask in full and never relies on one
    // sent earlier for the same channel, which costs a byte but keeps the rows independent.
    static std::vector<uint8_t> pack(const Pattern& pattern) {
        std::vector<uint8_t> packed;
        for (int32_t r = 0; r < pattern.rows; ++r) {
            for (int c = 0; c < 64; ++c) {
                const ItCell& cell = pattern.cells[size_t(r * 64 + c)];
                uint8_t mask = uint8_t((cell.note >= 0 ? 1 : 0) | (cell.instrument ? 2 : 0) |
                                       (cell.volume >= 0 ? 4 : 0) | (cell.command ? 8 : 0));
                if (!mask)
                    continue;
                // Channels count from 1, so this byte is never the 0 that ends a row. Bit 7 says a
                // mask follows: note 60 with instrument 1 on the first channel gives 81 03 3C 01.
                packed.push_back(uint8_t((c + 1) | 0x80));
                packed.push_back(mask);
                if (mask & 1)
                    packed.push_back(uint8_t(cell.note));
                if (mask & 2)
                    packed.push_back(cell.instrument);
                if (mask & 4)
                    packed.push_back(uint8_t(cell.volume));
                if (mask & 8) {
                    packed.push_back(cell.command);
                    packed.push_back(cell.parameter);
                }
            }
            // Ends the row, and is written for empty rows too, so a reader can count rows up to
            // the stated number.
            packed.push_back(0);
        }
        return packed;
    }
    static void writeEnvelope(uint8_t* at, const ItEnvelope& envelope) {
        at[0] = envelope.flags;
        at[1] = uint8_t(envelope.nodes.size());
        at[2] = envelope.loopStart;
        at[3] = envelope.loopEnd;
        at[4] = envelope.sustainStart;
        at[5] = envelope.sustainEnd;
        // 6 bytes of fields and 25 nodes of 3 bytes come to 81 bytes. The next envelope starts 82
        // after this one, so more nodes would run into it.
        for (size_t n = 0; n < envelope.nodes.size() && n < 25; ++n) {
            // The value comes first as a signed byte, and the tick follows as 16 bits at an odd
            // offset, which is why it is written byte by byte.
            at[6 + n * 3] = uint8_t(envelope.nodes[n].first);
            putLe16(at + 7 + n * 3, envelope.nodes[n].second);
        }
    }
    static void writeInstrument(std::vector<uint8_t>& out, const ItInstrumentSpec& spec) {
        size_t start = out.size();
        // All 554 bytes exist before h is taken, and nothing is appended afterwards, so the
        // pointer stays valid to the end.
        out.resize(start + 554, 0);
        uint8_t* h = &out[start];
        std::memcpy(h, "IMPI", 4);
        h[17] = spec.newNoteAction;
        h[18] = spec.duplicateCheckType;
        h[19] = spec.duplicateCheckAction;
        putLe16(h + 20, spec.fadeout);
        h[22] = uint8_t(spec.pitchPanSeparation);
        h[23] = spec.pitchPanCentre;
        h[24] = spec.globalVolume;
        h[25] = spec.defaultPan;
        std::memcpy(h + 32, "it instrument", 13);
        h[58] = spec.filterCutoff;
        h[59] = spec.filterResonance;
        h[60] = spec.midiChannel;
        // 120 pairs from offset 64 end at 304, where the volume envelope begins. By default note n
        // plays as itself with spec.sample.
        for (int n = 0; n < 120; ++n) {
            bool given = size_t(n) < spec.keyboard.size();
            h[64 + n * 2] = given ? spec.keyboard[size_t(n)].first : uint8_t(n);
            h[65 + n * 2] = given ? spec.keyboard[size_t(n)].second : spec.sample;
        }
        // The envelopes lie 82 bytes apart, at 304, 386 and 468; the last one and 4 zero bytes end
        // the block at 554.
        writeEnvelope(h + 304, spec.volume);
        writeEnvelope(h + 386, spec.pan);
        writeEnvelope(h + 468, spec.pitch);
    }
    static void putLe16(uint8_t* at, uint16_t value) {
        at[0] = uint8_t(value);
        at[1] = uint8_t(value >> 8);
    }
    static void putLe32(uint8_t* at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            at[i] = uint8_t(value >> (8 * i));
    }
    int32_t rows_;
    uint16_t flags_ = kItWriterLinear;
    uint16_t compatible_ = 0x0214;
    uint8_t speed_ = 6;
    uint8_t tempo_ = 125;
    uint8_t global_ = 128;
    uint8_t mix_ = 128;
    std::vector<uint8_t> pans_;
    std::vector<uint8_t> volumes_;
    std::vector<uint8_t> orders_{0};
    std::string message_;
    uint16_t editHistory_ = 0;
    bool midi_ = false;
    bool nameChunks_ = false;
    std::vector<uint32_t> channelPlugins_;
    std::vector<ItPluginChunk> plugins_;
    std::vector<uint8_t> extraChunk_;
    std::vector<ItSample> samples_;
    std::vector<ItInstrumentSpec> instruments_;
    std::vector<Pattern> patterns_;
    // Wider than the 32-bit offsets it holds, so -1 can mark no override while any offset,
    // including 0, stays usable.
    std::vector<int64_t> patternOffsetOverride_;
};

} // namespace vireo::test
