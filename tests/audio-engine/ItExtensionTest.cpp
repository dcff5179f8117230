// The IT module codec's resonant filter and plug-ins: instruments whose filter is on play through a
// two-pole resonant low-pass the test computes itself from the cutoff, resonance and filter envelope
// (against the same module played dry); plug-in slot chunks play the channels and instruments routed to
// them through the engine's echo, as master inserts over the whole mix, or not at all when bypassed,
// unknown or without parameters; the edit history, embedded MIDI configuration and name chunks before
// the extension chunks are stepped over; damaged extension chunks end in their result code.
#include "AudioEngineTestSystem.h"
#include "ModulePlayback.h"
#include "WavAnalysis.h"
#include "support/TrackerModuleWriter.h"

#include "audio-engine/AudioEngineTypes.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace vireo {
namespace {

using test::ItCell;
using test::ItInstrumentSpec;
using test::ItPluginChunk;
using test::ItSample;
using test::ItWriter;
using test::kModuleRate;
using test::kTickFrames;
using test::ModulePlayback;

// In linear mode note 60 plays a sample at its own stored speed, and twelve notes higher doubles
// that rate; the sine test below uses this to place its tone an octave up.
constexpr int32_t kFilterTestNote = 60;
// Bit 7 of the cutoff and resonance bytes marks the value as set; the low seven bits hold the
// value, 0 to 127. Without this bit the tests' numbers would not switch the filter on.
constexpr uint8_t kFilterTestOn = 0x80;

// A looped sample of broad spectrum (a fixed pseudo-random sequence), so a filter shows at every frequency.
ItSample filterTestNoise() {
    ItSample sample;
    uint32_t seed = 12345;
    for (int i = 0; i < 4096; ++i) {
        // The generator relies on unsigned 32-bit wrap-around, which C++ defines, so the sequence
        // is the same on any platform and on each call. That lets the dry and the wet render start
        // from identical sample data.
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 23 give a byte 0..255, shifted to -128..127 and then halved, so the stored
        // values stay within -64..63. A byte of 0 becomes -64 and 255 becomes 63. The halving
        // leaves headroom for a resonant filter that lifts part of the spectrum.
        sample.data.push_back(int8_t(int32_t((seed >> 16) & 0xFF) - 128) / 2);
    }
    sample.loop = true;
    // The loop end is exclusive, so this loops the whole 4096 values and the note keeps sounding
    // through the longest render.
    sample.loopEnd = uint32_t(sample.data.size());
    return sample;
}

// Builds the module that a filter test plays twice, once with a plain instrument and once with a
// filtered one. As the noise, the note and the flags come from here, the two renders differ just
// by the instrument passed in. The instrument is taken by value because its sample number is
// overwritten.
ItWriter filterTestWriter(ItInstrumentSpec instrument, uint16_t extraFlags = 0) {
    ItWriter writer;
    writer.setFlags(test::kItWriterLinear | test::kItWriterInstruments | extraFlags);
    writer.addSample(filterTestNoise());
    // Sample numbers count from 1, so this points the instrument at the noise added just above,
    // whatever the caller had set.
    instrument.sample = 1;
    writer.addInstrument(std::move(instrument));
    // One note in pattern 0, row 0, channel 0, on instrument 1; the volume of -1 leaves the volume
    // column empty and the two zeros mean no effect, so nothing but the instrument shapes the
    // sound.
    writer.setCell(0, 0, 0, ItCell{kFilterTestNote, 1, -1, 0, 0});
    return writer;
}

// Opens the module in the codec and returns interleaved stereo floats, two values a frame. If
// opening fails, the test is marked failed and the result is empty; callers therefore compare
// sizes before values, since an empty vector has no differences to find.
std::vector<float> filterTestRender(const ItWriter& writer, uint32_t frames) {
    ModulePlayback playback(getItCodecDescription(), writer.bytes(), kSoundModeSoftware);
    // EXPECT is needed here, as the ASSERT macros return without a value and do not compile in a
    // function that returns a vector.
    EXPECT_EQ(playback.result(), kAudioResultOk);
    if (playback.result() != kAudioResultOk)
        return {};
    return playback.renderFloat(frames);
}

// The two-pole resonant low-pass, computed here from the cutoff and the resonance.
struct FilterTestTwoPole {
    // The recursion is y = gain * x + a1 * y1 + a2 * y2, with output history kept apart for left
    // and right. From set() it follows that gain + a1 + a2 = 1, so a constant input settles at its
    // own level whatever the cutoff and resonance.
    double gain = 0.0, a1 = 0.0, a2 = 0.0;
    double y1[2] = {}, y2[2] = {};

