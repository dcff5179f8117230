// The host's dialogs over GTK 3. Every dialog's client area is a GtkFixed in which its controls sit at the
// places of their template, so the engine's dialog code places and sizes controls as it does on the
// designed system; a child dialog is a GtkFixed of its own inside its parent's. Toolkit signals become the
// messages a dialog procedure expects: button clicks WM_COMMAND, tab switches and list double clicks
// WM_NOTIFY, the window manager's close WM_COMMAND IDCANCEL.

#include "host/Dialogs.h"

#include "host/X11Keys.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

namespace vireo::host {

// Wraps one GdkPixbuf reference, taken in loadDialogImage and given back in freeDialogImage.
// Pictures point at the wrapper without owning it.
struct DialogImage {
    GdkPixbuf* pixbuf = nullptr;
};

// One node stands for either a dialog or a control; isDialog tells which, and which of the fields
// below mean something. Callers hold it as a DialogWindow, and the GTK signal handlers receive its
// address as their data, so a node has to stay at one address and outlive its widget.
struct DialogNode {
    bool isDialog = false;
    // Dialog nodes keep the default Text here, so a kind test has to look at isDialog as well, as
    // gtkDialogIs does.
    DialogItemKind kind = DialogItemKind::Text;
    int32_t id = 0;
    // Set for dialogs, to the same value as id; the shown hook receives it. Controls leave it at
    // 0.
    int32_t templateId = 0;
    uint32_t style = 0;
    // The place last asked for, not what GTK allocated. Controls and child dialogs are relative to
    // the parent's client area.
    DialogRect rect;
    // The widget placed in the parent's client area (a top-level dialog: its window).
    GtkWidget* widget = nullptr;
    // Dialogs: the client area. List views: the tree view inside the scrolled window.
    GtkWidget* inner = nullptr;
    // Null for a top-level dialog, which is how the code below tells a GtkWindow from a widget
    // placed in a GtkFixed.
    DialogNode* parent = nullptr;
    // Owns the controls in template order, followed by child dialogs as they are created. Erasing
    // an entry frees the whole subtree beneath it.
    std::vector<std::unique_ptr<DialogNode>> children;
    // Stays null for controls; gtkDialogOwner finds the dialog whose procedure gets their
    // messages.
    DialogProc proc = nullptr;
    LParam userData = 0;
    bool visible = false;
    // Modal dialogs.
    bool modal = false;
    // Set by endDialog and polled by the loop in runModalDialog.
    bool ended = false;
    LResult result = 0;
    // Tab controls: selections made by the program send no notification.
    bool quietSelection = false;
    // List views.
    GtkListStore* store = nullptr;
    // Its length is the list's column count, and so the number of text columns in the store.
    std::vector<int32_t> columnWidths;
    std::vector<std::string> columnTitles;
    uint32_t extendedStyle = 0;
    // Borrowed: destroying the node does not free the image.
    DialogImage* image = nullptr;
};

namespace {

// The list is a function-local static, built on first use, so templates can be registered from
// static initialisers in whatever order those run. It holds the callers' pointers, not copies.
std::vector<const DialogTemplate*>& gtkDialogTemplates() {
    static std::vector<const DialogTemplate*> templates;
    return templates;
}

DialogShownHook g_gtkDialogShownHook = nullptr;

// The key and mouse-button messages of the top-level dialogs while input capture is on.
bool g_gtkDialogCapturing = false;
std::deque<DialogInputMessage>& gtkDialogInputQueue() {
    static std::deque<DialogInputMessage> queue;
    return queue;
}

// At most one entry can match, because registerDialogTemplate replaces an entry that has the same
// id.
const DialogTemplate* gtkDialogFindTemplate(int32_t id) {
    for (const DialogTemplate* t : gtkDialogTemplates()) {
        if (t->id == id) {
            return t;
        }
    }
    return nullptr;
}

// The dialog that receives a control's messages.
DialogNode* gtkDialogOwner(DialogNode* node) {
    // One step up is enough: controls are created only in gtkDialogBuild, directly under their
    // dialog, and have no children.
    return node->isDialog ? node : node->parent;
}

// Calls the procedure synchronously, so pointers passed in lParam may refer to the caller's stack.
// A dialog without a procedure answers 0.
LResult gtkDialogSend(DialogNode* dialog, uint32_t message, WParam wParam, LParam lParam) {
    if (dialog == nullptr || dialog->proc == nullptr) {
        return 0;
    }
    return dialog->proc(dialog, message, wParam, lParam);
}

void gtkDialogOnButtonClicked(GtkButton*, gpointer data) {
    auto* node = static_cast<DialogNode*>(data);
    gtkDialogSend(gtkDialogOwner(node), WM_COMMAND, static_cast<WParam>(node->id),
                  reinterpret_cast<LParam>(node));
}

void gtkDialogOnTabSwitched(GtkNotebook*, GtkWidget*, guint, gpointer data) {
    auto* node = static_cast<DialogNode*>(data);
    // insertTab and setTabSelection raise this flag around their GTK calls, which emit switch-page
    // just as a user's click does.
    if (node->quietSelection) {
        return;
    }
    // The header lives on this stack frame, so a procedure must copy what it wants to keep after
    // returning.
    NotifyHeader header{node, static_cast<uintptr_t>(node->id), TCN_SELCHANGE};
    gtkDialogSend(gtkDialogOwner(node), WM_NOTIFY, static_cast<WParam>(node->id),
                  reinterpret_cast<LParam>(&header));
}

void gtkDialogOnRowActivated(GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn* column, gpointer data) {
    auto* node = static_cast<DialogNode*>(data);
    // The array belongs to the path and is not freed here. The list is flat, so the first index is
    // the row number.
    const gint* indices = gtk_tree_path_get_indices(path);
    ListViewActivation activation;
    activation.header = NotifyHeader{node, static_cast<uintptr_t>(node->id), NM_DBLCLK};
    activation.item = indices != nullptr ? indices[0] : -1;
    // The column number was attached by addListViewColumn. Activation without a column, as when
    // activateListViewCell is given one out of range, reports -1.
    activation.subItem =
        column != nullptr ? GPOINTER_TO_INT(g_object_get_data(G_OBJECT(column), "vireo-column")) : -1;
    gtkDialogSend(gtkDialogOwner(node), WM_NOTIFY, static_cast<WParam>(node->id),
                  reinterpret_cast<LParam>(&activation));
}

// A key event as the window message a window procedure receives for it.
gboolean gtkDialogOnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    // With capture off, FALSE lets GTK handle the key as usual. With capture on, each path returns
    // TRUE, so the focused control does not see the key.
    if (!g_gtkDialogCapturing) {
        return FALSE;
    }
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
    guint plain = 0;
    // Translating with no modifiers and group 0 gives the key's unshifted symbol. On a US layout
    // Shift+1 arrives as keyval "exclam" while plain is "1", and the lookup below gets both.
    gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode, static_cast<GdkModifierType>(0), 0,
                                        &plain, nullptr, nullptr, nullptr);
    const uint32_t vk = virtualKeyFromKeySymbols(plain, event->keyval);
    // A key with no virtual key queues nothing but is still swallowed.
    if (vk == 0) {
        return TRUE;
    }
    bool extended = false;
    const uint32_t scan = keyboardScanCode(event->hardware_keycode, extended);
    // Both Enter keys map to VK_RETURN; the extended flag is what tells the keypad's from the main
    // one.
    if (vk == VK_RETURN && plain == GDK_KEY_KP_Enter) {
        extended = true;
    }
    const bool down = event->type == GDK_KEY_PRESS;
    // The event's state holds the modifiers from before the event, so pressing Alt itself does not
    // show there; the VK_MENU test covers that press.
    const bool alt = (event->state & GDK_MOD1_MASK) != 0 || vk == VK_MENU;
    const bool control = (event->state & GDK_CONTROL_MASK) != 0;
    // F10 is a system key whatever is held with it. Other keys are system keys with Alt down but
    // not with Ctrl+Alt, so Alt+X gives WM_SYSKEYDOWN and Ctrl+Alt+X gives WM_KEYDOWN.
    const bool system = vk == VK_F10 || (alt && !control);
    // The low word is a repeat count of 1 and the scan code goes into bits 16 to 23: scan code
    // 0x1E pressed without Alt or the extended flag gives 0x001E0001. A release adds the
    // previous-state and transition bits.
    uint32_t bits = 1u | ((scan & 0xFF) << 16);
    bits |= extended ? kKeyExtendedBit : 0u;
    bits |= alt ? kKeyContextBit : 0u;
    bits |= down ? 0u : kKeyPreviousBit | kKeyTransitionBit;
    const uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // The cast through int32_t keeps the 32-bit pattern and sign-extends it where LParam is wider,
    // so a value with the top bit set becomes negative.
    gtkDialogInputQueue().push_back(DialogInputMessage{static_cast<DialogNode*>(data), message, vk,
                                                       static_cast<LParam>(static_cast<int32_t>(bits))});
    return TRUE;
}

