// The cursor table of the host's window system: made cursors with their images, the current cursor, and
// their X server counterparts (made through the open back end, for that back end's generation only).

#include "host/Cursors.h"

#include "core/containers/DynamicArray.h"
#include "core/containers/TreeMap.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Mutex.h"
#include "host/WindowSystemInternal.h"

#include <cstring>

namespace vireo::host {

namespace {

// The arrow's handle; made cursors count up from the first handle after it.
constexpr CursorHandle kArrowCursorHandle = 0x7F00;
constexpr CursorHandle kFirstMadeCursorHandle = 0x20000;

struct CursorRecord {
    int32_t width = 0;
    int32_t height = 0;
    int32_t hotX = 0;
    int32_t hotY = 0;
    DynamicArray<uint8_t> pixels{kWindowLabel};
    // The X server's cursor, made for the back end of that window-system generation (0: none yet).
    unsigned long native = 0;
    uint32_t nativeGeneration = 0;
};

struct CursorTable {
    Mutex mutex;
    TreeMap<CursorHandle, CursorRecord*, kWindowLabel> cursors;
    CursorHandle next = kFirstMadeCursorHandle;
    CursorHandle current = kArrowCursorHandle;
    // The window-system generation whose back end shows the current cursor (0: none yet).
    uint32_t appliedGeneration = 0;
};

CursorTable& cursorTable() {
    static CursorTable table;
    return table;
}

// The pixels as the server takes them: 0xAARRGGBB words, rows top-down.
DynamicArray<uint32_t> cursorServerPixels(const CursorRecord& record) {
    DynamicArray<uint32_t> words(kWindowLabel);
    words.resize(static_cast<size_t>(record.width) * static_cast<size_t>(record.height));
    for (int32_t row = 0; row < record.height; ++row) {
        const uint8_t* source = record.pixels.data() + static_cast<size_t>(record.height - 1 - row) *
                                                           static_cast<size_t>(record.width) * 4;
        uint32_t* target = words.data() + static_cast<size_t>(row) * static_cast<size_t>(record.width);
        for (int32_t x = 0; x < record.width; ++x) {
            const uint8_t* p = source + 4 * x;
            target[x] = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    return words;
}

// The record's server cursor for the open back end, made when it has none for it yet.
unsigned long cursorNativeFor(CursorRecord& record, WindowSystemState& ws) {
    if (ws.backend == nullptr) {
        return 0;
    }
    if (record.native == 0 || record.nativeGeneration != ws.generation) {
        const DynamicArray<uint32_t> words = cursorServerPixels(record);
        record.native = ws.backend->createNativeCursor(words.data(), record.width, record.height, record.hotX,
                                                       record.hotY);
        record.nativeGeneration = ws.generation;
    }
    return record.native;
}

void cursorReleaseNative(CursorRecord& record) {
    WindowSystemState* ws = windowSystemIfOpen();
    if (record.native != 0 && ws != nullptr && ws->backend != nullptr &&
        record.nativeGeneration == ws->generation) {
        ws->backend->destroyNativeCursor(record.native);
    }
    record.native = 0;
}

// Shows the table's current cursor on the open back end's windows.
void cursorApplyCurrent(CursorTable& table) {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr || ws->backend == nullptr) {
        return;
    }
    table.appliedGeneration = ws->generation;
    if (table.current == kArrowCursorHandle) {
        ws->backend->setNativeCursor(0, false);
        return;
    }
    auto found = table.cursors.find(table.current);
    if (found == table.cursors.end()) {
        ws->backend->setNativeCursor(0, true);
        return;
    }
    const unsigned long native = cursorNativeFor(*found->second, *ws);
    ws->backend->setNativeCursor(native, native == 0);
}

bool cursorImageIsValid(const uint8_t* pixels, int32_t width, int32_t height, int32_t hotX, int32_t hotY) {
    return pixels != nullptr && width >= 1 && height >= 1 && width <= kMaxCursorSide &&
           height <= kMaxCursorSide && hotX >= 0 && hotY >= 0 && hotX < width && hotY < height;
}

} // namespace

CursorHandle loadCursor(uint32_t identifier) {
    return identifier == IDC_ARROW ? kArrowCursorHandle : 0;
}

int32_t getSystemMetrics(int index) {
    return index == SM_CXCURSOR || index == SM_CYCURSOR ? kSystemCursorSide : 0;
}

CursorHandle createCursorFromPixels(const uint8_t* bgraBottomUp, int32_t width, int32_t height, int32_t hotX,
                                    int32_t hotY) {
    if (!cursorImageIsValid(bgraBottomUp, width, height, hotX, hotY)) {
        VIREO_REPORT_ERROR("A cursor needs pixels, sides of 1 to 256 and a hot spot inside the image");
        return 0;
    }
    auto* record = VIREO_NEW(CursorRecord, kWindowLabel);
    record->width = width;
    record->height = height;
    record->hotX = hotX;
    record->hotY = hotY;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    record->pixels.resize(bytes);
    std::memcpy(record->pixels.data(), bgraBottomUp, bytes);
    CursorTable& table = cursorTable();
    MutexLock hold(table.mutex);
    const CursorHandle handle = table.next++;
    table.cursors[handle] = record;
    return handle;
}

bool destroyCursor(CursorHandle cursor) {
    CursorTable& table = cursorTable();
    MutexLock hold(table.mutex);
    auto found = table.cursors.find(cursor);
    if (found == table.cursors.end()) {
        return false;
    }
    CursorRecord* record = found->second;
    table.cursors.erase(found);
    if (table.current == cursor) {
        table.current = 0;
        cursorApplyCurrent(table);
    }
    cursorReleaseNative(*record);
    VIREO_DELETE(record, kWindowLabel);
    return true;
}

CursorHandle setCursor(CursorHandle cursor) {
    CursorTable& table = cursorTable();
    MutexLock hold(table.mutex);
    if (cursor != 0 && cursor != kArrowCursorHandle && table.cursors.find(cursor) == table.cursors.end()) {
        return 0;
    }
    const CursorHandle previous = table.current;
    table.current = cursor;
    // The set-cursor message comes with every pointer move: an unchanged cursor goes to the server only
    // when a new window system has not shown it yet.
    const WindowSystemState* ws = windowSystemIfOpen();
    if (previous != cursor || (ws != nullptr && ws->generation != table.appliedGeneration)) {
        cursorApplyCurrent(table);
    }
    return previous;
}

CursorHandle getCursor() {
    CursorTable& table = cursorTable();
    MutexLock hold(table.mutex);
    return table.current;
}

bool getCursorImage(CursorHandle cursor, CursorImage& out) {
    CursorTable& table = cursorTable();
    MutexLock hold(table.mutex);
    auto found = table.cursors.find(cursor);
    if (found == table.cursors.end()) {
        return false;
    }
    const CursorRecord& record = *found->second;
    out = CursorImage{record.width, record.height, record.hotX, record.hotY, record.pixels.data()};
    return true;
}

size_t getMadeCursorCount() {
    CursorTable& table = cursorTable();
    MutexLock hold(table.mutex);
    return table.cursors.size();
}

} // namespace vireo::host