    // Computes new coefficients but leaves y1 and y2 as they are. The envelope test depends on
    // this: it calls set() at each tick in the middle of a note and the filter must carry on from
    // its last outputs.
    void set(double cutoff, double resonance, double rate) {
        const double w = 2.0 * M_PI * cutoff / rate;
        // Resonance as a damping factor of up to 24 dB over 128 steps: 0 gives 1.0, and 127 gives
        // 10^(-1.19), about 0.064. Less damping means a higher peak at the cutoff.
        const double e = std::pow(10.0, resonance * -24.0 / (128.0 * 20.0));
        // The subtracted part is capped at 1.0, so a high cutoff with strong resonance cannot push
        // the damping down without limit. At resonance 0 the factor 1 - e is zero and d is exactly
        // 1.
        const double d = e - std::min((1.0 - e) * w, 1.0);
        const double q = d / w;
        const double h = 1.0 / (w * w);
        const double r = 1.0 + q + h;
        gain = 1.0 / r;
        a1 = (q + 2.0 * h) / r;
        a2 = -h / r;
    }
    double run(int channel, double x) {
        const double y = gain * x + a1 * y1[channel] + a2 * y2[channel];
        // The older output must be saved before y1 is overwritten; in the other order both history
        // values would become the new output.
        y2[channel] = y1[channel];
        y1[channel] = y;
        return y;
    }
};

// The cutoff in Hz of the instrument's cutoff value c (0..127 x 512 without a filter envelope).
double filterTestCutoff(double c, bool extended) {
    // Twenty-four cutoff steps make an octave, or twenty in the extended range. Cutoff 24 gives
    // 110 * 2^1.25, about 262 Hz; cutoff 80 gives about 1318 Hz normally and 2093 Hz extended. For
    // cutoffs 0 to 127 the result runs from about 131 to 10670 Hz, so neither clamp limit is
    // reached.
    return std::clamp(110.0 * std::pow(2.0, c / ((extended ? 20.0 : 24.0) * 512.0) + 0.25), 10.0, 20000.0);
}

// Where the wet note is compared from (values of stereo frames): a note's link ramps it in over its first
// 64 frames after its filter, where the model filters the ramped dry note; from the second tick on the
// filter has long forgotten the ramp.
constexpr size_t kFilterTestSettled = size_t(kTickFrames) * 2;

// The largest difference of the two from value index from on.
double filterTestDifference(const std::vector<float>& a, const std::vector<double>& b, size_t from = 0) {
    double worst = 0.0;
    // Compares just the length both vectors share, and returns 0 when from lies past it. A short
    // render would therefore look like a perfect match, which is why the callers assert the sizes
    // first.
    for (size_t i = from; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::abs(double(a[i]) - b[i]));
    return worst;
}

// Largest absolute value over both sides. The tests use it to prove that a render is not silent
// and to scale a tolerance to the signal.
double filterTestPeak(const std::vector<float>& samples) {
    double peak = 0.0;
    for (float v : samples)
        peak = std::max(peak, double(std::abs(v)));
    return peak;
}

struct FilterCase {
    const char* name;
    // Cutoff and resonance are given here as plain values 0..127; the test adds the bit that
    // switches them on, and the model takes them without it.
    uint8_t cutoff;
    uint8_t resonance;
    bool extendedRange;
};

class ItFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(ItFilterTest, FilteredNoteIsTheDryNoteThroughTheTwoPoleResponse) {
    const FilterCase& c = GetParam();
    ItInstrumentSpec filtered;
    filtered.filterCutoff = uint8_t(kFilterTestOn | c.cutoff);
    filtered.filterResonance = uint8_t(kFilterTestOn | c.resonance);
    // The range flag goes into both modules, so the filter setting stays the sole difference
    // between the dry and the wet render.
    const uint16_t flags = c.extendedRange ? test::kItWriterExtendedFilterRange : 0;
    const uint32_t frames = 8 * kTickFrames;
    const std::vector<float> dry = filterTestRender(filterTestWriter(ItInstrumentSpec(), flags), frames);
    const std::vector<float> wet = filterTestRender(filterTestWriter(filtered, flags), frames);
    ASSERT_EQ(dry.size(), size_t(frames) * 2);
    ASSERT_EQ(wet.size(), dry.size());

