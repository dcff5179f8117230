// The link environment's message list.
#include "proctex/linker/LinkerTypes.h"

namespace vireo {

// Appends messages to the link's list; abandoning adds an error only while the flag is still
// clear, so follow-on failures stay silent.
void LinkEnvironment::report(int32_t level, int32_t code, const char* text) {
    LinkMessage message;
    message.level = level;
    message.code = code;
    message.text = text;
    messages.push_back(std::move(message));
}

void LinkEnvironment::abandon(int32_t code, const char* text) {
    if (!abandoned) {
        report(kLinkLevelError, code, text);
    }
    abandoned = true;
}

} // namespace vireo
