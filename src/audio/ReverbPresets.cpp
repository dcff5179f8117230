// The reverb preset records: room types from none to the strange ones, as the zone and the reverb
// filter offer them. Levels are millibels, times seconds, references hertz, diffusion and density percent.

#include "audio/ReverbPresets.h"

#include "audio-engine/effects/AudioEngineReverb.h"

namespace vireo {

namespace {

// Takes the eleven values that differ between presets and fills the other nine words with
// constants, so a row of the table shows just what makes its room distinct. In the table the
// environment argument is the index minus one: row 0 passes -1, row 1 passes 0 and row 26 passes
// 25. A row inserted in the middle would shift the index of those after it, and with it the
// meaning of stored preset numbers.
constexpr AudioReverbSettings reverbPreset(int32_t environment, int32_t room, int32_t roomHigh, float decay,
                                           float decayHighRatio, int32_t reflections, float reflectionsDelay,
                                           int32_t reverb, float reverbDelay, float diffusion,
                                           float density) {
    // The values are matched to the fields by position, so this order must follow the struct. Two
    // neighbours of the same type, such as room and roomHigh, could be swapped without a compile
    // error. The 0 after roomHigh is the low-frequency room level, and 5000 and 250 are the high
    // and low reference frequencies. For index 3 the record gets environment 2, a room level of
    // -1000 millibels (-10 dB) and a decay of 0.40 s, which the ratio 0.83 shortens to about 0.33
    // s for high frequencies.
    return AudioReverbSettings{0,
                               environment,
                               kReverbEnvironmentValue,
                               room,
                               roomHigh,
                               0,
                               decay,
                               decayHighRatio,
                               kReverbDecayLowRatio,
                               reflections,
                               reflectionsDelay,
                               reverb,
                               reverbDelay,
                               kReverbWord13,
                               0.0f,
                               5000.0f,
                               250.0f,
                               diffusion,
                               density,
                               kReverbPropertyFlags};
}

// Index 0 is no reverb (the room silent); the others follow the usual room types.
constexpr AudioReverbSettings kReverbPresets[kReverbPresetCount] = {
    reverbPreset(-1, -10000, -10000, 1.00f, 1.00f, -2602, 0.007f, 200, 0.011f, 100.0f, 100.0f), // off
    reverbPreset(0, -1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100.0f, 100.0f),     // generic
    reverbPreset(1, -1000, -6000, 0.17f, 0.10f, -1204, 0.001f, 207, 0.002f, 100.0f, 100.0f),    // padded cell
    reverbPreset(2, -1000, -454, 0.40f, 0.83f, -1646, 0.002f, 53, 0.003f, 100.0f, 100.0f),      // room
    reverbPreset(3, -1000, -1200, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 100.0f, 60.0f),     // bathroom
    reverbPreset(4, -1000, -6000, 0.50f, 0.10f, -1376, 0.003f, -1104, 0.004f, 100.0f, 100.0f),  // living room
    reverbPreset(5, -1000, -300, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 100.0f, 100.0f),       // stone room
    reverbPreset(6, -1000, -476, 4.32f, 0.59f, -789, 0.020f, -289, 0.030f, 100.0f, 100.0f),     // auditorium
    reverbPreset(7, -1000, -500, 3.92f, 0.70f, -1230, 0.020f, -2, 0.029f, 100.0f, 100.0f),    // concert hall
    reverbPreset(8, -1000, 0, 2.91f, 1.30f, -602, 0.015f, -302, 0.022f, 100.0f, 100.0f),      // cave
    reverbPreset(9, -1000, -698, 7.24f, 0.33f, -1166, 0.020f, 16, 0.030f, 100.0f, 100.0f),    // arena
    reverbPreset(10, -1000, -1000, 10.05f, 0.23f, -602, 0.020f, 198, 0.030f, 100.0f, 100.0f), // hangar
    reverbPreset(11, -1000, -4000, 0.30f, 0.10f, -1831, 0.002f, -1630, 0.030f, 100.0f,
                 100.0f),                                                                     // carpeted hall
    reverbPreset(12, -1000, -300, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 100.0f, 100.0f),  // hallway
    reverbPreset(13, -1000, -237, 2.70f, 0.79f, -1214, 0.013f, 395, 0.020f, 100.0f, 100.0f),  // corridor
    reverbPreset(14, -1000, -270, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 30.0f, 100.0f),    // alley
    reverbPreset(15, -1000, -3300, 1.49f, 0.54f, -2560, 0.162f, -229, 0.088f, 79.0f, 100.0f), // forest
    reverbPreset(16, -1000, -800, 1.49f, 0.67f, -2273, 0.007f, -1691, 0.011f, 50.0f, 100.0f), // city
    reverbPreset(17, -1000, -2500, 1.49f, 0.21f, -2780, 0.300f, -1434, 0.100f, 27.0f, 100.0f), // mountains
    reverbPreset(18, -1000, -1000, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 100.0f, 100.0f), // quarry
    reverbPreset(19, -1000, -2000, 1.49f, 0.50f, -2466, 0.179f, -1926, 0.100f, 21.0f, 100.0f), // plain
    reverbPreset(20, -1000, 0, 1.65f, 1.50f, -1363, 0.008f, -1153, 0.012f, 100.0f, 100.0f),    // parking lot
    reverbPreset(21, -1000, -1000, 2.81f, 0.14f, 429, 0.014f, 1023, 0.021f, 80.0f, 60.0f),     // sewer pipe
    reverbPreset(22, -1000, -4000, 1.49f, 0.10f, -449, 0.007f, 1700, 0.011f, 100.0f, 100.0f),  // underwater
    reverbPreset(23, -1000, 0, 8.39f, 1.39f, -115, 0.002f, 985, 0.030f, 50.0f, 100.0f),        // drugged
    reverbPreset(24, -1000, -400, 17.23f, 0.56f, -1713, 0.020f, -613, 0.030f, 60.0f, 100.0f),  // dizzy
    reverbPreset(25, -1000, -151, 7.56f, 0.91f, -626, 0.020f, 774, 0.030f, 50.0f, 100.0f),     // psychotic
};

} // namespace

// Returns a reference into the constant table, so it stays valid for the whole run and is shared
// by its users; a caller that wants to alter values must copy the record first, as buildProperties
// does by returning it by value.
const AudioReverbSettings& reverbPresetRecord(int32_t index) {
    // An index outside the table, such as -1 or 27, gives the silent record 0 and not an error.
    // The zone treats such an index as its own parameters, so it has to test the range before it
    // calls here.
    if (index < 0 || index >= kReverbPresetCount) {
        index = 0;
    }
    return kReverbPresets[index];
}

} // namespace vireo
