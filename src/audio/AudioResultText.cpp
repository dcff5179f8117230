// The texts of the audio engine's result codes, which every audio component puts into its reports.

#include "audio/AudioManager.h"

#include "core/log/Log.h"
#include "core/strings/StringUtilities.h"

namespace vireo {

namespace {

// The count sizes the table and is also the bound that audioResultText checks, so it has to equal
// the number of texts. One text too many does not compile. One too few does compile and leaves a
// null pointer in the last place, which the range check would let through to the formatting of a
// report.
constexpr int32_t kAudioResultTextCount = 96;

// One text per result code 0..95, indexed by the code.
constexpr const char* kAudioResultTexts[kAudioResultTextCount] = {
    "No errors.",
    "Tried to call lock a second time before unlock was called.",
    "Not enough memory or resources for the sample data.",
    "The sound device could not be initialised.",
    "Error initialising the output device's buffers.",
    "The output device could not be found.",
    "The output device does not support the requested format.",
    "The output device does not support the requested speaker mode.",
    "The output device reported a hardware fault.",
    "The output device has no hardware voices for the request.",
    "The channel is unavailable: every record is in use or the channel was stolen.",
    "The channel was taken by another sound; the handle is out of date.",
    "The channel group could not be used.",
    "A DSP connection error occurred.",
    "The DSP connection would make a cycle.",
    "A DSP unit refused the connection.",
    "The DSP unit is not connected.",
    "A DSP unit reported an error.",
    "The DSP network became too deep.",
    "An error occurred while reading the file.",
    "The file could not be sought to the requested place.",
    "The media was ejected while it was read.",
    "The end of the data was reached.",
    "The file was not found.",
    "The file could not be opened.",
    "The format is not supported by any codec.",
    "The HTTP request failed.",
    "The HTTP server refused access.",
    "The HTTP server asked for a proxy login.",
    "The HTTP server answered with an error.",
    "The HTTP request timed out.",
    "The audio system has not been created.",
    "The audio system has been initialised already.",
    "The requested item was not found.",
    "The operation needs a hardware sound.",
    "The operation needs a software sound.",
    "The handle is invalid.",
    "An invalid parameter was passed.",
    "The position is outside the sound.",
    "The speaker is not part of the speaker mode.",
    "The marker belongs to another sound.",
    "A direction vector of the listener is out of range.",
    "The maximum number of plays of the sound set was reached.",
    "Not enough memory.",
    "The data is malformed.",
    "The operation could not be completed.",
    "The network failed.",
    "The operation needs a 3D sound.",
    "The operation is not implemented.",
    "The operation is not allowed in this mode.",
    "A network connection could not be made.",
    "A socket error occurred.",
    "The network name look-up timed out.",
    "The network operation would block.",
    "The data is not ready yet.",
    "The output could not allocate its buffers.",
    "The output could not create its sound buffer.",
    "The sound device failed.",
    "The output driver reported an error.",
    "The output does not support the format.",
    "The output format does not match the mix.",
    "No output has been selected.",
    "The output failed to initialise.",
    "The link is not an identity link.",
    "An internal plug-in error occurred.",
    "The plug-in lacks an entry point.",
    "The plug-in is missing.",
    "The plug-in's resource is missing.",
    "The plug-in's version is not supported.",
    "A recording error occurred.",
    "The reverb record is invalid.",
    "The reverb instance is out of range.",
    "The sound is a child of another sound already.",
    "The sound is a child sound.",
    "The child sound does not match its parent.",
    "The sound has no child sounds.",
    "The data has no tags.",
    "Too many channels for the mix.",
    "The operation is not supported by this output.",
    "The audio system is not initialised.",
    "The operation is not supported.",
    "A background load failed.",
    "The sound is still loading.",
    "The stream is still being created.",
    "The sound set's limit was reached.",
    "The sound set is in use.",
    "The event could not be found.",
    "The event failed.",
    "The event's data is invalid.",
    "The event's sound bank is missing.",
    "The event is in use.",
    "The event's project is missing.",
    "The event's music data is invalid.",
    "The event's music could not be found.",
    "The event's music entry is missing.",
    "The event's version is not supported.",
};

// The answer for a code outside the table. Like the table's texts it lives as long as the program,
// so audioResultText can return a plain pointer that the caller keeps as long as it likes and does
// not free.
constexpr char kAudioResultUnknownText[] = "An unknown error occurred.";

} // namespace

// The code itself is the index, so a text's place in the table is its meaning: code 36 gives "The
// handle is invalid." and code 37 the text after it. Putting a text in or taking one out in the
// middle shifts the texts of the codes behind it.
const char* audioResultText(AudioEngineResult result) {
    // Both ends are checked because the code is signed: -1 and 96 give the unknown text, while 0
    // and 95 are the first and last codes with a text of their own.
    if (result < 0 || result >= kAudioResultTextCount) {
        return kAudioResultUnknownText;
    }
    return kAudioResultTexts[result];
}

// Callers can pass an engine call's result straight in without testing it first, because success
// returns at once and costs no formatting. The function does not stop the caller or hand the
// result back, so code that depends on the outcome has to keep and test it as well.
void reportAudioFailure(const char* context, AudioEngineResult result, int32_t instanceId) {
    if (result == kAudioResultOk) {
        return;
    }
    String message;
    // The number follows the text because codes outside the table share one text. With the context
    // "Routing an audio source", code 37 gives "Routing an audio source: An invalid parameter was
    // passed. (37)", and code 120 gives "Routing an audio source: An unknown error occurred.
    // (120)", which still tells it from code 121.
    formatString(message, "%s: %s (%d)", context, audioResultText(result), result);
    VIREO_REPORT(message.c_str(), kDiagnosticError, instanceId);
}

} // namespace vireo