// A press or release of the first three mouse buttons as its window message; double-click events are the
// presses' repeats and give none.
gboolean gtkDialogOnButton(GtkWidget*, GdkEventButton* event, gpointer data) {
    if (!g_gtkDialogCapturing) {
        return FALSE;
    }
    // GTK sends a double click as an extra event beside the ordinary presses; queueing it too
    // would count one press twice.
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) {
        return TRUE;
    }
    const bool down = event->type == GDK_BUTTON_PRESS;
    uint32_t message = 0;
    switch (event->button) {
    case 1:
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case 2:
        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    case 3:
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    default:
        return TRUE;
    }
    // The coordinates go through a signed integer first, because converting a negative double
    // straight to unsigned is undefined. Each is then cut to 16 bits, so an x of -3 is stored as
    // 0xFFFD.
    const LParam point = makeLParam(static_cast<uint32_t>(static_cast<int32_t>(event->x)) & 0xFFFF,
                                    static_cast<uint32_t>(static_cast<int32_t>(event->y)) & 0xFFFF);
    gtkDialogInputQueue().push_back(DialogInputMessage{static_cast<DialogNode*>(data), message, 0, point});
    return TRUE;
}

gboolean gtkDialogOnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    // lParam is 0 because no control sent this; button clicks pass their node there.
    gtkDialogSend(static_cast<DialogNode*>(data), WM_COMMAND, static_cast<WParam>(IDCANCEL), 0);
    return TRUE; // the dialog's procedure decides; the window stays until then
}

GtkPositionType gtkDialogTabPosition(uint32_t style) {
    // With TCS_VERTICAL set, TCS_BOTTOM means the right edge: both bits give GTK_POS_RIGHT,
    // TCS_VERTICAL alone gives GTK_POS_LEFT. tabItemRect relies on the same mapping.
    if ((style & TCS_VERTICAL) != 0) {
        return (style & TCS_BOTTOM) != 0 ? GTK_POS_RIGHT : GTK_POS_LEFT;
    }
    return (style & TCS_BOTTOM) != 0 ? GTK_POS_BOTTOM : GTK_POS_TOP;
}

