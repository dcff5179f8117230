#pragma once
// Checks of a WAV file by outside tools: sox's stat (RMS, maximum and rough frequency of one channel over a
// range of frames) and a Python script over the standard wave module (the amplitude of one frequency by a
// Goertzel DFT, the peak frequency in a band, the largest sample-to-sample step).

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace vireo::test {

struct SoxStat {
    double rms = -1.0;
    double maximum = -1.0;
    double roughFrequency = -1.0;
};

inline std::string wavRunCommand(const std::string& command) {
    std::string output;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[512];
        while (size_t got = std::fread(chunk, 1, sizeof chunk, pipe))
            output.append(chunk, got);
        pclose(pipe);
    }
    return output;
}

inline double wavFieldAfter(const std::string& text, const std::string& label) {
    size_t at = text.find(label);
    if (at == std::string::npos)
        return -1.0;
    at = text.find(':', at);
    return at == std::string::npos ? -1.0 : std::strtod(text.c_str() + at + 1, nullptr);
}

// channel counts from 1.
inline SoxStat soxStat(const std::string& path, uint32_t startFrame, uint32_t frames, int channel) {
    std::string command = "sox '" + path + "' -n trim " + std::to_string(startFrame) + "s " +
                          std::to_string(frames) + "s remix " + std::to_string(channel) + " stat 2>&1";
    std::string text = wavRunCommand(command);
    SoxStat stat;
    stat.rms = wavFieldAfter(text, "RMS     amplitude");
    stat.maximum = wavFieldAfter(text, "Maximum amplitude");
    stat.roughFrequency = wavFieldAfter(text, "Rough   frequency");
    return stat;
}

struct WaveMeasure {
    double amplitude = -1.0;     // of the asked frequency
    double peakFrequency = -1.0; // strongest frequency of the band, 1 Hz steps
    double maxStep = -1.0;       // over the range, full scale 1.0
};

constexpr char kWavAnalysisScript[] = R"PY(
import math, struct, sys, wave
path, start, count, channel, freq, lo, hi = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]), int(sys.argv[6]), int(sys.argv[7])
w = wave.open(path, 'rb')
n, rate, width = w.getnchannels(), w.getframerate(), w.getsampwidth()
w.setpos(start)
raw = w.readframes(count)
values = struct.unpack('<%dh' % (len(raw) // 2), raw)
x = [v / 32768.0 for v in values[channel::n]]
def goertzel(f):
    k = 2.0 * math.cos(2.0 * math.pi * f / rate)
    s1 = s2 = 0.0
    for v in x:
        s0 = v + k * s1 - s2
        s2, s1 = s1, s0
    power = s1 * s1 + s2 * s2 - k * s1 * s2
    return 2.0 * math.sqrt(max(power, 0.0)) / len(x)
best = max(range(lo, hi + 1), key=goertzel) if hi >= lo else -1
step = max(abs(x[i] - x[i - 1]) for i in range(1, len(x)))
print('%.6f %d %.6f' % (goertzel(freq), best, step))
)PY";

// channel counts from 0; a band [lo, hi] of 1-Hz candidates (hi < lo skips the search).
inline WaveMeasure waveMeasure(const std::string& path, uint32_t startFrame, uint32_t frames, int channel,
                               double frequency, int lo, int hi) {
    std::string scriptPath = path + ".analysis.py";
    std::ofstream(scriptPath) << kWavAnalysisScript;
    std::string command = "python3 '" + scriptPath + "' '" + path + "' " + std::to_string(startFrame) + " " +
                          std::to_string(frames) + " " + std::to_string(channel) + " " +
                          std::to_string(frequency) + " " + std::to_string(lo) + " " + std::to_string(hi);
    std::string text = wavRunCommand(command);
    std::remove(scriptPath.c_str());
    WaveMeasure measure;
    std::sscanf(text.c_str(), "%lf %lf %lf", &measure.amplitude, &measure.peakFrequency, &measure.maxStep);
    return measure;
}

} // namespace vireo::test
