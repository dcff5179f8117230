#pragma once
// The OpenGL back end's records of its rendering contexts: every context made (the back end tears them
// down), the master context that every later one shares its objects with, the context current on the
// rendering thread, and the map from windows to their own contexts. The shell's window-side code (the
// probe window, one context per window) creates the records; the back end owns them.

#include "host/GlContext.h"
#include "host/WindowMessages.h"

namespace vireo {

struct GlContextRecord {
    host::GlDeviceContext deviceContext = 0;
    host::GlRenderingContext renderingContext = 0;
    // 0 when the window is not owned by the record.
    host::WindowHandle window = 0;
};

// Every record made, in the order made (the records are owned by the registry once added).
void addGlContext(GlContextRecord* record);
int getGlContextCount();
GlContextRecord* getGlContext(int index);

GlContextRecord* getActiveGlContext();
void setActiveGlContext(GlContextRecord* record);
GlContextRecord* getMainGlContext();
void setMainGlContext(GlContextRecord* record);

// Makes the record's context current on its device context (null: none) and records it as the current
// one. False, with a report, when the host refuses.
bool makeGlContextCurrent(GlContextRecord* record);
// Enters the window's context; false (the map unchanged) when the window had one already.
bool registerWindowGlContext(host::WindowHandle window, GlContextRecord* record);
GlContextRecord* findWindowGlContext(host::WindowHandle window);
// Takes the record out of every list (the set, the window map, the current and the master slots); the
// caller destroys its context and frees it.
void forgetGlContext(GlContextRecord* record);
// Destroys every context and record (the back end's tear-down).
void destroyAllGlContexts();

} // namespace vireo