// Creates the widget for one template item and connects the signals that become messages. Buttons,
// tab controls and list views report to the dialog; check boxes and drop-down lists connect
// nothing, so a procedure has to read their state when it needs it. The returned widget is neither
// placed nor shown yet.
GtkWidget* gtkDialogMakeControl(DialogNode* node, const DialogItemTemplate& item) {
    switch (item.kind) {
    case DialogItemKind::Button: {
        GtkWidget* button = gtk_button_new_with_label(item.text);
        g_signal_connect(button, "clicked", G_CALLBACK(gtkDialogOnButtonClicked), node);
        return button;
    }
    case DialogItemKind::CheckBox:
        return gtk_check_button_new_with_label(item.text);
    case DialogItemKind::DropDownList:
        return gtk_combo_box_text_new();
    case DialogItemKind::Picture:
        return gtk_image_new();
    case DialogItemKind::TabControl: {
        GtkWidget* notebook = gtk_notebook_new();
        gtk_notebook_set_tab_pos(GTK_NOTEBOOK(notebook), gtkDialogTabPosition(item.style));
        gtk_notebook_set_scrollable(GTK_NOTEBOOK(notebook), TRUE);
        // Connected to run after the default handler, which is what changes the current page. A
        // procedure that calls tabSelection while handling TCN_SELCHANGE thus gets the new tab.
        g_signal_connect_after(notebook, "switch-page", G_CALLBACK(gtkDialogOnTabSwitched), node);
        return notebook;
    }
    case DialogItemKind::ListView: {
        GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
        // The node's widget will be the scrolled window, so the tree view is kept in inner for the
        // list functions. It has no model until the first column is added.
        node->inner = gtk_tree_view_new();
        gtk_container_add(GTK_CONTAINER(scrolled), node->inner);
        g_signal_connect(node->inner, "row-activated", G_CALLBACK(gtkDialogOnRowActivated), node);
        // gtkDialogBuild shows only the outer widget, so the view inside has to be shown here.
        gtk_widget_show(node->inner);
        return scrolled;
    }
    case DialogItemKind::Text:
        return gtk_label_new(item.text);
    }
    // Reached only for a kind outside the cases above; an empty label keeps the node's widget
    // non-null.
    return gtk_label_new("");
}

void gtkDialogPlace(DialogNode* node) {
    // A top-level dialog has no GtkFixed around it; moveDialogWindow handles that case itself.
    if (node->parent == nullptr) {
        return;
    }
    // GTK reads a request of -1 as "use the natural size" and rejects lower values, so sizes are
    // raised to at least 1. The node's rect keeps the size as given.
    gtk_widget_set_size_request(node->widget, std::max(node->rect.width, 1), std::max(node->rect.height, 1));
    gtk_fixed_move(GTK_FIXED(node->parent->inner), node->widget, node->rect.x, node->rect.y);
}

// A dialog node with its client area and its controls; a child dialog is placed at (0, 0) of its parent.
std::unique_ptr<DialogNode> gtkDialogBuild(const DialogTemplate& t, DialogNode* parent, DialogProc proc,
                                           LParam userData) {
    auto dialog = std::make_unique<DialogNode>();
    dialog->isDialog = true;
    dialog->id = t.id;
    dialog->templateId = t.id;
    dialog->proc = proc;
    dialog->userData = userData;
    dialog->parent = parent;
    dialog->rect = DialogRect{0, 0, t.width, t.height};
    dialog->inner = gtk_fixed_new();
    // The client area's size request sets the size of a top-level window, which is not resizable
    // and so follows its content.
    gtk_widget_set_size_request(dialog->inner, t.width, t.height);
    for (int32_t i = 0; i < t.itemCount; ++i) {
        const DialogItemTemplate& item = t.items[i];
        auto control = std::make_unique<DialogNode>();
        control->kind = item.kind;
        control->id = item.id;
        control->style = item.style;
        control->parent = dialog.get();
        control->rect = DialogRect{item.x, item.y, item.width, item.height};
        control->visible = true;
        // The handlers connected here keep the raw node pointer. Moving the unique_ptr into
        // children below leaves the node at the same address.
        control->widget = gtkDialogMakeControl(control.get(), item);
        gtk_fixed_put(GTK_FIXED(dialog->inner), control->widget, item.x, item.y);
        gtk_widget_set_size_request(control->widget, std::max(item.width, 1), std::max(item.height, 1));
        gtk_widget_show(control->widget);
        dialog->children.push_back(std::move(control));
    }
    if (parent != nullptr) {
        // For a child dialog widget and inner are the same GtkFixed. It is left hidden, matching
        // visible == false, until showDialogWindow is called.
        dialog->widget = dialog->inner;
        gtk_fixed_put(GTK_FIXED(parent->inner), dialog->widget, 0, 0);
    } else {
        dialog->widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(dialog->widget), t.title);
        gtk_window_set_resizable(GTK_WINDOW(dialog->widget), FALSE);
        gtk_container_add(GTK_CONTAINER(dialog->widget), dialog->inner);
        gtk_widget_show(dialog->inner);
        // The window handlers get the dialog's address, so whoever takes over the returned pointer
        // must destroy the window before freeing the node.
        g_signal_connect(dialog->widget, "delete-event", G_CALLBACK(gtkDialogOnDelete), dialog.get());
        // A GtkWindow does not ask for mouse-button events by itself; without this mask, clicks on
        // the bare client area would not reach gtkDialogOnButton.
        gtk_widget_add_events(dialog->widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
        g_signal_connect(dialog->widget, "key-press-event", G_CALLBACK(gtkDialogOnKey), dialog.get());
        g_signal_connect(dialog->widget, "key-release-event", G_CALLBACK(gtkDialogOnKey), dialog.get());
        g_signal_connect(dialog->widget, "button-press-event", G_CALLBACK(gtkDialogOnButton), dialog.get());
        g_signal_connect(dialog->widget, "button-release-event", G_CALLBACK(gtkDialogOnButton), dialog.get());
    }
    return dialog;
}

// Needs a node with a parent. The node and everything below it are gone on return.
void gtkDialogRemoveFromParent(DialogNode* node) {
    DialogNode* parent = node->parent;
    auto& list = parent->children;
    auto it =
        std::find_if(list.begin(), list.end(), [node](const auto& child) { return child.get() == node; });
    if (it != list.end()) {
        // The widget goes first, so a signal raised while GTK tears it down still finds a live
        // node; erasing the entry then frees that node.
        gtk_widget_destroy(node->widget);
        list.erase(it);
    }
}

// Looks at direct children only and skips child dialogs, whose id is a template id that might
// equal a control's. If ids repeat, the first in template order is returned.
DialogNode* gtkDialogFindChild(DialogNode* dialog, int32_t id) {
    for (const auto& child : dialog->children) {
        if (!child->isDialog && child->id == id) {
            return child.get();
        }
    }
    return nullptr;
}

// The common guard of the control functions: null, a dialog or another kind gives false, and the
// caller then does nothing or returns its neutral value.
bool gtkDialogIs(DialogWindow window, DialogItemKind kind) {
    return window != nullptr && !window->isDialog && window->kind == kind;
}

