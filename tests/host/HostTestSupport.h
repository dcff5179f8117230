#pragma once
// Shared by the host and platform tests: a capture of reports and log lines, a scratch folder that is
// removed with everything in it, and an environment variable set for one test.

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/threads/Mutex.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <ftw.h>
#include <unistd.h>

namespace vireo {

struct HostTestReport {
    int level;
    std::string message;
};

// Collects every report and log line while it lives and keeps them out of the test output.
class HostTestCapture {
public:
    HostTestCapture() {
        s_active = this;
        setDiagnosticLogCallback(&HostTestCapture::onReport, true);
        setLogHook(&HostTestCapture::onLine);
    }
    ~HostTestCapture() {
        setLogHook(nullptr);
        setDiagnosticLogCallback(nullptr, false);
        s_active = nullptr;
    }
    HostTestCapture(const HostTestCapture&) = delete;
    HostTestCapture& operator=(const HostTestCapture&) = delete;

    // Reports of the level whose message contains the text.
    int count(int level, const std::string& text = std::string()) const {
        MutexLock hold(m_mutex);
        int n = 0;
        for (const HostTestReport& report : m_reports) {
            if (report.level == level && report.message.find(text) != std::string::npos) {
                ++n;
            }
        }
        return n;
    }
    int errors(const std::string& text = std::string()) const { return count(kDiagnosticLevelError, text); }
    int warnings(const std::string& text = std::string()) const {
        return count(kDiagnosticLevelWarning, text);
    }
    int reports() const {
        MutexLock hold(m_mutex);
        return static_cast<int>(m_reports.size());
    }
    // Log lines (reports and plain lines alike) that contain the text.
    bool logged(const std::string& text) const {
        MutexLock hold(m_mutex);
        for (const std::string& line : m_lines) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // How many log lines contain the text.
    int linesContaining(const std::string& text) const {
        MutexLock hold(m_mutex);
        int n = 0;
        for (const std::string& line : m_lines) {
            n += line.find(text) != std::string::npos ? 1 : 0;
        }
        return n;
    }
    std::string allReports() const {
        MutexLock hold(m_mutex);
        std::string all;
        for (const HostTestReport& report : m_reports) {
            all += report.message + "\n";
        }
        return all;
    }
    void clear() {
        MutexLock hold(m_mutex);
        m_reports.clear();
        m_lines.clear();
    }

private:
    static void onReport(const String& message, const String&, DiagnosticLevel level) {
        if (HostTestCapture* self = s_active) {
            MutexLock hold(self->m_mutex);
            self->m_reports.push_back({level, std::string(message.c_str())});
        }
    }
    static bool onLine(int, const char* format, va_list args) {
        if (HostTestCapture* self = s_active) {
            char buffer[4096];
            std::vsnprintf(buffer, sizeof(buffer), format, args);
            MutexLock hold(self->m_mutex);
            self->m_lines.emplace_back(buffer);
        }
        return false;
    }

    static inline HostTestCapture* s_active = nullptr;
    mutable Mutex m_mutex;
    std::vector<HostTestReport> m_reports;
    std::vector<std::string> m_lines;
};

// A fresh folder under /tmp, removed with its contents at the end.
class HostTestScratch {
public:
    HostTestScratch() {
        char pattern[] = "/tmp/vireo-host-test-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        m_path = made != nullptr ? made : "";
    }
    ~HostTestScratch() {
        if (!m_path.empty()) {
            ::nftw(m_path.c_str(), &HostTestScratch::removeEntry, 16, FTW_DEPTH | FTW_PHYS);
        }
    }
    HostTestScratch(const HostTestScratch&) = delete;
    HostTestScratch& operator=(const HostTestScratch&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    static int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
        ::chmod(path, 0700);
        return ::remove(path);
    }
    std::string m_path;
};

// Sets (or, with null, unsets) an environment variable for the lifetime of the object.
class HostTestEnvironment {
public:
    HostTestEnvironment(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        m_hadValue = old != nullptr;
        if (m_hadValue) {
            m_oldValue = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~HostTestEnvironment() {
        if (m_hadValue) {
            ::setenv(m_name.c_str(), m_oldValue.c_str(), 1);
        } else {
            ::unsetenv(m_name.c_str());
        }
    }
    HostTestEnvironment(const HostTestEnvironment&) = delete;
    HostTestEnvironment& operator=(const HostTestEnvironment&) = delete;

private:
    std::string m_name;
    std::string m_oldValue;
    bool m_hadValue = false;
};

} // namespace vireo
