#pragma once
// An X server of one test alone: Xvfb on a display number it picks itself, with one 1024x768 screen of
// 24-bit colour and no TCP listener. start returns once the server accepts connections (Xvfb writes its
// display number into a pipe only then), so no test polls for it; the server ends with the object.

#include <string>

#include <sys/types.h>

namespace vireo {

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts the server and waits until it is ready; false when it could not be started (Xvfb missing, or
    // it ended before naming its display).
    bool start();
    // Ends the server and waits for it; nothing when none runs.
    void stop();
    // The display name for XOpenDisplay and DISPLAY (":N"); empty while no server runs.
    const std::string& name() const { return m_name; }

private:
    pid_t m_pid = 0;
    std::string m_name;
};

} // namespace vireo
