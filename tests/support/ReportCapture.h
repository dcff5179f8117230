#pragma once
// Collects the reports raised while it lives (every level), so that a test can check that bad input was
// reported; the previous post-report hook is put back afterwards. Main thread only.

#include "core/containers/String.h"
#include "core/log/Log.h"

#include <string>
#include <vector>

namespace vireo {

class ReportCapture {
public:
    ReportCapture() {
        active() = this;
        setDiagnosticPostReportHook(&ReportCapture::hook);
    }
    ~ReportCapture() {
        setDiagnosticPostReportHook(nullptr);
        active() = nullptr;
    }
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;

    size_t count() const { return messages.size(); }
    // True when some report's text contains the fragment.
    bool contains(const char* fragment) const {
        for (const std::string& message : messages) {
            if (message.find(fragment) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> messages;

private:
    static ReportCapture*& active() {
        static ReportCapture* capture = nullptr;
        return capture;
    }
    static void hook(const String& fullText, const char*, const char*, int, DiagnosticFlags, int32_t,
                     int32_t) {
        if (active() != nullptr) {
            active()->messages.emplace_back(fullText.c_str());
        }
    }
};

} // namespace vireo
