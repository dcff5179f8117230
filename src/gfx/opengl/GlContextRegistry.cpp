/*
 * Keeps a process-wide list of GL context records, a map from windows to records, and two slots
 * for the current and the master record. Adding, mapping and slot setting are independent steps,
 * so a record can be in one place and not in another. Everything that frees a record goes through
 * one path that first takes it out of all four places, so no list or slot is left pointing at
 * freed memory. The state has no locking, so callers must not use it from several threads at once.
 */
#include "gfx/opengl/GlContextRegistry.h"

#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"

namespace vireo {

namespace {

// Holds the window itself as the key, because the window field of the record may be 0 even when
// the record serves a window.
struct GlWindowContext {
    host::WindowHandle window;
    GlContextRecord* record;
};

DynamicArray<GlContextRecord*> g_glContexts;
DynamicArray<GlWindowContext> g_glWindowContexts;
GlContextRecord* g_currentGlContext = nullptr;
GlContextRecord* g_masterGlContext = nullptr;

// Frees nothing and compares pointers only. Each search stops at its first match, which relies on
// a record being added once and mapped to at most one window. A record that was never added or
// mapped is simply not found.
void glRegistryForget(GlContextRecord* record) {
    for (size_t i = 0; i < g_glWindowContexts.size(); ++i) {
        if (g_glWindowContexts[i].record == record) {
            g_glWindowContexts.erase(i);
            break;
        }
    }
    for (size_t i = 0; i < g_glContexts.size(); ++i) {
        if (g_glContexts[i] == record) {
            g_glContexts.erase(i);
            break;
        }
    }
    // Clearing this slot does not unbind the context in the host; it only stops the registry from
    // handing the record out.
    if (g_currentGlContext == record) {
        g_currentGlContext = nullptr;
    }
    if (g_masterGlContext == record) {
        g_masterGlContext = nullptr;
    }
}

// Both handles are read from the record, so the host calls come first and the delete comes last.
// The rendering context goes before the device context it was used with.
void glRegistryDestroy(GlContextRecord* record) {
    if (record->renderingContext != 0) {
        host::deleteGlRenderingContext(record->renderingContext);
    }
    // A record with window 0 does not own its window, so its device context is left alone here.
    if (record->window != 0) {
        host::releaseGlDeviceContext(record->window, record->deviceContext);
        host::forgetGlDeviceContext(record->window);
    }
    glRegistryForget(record);
    VIREO_DELETE(record, kMemLabelDefault);
}

} // namespace

void addGlContext(GlContextRecord* record) {
    // A null record is ignored, so the result of a failed creation can be passed straight in.
    if (record != nullptr) {
        g_glContexts.pushBack(record);
    }
}

int getGlContextCount() {
    return static_cast<int>(g_glContexts.size());
}

GlContextRecord* getGlContext(int index) {
    // Out-of-range indexes, negative ones included, give null. With 2 records, 0 and 1 return a
    // record while -1 and 2 return null. Indexes shift down when an earlier record is forgotten,
    // so they should not be kept across a removal.
    return index >= 0 && index < getGlContextCount() ? g_glContexts[static_cast<size_t>(index)] : nullptr;
}

GlContextRecord* getActiveGlContext() {
    return g_currentGlContext;
}

// Changes the slot only and makes no host call; makeGlContextCurrent is the one that does both.
void setActiveGlContext(GlContextRecord* record) {
    g_currentGlContext = record;
}

GlContextRecord* getMainGlContext() {
    return g_masterGlContext;
}

void setMainGlContext(GlContextRecord* record) {
    g_masterGlContext = record;
}

bool makeGlContextCurrent(GlContextRecord* record) {
    const bool made = record != nullptr
                          ? host::makeGlContextCurrent(record->deviceContext, record->renderingContext)
                          : host::makeGlContextCurrent(0, 0);
    // On failure the slot keeps its earlier value, so it changes only after the host has accepted
    // the switch.
    if (!made) {
        VIREO_REPORT_ERROR("The OpenGL context could not be made current");
        return false;
    }
    g_currentGlContext = record;
    return true;
}

bool registerWindowGlContext(host::WindowHandle window, GlContextRecord* record) {
    // The check keeps windows unique in the map. A window that was entered with a null record
    // looks the same as a missing one here, so records passed in should not be null.
    if (findWindowGlContext(window) != nullptr) {
        return false;
    }
    g_glWindowContexts.pushBack(GlWindowContext{window, record});
    return true;
}

GlContextRecord* findWindowGlContext(host::WindowHandle window) {
    for (const GlWindowContext& entry : g_glWindowContexts) {
        if (entry.window == window) {
            return entry.record;
        }
    }
    return nullptr;
}

void forgetGlContext(GlContextRecord* record) {
    glRegistryForget(record);
}

// Unbinds first, so that no context is still current on this thread when it is deleted. The host
// is called directly, so a refusal is neither reported nor stops the tear-down.
void destroyAllGlContexts() {
    host::makeGlContextCurrent(0, 0);
    g_currentGlContext = nullptr;
    while (!g_glContexts.empty()) {
        // Each pass shortens the list, because glRegistryDestroy also forgets the record; without
        // that the loop would not end. Going from the back destroys the newest record first, so
        // contexts made early, which later ones may share objects with, go last.
        glRegistryDestroy(g_glContexts.back());
    }
    // Drops the window entries whose records were never added to the list; those records are not
    // destroyed here.
    g_glWindowContexts.clear();
}

} // namespace vireo
