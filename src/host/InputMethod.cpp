// Input contexts and the composing side of the host's input method.

#include "host/InputMethod.h"

#include "core/containers/DynamicArray.h"
#include "core/containers/TreeMap.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Mutex.h"
#include "host/HostErrors.h"
#include "host/Window.h"

#include <cstring>

namespace vireo::host {

namespace {

constexpr MemoryLabel kInputMethodLabel = kMemLabelDefault;

struct ImeContextRecord {
    DynamicArray<char16_t> composition{kInputMethodLabel};
    DynamicArray<char16_t> result{kInputMethodLabel};
    uint32_t conversion = 0;
    uint32_t sentence = 0;
    bool open = true;
};

struct ImeWindowRecord {
    InputContext defaultContext = 0;
    InputContext associated = 0;
};

struct InputMethodState {
    Mutex mutex;
    TreeMap<InputContext, ImeContextRecord*, kInputMethodLabel> contexts;
    TreeMap<WindowHandle, ImeWindowRecord, kInputMethodLabel> windows;
    InputContext nextContext = 1;

    ~InputMethodState() { clear(); }
    void clear() {
        for (auto& entry : contexts) {
            VIREO_DELETE(entry.second, kInputMethodLabel);
        }
        contexts.clear();
        windows.clear();
    }
};

InputMethodState& inputMethodState() {
    static InputMethodState state;
    return state;
}

// The window's record, made (with its default context) on first use; null for a dead window.
ImeWindowRecord* imeWindowLocked(InputMethodState& state, WindowHandle window) {
    if (!isWindow(window)) {
        return nullptr;
    }
    auto it = state.windows.find(window);
    if (it == state.windows.end()) {
        InputContext context = state.nextContext++;
        state.contexts[context] = VIREO_NEW(ImeContextRecord, kInputMethodLabel);
        it = state.windows.emplace(window, ImeWindowRecord{context, context}).first;
    }
    return &it->second;
}

ImeContextRecord* imeContextLocked(InputMethodState& state, InputContext context) {
    auto it = state.contexts.find(context);
    return it != state.contexts.end() ? it->second : nullptr;
}

void imeAssign(DynamicArray<char16_t>& target, const char16_t* text, uint32_t units) {
    target.resize(units);
    if (units != 0) {
        std::memcpy(target.data(), text, units * sizeof(char16_t));
    }
}

// The window's associated context record, or null.
ImeContextRecord* imeWindowContextLocked(InputMethodState& state, WindowHandle window) {
    ImeWindowRecord* record = imeWindowLocked(state, window);
    return record != nullptr ? imeContextLocked(state, record->associated) : nullptr;
}

} // namespace

InputContext immGetContext(WindowHandle window) {
    InputMethodState& state = inputMethodState();
    MutexLock hold(state.mutex);
    ImeWindowRecord* record = imeWindowLocked(state, window);
    return record != nullptr ? record->associated : 0;
}

bool immReleaseContext(WindowHandle window, InputContext context) {
    (void)window;
    return context != 0;
}

InputContext immAssociateContext(WindowHandle window, InputContext context) {
    InputMethodState& state = inputMethodState();
    MutexLock hold(state.mutex);
    ImeWindowRecord* record = imeWindowLocked(state, window);
    if (record == nullptr) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    InputContext previous = record->associated;
    record->associated = context != 0 && imeContextLocked(state, context) != nullptr ? context : 0;
    return previous;
}

bool immAssociateContextEx(WindowHandle window, InputContext context, uint32_t flags) {
    InputMethodState& state = inputMethodState();
    MutexLock hold(state.mutex);
    ImeWindowRecord* record = imeWindowLocked(state, window);
    if (record == nullptr) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if ((flags & IACE_DEFAULT) != 0) {
        record->associated = record->defaultContext;
    } else {
        record->associated = context != 0 && imeContextLocked(state, context) != nullptr ? context : 0;
    }
    return true;
}

int32_t immGetCompositionString(InputContext context, uint32_t index, void* buffer, uint32_t bufferBytes) {
    InputMethodState& state = inputMethodState();
    MutexLock hold(state.mutex);
    ImeContextRecord* record = imeContextLocked(state, context);
    if (record == nullptr || (index != GCS_COMPSTR && index != GCS_RESULTSTR)) {
        return -1;
    }
    const DynamicArray<char16_t>& text = index == GCS_COMPSTR ? record->composition : record->result;
    uint32_t bytes = static_cast<uint32_t>(text.size() * sizeof(char16_t));
    if (bufferBytes == 0) {
        return static_cast<int32_t>(bytes);
    }
    if (buffer == nullptr) {
        return -1;
    }
    uint32_t copy = bytes < bufferBytes ? bytes : bufferBytes;
    if (copy != 0) {
        std::memcpy(buffer, text.data(), copy);
    }
    return static_cast<int32_t>(copy);
}

bool immSetCompositionString(InputContext context, uint32_t index, const void* composition,
                             uint32_t compositionBytes, const void* reading, uint32_t readingBytes) {
    (void)reading;
    (void)readingBytes;
    InputMethodState& state = inputMethodState();
    MutexLock hold(state.mutex);
    ImeContextRecord* record = imeContextLocked(state, context);
    if (record == nullptr || index != SCS_SETSTR || (composition == nullptr && compositionBytes != 0)) {
        return false;
    }
    imeAssign(record->composition, static_cast<const char16_t*>(composition),
              compositionBytes / static_cast<uint32_t>(sizeof(char16_t)));
    return true;
}

bool immGetConversionStatus(InputContext context, uint32_t* conversion, uint32_t* sentence) {
    InputMethodState& state = inputMethodState();
    MutexLock hold(state.mutex);
    ImeContextRecord* record = imeContextLocked(state, context);
    if (record == nullptr) {
        return false;
    }
    if (conversion != nullptr) {
        *conversion = record->conversion;
    }
    if (sentence != nullptr) {
        *sentence = record->sentence;
    }
    return true;
}

bool immSetOpenStatus(InputContext context, bool open) {
    InputMethodState& state = inputMethodState();
    MutexLock hold(state.mutex);
    ImeContextRecord* record = imeContextLocked(state, context);
    if (record == nullptr) {
        return false;
    }
    record->open = open;
    return true;
}

bool immGetOpenStatus(InputContext context) {
    InputMethodState& state = inputMethodState();
    MutexLock hold(state.mutex);
    ImeContextRecord* record = imeContextLocked(state, context);
    return record != nullptr && record->open;
}

namespace {

// Applies a change to the window's context under the lock; then sends the message without it.
template <typename Change>
bool imeChangeAndSend(WindowHandle window, uint32_t message, WParam wParam, LParam lParam, Change change) {
    {
        InputMethodState& state = inputMethodState();
        MutexLock hold(state.mutex);
        ImeContextRecord* record = imeWindowContextLocked(state, window);
        if (record == nullptr) {
            return false;
        }
        change(*record);
    }
    sendMessage(window, message, wParam, lParam);
    return true;
}

} // namespace

bool imeStartComposition(WindowHandle window) {
    return imeChangeAndSend(window, WM_IME_STARTCOMPOSITION, 0, 0, [](ImeContextRecord& record) {
        record.open = true;
        record.result.clear();
    });
}

bool imeUpdateComposition(WindowHandle window, const char16_t* text, uint32_t units) {
    if (text == nullptr && units != 0) {
        return false;
    }
    uint32_t last = units > 0 ? text[units - 1] : 0;
    return imeChangeAndSend(window, WM_IME_COMPOSITION, last, GCS_COMPSTR,
                            [&](ImeContextRecord& record) { imeAssign(record.composition, text, units); });
}

bool imeCommitComposition(WindowHandle window, const char16_t* text, uint32_t units) {
    if (text == nullptr && units != 0) {
        return false;
    }
    uint32_t last = units > 0 ? text[units - 1] : 0;
    return imeChangeAndSend(window, WM_IME_COMPOSITION, last, GCS_RESULTSTR, [&](ImeContextRecord& record) {
        imeAssign(record.result, text, units);
        record.composition.clear();
    });
}

bool imeEndComposition(WindowHandle window) {
    return imeChangeAndSend(window, WM_IME_ENDCOMPOSITION, 0, 0,
                            [](ImeContextRecord& record) { record.composition.clear(); });
}

bool imeSetConversionMode(WindowHandle window, uint32_t conversion) {
    return imeChangeAndSend(window, WM_IME_NOTIFY, IMN_SETCONVERSIONMODE, 0,
                            [&](ImeContextRecord& record) { record.conversion = conversion; });
}

void resetInputMethod() {
    InputMethodState& state = inputMethodState();
    MutexLock hold(state.mutex);
    state.clear();
}

} // namespace vireo::host