// The notebook's page area as it is laid out now; allocates the notebook itself when the dialog has not
// been laid out yet (before it shows, as during WM_INITDIALOG).
GtkAllocation gtkDialogPageArea(DialogWindow tabs, int32_t index) {
    GtkAllocation notebookArea;
    gtk_widget_get_allocation(tabs->widget, &notebookArea);
    // A widget that has not been laid out reports a 1 by 1 allocation, which says nothing about
    // where its page lies.
    if (notebookArea.width <= 1 || !gtk_widget_get_mapped(tabs->widget)) {
        GtkRequisition minimum;
        gtk_widget_get_preferred_size(tabs->widget, &minimum, nullptr);
        // GTK expects an allocation no smaller than the widget's minimum, so the larger of that
        // and the requested size is used in each direction.
        notebookArea = GtkAllocation{tabs->rect.x, tabs->rect.y, std::max(tabs->rect.width, minimum.width),
                                     std::max(tabs->rect.height, minimum.height)};
        gtk_widget_size_allocate(tabs->widget, &notebookArea);
    }
    GtkAllocation pageArea = notebookArea;
    GtkWidget* page = gtk_notebook_get_nth_page(GTK_NOTEBOOK(tabs->widget), index);
    if (page != nullptr) {
        gtk_widget_get_allocation(page, &pageArea);
    }
    // Both allocations share one coordinate space, so subtracting makes the page relative to the
    // notebook: a notebook at (10, 20) with its page at (12, 50) gives (2, 30). With no such page
    // the result is the whole notebook at (0, 0).
    pageArea.x -= notebookArea.x;
    pageArea.y -= notebookArea.y;
    return pageArea;
}

} // namespace

// Stores the pointer itself, so the template must be non-null and outlive its use by the dialog
// functions. Registering an id again replaces the earlier template; dialogs already built keep
// their controls.
void registerDialogTemplate(const DialogTemplate* dialogTemplate) {
    auto& templates = gtkDialogTemplates();
    auto it = std::find_if(templates.begin(), templates.end(),
                           [dialogTemplate](const DialogTemplate* t) { return t->id == dialogTemplate->id; });
    if (it != templates.end()) {
        *it = dialogTemplate;
    } else {
        templates.push_back(dialogTemplate);
    }
}

bool dialogToolkitAvailable() {
    // Runs once and remembers the answer, so a later change of DISPLAY has no effect. A successful
    // check also initialises GTK, which is why both dialog-creating functions call this before
    // making a widget.
    static const bool available = [] {
        const char* display = std::getenv("DISPLAY");
        return display != nullptr && display[0] != '\0' && gtk_init_check(nullptr, nullptr) != FALSE;
    }();
    return available;
}

void setDialogShownHook(DialogShownHook hook) {
    g_gtkDialogShownHook = hook;
}

// Blocks until the procedure calls endDialog and returns the result given there. An unknown
// template or an unavailable display returns -1 without calling the procedure. initParam reaches
// the procedure only through WM_INITDIALOG; the user data starts at 0.
LResult runModalDialog(int32_t templateId, DialogWindow parent, DialogProc proc, LParam initParam) {
    const DialogTemplate* t = gtkDialogFindTemplate(templateId);
    if (t == nullptr || !dialogToolkitAvailable()) {
        return -1;
    }
    std::unique_ptr<DialogNode> dialog = gtkDialogBuild(*t, nullptr, proc, 0);
    dialog->modal = true;
    GtkWindow* window = GTK_WINDOW(dialog->widget);
    gtk_window_set_modal(window, TRUE);
    // Only a top-level parent's widget is a GtkWindow. A control or child dialog as parent would
    // fail the cast, so the window then gets no transient parent.
    if (parent != nullptr && parent->parent == nullptr && parent->widget != nullptr) {
        gtk_window_set_transient_for(window, GTK_WINDOW(parent->widget));
    }
    // Sent before the window shows, so the procedure can fill the controls unseen. If it calls
    // endDialog here, the window is not shown, the hook is not called and the loop below is
    // skipped.
    gtkDialogSend(dialog.get(), WM_INITDIALOG, 0, initParam);
    if (!dialog->ended) {
        dialog->visible = true;
        gtk_widget_show(dialog->widget);
        if (g_gtkDialogShownHook != nullptr) {
            g_gtkDialogShownHook(dialog.get(), templateId);
        }
    }
    while (!dialog->ended) {
        // Blocks until something happens, then dispatches it. This is the default context, so
        // other windows and timers keep running, and a handler may start a further modal dialog;
        // this loop goes on once that one has returned.
        g_main_context_iteration(nullptr, TRUE);
    }
    const LResult result = dialog->result;
    // Destroyed while the node still exists; the unique_ptr frees the node on return, so the
    // caller's handle to this dialog ends here.
    gtk_widget_destroy(dialog->widget);
    // Handles what the destruction left pending, so the window can leave the screen even if the
    // caller does not run the event loop soon.
    while (g_main_context_pending(nullptr)) {
        g_main_context_iteration(nullptr, FALSE);
    }
    return result;
}

// Returns with the dialog built and initialised but still hidden; showDialogWindow makes it
// appear. With a parent it becomes a child dialog owned by that parent, without one a top-level
// window. Returns null if the template is unknown or the display is unavailable.
DialogWindow createModelessDialog(int32_t templateId, DialogWindow parent, DialogProc proc,
                                  LParam initParam) {
    const DialogTemplate* t = gtkDialogFindTemplate(templateId);
    if (t == nullptr || !dialogToolkitAvailable()) {
        return nullptr;
    }
    // A control given as parent stands for the dialog it belongs to.
    DialogNode* owner = parent != nullptr ? gtkDialogOwner(parent) : nullptr;
    std::unique_ptr<DialogNode> dialog = gtkDialogBuild(*t, owner, proc, 0);
    // Ownership leaves the unique_ptr on both paths below, so the plain pointer is kept for the
    // message and the return value.
    DialogNode* made = dialog.get();
    if (owner != nullptr) {
        owner->children.push_back(std::move(dialog));
    } else {
        // A group of its own: a modal dialog's grab does not take this window's input from it.
        GtkWindowGroup* group = gtk_window_group_new();
        gtk_window_group_add_window(group, GTK_WINDOW(made->widget));
        // The window holds its own reference to the group, so the group lives as long as the
        // window stays in it.
        g_object_unref(group);
        dialog.release(); // a top-level modeless dialog lives until destroyDialogWindow
    }
    gtkDialogSend(made, WM_INITDIALOG, 0, initParam);
    return made;
}