    FilterTestTwoPole filter;
    filter.set(filterTestCutoff(double(c.cutoff) * 512.0, c.extendedRange), c.resonance, kModuleRate);
    std::vector<double> expected(dry.size());
    // Even indices are left and odd ones right, so i % 2 picks the side's own history. The model
    // runs from the very first value, although the comparison starts a tick later, so that its
    // history is already settled by then.
    for (size_t i = 0; i < dry.size(); ++i)
        expected[i] = filter.run(int(i % 2), dry[i]);
    // Two silent renders would also agree with the model; this makes sure there was a note to
    // filter.
    EXPECT_GT(filterTestPeak(dry), 0.05) << c.name;
    // Resonance can raise the output above full scale, and rounding errors grow with it, so the
    // tolerance scales with the wet peak. It does not drop below 1e-4 for quiet results.
    EXPECT_LT(filterTestDifference(wet, expected, kFilterTestSettled),
              1e-4 * std::max(1.0, filterTestPeak(wet)))
        << c.name;
}

// The rows cover cutoffs of about 415, 1318, 4978 and 2093 Hz. The last uses the same cutoff
// number as the second but the wider range, so a codec that ignored the range flag would filter at
// 1318 Hz and fail.
INSTANTIATE_TEST_SUITE_P(Table, ItFilterTest,
                         testing::Values(FilterCase{"LowCutoffNoResonance", 40, 0, false},
                                         FilterCase{"MiddleCutoffResonant", 80, 100, false},
                                         FilterCase{"NearTopCutoffFullResonance", 126, 127, false},
                                         FilterCase{"ExtendedRange", 80, 60, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ItFilterEdgeTest, OpenCutoffWithoutFilterEnvelopePlaysDry) {
    ItInstrumentSpec open;
    // 0xFF is the on bit with the highest cutoff, 127. With no envelope to lower it the filter is
    // expected to stay out of the path, even though the resonance below is high and would be
    // plainly audible if it were run.
    open.filterCutoff = 0xFF;
    open.filterResonance = kFilterTestOn | 120;
    const uint32_t frames = 4 * kTickFrames;
    const std::vector<float> dry = filterTestRender(filterTestWriter(ItInstrumentSpec()), frames);
    const std::vector<float> wet = filterTestRender(filterTestWriter(open), frames);
    ASSERT_EQ(wet.size(), dry.size());
    // Exact float equality, with no tolerance: a filter that merely changed little at this cutoff
    // would still fail.
    EXPECT_EQ(wet, dry);
}

TEST(ItFilterEdgeTest, FilterEnvelopeMovesTheCutoffEveryTick) {
    // The pitch envelope as filter envelope rises one node value a tick from 0 to 16.
    ItInstrumentSpec swept;
    swept.filterCutoff = kFilterTestOn | 64;
    swept.filterResonance = kFilterTestOn | 40;
    // Bit 0 turns the envelope on and 0x80 makes it drive the cutoff. With bit 0 alone the same
    // envelope would bend the note's pitch, and the dry render could no longer serve as the
    // filter's input.
    swept.pitch.flags = 1 | 0x80;
    // Nodes are value first, then tick: value 0 at tick 0, value 16 at tick 16. The twelve
    // rendered ticks all lie on the rising part.
    swept.pitch.nodes = {{0, 0}, {16, 16}};
    const uint32_t ticks = 12;
    const std::vector<float> dry =
        filterTestRender(filterTestWriter(ItInstrumentSpec()), ticks * kTickFrames);
    const std::vector<float> wet = filterTestRender(filterTestWriter(swept), ticks * kTickFrames);
    ASSERT_EQ(wet.size(), dry.size());
    FilterTestTwoPole filter;
    std::vector<double> expected(dry.size());
    for (uint32_t t = 0; t < ticks; ++t) {
        // Envelope output k x 32 on tick k: c = cutoff x (k x 32 / 4 + 256).
        filter.set(filterTestCutoff(64.0 * (double(t) * 8.0 + 256.0), false), 40, kModuleRate);
        // The bounds are value indices, hence the factor 2 for stereo. On tick 0 the envelope
        // factor is 256, half the full 512, so cutoff 64 acts as 32, about 330 Hz; on tick 11 it
        // is 344, about 453 Hz. The range switches exactly at the tick's first frame.
        for (size_t i = size_t(t) * kTickFrames * 2; i < size_t(t + 1) * kTickFrames * 2; ++i)
            expected[i] = filter.run(int(i % 2), dry[i]);
    }
    EXPECT_LT(filterTestDifference(wet, expected, kFilterTestSettled), 1e-4);
}

TEST(ItFilterEdgeTest, SystemPlaysAFilteredModuleIntoTheWavWriterAtTheFiltersGain) {
    // A sine note an octave above a 262 Hz cutoff: the WAV's tone is the dry level times the response.
    const std::string path = testing::TempDir() + "vireo_it_filter_" + std::to_string(getpid()) + ".wav";
    ItInstrumentSpec filtered;
    filtered.filterCutoff = kFilterTestOn | 24;
    ItWriter writer(8);
    writer.setFlags(test::kItWriterLinear | test::kItWriterInstruments);
    ItSample sine;
    // 128 cycles of 32 values make 4096, so the loop joins at a cycle boundary and the tone has no
    // seam.
    sine.data = test::trackerSine8(32, 128);
    sine.loop = true;
    sine.loopEnd = uint32_t(sine.data.size());
    writer.addSample(sine);
    writer.addInstrument(filtered);
    writer.setCell(0, 0, 0, ItCell{kFilterTestNote + 12, 1, -1, 0, 0});
    const std::vector<uint8_t> bytes = writer.bytes();
    {
        // The engine lives in its own block, so it is destroyed, and the writer with it, before
        // the WAV file is measured below.
        test::AudioTestSystem engine(kOutputTypeWavWriter, 16, path.c_str());
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        AudioSoundCreateInfo info;
        // A memory block carries no size of its own, so createSound is told the length through the
        // info structure. The bytes vector outlives the engine, as it is declared outside the
        // block.
        info.length = uint32_t(bytes.size());
        AudioEngineSound* sound = nullptr;
        ASSERT_EQ(
            AudioEngineSystem::createSound(engine.system, bytes.data(), kSoundModeMemoryBlock, &info, &sound),
            kAudioResultOk);
        engine.play(sound);
        ASSERT_EQ(engine.lastResult, kAudioResultOk);
        engine.updates(30);
        // The sound belongs to the engine, so it is released while the engine still exists.
        AudioEngineSound::release(sound);
    }
    // The note is twelve above the middle one, so the sample plays at twice 8363 values a second;
    // 32 values a cycle make about 522.7 Hz.
    const double tone = 2.0 * 8363.0 / 32.0;
    FilterTestTwoPole filter;
    filter.set(filterTestCutoff(24.0 * 512.0, false), 0, kModuleRate);
    // z is the one-frame delay at the tone's frequency. Putting it into the recursion gives the
    // gain in closed form: the input gain divided by the magnitude of 1 - a1 z - a2 z^2, here
    // about 0.27.
    const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * tone / kModuleRate);
    const double response = filter.gain / std::abs(1.0 - filter.a1 * z - filter.a2 * z * z);
    // The unfiltered level is the sine's amplitude of 120 out of 128, times the music gain, times
    // the half that a centred note sends to one side.
    const double dry = 120.0 / 128.0 * kMusicGain * 0.5;
    test::WaveMeasure measure = test::waveMeasure(path, 4096, 19200, 0, tone, int(tone) - 5, int(tone) + 5);
    // Proves that the model itself attenuates strongly here; with a response close to 1 an
    // unfiltered note could pass the next check.
    EXPECT_LT(response, 0.5);
    EXPECT_NEAR(measure.amplitude, dry * response, 0.01);
    std::remove(path.c_str());
}

// ---- plug-ins ----

// The engine's two-channel echo as the file's echo plug-in: 40 % wet, no feedback, 100 ms on both sides.
ItPluginChunk pluginTestEcho(int32_t slot) {
    ItPluginChunk plugin;
    plugin.slot = slot;
    plugin.identifier = "Echo";
    // The 0.4 is the wet share and the two values of 0.05 are the left and right delays of 100 ms.
    // kPluginTestEchoFrames is the same delay in frames, so a change to one needs a change to the
    // other.
    plugin.parameters = {0.0f, 0.4f, 0.0f, 0.05f, 0.05f, 0.0f};
    return plugin;
}
constexpr uint32_t kPluginTestEchoFrames = kModuleRate / 10;

// One short burst of noise on channel 0, no instruments.
ItWriter pluginTestBurst() {
    ItWriter writer;
    ItSample burst = filterTestNoise();
    burst.loop = false;
    // At 8363 values a second, 1500 values last about 8600 output frames. With the echo's 4800
    // added, the sound ends inside the three delays that the test renders, so the whole tail is
    // compared.
    burst.data.resize(1500);
    writer.addSample(burst);
    writer.setCell(0, 0, 0, ItCell{kFilterTestNote, 1, -1, 0, 0});
    return writer;
}

enum class PluginTestHeard { Echoed, Dry };

struct PluginCase {
    const char* name;
    // Called on a writer that already holds the burst, so a case adds routing and plug-ins only.
    // The lambdas in the table capture nothing, which lets them convert to this plain function
    // pointer.
    void (*setUp)(ItWriter& writer);
    PluginTestHeard heard;
};

class ItPluginTest : public testing::TestWithParam<PluginCase> {};

TEST_P(ItPluginTest, ChannelsPlayThroughTheirPluginSlot) {
    const PluginCase& c = GetParam();
    const uint32_t frames = 3 * kPluginTestEchoFrames;
    // The dry render has no plug-in chunks and serves as the source from which the expected echo
    // is built.
    const std::vector<float> dry = filterTestRender(pluginTestBurst(), frames);
    ItWriter writer = pluginTestBurst();
    c.setUp(writer);
    const std::vector<float> heard = filterTestRender(writer, frames);
    ASSERT_EQ(dry.size(), size_t(frames) * 2);
    ASSERT_EQ(heard.size(), dry.size());
    ASSERT_GT(filterTestPeak(dry), 0.05);
    std::vector<double> expected(dry.size());
    for (size_t i = 0; i < dry.size(); ++i) {
        // The index counts values, two a frame, so the delay is doubled. Before the first 100 ms
        // have passed there is nothing to repeat, and reading further back would run before the
        // start of the vector.
        const double delayed =
            i >= size_t(kPluginTestEchoFrames) * 2 ? dry[i - size_t(kPluginTestEchoFrames) * 2] : 0.0;
        // With no feedback there is a single repeat: 60 % of the present value plus 40 % of the
        // one 100 ms earlier. A dry value of 0.5 with 0.25 before it gives 0.3 + 0.1 = 0.4.
        expected[i] = c.heard == PluginTestHeard::Echoed ? 0.6 * dry[i] + 0.4 * delayed : dry[i];
    }
    // The comparison can start at index 0, unlike the filter's, because the dry render already
    // contains the note's ramp and the echo is computed from it.
    EXPECT_LT(filterTestDifference(heard, expected), 1e-5) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, ItPluginTest,
                         testing::Values(PluginCase{"ChannelAssignment",
                                                    [](ItWriter& w) {
                                                        // Channel entries count slots from 1 while the
                                                        // chunk's slot counts from 0, so 3 here reaches slot
                                                        // 2.
                                                        w.setChannelPlugins({3});
                                                        w.addPlugin(pluginTestEcho(2));
                                                    },
                                                    PluginTestHeard::Echoed},
                                         PluginCase{"InstrumentMidiChannel",
                                                    [](ItWriter& w) {
                                                        // With instruments on, the 1 in the burst's cell
                                                        // names an instrument instead of a sample, so one
                                                        // has to be added below.
                                                        w.setFlags(test::kItWriterLinear |
                                                                   test::kItWriterInstruments);
                                                        ItInstrumentSpec instrument;
                                                        // The instrument reaches a plug-in through its MIDI
                                                        // channel byte: bit 7 marks a plug-in number, and
                                                        // the rest counts from 1, so 5 means slot 4.
                                                        instrument.midiChannel = 0x80 | 5;
                                                        w.addInstrument(instrument);
                                                        w.addPlugin(pluginTestEcho(4));
                                                    },
                                                    PluginTestHeard::Echoed},
                                         PluginCase{"MasterInsertTakesTheWholeMix",
                                                    [](ItWriter& w) {
                                                        ItPluginChunk plugin = pluginTestEcho(7);
                                                        // Flag 1 makes the slot a master insert. No channel
                                                        // or instrument is routed to slot 7, so the echo can
                                                        // be heard just if the whole mix passes through it.
                                                        plugin.flags = 1;
                                                        w.addPlugin(plugin);
                                                    },
                                                    PluginTestHeard::Echoed},
                                         PluginCase{"RoutedOnThroughABypassedSlot",
                                                    [](ItWriter& w) {
                                                        w.setChannelPlugins({1});
                                                        ItPluginChunk first = pluginTestEcho(0);
                                                        // The output names the next slot counted from 0,
                                                        // unlike the channel table. The channel runs through
                                                        // slot 0, on to slot 9 and from there to the mix.
                                                        first.output = 9;
                                                        ItPluginChunk second = pluginTestEcho(9);
                                                        // Flag 2 bypasses slot 9. If it still worked as an
                                                        // echo, the result would be 0.36 dry, 0.48 after 100
                                                        // ms and 0.16 after 200 ms instead of the single 0.6
                                                        // and 0.4.
                                                        second.flags = 2;
                                                        w.addPlugin(first);
                                                        w.addPlugin(second);
                                                    },
                                                    PluginTestHeard::Echoed},
                                         PluginCase{"AfterHistoryMidiConfigurationAndNames",
                                                    [](ItWriter& w) {
                                                        // These three blocks come before the plug-in chunks.
                                                        // If the reader stepped over one by a wrong size, it
                                                        // would miss the echo and the channel would play
                                                        // dry.
                                                        w.setEditHistory(3);
                                                        w.setEmbeddedMidi(true);
                                                        w.setNameChunks(true);
                                                        w.setChannelPlugins({1});
                                                        w.addPlugin(pluginTestEcho(0));
                                                    },
                                                    PluginTestHeard::Echoed},
                                         PluginCase{"BypassedSlotPassesTheChannelOn",
                                                    [](ItWriter& w) {
                                                        w.setChannelPlugins({1});
                                                        ItPluginChunk plugin = pluginTestEcho(0);
                                                        plugin.flags = 2;
                                                        w.addPlugin(plugin);
                                                    },
                                                    PluginTestHeard::Dry},
                                         PluginCase{"UnknownPluginIsSkipped",
                                                    [](ItWriter& w) {
                                                        w.setChannelPlugins({1});
                                                        ItPluginChunk plugin = pluginTestEcho(0);
                                                        // The slot and its routing stay valid and only the
                                                        // identifier is unknown, so the channel has to reach
                                                        // the mix without a unit.
                                                        plugin.identifier = "Reverberator";
                                                        w.addPlugin(plugin);
                                                    },
                                                    PluginTestHeard::Dry},
                                         PluginCase{"ParametersShorterThanTheirBlockMakeNoUnit",
                                                    [](ItWriter& w) {
                                                        w.setChannelPlugins({1});
                                                        ItPluginChunk plugin = pluginTestEcho(0);
                                                        plugin.parameters.resize(3);
                                                        // Three floats are 12 bytes, yet the block claims
                                                        // the 24 of the full six. The case expects no echo
                                                        // to be built from part of its parameters.
                                                        plugin.statedBytes = 24;
                                                        w.addPlugin(plugin);
                                                    },
                                                    PluginTestHeard::Dry},
                                         PluginCase{"SlotNumberOutsideTheTable",
                                                    [](ItWriter& w) {
                                                        // The largest 32-bit value checks the upper bound of
                                                        // the slot lookup; the valid echo in slot 0 must not
                                                        // be picked up by it.
                                                        w.setChannelPlugins({0xFFFFFFFFu});
                                                        w.addPlugin(pluginTestEcho(0));
                                                    },
                                                    PluginTestHeard::Dry},
                                         PluginCase{"RoutingLoopEndsAtTheMix",
                                                    [](ItWriter& w) {
                                                        // Slot 1 sends to 2 and 2 back to 1: the loop is cut
                                                        // where it closes, so the channel passes one echo
                                                        // (slot 2 bypassed) into the mix.
                                                        w.setChannelPlugins({2});
                                                        ItPluginChunk first = pluginTestEcho(1);
                                                        first.output = 2;
                                                        ItPluginChunk second = pluginTestEcho(2);
                                                        second.output = 1;
                                                        second.flags = 2;
                                                        w.addPlugin(first);
                                                        w.addPlugin(second);
                                                    },
                                                    PluginTestHeard::Echoed}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ExtensionDamageCase {
    const char* name;
    // The raw bytes of one chunk: a four-letter identifier, a little-endian 32-bit length and the
    // body.
    std::vector<uint8_t> chunk;
    AudioEngineResult result;
};

class ItExtensionDamageTest : public testing::TestWithParam<ExtensionDamageCase> {};

TEST_P(ItExtensionDamageTest, DamagedExtensionChunksEndInTheirResultCodes) {
    const ExtensionDamageCase& c = GetParam();
    ItWriter writer = pluginTestBurst();
    // The chunk is added to the otherwise valid burst module, so the result depends on the chunk
    // alone.
    writer.setExtraChunk(c.chunk);
    ModulePlayback playback(getItCodecDescription(), writer.bytes(), kSoundModeDecodeToSample);
    EXPECT_EQ(playback.result(), c.result) << c.name;
}

// Lengths past the end fail: 0x00FFFFFF for the plug-in, and 0x80000000 for the channel table,
// which would be negative if read as signed. Four bytes are too few for a plug-in, so that chunk
// is passed over. The unknown identifier has a huge length too, but it ends the chunk list instead
// of being skipped, so its length does no harm.
INSTANTIATE_TEST_SUITE_P(
    Table, ItExtensionDamageTest,
    testing::Values(ExtensionDamageCase{"PluginChunkPastTheEnd",
                                        {'F', 'X', '0', '1', 0xFF, 0xFF, 0xFF, 0x00},
                                        kAudioResultEndOfFile},
                    ExtensionDamageCase{"ChannelTableLengthPastTheEnd",
                                        {'C', 'H', 'F', 'X', 0x00, 0x00, 0x00, 0x80},
                                        kAudioResultEndOfFile},
                    ExtensionDamageCase{"ShortPluginChunkIsSkipped",
                                        {'F', 'X', '0', '2', 4, 0, 0, 0, 'E', 'c', 'h', 'o'},
                                        kAudioResultOk},
                    ExtensionDamageCase{"UnknownChunkEndsTheChunks",
                                        {'Z', 'Z', 'Z', 'Z', 0xFF, 0xFF, 0xFF, 0xFF},
                                        kAudioResultOk},
                    ExtensionDamageCase{"SlotNumberPastTheTableIsSkipped",
                                        [] {
                                            // A body of 140 bytes, as the length says, so the slot
                                            // number 99 is the single thing out of range.
                                            std::vector<uint8_t> chunk = {'F', 'X', '9', '9', 140, 0, 0, 0};
                                            chunk.resize(chunk.size() + 140, 0);
                                            // The identifier lies 64 bytes into the body, after
                                            // the 8 bytes of chunk header. With a known plug-in
                                            // named here, the chunk is not skipped merely for
                                            // being unknown.
                                            std::memcpy(&chunk[8 + 64], "Echo", 4);
                                            return chunk;
                                        }(),
                                        kAudioResultOk}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vireo
