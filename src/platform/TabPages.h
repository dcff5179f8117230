#pragma once
// Tab pages of a dialog: one tab control and, per tab, a child dialog made from its own template and placed
// over the tab control's display area. Showing the page of the selected tab, and reaching the pages'
// controls, is all the settings dialog needs of it. One tabbed dialog is served at a time.

#include "host/Dialogs.h"

#include <cstdint>

namespace vireo {

struct TabPages;
// The caller's handler of every page's messages.
using TabPageProc = host::LResult (*)(TabPages* pages, host::DialogWindow window, uint32_t message,
                                      host::WParam wParam, host::LParam lParam);

struct TabPages {
    host::DialogWindow tabControl = nullptr;
    host::DialogWindow currentPage = nullptr;
    int32_t currentIndex = 0;
    host::DialogWindow* pages = nullptr;
    const char* const* labels = nullptr;
    // Template ids up to a 0 entry.
    const int32_t* templates = nullptr;
    int32_t pageCount = 0;
    TabPageProc pageProc = nullptr;

    // Makes one tab and one page per template (labels gives each tab's text), selects and shows the page
    // of initialIndex. The tab control's user data holds the TabPages, which must outlive the pages.
    static TabPages* create(TabPages* into, host::DialogWindow tabControl, const char* const* labels,
                            const int32_t* templates, int32_t initialIndex, TabPageProc pageProc);
    // A selection change of a tab control shows the selected page (1); any other notification 0.
    static host::LResult handleNotify(const host::NotifyHeader* header);
    // Hides the shown page, shows the selected tab's page: 1.
    host::LResult showSelectedPage();
    void destroy();
    // Null outside 0..pageCount-1.
    host::DialogWindow page(int32_t index) const;
    host::DialogWindow pageItem(int32_t index, int32_t controlId) const;
};

// Where a page goes over the tab control's display area: control is the tab control's place in its
// dialog, tab the size of one tab, style its TCS_ bits. A smaller page is centred (integer halves); a larger
// one sits at the area's top-left corner; the page keeps its own size.
host::DialogRect placeTabPage(const host::DialogRect& control, const host::DialogRect& tab, uint32_t style,
                              int32_t pageWidth, int32_t pageHeight);

// The pages' dialog procedure: initialisation goes to the default handling, every other message to the
// served TabPages' pageProc.
host::LResult tabPageDialogProc(host::DialogWindow window, uint32_t message, host::WParam wParam,
                                host::LParam lParam);

} // namespace vireo
