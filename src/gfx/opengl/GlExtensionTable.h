#pragma once
// The driver's extension functions that the desktop OpenGL back end calls, asked of the driver once a
// context is current (they exist only then): 93 entries in a fixed order, a null entry being a function
// the driver does not offer (the back end tests entries before use). Entry 69 is the pixel-format chooser,
// 70 the pixel-format attribute query, 73 the swap-interval setter; two flags say whether the driver offers
// the chooser and the swap-interval control.

#include <cstdint>

namespace vireo {

inline constexpr int kGlExtensionEntryCount = 93;
inline constexpr int kGlExtensionActiveTexture = 6;
inline constexpr int kGlExtensionBindBuffer = 21;
inline constexpr int kGlExtensionChoosePixelFormat = 69;
inline constexpr int kGlExtensionPixelFormatAttributes = 70;
inline constexpr int kGlExtensionWindowExtensionsString = 71;
inline constexpr int kGlExtensionSwapInterval = 73;

struct GlExtensionTable {
    void* entries[kGlExtensionEntryCount] = {};
    // The driver offers the pixel-format chooser (and its attribute query).
    bool hasPixelFormatChooser = false;
    // The driver offers swap-interval control.
    bool hasSwapControl = false;
};

GlExtensionTable& getGlExtensionTable();
// The function name each entry is asked for.
const char* getGlExtensionEntryName(int entry);
// Entries 6 and 21 are asked again under these names when the first is not offered.
const char* getGlExtensionFallbackName(int entry);
// Sets the two flags from the window-system extension string (entry 71, when there).
void detectGlWindowExtensions(GlExtensionTable& table);

} // namespace vireo
