#pragma once
// The input method of the host's window system: input contexts associated with windows, each holding
// the composition in progress, the last result, the conversion mode and the open state.
//
// Every window starts associated with its own default context (made on first use); a window can be
// associated with no context or given its default one back. No system input method is connected on
// this host: the composing side is the calls at the end, which change the window's context and send the
// window the messages a system input method sends (a program's own composer, a future back end, or a
// test drives them).
//
// Composition texts are UTF-16; their lengths in the calls below are in bytes, as the callers count them.

#include "host/InputMessages.h"

#include <cstdint>

namespace vireo::host {

using InputContext = uintptr_t; // 0 is none

// immGetCompositionString indices; immSetCompositionString index.
inline constexpr uint32_t GCS_COMPSTR = 0x0008;
inline constexpr uint32_t GCS_RESULTSTR = 0x0800;
inline constexpr uint32_t SCS_SETSTR = 0x0009;
// immAssociateContextEx flag: the window's default context.
inline constexpr uint32_t IACE_DEFAULT = 0x0010;
// WM_IME_NOTIFY wParam.
inline constexpr uint32_t IMN_CHANGECANDIDATE = 3;
inline constexpr uint32_t IMN_CLOSECANDIDATE = 4;
inline constexpr uint32_t IMN_OPENCANDIDATE = 5;
inline constexpr uint32_t IMN_SETCONVERSIONMODE = 6;
// WM_IME_REQUEST wParam; lParam points to an ImeCharPosition.
inline constexpr uint32_t IMR_QUERYCHARPOSITION = 6;
// Conversion mode bit: the native (non-Latin) input mode.
inline constexpr uint32_t IME_CMODE_NATIVE = 0x0001;

struct ImeCharPosition {
    uint32_t dwSize;
    uint32_t dwCharPos;
    WindowPoint pt;
    uint32_t cLineHeight;
    WindowRect rcDocument;
};

// The context associated with the window, or 0 (none, or a dead window).
InputContext immGetContext(WindowHandle window);
bool immReleaseContext(WindowHandle window, InputContext context);
// Associates the window with the context (0: none); returns the previous one.
InputContext immAssociateContext(WindowHandle window, InputContext context);
// With IACE_DEFAULT the window gets its default context back (context is not used).
bool immAssociateContextEx(WindowHandle window, InputContext context, uint32_t flags);
// The bytes of the text (GCS_COMPSTR or GCS_RESULTSTR) when bufferBytes is 0; otherwise the bytes copied
// (at most bufferBytes). Negative for an unknown context or index.
int32_t immGetCompositionString(InputContext context, uint32_t index, void* buffer, uint32_t bufferBytes);
// SCS_SETSTR replaces the composition (the reading text is not kept).
bool immSetCompositionString(InputContext context, uint32_t index, const void* composition,
                             uint32_t compositionBytes, const void* reading, uint32_t readingBytes);
bool immGetConversionStatus(InputContext context, uint32_t* conversion, uint32_t* sentence);
bool immSetOpenStatus(InputContext context, bool open);
bool immGetOpenStatus(InputContext context);

// The composing side. Each sends its message to the window when the window has a context: false
// otherwise.
// WM_IME_STARTCOMPOSITION.
bool imeStartComposition(WindowHandle window);
// The composition becomes the text; WM_IME_COMPOSITION with GCS_COMPSTR.
bool imeUpdateComposition(WindowHandle window, const char16_t* text, uint32_t units);
// The text becomes the result and the composition is emptied; WM_IME_COMPOSITION with GCS_RESULTSTR.
bool imeCommitComposition(WindowHandle window, const char16_t* text, uint32_t units);
// The composition is emptied; WM_IME_ENDCOMPOSITION.
bool imeEndComposition(WindowHandle window);
// The conversion mode changes; WM_IME_NOTIFY with IMN_SETCONVERSIONMODE.
bool imeSetConversionMode(WindowHandle window, uint32_t conversion);
// Forgets every context and association.
void resetInputMethod();

} // namespace vireo::host
