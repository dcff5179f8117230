#pragma once
// Records the reasons of the checks (VIREO_ASSERT) that fail while it lives, in place of the default hook
// that reports and aborts, so that a test can break an invariant on purpose and see which check names it.
// One recorder at a time, on the test's thread; the hook it replaced is put back when it goes.

#include "core/log/Assert.h"

#include <string>
#include <vector>

namespace vireo::testsupport {

class AssertRecorder {
public:
    AssertRecorder() : m_previous(setAssertFailureHook(&AssertRecorder::record)) { reasons().clear(); }
    ~AssertRecorder() { setAssertFailureHook(m_previous); }
    AssertRecorder(const AssertRecorder&) = delete;
    AssertRecorder& operator=(const AssertRecorder&) = delete;

    // Every failed check's reason since the recorder was made or last cleared, in order.
    const std::vector<std::string>& failures() const { return reasons(); }
    // Whether a failed check gave this reason.
    bool saw(const std::string& why) const {
        for (const std::string& reason : reasons()) {
            if (reason == why) {
                return true;
            }
        }
        return false;
    }
    void clear() { reasons().clear(); }

private:
    static std::vector<std::string>& reasons() {
        static std::vector<std::string> recorded;
        return recorded;
    }
    static void record(const char*, const char* why, const char*, int) { reasons().emplace_back(why); }

    AssertFailureHook m_previous;
};

} // namespace vireo::testsupport
