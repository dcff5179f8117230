/*
 * Collects many small uniform writes in memory and sends them to GL as whole-buffer uploads. A
 * block is looked up or made by name and size, values are compared with and written into its copy,
 * and a flush uploads the changed copies and binds the buffers to their points. The records and
 * keys arrays run in parallel, so they must grow and be cleared together; an index stays valid
 * until release.
 */
#include "gfx/opengl/gles/UniformBufferSet.h"

#include "core/log/Log.h"
#include "core/memory/ExternalAllocations.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesCaps.h"

#include <cstring>

namespace vireo {

namespace {

constexpr uint32_t kGlUniformBuffer = 0x8A11;
constexpr uint32_t kGlDynamicDraw = 0x88E8;

} // namespace

UniformBufferSet::~UniformBufferSet() {
    release(!isGlesApiLoaded());
}

int32_t UniformBufferSet::acquire(int32_t nameId, uint32_t size) {
    // A point of -1 makes the lookup leave a found record's binding point as it is.
    const int32_t found = find(nameId, -1, size);
    if (found >= 0) {
        return found;
    }
    Record record;
    record.copy.resize(size, 0);
    const GlesApi& gl = gles();
    gl.glGenBuffers(1, &record.buffer);
    gl.glBindBuffer(kGlUniformBuffer, record.buffer);
    gl.glBufferData(kGlUniformBuffer, size, nullptr, kGlDynamicDraw);
    gl.glBindBuffer(kGlUniformBuffer, 0);
    trackExternalAllocation(ExternalAllocationKind::Buffer, record.buffer, size, this, __FILE__, __LINE__);
    // The GL buffer has storage but no contents yet, so the first flush must send the zeroed copy
    // even if no value is written before it.
    record.dirty = 1;
    records.push_back(std::move(record));
    keys.push_back({nameId, size});
    return static_cast<int32_t>(records.size()) - 1;
}

int32_t UniformBufferSet::find(int32_t nameId, int32_t bindingPoint, uint32_t size) {
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].nameId == nameId && keys[i].size == size) {
            if (bindingPoint >= 0) {
                records[i].bindingPoint = static_cast<int16_t>(bindingPoint);
            }
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool UniformBufferSet::update(int32_t index, uint32_t offset, const void* value, uint32_t size) {
    if (index < 0 || index >= this->size()) {
        return false;
    }
    Record& record = records[static_cast<size_t>(index)];
    // Subtracting after the first test keeps the sum from wrapping round. In a 64-byte block,
    // offset 60 with size 8 fails because 8 is more than the 4 bytes left.
    if (offset > record.copy.size() || size > record.copy.size() - offset) {
        VIREO_REPORT_ERROR("A uniform value lies outside its block");
        return false;
    }
    uint8_t* at = record.copy.data() + offset;
    if (std::memcmp(at, value, size) != 0) {
        std::memcpy(at, value, size);
        record.dirty = 1;
    }
    return true;
}

void UniformBufferSet::flush() {
    const GlesApi& gl = gles();
    const GlesExtensionTable& table = getActiveGlesExtensionTable();
    for (Record& record : records) {
        if (record.dirty != 0) {
            gl.glBindBuffer(kGlUniformBuffer, record.buffer);
            gl.glBufferData(kGlUniformBuffer, static_cast<intptr_t>(record.copy.size()), record.copy.data(),
                            kGlDynamicDraw);
            record.dirty = 0;
        }
        // Binding is decided apart from uploading: an unchanged record still has to be bound when
        // another buffer took its point.
        const int32_t point = record.bindingPoint;
        if (point >= 0 && point < kUniformBufferBindingPoints && boundBuffers[point] != record.buffer &&
            table.bindBufferBase != nullptr) {
            table.bindBufferBase(kGlUniformBuffer, static_cast<uint32_t>(point), record.buffer);
            boundBuffers[point] = record.buffer;
        }
    }
}

void UniformBufferSet::resetBindings() {
    for (Record& record : records) {
        record.bindingPoint = -1;
    }
}

void UniformBufferSet::release(bool forgetOnly) {
    for (Record& record : records) {
        if (record.buffer == 0) {
            continue;
        }
        untrackExternalAllocation(ExternalAllocationKind::Buffer, record.buffer, __FILE__, __LINE__);
        if (!forgetOnly) {
            gles().glDeleteBuffers(1, &record.buffer);
        }
    }
    records.clear();
    keys.clear();
    // GL hands out no buffer named 0, so the next flush binds each point anew.
    std::memset(boundBuffers, 0, sizeof(boundBuffers));
}

} // namespace vireo
