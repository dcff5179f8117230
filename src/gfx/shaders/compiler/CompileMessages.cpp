/*
 * Keeps compile messages in a set ordered by severity first, so duplicates collapse on insertion
 * and the first element alone tells whether the compile has an error. Clearing between compiles
 * drops only messages not marked as kept.
 */
#include "gfx/shaders/compiler/CompileMessages.h"

namespace vireo {

bool CompileMessageLess::operator()(const CompileMessage& a, const CompileMessage& b) const {
    if (a.isWarning != b.isWarning) {
        return a.isWarning < b.isWarning;
    }
    if (a.thirdText.view() != b.thirdText.view()) {
        return a.thirdText.view() < b.thirdText.view();
    }
    if (a.line != b.line) {
        return a.line < b.line;
    }
    if (a.code != b.code) {
        return a.code < b.code;
    }
    // The second text and the keep flag are not compared, so messages differing only there count
    // as equal.
    return a.text.view() < b.text.view();
}

void addCompileMessage(CompileMessageSet& set, const char* text, int32_t line, bool isWarning, bool keep) {
    CompileMessage message;
    message.text = text != nullptr ? text : "";
    message.line = line;
    message.isWarning = isWarning ? 1 : 0;
    message.keep = keep ? 1 : 0;
    set.insert(std::move(message));
}

bool hasCompileError(const CompileMessageSet& set) {
    // Errors order before warnings.
    return !set.empty() && set.begin()->isWarning == 0;
}

void clearCompileMessages(CompileMessageSet& set) {
    for (auto it = set.begin(); it != set.end();) {
        // erase yields the following element, so the iterator stays valid.
        it = it->keep == 0 ? set.erase(it) : std::next(it);
    }
}

} // namespace vireo
