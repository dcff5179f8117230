#include "gfx/device/CapturedCommandList.h"

#include "core/log/Log.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/ThreadedGraphicsDevice.h"

namespace vireo {

CapturedCommandList::CapturedCommandList(const void* data, uint32_t size)
    : bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

void CapturedCommandList::release() {
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

void CapturedCommandList::call() {
    auto* device = dynamic_cast<ThreadedGraphicsDevice*>(getGraphicsDevice());
    if (device == nullptr) {
        VIREO_REPORT_ERROR("A captured command list can only be called on the threaded device front end");
        return;
    }
    device->callCapturedList(this);
}

} // namespace vireo
