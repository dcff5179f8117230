/*
 * Runs the pages of a tab control as child dialogs of the control's own parent. create stores the
 * TabPages in the control's user data, then makes, places and shows the pages; handleNotify finds
 * the TabPages again through that user data and switches pages. Page messages arrive in
 * tabPageDialogProc, which knows its TabPages only through g_servedTabPages, so create and
 * handleNotify set that pointer before they do work that can send messages.
 */
#include "platform/TabPages.h"

#include "core/memory/MemoryManager.h"

namespace vireo {

namespace {

// The TabPages being served: refreshed from the tab control on every notification.
TabPages* g_servedTabPages = nullptr;

// The display area's margins around a page: the tab control's frame.
constexpr int32_t kTabPageInset = 4;
constexpr int32_t kTabPageTopInset = 6;
constexpr int32_t kTabPageWidthLoss = 12;
constexpr int32_t kTabPageHeightLoss = 16;

// The tab control's place with its own client size (the top-left in the parent's client coordinates, the
// bottom-right in the control's own).
host::DialogRect tabPagesDisplayArea(const host::DialogRect& control, const host::DialogRect& tab,
                                     uint32_t style) {
    host::DialogRect area = control;
    const bool vertical = (style & host::TCS_VERTICAL) != 0;
    const bool bottom = (style & host::TCS_BOTTOM) != 0;
    // Tabs on top, control 400 x 300 at (10, 10), tab 60 x 20: the area starts at (14, 36) and
    // measures 388 x 264.
    if (!vertical) {
        area.x += kTabPageInset;
        area.y += bottom ? kTabPageTopInset : tab.height + kTabPageTopInset;
        area.width -= kTabPageWidthLoss;
        area.height -= tab.height + kTabPageHeightLoss;
    } else {
        // With TCS_VERTICAL the TCS_BOTTOM bit means tabs on the right, so the left edge skips a
        // tab's width only when that bit is clear.
        area.x += bottom ? kTabPageInset : tab.width + kTabPageInset;
        area.y += kTabPageTopInset;
        area.width -= tab.width + kTabPageWidthLoss;
        area.height -= kTabPageWidthLoss;
    }
    return area;
}

// Measures tab 0, so at least one tab must have been inserted before a page is placed.
void tabPagesPlace(TabPages& pages, host::DialogWindow page) {
    const host::DialogRect control = host::dialogWindowRect(pages.tabControl);
    const host::DialogRect tab = host::tabItemRect(pages.tabControl, 0);
    const host::DialogRect own = host::dialogWindowRect(page);
    const host::DialogRect placed =
        placeTabPage(control, tab, host::dialogItemStyle(pages.tabControl), own.width, own.height);
    host::moveDialogWindow(page, placed.x, placed.y, placed.width, placed.height);
}

// Counts up to the 0 entry that ends the list; a null list has no pages.
int32_t tabPagesCountTemplates(const int32_t* templates) {
    int32_t count = 0;
    while (templates != nullptr && templates[count] != 0) {
        ++count;
    }
    return count;
}

} // namespace

host::DialogRect placeTabPage(const host::DialogRect& control, const host::DialogRect& tab, uint32_t style,
                              int32_t pageWidth, int32_t pageHeight) {
    const host::DialogRect area = tabPagesDisplayArea(control, tab, style);
    host::DialogRect placed{area.x, area.y, pageWidth, pageHeight};
    // A 300 wide page in a 388 wide area moves right by 44. Each axis is decided separately, so a
    // page can be centred in one and sit at the edge in the other.
    if (pageWidth < area.width) {
        placed.x += (area.width - pageWidth) / 2;
    }
    if (pageHeight < area.height) {
        placed.y += (area.height - pageHeight) / 2;
    }
    return placed;
}

TabPages* TabPages::create(TabPages* into, host::DialogWindow tabControl, const char* const* labels,
                           const int32_t* templates, int32_t initialIndex, TabPageProc pageProc) {
    TabPages& pages = *into;
    host::setDialogUserData(tabControl, reinterpret_cast<host::LParam>(into));
    pages.tabControl = tabControl;
    pages.labels = labels;
    pages.templates = templates;
    pages.pageProc = pageProc;
    pages.pageCount = tabPagesCountTemplates(templates);
    // The extra entry keeps the request above zero bytes when there are no templates.
    pages.pages = static_cast<host::DialogWindow*>(VIREO_MALLOC(
        kMemLabelDefault, sizeof(host::DialogWindow) * static_cast<size_t>(pages.pageCount + 1)));
    // Set before the loop because a dialog can receive messages while it is being created, and
    // tabPageDialogProc needs this pointer to reach pageProc.
    g_servedTabPages = into;
    const host::DialogWindow dialog = host::dialogParent(tabControl);
    for (int32_t j = 0; j < pages.pageCount; ++j) {
        host::insertTab(tabControl, j, labels[j]);
        pages.pages[j] = host::createModelessDialog(templates[j], dialog, tabPageDialogProc, 0);
        tabPagesPlace(pages, pages.pages[j]);
    }
    host::setTabSelection(tabControl, initialIndex);
    pages.currentIndex = initialIndex;
    pages.currentPage = pages.page(initialIndex);
    host::showDialogWindow(pages.currentPage, host::SW_SHOW);
    return into;
}

host::LResult TabPages::handleNotify(const host::NotifyHeader* header) {
    if (header == nullptr || !host::isDialogItemOfKind(header->from, host::DialogItemKind::TabControl)) {
        return 0;
    }
    auto* pages = reinterpret_cast<TabPages*>(host::dialogUserData(header->from));
    // Both checks must hold before the user data is used: a control that create never saw has
    // none, and the TabPages must name this very control.
    if (pages == nullptr || pages->tabControl != header->from) {
        return 0;
    }
    g_servedTabPages = pages;
    return header->code == host::TCN_SELCHANGE ? pages->showSelectedPage() : 0;
}

host::LResult TabPages::showSelectedPage() {
    const int32_t index = host::tabSelection(tabControl);
    // currentPage still names the old page here, so hiding comes before the members are updated.
    // With no tab selected, page() gives null and currentPage becomes null.
    host::showDialogWindow(currentPage, host::SW_HIDE);
    host::showDialogWindow(page(index), host::SW_SHOWNORMAL);
    currentIndex = index;
    currentPage = page(index);
    return 1;
}

// Destroys the windows first, while g_servedTabPages is still set, so their last messages still
// reach pageProc. The TabPages itself, labels and templates stay with the caller.
void TabPages::destroy() {
    for (int32_t j = 0; j < pageCount; ++j) {
        host::destroyDialogWindow(pages[j]);
    }
    VIREO_FREE(kMemLabelDefault, pages);
    pages = nullptr;
    pageCount = 0;
    currentPage = nullptr;
    if (g_servedTabPages == this) {
        g_servedTabPages = nullptr;
    }
}

host::DialogWindow TabPages::page(int32_t index) const {
    return index >= 0 && index < pageCount ? pages[index] : nullptr;
}

host::DialogWindow TabPages::pageItem(int32_t index, int32_t controlId) const {
    return host::dialogItem(page(index), controlId);
}

host::LResult tabPageDialogProc(host::DialogWindow window, uint32_t message, host::WParam wParam,
                                host::LParam lParam) {
    if (message == host::WM_INITDIALOG) {
        return 0;
    }
    TabPages* pages = g_servedTabPages;
    return pages != nullptr && pages->pageProc != nullptr
               ? pages->pageProc(pages, window, message, wParam, lParam)
               : 0;
}

} // namespace vireo
