#pragma once
// The error dialog of the host: a small window on the X display with a heading, a text and an OK button,
// shown modally on a connection of its own; and the report of start-up errors, which falls back to the
// log and standard error when no window may be shown or none can be.

namespace vireo::host {

// Shows the window and returns IDOK once it is closed (OK button, Return, Escape, Space, or the window
// manager's close). 0 when the display does not open (nothing is shown). Texts are UTF-8; characters
// outside Latin-1 show as '?'; the text is broken into lines at line feeds and wrapped to fit.
int showErrorMessageWindow(const char* title, const char* heading, const char* text);

// windowAllowed (the caller's choice: neither batch nor headless): the window when the display opens.
// Otherwise, or when it does not open, the heading and the text go to the log and to standard error.
void presentStartupErrors(const char* title, const char* heading, const char* text, bool windowAllowed);

} // namespace vireo::host
