#pragma once
// The capture devices scripts see besides the system's own: a registry of named entries, each with a
// factory of its texture, searched in order by exact name. Nothing in the engine adds entries; a program (or
// a test) that offers a device of its own does.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class CaptureDeviceTexture;
struct ManagedString;

struct RegisteredCaptureDevice {
    String name;
    bool flag = false;
    CaptureDeviceTexture* (*create)() = nullptr;
};

// One device as scripts list it (the managed struct's layout): its name and flags (1 for a registered
// device whose entry flag is set, the system's devices as listed).
struct CaptureDeviceInfo {
    ManagedString* name;
    int32_t flags;
};

// The report of a GetPixels32 array of the wrong length: the length, the picture's width and height.
inline constexpr char kVideoPixelArrayErrorFormat[] =
    "GetPixels32: the array holds %d colours, the picture %d x %d";

bool isRegisteredCaptureDevice(const String& name);
// The first entry's factory result for that name, or null.
CaptureDeviceTexture* createRegisteredCaptureDevice(const String& name);
// The first record in [first, last) with that name, or last.
const CaptureDeviceInfo* findCaptureDeviceInfo(const CaptureDeviceInfo* first, const CaptureDeviceInfo* last,
                                               const String& name);
// Appends each entry whose name the list lacks, in order; the registry's entry count.
size_t appendRegisteredCaptureDevices(DynamicArray<CaptureDeviceInfo>& list);
void addRegisteredCaptureDevice(const RegisteredCaptureDevice& entry);
void clearRegisteredCaptureDevices();

} // namespace vireo
