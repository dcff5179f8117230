// The environmental reverb effect: the listener reverb properties (millibels, seconds, percent, hertz)
// plus a dry level and a low-frequency shelf, kept as pending and current copies. setParameter writes the
// pending copy and queues the apply command; the mixer thread applies the changes before its next read,
// turning them into the reverb core's coefficients.

#include "audio-engine/effects/BuiltinEffects.h"
#include "audio-engine/effects/EffectSupport.h"
#include "audio-engine/effects/ReverbCore.h"

#include <cmath>
#include <new>

namespace vireo {

namespace {

// Property bounds (the listener reverb model's published ranges).
constexpr float kReverbDecayMinimum = 0.1f;
constexpr float kReverbDecayMaximum = 20.0f;
constexpr float kReverbRatioMinimum = 0.1f;
constexpr float kReverbRatioMaximum = 2.0f;
constexpr float kReverbReflectionsDelayMaximum = 0.3f;
constexpr float kReverbLateDelayMaximum = 0.1f;
constexpr float kReverbFrequencyMinimum = 20.0f;
constexpr float kReverbHfMaximum = 20000.0f;
constexpr float kReverbLfMaximum = 1000.0f;
// Millibels of the dry level to a base-10 exponent.
constexpr float kReverbDryFactor = 1.0f / 2000.0f;
// Both level scales enter under a square root, so 0.5 becomes an amplitude factor of about 0.707,
// or 3 dB less.
constexpr float kReverbReflectionsScale = 0.5f;
constexpr float kReverbLateScale = 0.5f;
// The input path runs two one-pole stages: each takes half of the room HF attenuation.
constexpr float kReverbHfFactor = 0.5f;
// Decibels a line loses per decay time.
constexpr float kReverbDecayConstant = -60.0f;
// Caps the pole below 1, where a one-pole filter would stop following its input: the coefficient 1
// - p used by the core then stays at about 0.01 or more.
constexpr float kReverbPoleMaximum = 0.99f;
constexpr float kReverbDensityScale = 0.7f;
constexpr float kReverbDensityMinimum = 0.3f;
// Turns full diffusion into a rotation of 45 degrees, where the tangent is 1 and both members of a
// rotated pair weigh the same.
constexpr float kReverbDiffusionAngleScale = float(M_PI / 4.0);
// diffusionOrder = trunc(log(A) / log(B) + C): 3, so that the rotation's three stages stay orthonormal.
constexpr double kReverbOrderA = 8.0;
constexpr double kReverbOrderB = 2.0;
constexpr double kReverbOrderC = 0.0;
// Low shelf: the DC gain of the level in dB is e^(2 level factor); damping of the second-order shelf;
// the denominator's middle term enters the recursion negated and doubled.
constexpr float kReverbShelfFactor = 0.05756463f;
constexpr float kReverbShelfDamping = 1.41421356f;
constexpr float kReverbShelfSign = -2.0f;
// Create-time values, replaced by the parameter table's defaults.
constexpr float kReverbCreateReflectionsDelay = 0.007f;
constexpr float kReverbCreateLateDelay = 0.011f;
constexpr float kReverbCreateHfReference = 5000.0f;
constexpr float kReverbCreateLfReference = 250.0f;
constexpr float kReverbCreateDryLevel = 0.0f;

// The values index kReverbParameters and are the indexes that the setter and getter switch on, so
// an entry may move only together with its table row.
enum ReverbParameter : int32_t {
    kReverbDryLevel = 0,
    kReverbRoom = 1,
    kReverbRoomHf = 2,
    kReverbDecayTime = 3,
    kReverbDecayHfRatio = 4,
    kReverbReflections = 5,
    kReverbReflectionsDelay = 6,
    kReverbLevel = 7,
    kReverbLateDelay = 8,
    kReverbDiffusion = 9,
    kReverbDensity = 10,
    kReverbHfReference = 11,
    kReverbLowShelfLevel = 12,
    kReverbLfReference = 13,
    kReverbParameterCount = 14,
};

// Each row gives minimum, maximum and default, then name, unit and description. The bounds repeat
// the limits of reverbClampProperties and reverbClampShelf; a range widened in one place alone is
// still cut to the narrower one.
const DspParameterRecord kReverbParameters[kReverbParameterCount] = {
    {-10000.0f, 0.0f, 0.0f, "Dry Level", "mB", "Dry level"},
    {-10000.0f, 0.0f, -1000.0f, "Room", "mB", "Room effect level at mid frequencies"},
    {-10000.0f, 0.0f, -100.0f, "Room HF", "mB", "Room effect level at high frequencies"},
    {0.1f, 20.0f, 1.49f, "Decay Time", "s", "Reverberation decay time at mid frequencies"},
    {0.1f, 2.0f, 0.83f, "Decay HF Ratio", "", "High-frequency to mid-frequency decay time ratio"},
    {-10000.0f, 1000.0f, -2602.0f, "Reflections", "mB", "Early reflections level relative to room effect"},
    {0.0f, 0.3f, 0.007f, "Reflect Delay", "s", "Initial reflection delay time"},
    {-10000.0f, 2000.0f, 200.0f, "Reverb", "mB", "Late reverberation level relative to room effect"},
    {0.0f, 0.1f, 0.011f, "Reverb Delay", "s", "Late reverberation delay time relative to the reflection"},
    {0.0f, 100.0f, 100.0f, "Diffusion", "%", "Echo density in the late reverberation decay"},
    {0.0f, 100.0f, 100.0f, "Density", "%", "Modal density in the late reverberation decay"},
    {20.0f, 20000.0f, 5000.0f, "HF Reference", "Hz", "Reference high frequency"},
    {-10000.0f, 0.0f, 0.0f, "Room LF", "mB", "Room effect level at low frequencies"},
    {20.0f, 1000.0f, 250.0f, "LF Reference", "Hz", "Reference low frequency"},
};

// Levels are whole millibels, times are seconds, and diffusion and density are percent. The member
// order matters, because reverbCreate fills a record by position.
struct ReverbProperties {
    int32_t room;
    int32_t roomHF;
    float decayTime;
    float decayHFRatio;
    int32_t reflections;
    float reflectionsDelay;
    int32_t reverb;
    float reverbDelay;
    float diffusion;
    float density;
    float hfReference;
};

struct ReverbShelf {
    int32_t lowShelfLevel;
    float lowShelfFrequency;
};

// The effect's per-instance state. The four record pointers aim at members of this same object, so
// a copy made elsewhere in memory would still point into the original. The core owns heap buffers
// and is constructed and destroyed by hand.
struct ReverbFields {
    ReverbCore core;
    // Exponent of the cosine in reverbDiffusion, one factor for each stage of the rotation.
    int32_t diffusionOrder;
    ReverbProperties* currentProperties;
    ReverbProperties* pendingProperties;
    ReverbShelf* currentShelf;
    ReverbShelf* pendingShelf;
    ReverbProperties current;
    ReverbProperties pending;
    ReverbShelf currentShelfRecord;
    ReverbShelf pendingShelfRecord;
    // The level in millibels is kept for the getter, and the gain below is its linear form for the
    // mixer. Neither has a pending copy: one setter call writes both under the lock.
    float dryLevel;
    float dryGain;
    float sampleRate;
    // Channel mask of the last block that was processed or that restarted the core. reverbRead
    // uses it to reset once when the channels go idle, not on every idle block.
    uint16_t previousMask;
    bool constructed;
    // Guards the pending and current values and the dry level: setters and getters touch them while the
    // mixer's apply and read take them over.
    std::atomic<uint32_t> pendingLock;
};

// The three arguments must have one type for the template to deduce T, hence the casts to double
// and the plain integer bounds at the callers.
template <typename T> T reverbClamp(T value, T low, T high) {
    return value < low ? low : (value > high ? high : value);
}

// 2000 mB are 20 dB, a factor of ten in amplitude: 0 gives 1, -1000 gives about 0.316 and -2000
// gives 0.1.
float reverbAmplitude(float millibels) {
    return std::pow(10.0f, millibels / 2000.0f);
}

// The coefficient p of y = (1 - p) x + p y[n-1] whose magnitude at f is a; 0 for a of 1 or more.
float reverbOnePoleSolve(float a, float f, float rate) {
    // No attenuation is asked for, so no filter is needed. This also keeps oneMinus, the divisor
    // below, from being zero.
    if (a >= 1.0f)
        return 0.0f;
    // Setting (1 - p)^2 / (1 - 2pc + p^2) equal to a^2 gives the quadratic (1 - a^2) p^2 - 2 (1 -
    // a^2 c) p + (1 - a^2) = 0. The names below are its coefficients. With a = 0.5 at a quarter of
    // the rate, c is 0, oneMinus 0.75, middle 1, and p comes to about 0.451.
    const double c = std::cos(2.0 * M_PI * double(f) / double(rate));
    const double a2 = double(a) * double(a);
    const double oneMinus = 1.0 - a2;
    const double middle = 1.0 - a2 * c;
    double discriminant = middle * middle - oneMinus * oneMinus;
    // As c is at most 1, middle is not below oneMinus in exact arithmetic; rounding can still
    // leave a tiny negative value, whose root would be NaN.
    if (discriminant < 0.0)
        discriminant = 0.0;
    // The product of the two roots is 1, so the smaller one, taken with the minus sign, is the one
    // inside the unit circle and gives a stable filter.
    const double p = (middle - std::sqrt(discriminant)) / oneMinus;
    // When the cap of 0.99 takes effect, the filter attenuates less at f than was asked.
    return float(reverbClamp(p, 0.0, double(kReverbPoleMaximum)));
}

// ---- coefficients ----

void reverbReflectionsGain(ReverbFields* r) {
    // Adding millibels multiplies the gains. With the table defaults, -1000 + -2602 = -3602 mB is
    // about 0.0158, and the scale brings it to about 0.0112.
    r->core.earlyGain.target =
        reverbAmplitude(float(r->current.room + r->current.reflections)) * std::sqrt(kReverbReflectionsScale);
}

// Offsets the energy that builds up in the feedback loop, so that a longer decay does not also
// make the tail louder. It reads the feedback gain targets, so it has to run after reverbDecay has
// set them; reverbDecay therefore ends by calling it.
void reverbLateGain(ReverbFields* r) {
    const float b = reverbAmplitude(float(r->current.room + r->current.reverb));
    float d = 0.0f;
    for (const ReverbSmoothed& gain : r->core.feedbackGain)
        d += gain.target * gain.target;
    // d is now the mean squared feedback gain, the share of energy that survives one pass through
    // the lines.
    d /= float(kReverbLineCount);
    float gain = b;
    // f equals 1 / (1 - d), the sum of the energy over all passes. For d = 0.75 it is 4, so the
    // gain is halved. At d = 1 the division would fail, and above 1 f turns negative and has no
    // real root; both cases keep the plain level b.
    if (d != 1.0f) {
        const float f = d / (1.0f - d) + 1.0f;
        gain = f > 0.0f ? b / std::sqrt(f) : b;
    }
    r->core.lateGain.target = gain * std::sqrt(kReverbLateScale);
}

// The two input stages multiply, so half the millibels in each adds up to the full level. A roomHF
// of -100 mB gives -50 mB per stage, an amplitude of about 0.944, and 0.891 for both, which is -1
// dB at the reference frequency.
void reverbHfAttenuation(ReverbFields* r) {
    const float p = reverbOnePoleSolve(reverbAmplitude(float(r->current.roomHF) * kReverbHfFactor),
                                       r->current.hfReference, r->sampleRate);
    // The core is given the weight of the new sample, not the pole: 1 means no smoothing.
    r->core.inputSmoothing.target = 1.0f - p;
}

// Sets the loss of each line per pass in proportion to its delay, so that long and short lines die
// away at the same rate. It reads the delays stored by setLineLengths and must run again whenever
// those change.
void reverbDecay(ReverbFields* r) {
    const ReverbProperties& p = r->current;
    for (int32_t i = 0; i < kReverbLineCount; ++i) {
        const float length = r->core.lines[i].delay;
        // Decibels lost in one pass. A line of 0.04 s with a decay time of 1.49 s loses about 1.61
        // dB, a gain of about 0.831.
        const float c = kReverbDecayConstant * length / p.decayTime;
        r->core.feedbackGain[i].target = std::pow(10.0f, c / 20.0f);
        // The same loss for the high-frequency decay time. The damping filter supplies just the
        // difference from c, since the feedback gain already applies c. At a ratio of 1 or more
        // the difference is not negative, the solver returns 0, and the highs decay with the mids
        // instead of outlasting them.
        const float high = kReverbDecayConstant * length / (p.decayTime * p.decayHFRatio);
        const float pole =
            reverbOnePoleSolve(std::pow(10.0f, (high - c) / 20.0f), p.hfReference, r->sampleRate);
        r->core.damping[i].target = 1.0f - pole;
    }
    // The late level depends on the gains just written.
    reverbLateGain(r);
}

// The first late tap lies at the sum of both delays, 0.007 + 0.011 = 0.018 s with the table
// defaults, because the late delay counts from the reflections and not from the direct sound.
void reverbLateDelay(ReverbFields* r) {
    r->core.setLateInputTaps(r->current.reflectionsDelay + r->current.reverbDelay,
                             ReverbGeometry::kLateTapSpacing, ReverbGeometry::kLateTapRatio, r->sampleRate);
}

void reverbReflectionsDelay(ReverbFields* r) {
    r->core.setReflectionsDelay(r->current.reflectionsDelay, r->sampleRate);
    // The late taps are placed relative to the reflections, so they have to move too.
    reverbLateDelay(r);
}

// A rotation equals its cosine times a matrix of ones and tangents. The core gets the tangent for
// its stages, and the cosines of all stages are gathered into one loop gain. Diffusion 100 gives a
// tangent of 1 and a gain of about 0.354; diffusion 0 gives 0 and 1, which leaves the lines
// unmixed.
void reverbDiffusion(ReverbFields* r) {
    const float angle = r->current.diffusion / 100.0f * kReverbDiffusionAngleScale;
    r->core.rotation.target = std::tan(angle);
    const double cosine = std::cos(double(angle));
    int32_t order = r->diffusionOrder < 0 ? -r->diffusionOrder : r->diffusionOrder;
    double power = 1.0, base = cosine;
    // Raises the cosine to the order by repeated squaring. For order 3 the first pass sets power
    // to c and base to c^2, and the second makes power c^3.
    for (; order; order >>= 1, base *= base)
        if (order & 1)
            power *= base;
    // A negative order is raised by its absolute value above and inverted here.
    r->core.loopGain.target = float(r->diffusionOrder < 0 ? 1.0 / power : power);
}

// Lower density shortens the feedback lines along a cubic curve: 100 percent keeps the full
// length, 50 gives 0.3875 of it and 0 gives 0.3. The upper limit of 1 matters because the rings
// were sized for the lengths at init.
void reverbDensity(ReverbFields* r) {
    const float x = r->current.density / 100.0f;
    const float y =
        reverbClamp(x * x * x * kReverbDensityScale + kReverbDensityMinimum, kReverbDensityMinimum, 1.0f);
    // Only the feedback delays scale with the density; the output taps get the same constants each
    // time.
    r->core.setLineLengths(r->core.initialLineBase * y, ReverbGeometry::kLineRatio,
                           ReverbGeometry::kOutputTapBase, ReverbGeometry::kOutputTapRatio, r->sampleRate);
    // A shorter line is passed more often per second, so its gain and damping must be derived
    // again from the new delay.
    reverbDecay(r);
}

// Second-order shelf by the bilinear transform. The numerator uses t, the warped corner frequency,
// and the denominator uses rr, the same corner moved by the level. The gain at DC is (t / rr)^2
// and at half the rate it is 1. A level of -600 mB is -6 dB and gives about 0.50 at DC; at 0, rr
// equals t and the filter is flat.
void reverbLowShelf(ReverbFields* r) {
    const float level = float(r->currentShelfRecord.lowShelfLevel) / 100.0f;
    const float t = std::tan(float(M_PI) * r->currentShelfRecord.lowShelfFrequency / r->sampleRate);
    const float rr = t / std::exp(level * kReverbShelfFactor);
    const float q = kReverbShelfDamping;
    // Normalises the leading denominator coefficient to 1, so the recursion needs no division.
    const float h = 1.0f / (rr * (rr + q) + 1.0f);
    ReverbCore& core = r->core;
    core.shelfB0 = h * (t * (t + q) + 1.0f);
    core.shelfB1 = 2.0f * h * (t * t - 1.0f);
    core.shelfB2 = h * (t * (t - q) + 1.0f);
    core.shelfA1 = h * (rr * rr - 1.0f) * kReverbShelfSign;
    core.shelfA2 = -h * (rr * (rr - q) + 1.0f);
    // Holds the level in dB, which is zero for a flat shelf.
    core.shelfActive = level;
}

// Besides holding the published ranges, the limits protect later steps: decayTime and decayHFRatio
// are divisors in reverbDecay, and the two delays together stay at or below 0.4 s, within the
// predelay ring's margin of 0.45 s.
void reverbClampProperties(ReverbProperties& p) {
    p.room = reverbClamp(p.room, -10000, 0);
    p.roomHF = reverbClamp(p.roomHF, -10000, 0);
    p.decayTime = reverbClamp(p.decayTime, kReverbDecayMinimum, kReverbDecayMaximum);
    p.decayHFRatio = reverbClamp(p.decayHFRatio, kReverbRatioMinimum, kReverbRatioMaximum);
    p.reflections = reverbClamp(p.reflections, -10000, 1000);
    p.reflectionsDelay = reverbClamp(p.reflectionsDelay, 0.0f, kReverbReflectionsDelayMaximum);
    p.reverb = reverbClamp(p.reverb, -10000, 2000);
    p.reverbDelay = reverbClamp(p.reverbDelay, 0.0f, kReverbLateDelayMaximum);
    p.diffusion = reverbClamp(p.diffusion, 0.0f, 100.0f);
    p.density = reverbClamp(p.density, 0.0f, 100.0f);
    p.hfReference = reverbClamp(p.hfReference, kReverbFrequencyMinimum, kReverbHfMaximum);
}

void reverbClampShelf(ReverbShelf& s) {
    s.lowShelfLevel = reverbClamp(s.lowShelfLevel, -10000, 0);
    s.lowShelfFrequency = reverbClamp(s.lowShelfFrequency, kReverbFrequencyMinimum, kReverbLfMaximum);
}

// Derives every coefficient without looking for changes, for use at creation. Some steps run twice
// and the last run counts: the first late gain is taken before the decay gains exist, and the
// first decay before density has set the line lengths.
void reverbComputeAll(ReverbFields* r) {
    reverbClampProperties(r->current);
    reverbReflectionsGain(r);
    reverbLateGain(r);
    reverbHfAttenuation(r);
    reverbDecay(r);
    reverbReflectionsGain(r);
    reverbReflectionsDelay(r);
    reverbLateGain(r);
    reverbLateDelay(r);
    reverbDiffusion(r);
    reverbDensity(r);
    reverbHfAttenuation(r);
    reverbDecay(r);
    reverbClampShelf(r->currentShelfRecord);
    reverbLowShelf(r);
}

// ---- callbacks ----

uint32_t reverbBlockLength(DspCallbackContext* context) {
    AudioEngineSystem* system = effectSystem(context);
    return system ? system->mixBlockLength : 1024;
}

AudioEngineResult reverbCreate(DspCallbackContext* context) {
    ReverbFields* r = effectFields<ReverbFields>(context);
    // The fields are raw instance memory, so the core is built in place. The flag is set before
    // init can fail, so a release after a failed create still frees the lines that were allocated.
    new (&r->core) ReverbCore();
    r->constructed = true;
    AudioEngineSystem* system = effectSystem(context);
    ReverbProperties defaults{-10000,
                              -10000,
                              1.0f,
                              1.0f,
                              -2602,
                              kReverbCreateReflectionsDelay,
                              200,
                              kReverbCreateLateDelay,
                              0.0f,
                              0.0f,
                              kReverbCreateHfReference};
    // All bits set, so a first read without active channels goes through the reset branch of
    // reverbRead once.
    r->previousMask = 0xFFFF;
    r->sampleRate = system ? float(system->outputRate) : 48000.0f;
    r->dryGain = 0.0f;
    r->dryLevel = kReverbCreateDryLevel;
    r->currentProperties = &r->current;
    r->pendingProperties = &r->pending;
    r->currentShelf = &r->currentShelfRecord;
    r->pendingShelf = &r->pendingShelfRecord;
    r->current = r->pending = defaults;
    r->currentShelfRecord = r->pendingShelfRecord = ReverbShelf{0, kReverbCreateLfReference};
    if (r->core.init(r->sampleRate) != 0 || r->core.setBlockCapacity(reverbBlockLength(context)) != 0)
        return kAudioResultOutOfMemory;
    r->core.lineCount = kReverbLineCount;
    r->diffusionOrder = int32_t(std::log(kReverbOrderA) / std::log(kReverbOrderB) + kReverbOrderC);
    r->core.clear();
    for (int32_t i = 0; i < kReverbParameterCount; ++i) {
        AudioEngineResult result = context->unit->setParameterValue(i, kReverbParameters[i].defaultValue);
        if (result != kAudioResultOk)
            return result;
    }
    // The setters have filled just the pending copy. Taking it over here makes the coefficients
    // ready for the first block without waiting for the apply command.
    r->current = r->pending;
    r->currentShelfRecord = r->pendingShelfRecord;
    reverbComputeAll(r);
    return kAudioResultOk;
}

AudioEngineResult reverbRelease(DspCallbackContext* context) {
    ReverbFields* r = effectFields<ReverbFields>(context);
    // The flag lets a second release pass without destroying the core twice.
    if (r->constructed) {
        r->core.~ReverbCore();
        r->constructed = false;
    }
    return kAudioResultOk;
}

AudioEngineResult reverbReset(DspCallbackContext* context) {
    ReverbFields* r = effectFields<ReverbFields>(context);
    // Comes before the reset because the block length may have changed, and the reset zeroes the
    // work buffer that this call may replace.
    if (r->core.setBlockCapacity(reverbBlockLength(context)) != 0)
        return kAudioResultOutOfMemory;
    r->core.reset();
    return kAudioResultOk;
}

// Writes one pending value (the dry level at once); false for an unknown index.
bool reverbStorePending(ReverbFields* r, int32_t index, float value) {
    EffectPendingLock lock(r->pendingLock);
    ReverbProperties& p = *r->pendingProperties;
    switch (index) {
    case kReverbDryLevel:
        // Level and gain change under the same lock, and the next read picks up the gain without
        // an apply.
        r->dryLevel = value;
        r->dryGain = std::pow(10.0f, value * kReverbDryFactor);
        break;
    case kReverbRoom:
        // Levels lose their fraction towards zero: -2602.7 becomes -2602.
        p.room = int32_t(value);
        break;
    case kReverbRoomHf:
        p.roomHF = int32_t(value);
        break;
    case kReverbDecayTime:
        p.decayTime = value;
        break;
    case kReverbDecayHfRatio:
        p.decayHFRatio = value;
        break;
    case kReverbReflections:
        p.reflections = int32_t(value);
        break;
    case kReverbReflectionsDelay:
        p.reflectionsDelay = value;
        break;
    case kReverbLevel:
        p.reverb = int32_t(value);
        break;
    case kReverbLateDelay:
        p.reverbDelay = value;
        break;
    case kReverbDiffusion:
        p.diffusion = value;
        break;
    case kReverbDensity:
        p.density = value;
        break;
    case kReverbHfReference:
        p.hfReference = value;
        break;
    case kReverbLowShelfLevel:
        r->pendingShelf->lowShelfLevel = int32_t(value);
        break;
    case kReverbLfReference:
        r->pendingShelf->lowShelfFrequency = value;
        break;
    default:
        return false;
    }
    return true;
}

AudioEngineResult reverbSet(DspCallbackContext* context, int32_t index, float value) {
    ReverbFields* r = effectFields<ReverbFields>(context);
    if (!reverbStorePending(r, index, value))
        return kAudioResultInvalidParameter;
    // Posted after the store has given up its lock. A dry level change posts too, and the apply
    // then finds no changed field and computes nothing.
    return effectPostApply(context);
}

AudioEngineResult reverbGet(DspCallbackContext* context, int32_t index, float* value, char* text) {
    ReverbFields* r = effectFields<ReverbFields>(context);
    EffectPendingLock lock(r->pendingLock);
    // Answers from the current values, so a property that was just set shows up after the mixer
    // has applied it, and in its clamped form. The dry level shows at once.
    const ReverbProperties& p = r->current;

    const bool integer = index == kReverbRoom || index == kReverbRoomHf || index == kReverbReflections ||
                         index == kReverbLevel || index == kReverbLowShelfLevel;
    float v = 0.0f;
    switch (index) {
    case kReverbDryLevel:
        v = r->dryLevel;
        break;
    case kReverbRoom:
        v = float(p.room);
        break;
    case kReverbRoomHf:
        v = float(p.roomHF);
        break;
    case kReverbDecayTime:
        v = p.decayTime;
        break;
    case kReverbDecayHfRatio:
        v = p.decayHFRatio;
        break;
    case kReverbReflections:
        v = float(p.reflections);
        break;
    case kReverbReflectionsDelay:
        v = p.reflectionsDelay;
        break;
    case kReverbLevel:
        v = float(p.reverb);
        break;
    case kReverbLateDelay:
        v = p.reverbDelay;
        break;
    case kReverbDiffusion:
        v = p.diffusion;
        break;
    case kReverbDensity:
        v = p.density;
        break;
    case kReverbHfReference:
        v = p.hfReference;
        break;
    case kReverbLowShelfLevel:
        v = float(r->currentShelfRecord.lowShelfLevel);
        break;
    case kReverbLfReference:
        v = r->currentShelfRecord.lowShelfFrequency;
        break;
    default:
        return kAudioResultInvalidParameter;
    }
    if (value)
        *value = v;
    if (integer)
        effectFormatInteger(text, int32_t(v));
    else
        effectFormatDecimal(text, v);
    return kAudioResultOk;
}

// Copies each changed pending field (clamped) and recomputes what depends on it.
AudioEngineResult reverbApply(DspCallbackContext* context) {
    ReverbFields* r = effectFields<ReverbFields>(context);
    EffectPendingLock lock(r->pendingLock);
    // Works on a clamped copy, so an out-of-range request that clamps to the current value counts
    // as no change.
    ReverbProperties pending = r->pending;
    reverbClampProperties(pending);
    ReverbProperties& c = r->current;
    bool reflectionsGain = false, lateGain = false, hf = false, decay = false, lateDelay = false;
    bool reflectionsDelay = false, diffusion = false, density = false;
    // Stores the value and reports whether it differed. Callers combine results with |=, which
    // evaluates both sides; a short-circuiting || could skip a store.
    auto take = [](auto& field, auto value) {
        const bool changed = field != value;
        field = value;
        return changed;
    };
    // Room level is part of both the early and the late gain.
    if (take(c.room, pending.room))
        reflectionsGain = lateGain = true;
    hf |= take(c.roomHF, pending.roomHF);
    decay |= take(c.decayTime, pending.decayTime);
    decay |= take(c.decayHFRatio, pending.decayHFRatio);
    reflectionsGain |= take(c.reflections, pending.reflections);
    reflectionsDelay |= take(c.reflectionsDelay, pending.reflectionsDelay);
    lateGain |= take(c.reverb, pending.reverb);
    lateDelay |= take(c.reverbDelay, pending.reverbDelay);
    diffusion |= take(c.diffusion, pending.diffusion);
    density |= take(c.density, pending.density);
    // The reference frequency shapes the input filters as well as the damping in each line.
    if (take(c.hfReference, pending.hfReference))
        hf = decay = true;
    ReverbShelf shelf = r->pendingShelfRecord;
    reverbClampShelf(shelf);
    bool shelfChanged = take(r->currentShelfRecord.lowShelfLevel, shelf.lowShelfLevel);
    shelfChanged |= take(r->currentShelfRecord.lowShelfFrequency, shelf.lowShelfFrequency);
    // The lock covers just the copying. The calculations below use the current values, which apply
    // alone changes after creation, so setters need not wait for them.
    lock.unlock();
    if (reflectionsGain)
        reverbReflectionsGain(r);
    if (hf)
        reverbHfAttenuation(r);
    // The reflections step already includes the late delay, so one of the two is enough.
    if (reflectionsDelay)
        reverbReflectionsDelay(r);
    else if (lateDelay)
        reverbLateDelay(r);
    if (diffusion)
        reverbDiffusion(r);
    // These steps nest: density ends in decay, and decay ends in the late gain. Running the widest
    // one needed covers the rest, so a change of both room and density still gets its new late
    // gain.
    if (density)
        reverbDensity(r);
    else if (decay)
        reverbDecay(r);
    else if (lateGain)
        reverbLateGain(r);
    if (shelfChanged)
        reverbLowShelf(r);
    return kAudioResultOk;
}

AudioEngineResult reverbReport(DspCallbackContext* context, AudioMemoryUsage* report) {
    const ReverbCore& core = effectFields<ReverbFields>(context)->core;
    for (int32_t i = 0; i < kReverbLineCount; ++i)
        AudioMemoryUsage::add(report, 0, kEffectMemoryCategory, core.lateLineBytes(i));
    AudioMemoryUsage::add(report, 0, kEffectMemoryCategory, core.predelayBytes());
    AudioMemoryUsage::add(report, 0, kEffectMemoryCategory, core.allpassBytes(0));
    AudioMemoryUsage::add(report, 0, kEffectMemoryCategory, core.allpassBytes(1));
    AudioMemoryUsage::add(report, 0, kEffectMemoryCategory, core.earlyBytes());
    AudioMemoryUsage::add(report, 0, kEffectMemoryCategory, core.workBytes());
    return kAudioResultOk;
}

AudioEngineResult reverbRead(DspCallbackContext* context, float* in, void* output, uint32_t length, int32_t n,
                             int32_t) {
    if (!in)
        return kAudioResultOk;
    float* out = static_cast<float*>(output);
    ReverbFields* r = effectFields<ReverbFields>(context);
    const uint16_t mask = context->activeChannelMask;
    // The wet path needs an active channel and an allocated work buffer; otherwise the input is
    // passed on as it is.
    if (effectAnyActive(context, n) && r->core.work) {
        r->previousMask = mask;
        float dryGain;
        {
            // The lock is held just to copy the gain, not while the block is processed.
            EffectPendingLock lock(r->pendingLock);
            dryGain = r->dryGain;
        }
        r->core.process(in, out, n, length, dryGain, mask);
        return kAudioResultOk;
    }
    effectCopy(in, out, length, n);
    // True on the first idle block after processing. The stored mask then has none of these
    // channels set, so later idle blocks merely copy.
    if (r->previousMask & effectChannelBits(n)) {
        // Restart silent when a channel is turned on again.
        r->previousMask = mask;
        if (r->core.setBlockCapacity(reverbBlockLength(context)) != 0)
            return kAudioResultOutOfMemory;
        r->core.reset();
    }
    return kAudioResultOk;
}

DspPluginRecord g_reverbRecord;

} // namespace

// Fills a static record and returns its address, so the caller does not own it. Repeated calls
// write the same values again. The apply callback must be registered, because reverbSet relies on
// it to make pending values audible.
const DspPluginRecord* ReverbDsp::getPluginRecord() {
    DspPluginRecord& record = g_reverbRecord;
    effectBeginRecord(&record, "SFX Reverb", kDspTypeReverb, kReverbParameters, kReverbParameterCount,
                      effectInstanceSize<ReverbFields>());
    record.create = reverbCreate;
    record.release = reverbRelease;
    record.reset = reverbReset;
    record.read = reverbRead;
    record.setParameter = reverbSet;
    record.getParameter = reverbGet;
    record.reportMemory = reverbReport;
    record.apply = reverbApply;
    return &record;
}

} // namespace vireo