void endDialog(DialogWindow dialog, LResult result) {
    // Only records the outcome: the window stays until the running handler has returned to the
    // loop in runModalDialog. A second call before then replaces the result.
    if (dialog != nullptr && dialog->isDialog) {
        dialog->result = result;
        dialog->ended = true;
    }
}

void destroyDialogWindow(DialogWindow dialog) {
    // A modal dialog is owned by runModalDialog's unique_ptr; deleting it here would free it
    // twice. It has to be closed with endDialog.
    if (dialog == nullptr || !dialog->isDialog || dialog->modal) {
        return;
    }
    if (dialog->parent != nullptr) {
        gtkDialogRemoveFromParent(dialog);
    } else {
        // Queued messages hold the dialog's pointer and would outlive it, so they are dropped
        // first. The child path needs no such step, since capture handlers are connected only to
        // top-level windows.
        auto& queue = gtkDialogInputQueue();
        queue.erase(std::remove_if(queue.begin(), queue.end(),
                                   [dialog](const DialogInputMessage& m) { return m.dialog == dialog; }),
                    queue.end());
        gtk_widget_destroy(dialog->widget);
        delete dialog;
    }
}

// Runs what is already waiting and does not block. Handlers, and so dialog procedures, run inside
// this call.
void pumpDialogEvents() {
    while (g_main_context_pending(nullptr)) {
        g_main_context_iteration(nullptr, FALSE);
    }
}

// ---- input capture ----

void setDialogInputCapture(bool on) {
    g_gtkDialogCapturing = on;
    // Messages nobody took are dropped, so the next capture does not begin with old input.
    if (!on) {
        gtkDialogInputQueue().clear();
    }
}

// Hands out one message per call, oldest first. A null out returns false and leaves the queue as
// it is, though events are still pumped.
bool takeDialogInputMessage(DialogInputMessage* out) {
    // Queued messages come from GTK handlers, so events must be dispatched before the queue is
    // checked.
    pumpDialogEvents();
    auto& queue = gtkDialogInputQueue();
    if (queue.empty() || out == nullptr) {
        return false;
    }
    *out = queue.front();
    queue.pop_front();
    return true;
}

// Sleeps until something is dispatched or the time has passed, for a single iteration of the loop;
// it can therefore return well before the given time.
void waitForDialogEvents(uint32_t milliseconds) {
    if (!dialogToolkitAvailable()) {
        return;
    }
    bool expired = false;
    const guint timer = g_timeout_add(
        milliseconds,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired);
    g_main_context_iteration(nullptr, TRUE);
    // The timer holds the address of a local variable, so it must not outlive this call. If it has
    // fired, it has already removed itself and its id is no longer valid.
    if (!expired) {
        g_source_remove(timer);
    }
}

// Queues a press and a release as if typed into a top-level dialog. They are handled the next time
// events are pumped, through gtkDialogOnKey when capture is on. No modifier state is set.
void pressDialogKey(DialogWindow dialog, uint32_t virtualKey) {
    if (dialog == nullptr || !dialog->isDialog || dialog->parent != nullptr) {
        return;
    }
    GdkWindow* window = gtk_widget_get_window(dialog->widget);
    const auto keyval = static_cast<guint>(keySymbolOfVirtualKey(virtualKey));
    // A dialog has no GdkWindow until it is realized, and some virtual keys may have no key
    // symbol; in both cases nothing is sent.
    if (window == nullptr || keyval == 0) {
        return;
    }
    GdkDisplay* display = gdk_window_get_display(window);
    GdkKeymapKey* keys = nullptr;
    gint keyCount = 0;
    guint16 keycode = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &keyCount) &&
        keyCount > 0) {
        // The first key that produces the symbol is used. gtkDialogOnKey derives the scan code and
        // the unshifted symbol from this hardware code.
        keycode = static_cast<guint16>(keys[0].keycode);
    }
    g_free(keys);
    GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
    for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        // The event owns a reference to its window, which gdk_event_free releases; the extra
        // reference taken here balances that.
        event->key.window = GDK_WINDOW(g_object_ref(window));
        event->key.time = GDK_CURRENT_TIME;
        event->key.keyval = keyval;
        event->key.hardware_keycode = keycode;
        gdk_event_set_device(event, keyboard);
        // GDK puts a copy in its queue, so this event is freed right away.
        gdk_event_put(event);
        gdk_event_free(event);
    }
}

// ---- every window ----

DialogWindow dialogItem(DialogWindow dialog, int32_t id) {
    // Controls of nested child dialogs are not searched; ask the child dialog itself for those.
    return dialog != nullptr && dialog->isDialog ? gtkDialogFindChild(dialog, id) : nullptr;
}

DialogWindow dialogParent(DialogWindow window) {
    return window != nullptr ? window->parent : nullptr;
}

int32_t dialogItemId(DialogWindow window) {
    // For a dialog this is its template id.
    return window != nullptr ? window->id : 0;
}

bool isDialogItemOfKind(DialogWindow window, DialogItemKind kind) {
    return gtkDialogIs(window, kind);
}

uint32_t dialogItemStyle(DialogWindow window) {
    // The template's style bits, kept for controls; dialogs report 0.
    return window != nullptr ? window->style : 0;
}

void showDialogWindow(DialogWindow window, int showCommand) {
    if (window == nullptr) {
        return;
    }
    // Each command other than SW_HIDE simply shows the window.
    window->visible = showCommand != SW_HIDE;
    if (window->visible) {
        gtk_widget_show(window->widget);
        // Modal dialogs are left out because runModalDialog calls the hook for them. A modeless
        // top-level dialog calls it on each show, even if it was already visible.
        if (window->isDialog && window->parent == nullptr && !window->modal &&
            g_gtkDialogShownHook != nullptr) {
            g_gtkDialogShownHook(window, window->templateId);
        }
    } else {
        gtk_widget_hide(window->widget);
    }
}

