#include "core/cmdline/CommandLine.h"

#include "core/strings/StringUtilities.h"

namespace vireo {

namespace {

int gCommandLineCount = 0;
const char* const* gCommandLineArguments = nullptr;
bool gCommandLineHeadless = false;
bool gCommandLineBatchRun = false;

// prefix + name: the text an argument must equal (ignoring ASCII case) to match the option.
String commandLineOptionText(const String& name) {
    String option;
    option.reserve(name.size() + 1);
    option.push_back(kCommandLineOptionPrefix);
    option.append(name);
    return option;
}

bool commandLineArgumentMatches(const char* argument, const String& option) {
    return argument != nullptr && compareIgnoreCaseAscii(argument, option.c_str()) == 0;
}

} // namespace

void parseCommandLine(int argumentCount, const char* const* arguments) {
    if (argumentCount <= 0 || arguments == nullptr) {
        argumentCount = 0;
        arguments = nullptr;
    }
    gCommandLineCount = argumentCount;
    gCommandLineArguments = arguments;
    gCommandLineHeadless = hasCommandLineFlag(kCommandLineHeadlessFlag);
    gCommandLineBatchRun = hasCommandLineFlag(kCommandLineBatchRunFlag);
}

bool hasCommandLineFlag(const String& name) {
    const String option = commandLineOptionText(name);
    for (int i = 0; i < gCommandLineCount; ++i) {
        if (commandLineArgumentMatches(gCommandLineArguments[i], option)) {
            return true;
        }
    }
    return false;
}

StringVector getCommandLineOptionValues(const String& name) {
    StringVector values;
    const String option = commandLineOptionText(name);
    bool found = false;
    for (int i = 0; i < gCommandLineCount; ++i) {
        const char* argument = gCommandLineArguments[i];
        if (argument == nullptr) {
            continue;
        }
        if (!found) {
            found = commandLineArgumentMatches(argument, option);
            continue;
        }
        if (argument[0] == kCommandLineOptionPrefix) {
            break;
        }
        values.pushBack(String(argument));
    }
    return values;
}

String getCommandLineOptionValue(const String& name) {
    StringVector values = getCommandLineOptionValues(name);
    return values.empty() ? String() : values[0];
}

bool isHeadlessRequested() {
    return gCommandLineHeadless;
}

bool isBatchRunRequested() {
    return gCommandLineBatchRun;
}

bool isInteractiveRun() {
    return !gCommandLineHeadless && !gCommandLineBatchRun;
}

} // namespace vireo
