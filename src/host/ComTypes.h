#pragma once
// What the host's component interfaces (the Direct3D 9 and Direct3D 11 layers) share: the result type and
// the generic result codes, interface identifiers, rectangles and the monitor handle. Each layer adds its
// own codes next to these; the numbers are the interfaces' own, since callers compare and store them.

#include "host/Guid.h"

#include <cstdint>

namespace vireo::host {

using HRESULT = int32_t;
using BOOL = int32_t;

inline constexpr bool FAILED(HRESULT result) {
    return result < 0;
}
inline constexpr bool SUCCEEDED(HRESULT result) {
    return result >= 0;
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// Interface identifiers: a Guid, compared whole.
using GUID = Guid;
using IID = Guid;
using REFIID = const Guid&;
using REFGUID = const Guid&;

inline constexpr bool sameGuid(const Guid& a, const Guid& b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (a.data4[i] != b.data4[i]) {
            return false;
        }
    }
    return true;
}

struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The monitor an adapter or output drives (0: none).
using HMONITOR = uintptr_t;

} // namespace vireo::host