bool isDialogWindowVisible(DialogWindow window) {
    // The window's own flag, whatever its parents' state: a control on a hidden child dialog still
    // counts as visible.
    return window != nullptr && window->visible;
}

void enableDialogWindow(DialogWindow window, bool enabled) {
    if (window != nullptr) {
        gtk_widget_set_sensitive(window->widget, enabled ? TRUE : FALSE);
    }
}

bool isDialogWindowEnabled(DialogWindow window) {
    // Like visibility, this is the widget's own setting; a disabled parent does not change the
    // answer.
    return window != nullptr && gtk_widget_get_sensitive(window->widget) != FALSE;
}

void setDialogWindowText(DialogWindow window, const char* text) {
    if (window == nullptr) {
        return;
    }
    // Check boxes take the button branch, since GtkCheckButton derives from GtkButton. Other
    // kinds, and child dialogs, have no text here and ignore the call.
    if (window->isDialog && window->parent == nullptr) {
        gtk_window_set_title(GTK_WINDOW(window->widget), text);
    } else if (GTK_IS_LABEL(window->widget)) {
        gtk_label_set_text(GTK_LABEL(window->widget), text);
    } else if (GTK_IS_BUTTON(window->widget)) {
        gtk_button_set_label(GTK_BUTTON(window->widget), text);
    }
}

std::string dialogWindowText(DialogWindow window) {
    const char* text = nullptr;
    if (window == nullptr) {
        return {};
    }
    if (window->isDialog && window->parent == nullptr) {
        text = gtk_window_get_title(GTK_WINDOW(window->widget));
    } else if (GTK_IS_LABEL(window->widget)) {
        text = gtk_label_get_text(GTK_LABEL(window->widget));
    } else if (GTK_IS_BUTTON(window->widget)) {
        text = gtk_button_get_label(GTK_BUTTON(window->widget));
    }
    // A window without text, or a null one, gives an empty string. The text is copied, because GTK
    // owns the original.
    return text != nullptr ? std::string(text) : std::string();
}

void setDialogUserData(DialogWindow window, LParam data) {
    if (window != nullptr) {
        window->userData = data;
    }
}

LParam dialogUserData(DialogWindow window) {
    return window != nullptr ? window->userData : 0;
}

DialogRect dialogWindowRect(DialogWindow window) {
    // The remembered rectangle, not a measurement: a top-level dialog reports (0, 0) with its
    // template's size until moveDialogWindow is called, even if the user has dragged it.
    return window != nullptr ? window->rect : DialogRect{};
}

void moveDialogWindow(DialogWindow window, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (window == nullptr) {
        return;
    }
    window->rect = DialogRect{x, y, width, height};
    if (window->parent != nullptr) {
        gtkDialogPlace(window);
    } else {
        // The window cannot be resized directly, so its size is changed through the client area's
        // request.
        gtk_widget_set_size_request(window->inner, width, height);
        gtk_window_move(GTK_WINDOW(window->widget), x, y);
    }
}

void centerDialogOnParent(DialogWindow dialog) {
    if (dialog == nullptr || !dialog->isDialog || dialog->parent != nullptr) {
        return;
    }
    GtkWindow* window = GTK_WINDOW(dialog->widget);
    // The transient parent is the one runModalDialog set; without it the dialog is centred on the
    // screen.
    gtk_window_set_position(window, gtk_window_get_transient_for(window) != nullptr
                                        ? GTK_WIN_POS_CENTER_ON_PARENT
                                        : GTK_WIN_POS_CENTER);
    gtk_window_present(window);
}

LResult sendDialogMessage(DialogWindow window, uint32_t message, WParam wParam, LParam lParam) {
    // A message for a control goes to its dialog's procedure with the parameters unchanged; the
    // control's id is not added.
    return window != nullptr ? gtkDialogSend(gtkDialogOwner(window), message, wParam, lParam) : 0;
}

void clickDialogButton(DialogWindow button) {
    if (gtkDialogIs(button, DialogItemKind::Button)) {
        // Emits the same signal as a real click, so the procedure has handled WM_COMMAND before
        // this returns.
        gtk_button_clicked(GTK_BUTTON(button->widget));
    }
}

// ---- check boxes ----

void setDialogCheck(DialogWindow checkBox, bool checked) {
    if (gtkDialogIs(checkBox, DialogItemKind::CheckBox)) {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(checkBox->widget), checked ? TRUE : FALSE);
    }
}

bool dialogCheck(DialogWindow checkBox) {
    return gtkDialogIs(checkBox, DialogItemKind::CheckBox) &&
           gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(checkBox->widget)) != FALSE;
}

// ---- drop-down lists ----

int32_t addDropDownEntry(DialogWindow list, const char* text) {
    if (!gtkDialogIs(list, DialogItemKind::DropDownList)) {
        return -1;
    }
    // The count before appending is the new entry's index: the third entry gets 2.
    const int32_t index = dropDownCount(list);
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(list->widget), text);
    return index;
}

int32_t dropDownCount(DialogWindow list) {
    if (!gtkDialogIs(list, DialogItemKind::DropDownList)) {
        return 0;
    }
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(list->widget));
    // A null parent iterator counts the model's top-level rows, which are the entries.
    return gtk_tree_model_iter_n_children(model, nullptr);
}

std::string dropDownEntry(DialogWindow list, int32_t index) {
    if (!gtkDialogIs(list, DialogItemKind::DropDownList)) {
        return {};
    }
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(list->widget));
    GtkTreeIter iter;
    if (index < 0 || gtk_tree_model_iter_nth_child(model, &iter, nullptr, index) == FALSE) {
        return {};
    }
    gchar* text = nullptr;
    // Column 0 holds the text in a GtkComboBoxText. The model returns a newly allocated copy,
    // hence the g_free below.
    gtk_tree_model_get(model, &iter, 0, &text, -1);
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
}

