// The immediate-mode GUI in the running program: made by the first engine stage, its event pass after
// input is read, its repaint after the cameras, and what it asks of the shell (the cursor lock, the
// screen's size, real time, the input manager's text-entry request).

#include "platform/ProgramGuiServices.h"

#include "gfx/textures/RenderTargetTexture.h"
#include "input/InputManager.h"
#include "platform/ScreenManager.h"
#include "platform/ShellServices.h"
#include "ui/gui/GuiStyleDrawing.h"
#include "ui/gui/ImmediateGuiState.h"
#include "ui/gui/ScriptGuiOwners.h"
#include "world/TimeManager.h"

namespace vireo {

namespace {

bool programGuiCursorLocked() {
    ScreenManager* screen = getScreenManager();
    return screen != nullptr && screen->isCursorLocked();
}

void programGuiScreenSize(int32_t& width, int32_t& height) {
    ScreenManager* screen = getScreenManager();
    width = screen != nullptr ? screen->getWidth() : 0;
    height = screen != nullptr ? screen->getHeight() : 0;
}

float programGuiRealtime() {
    const TimeManager* time = getTimeManager();
    return time != nullptr ? static_cast<float>(time->getRealtimeSinceStartup()) : 0.0f;
}

void programGuiClearTextEntryRequest() {
    if (InputManager* input = getInputManager()) {
        input->textEntryFocused = false;
    }
}

void programCreateImmediateGui() {
    createImmediateGui();
    installScriptGuiOwners();
    GuiRuntimeHooks hooks = getGuiRuntimeHooks();
    hooks.isCursorLocked = programGuiCursorLocked;
    hooks.realtimeSinceStartup = programGuiRealtime;
    hooks.clearInputResetRequest = programGuiClearTextEntryRequest;
    setGuiRuntimeHooks(hooks);
    setGuiScreenSizeQuery(programGuiScreenSize);
    setGuiKeyboardOwnerQuery(doesGuiOwnKeyboard);
}

void programDestroyImmediateGui() {
    setGuiKeyboardOwnerQuery(nullptr);
    setGuiScreenSizeQuery(nullptr);
    destroyImmediateGui();
}

void programRunGuiInputPass() {
    if (GuiEventDispatcher* dispatcher = getGuiEventDispatcher()) {
        dispatcher->processQueuedEvents();
    }
}

// The GUI draws over the frame on the screen: a target the cameras left active (a shadow map, a camera's
// own target) would take the drawing and give the projection its size.
void programRepaintGui() {
    if (GuiEventDispatcher* dispatcher = getGuiEventDispatcher()) {
        RenderTargetTexture::setActive(nullptr, 0, -1, 0);
        dispatcher->repaint();
    }
}

bool programGuiPointerOverGui() {
    const GuiEventDispatcher* dispatcher = getGuiEventDispatcher();
    return dispatcher != nullptr && dispatcher->pointerOverGui != 0;
}

} // namespace

void installProgramGuiServices(ShellServices& services) {
    services.createGuiRoots = programCreateImmediateGui;
    services.destroyGuiRoots = programDestroyImmediateGui;
    services.runGuiInputPass = programRunGuiInputPass;
    services.repaintGui = programRepaintGui;
    services.getGuiStateFlag = programGuiPointerOverGui;
    services.setGuiDefaultFont = setDefaultGuiFont;
}

} // namespace vireo
