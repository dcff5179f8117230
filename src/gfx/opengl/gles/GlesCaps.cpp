#include "gfx/opengl/gles/GlesCaps.h"

namespace vireo {

namespace {

GlesExtensionTable* g_activeExtensionTable = nullptr;
GlesExtensionTable g_emptyExtensionTable;
GlesCaps g_glesCaps;

} // namespace

GlesExtensionTable& getActiveGlesExtensionTable() {
    return g_activeExtensionTable != nullptr ? *g_activeExtensionTable : g_emptyExtensionTable;
}

void setActiveGlesExtensionTable(GlesExtensionTable* table) {
    g_activeExtensionTable = table;
}

GlesCaps& getGlesCaps() {
    return g_glesCaps;
}

} // namespace vireo