void setDropDownSelection(DialogWindow list, int32_t index) {
    if (gtkDialogIs(list, DialogItemKind::DropDownList)) {
        // An index past the end clears the selection: with three entries, 2 selects the last and 3
        // becomes -1. Passing -1 clears it as well.
        gtk_combo_box_set_active(GTK_COMBO_BOX(list->widget), index < dropDownCount(list) ? index : -1);
    }
}

int32_t dropDownSelection(DialogWindow list) {
    return gtkDialogIs(list, DialogItemKind::DropDownList)
               ? gtk_combo_box_get_active(GTK_COMBO_BOX(list->widget))
               : -1;
}

// ---- tab controls ----

void insertTab(DialogWindow tabs, int32_t index, const char* label) {
    if (!gtkDialogIs(tabs, DialogItemKind::TabControl)) {
        return;
    }
    // The pages themselves are the caller's child dialogs placed over the notebook: its own page is empty.
    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // GtkNotebook refuses to switch to a page whose widget is hidden, so even this empty page must
    // be shown.
    gtk_widget_show(page);
    // The first page inserted becomes the current one and emits switch-page; the flag keeps that
    // from reaching the procedure as a user's choice. An index of -1 or past the end appends the
    // tab.
    tabs->quietSelection = true;
    gtk_notebook_insert_page(GTK_NOTEBOOK(tabs->widget), page, gtk_label_new(label), index);
    tabs->quietSelection = false;
}

int32_t tabCount(DialogWindow tabs) {
    return gtkDialogIs(tabs, DialogItemKind::TabControl)
               ? gtk_notebook_get_n_pages(GTK_NOTEBOOK(tabs->widget))
               : 0;
}

std::string tabLabel(DialogWindow tabs, int32_t index) {
    if (!gtkDialogIs(tabs, DialogItemKind::TabControl)) {
        return {};
    }
    GtkNotebook* notebook = GTK_NOTEBOOK(tabs->widget);
    GtkWidget* page = gtk_notebook_get_nth_page(notebook, index);
    const char* text = page != nullptr ? gtk_notebook_get_tab_label_text(notebook, page) : nullptr;
    return text != nullptr ? std::string(text) : std::string();
}

void setTabSelection(DialogWindow tabs, int32_t index) {
    if (gtkDialogIs(tabs, DialogItemKind::TabControl)) {
        // The signal is emitted during the call, so the flag is needed only around it. Use pickTab
        // when the dialog should be told. GTK takes a negative index as the last page and ignores
        // one past the end.
        tabs->quietSelection = true;
        gtk_notebook_set_current_page(GTK_NOTEBOOK(tabs->widget), index);
        tabs->quietSelection = false;
    }
}

int32_t tabSelection(DialogWindow tabs) {
    return gtkDialogIs(tabs, DialogItemKind::TabControl)
               ? gtk_notebook_get_current_page(GTK_NOTEBOOK(tabs->widget))
               : -1;
}

void pickTab(DialogWindow tabs, int32_t index) {
    if (gtkDialogIs(tabs, DialogItemKind::TabControl)) {
        // The flag stays down here, so the dialog receives TCN_SELCHANGE as for a user's click.
        // Choosing the tab that is already current emits nothing.
        gtk_notebook_set_current_page(GTK_NOTEBOOK(tabs->widget), index);
    }
}

// Gives a tab's size rather than its place: x and y are 0 in each case. Along the strip the size
// is the label's own; across it, the strip's thickness.
DialogRect tabItemRect(DialogWindow tabs, int32_t index) {
    if (!gtkDialogIs(tabs, DialogItemKind::TabControl) || index < 0 || index >= tabCount(tabs)) {
        return {};
    }
    // A tab's thickness is how far the notebook's page area sits from the edge that carries the tabs.
    const GtkAllocation page = gtkDialogPageArea(tabs, index);
    GtkWidget* label = gtk_notebook_get_tab_label(
        GTK_NOTEBOOK(tabs->widget), gtk_notebook_get_nth_page(GTK_NOTEBOOK(tabs->widget), index));
    GtkAllocation labelArea{0, 0, 0, 0};
    if (label != nullptr) {
        gtk_widget_get_allocation(label, &labelArea);
    }
    const GtkPositionType position = gtkDialogTabPosition(tabs->style);
    switch (position) {
    case GTK_POS_TOP:
        // With tabs on top, the page's offset is the thickness: a page starting at y = 30 gives a
        // height of 30.
        return DialogRect{0, 0, labelArea.width, page.y};
    case GTK_POS_BOTTOM:
        // Here the thickness is what remains below the page: a control 200 high whose page starts
        // at 2 and is 168 high gives 200 - 170 = 30. The right edge works the same way with
        // widths.
        return DialogRect{0, 0, labelArea.width, tabs->rect.height - (page.y + page.height)};
    case GTK_POS_LEFT:
        return DialogRect{0, 0, page.x, labelArea.height};
    case GTK_POS_RIGHT:
        return DialogRect{0, 0, tabs->rect.width - (page.x + page.width), labelArea.height};
    }
    return {};
}

// ---- list views ----

void setListViewExtendedStyle(DialogWindow list, uint32_t style) {
    if (gtkDialogIs(list, DialogItemKind::ListView)) {
        // All bits are kept for listViewExtendedStyle to return, but only the grid-line bit
        // changes the view.
        list->extendedStyle = style;
        gtk_tree_view_set_grid_lines(GTK_TREE_VIEW(list->inner), (style & LVS_EX_GRIDLINES) != 0
                                                                     ? GTK_TREE_VIEW_GRID_LINES_BOTH
                                                                     : GTK_TREE_VIEW_GRID_LINES_NONE);
    }
}

uint32_t listViewExtendedStyle(DialogWindow list) {
    return gtkDialogIs(list, DialogItemKind::ListView) ? list->extendedStyle : 0;
}

void addListViewColumn(DialogWindow list, const char* title, int32_t width) {
    if (!gtkDialogIs(list, DialogItemKind::ListView)) {
        return;
    }
    // Read before the push, so it is the new column's zero-based index, used both as its store
    // column and as the number reported on activation.
    const int32_t column = static_cast<int32_t>(list->columnWidths.size());
    list->columnWidths.push_back(width);
    list->columnTitles.emplace_back(title);
    GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
    GtkTreeViewColumn* viewColumn = gtk_tree_view_column_new_with_attributes(title, renderer, "text", column,
                                                                             static_cast<char*>(nullptr));
    gtk_tree_view_column_set_sizing(viewColumn, GTK_TREE_VIEW_COLUMN_FIXED);
    // The view gets a width of at least 1, while listViewColumnWidth returns the width as given.
    gtk_tree_view_column_set_fixed_width(viewColumn, std::max(width, 1));
    // gtkDialogOnRowActivated reads this number back to fill in subItem.
    g_object_set_data(G_OBJECT(viewColumn), "vireo-column", GINT_TO_POINTER(column));
    gtk_tree_view_append_column(GTK_TREE_VIEW(list->inner), viewColumn);
    // The store takes one text column per view column: a new column makes a new (empty) store.
    std::vector<GType> types(list->columnWidths.size(), G_TYPE_STRING);
    GtkListStore* store = gtk_list_store_newv(static_cast<gint>(types.size()), types.data());
    gtk_tree_view_set_model(GTK_TREE_VIEW(list->inner), GTK_TREE_MODEL(store));
    // The view took its own reference when the model was set, so this one can go. list->store is
    // then a borrowed pointer that lasts while the view keeps this model; unreferencing before
    // setting the model would free the store.
    g_object_unref(store);
    list->store = store;
}

int32_t listViewColumnCount(DialogWindow list) {
    return gtkDialogIs(list, DialogItemKind::ListView) ? static_cast<int32_t>(list->columnWidths.size()) : 0;
}

int32_t listViewColumnWidth(DialogWindow list, int32_t column) {
    if (!gtkDialogIs(list, DialogItemKind::ListView) || column < 0 || column >= listViewColumnCount(list)) {
        return 0;
    }
    return list->columnWidths[static_cast<size_t>(column)];
}

void setListViewRowCount(DialogWindow list, int32_t count) {
    // The store exists only once a column has been added; until then the list stays empty.
    if (!gtkDialogIs(list, DialogItemKind::ListView) || list->store == nullptr) {
        return;
    }
    // Starts afresh each time: the cells are emptied even if the count is unchanged. A count of
    // zero or less leaves no rows.
    gtk_list_store_clear(list->store);
    for (int32_t i = 0; i < count; ++i) {
        GtkTreeIter iter;
        gtk_list_store_append(list->store, &iter);
    }
}

int32_t listViewRowCount(DialogWindow list) {
    if (!gtkDialogIs(list, DialogItemKind::ListView) || list->store == nullptr) {
        return 0;
    }
    return gtk_tree_model_iter_n_children(GTK_TREE_MODEL(list->store), nullptr);
}

void setListViewCell(DialogWindow list, int32_t row, int32_t column, const char* text) {
    if (!gtkDialogIs(list, DialogItemKind::ListView) || list->store == nullptr || column < 0 ||
        column >= listViewColumnCount(list)) {
        return;
    }
    GtkTreeIter iter;
    // The row must already exist through setListViewRowCount; writing to one out of range does
    // nothing and adds no row.
    if (row >= 0 &&
        gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(list->store), &iter, nullptr, row) != FALSE) {
        gtk_list_store_set(list->store, &iter, column, text, -1);
    }
}

std::string listViewCell(DialogWindow list, int32_t row, int32_t column) {
    if (!gtkDialogIs(list, DialogItemKind::ListView) || list->store == nullptr || column < 0 ||
        column >= listViewColumnCount(list)) {
        return {};
    }
    GtkTreeModel* model = GTK_TREE_MODEL(list->store);
    GtkTreeIter iter;
    if (row < 0 || gtk_tree_model_iter_nth_child(model, &iter, nullptr, row) == FALSE) {
        return {};
    }
    gchar* text = nullptr;
    gtk_tree_model_get(model, &iter, column, &text, -1);
    // A cell that was not filled holds null and reads as an empty string. The allocated copy is
    // freed after conversion.
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
}

// Raises the same signal as a user's double click, so the dialog gets NM_DBLCLK before this
// returns. The row must exist; a column out of range is still reported, with subItem -1.
void activateListViewCell(DialogWindow list, int32_t row, int32_t column) {
    if (!gtkDialogIs(list, DialogItemKind::ListView) || row < 0 || row >= listViewRowCount(list)) {
        return;
    }
    GtkTreeViewColumn* viewColumn = gtk_tree_view_get_column(GTK_TREE_VIEW(list->inner), column);
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_view_row_activated(GTK_TREE_VIEW(list->inner), path, viewColumn);
    gtk_tree_path_free(path);
}

// ---- pictures ----

DialogImage* loadDialogImage(const char* path) {
    if (path == nullptr || !dialogToolkitAvailable()) {
        return nullptr;
    }
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path, &error);
    if (pixbuf == nullptr) {
        g_clear_error(&error);
        return nullptr;
    }
    return new DialogImage{pixbuf};
}

void freeDialogImage(DialogImage* image) {
    if (image != nullptr) {
        // Gives up only the wrapper's reference; a GtkImage showing the pixbuf holds one of its
        // own.
        g_object_unref(image->pixbuf);
        delete image;
    }
}

int32_t dialogImageWidth(const DialogImage* image) {
    return image != nullptr ? gdk_pixbuf_get_width(image->pixbuf) : 0;
}

int32_t dialogImageHeight(const DialogImage* image) {
    return image != nullptr ? gdk_pixbuf_get_height(image->pixbuf) : 0;
}

void setPictureImage(DialogWindow picture, DialogImage* image) {
    if (!gtkDialogIs(picture, DialogItemKind::Picture)) {
        return;
    }
    // Only the pointer is remembered, so one image can serve several pictures. Null clears the
    // picture and makes pictureHasImage false.
    picture->image = image;
    if (image != nullptr) {
        gtk_image_set_from_pixbuf(GTK_IMAGE(picture->widget), image->pixbuf);
    } else {
        gtk_image_clear(GTK_IMAGE(picture->widget));
    }
}

bool pictureHasImage(DialogWindow picture) {
    return gtkDialogIs(picture, DialogItemKind::Picture) && picture->image != nullptr;
}

} // namespace vireo::host
