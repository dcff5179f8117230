/*
 * Turns compute calls into a log that a test can compare as plain strings, while keeping enough
 * state for data to come back. The overrides pass their text to record, and those for element
 * buffers leave the handle out, so their expected texts don't depend on handle numbers. Element
 * bytes and constant bytes live in two separate maps keyed by handle. Dispatching runs no kernel,
 * so a read-back gives the zeros of creation or what was written since.
 */
#pragma once
// ComputeRecordingDevice: the null device with a memory for compute work. Every compute call it receives is
// appended to a list as a text "name(arguments)", numbers in decimal and in the order the device received
// them; element buffers keep their bytes in memory, so uploads and read-backs meet, and the counter of a
// buffer is its handle. Program and constant-buffer handles count up from 100 and 200.

#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/NullGraphicsDevice.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vireo {

class ComputeRecordingDevice : public NullGraphicsDevice {
public:
    std::vector<std::string> calls;
    std::map<ComputeHandle, std::vector<uint8_t>> buffers;
    // The bytes of the last constant upload, per constant-buffer handle.
    std::map<ComputeHandle, std::vector<uint8_t>> constantContents;

    // An empty list gives "[]" without reading values, so the pointer may be null when count is 0;
    // three values give a text like "[4,5,6]".
    static std::string join(const int32_t* values, int32_t count) {
        std::string text;
        for (int32_t i = 0; i < count; ++i) {
            text += (i != 0 ? "," : "") + std::to_string(values[i]);
        }
        return "[" + text + "]";
    }
    void record(const std::string& text) { calls.push_back(text); }
    // The calls whose text begins with the prefix.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& call : calls) {
            // Searching backwards from position 0 can match only at the very start. The prefix
            // "create" finds createBuffer, createProgram and createConstantBuffers alike;
            // "createBuffer(" narrows it to one kind.
            if (call.rfind(prefix, 0) == 0) {
                out.push_back(call);
            }
        }
        return out;
    }

    ComputeHandle createComputeBufferHandle() override {
        const ComputeHandle handle = GraphicsDevice::createComputeBufferHandle();
        record("allocateHandle");
        return handle;
    }
    void releaseComputeBufferHandle(ComputeHandle handle) override {
        (void)handle;
        record("freeHandle");
    }
    void createComputeBuffer(ComputeHandle handle, int32_t count, int32_t stride, int32_t type) override {
        lastBuffer = handle;
        // Both factors are widened first, so the product isn't formed in int32_t. A count of 4
        // with stride 16 gives 64 zero bytes; creating again under the same handle drops the old
        // contents.
        buffers[handle].assign(static_cast<size_t>(count) * static_cast<size_t>(stride), 0);
        record("createBuffer(" + std::to_string(count) + "," + std::to_string(stride) + "," +
               std::to_string(type) + ")");
    }
    void destroyComputeBuffer(ComputeHandle handle) override {
        buffers.erase(handle);
        record("destroyBuffer");
    }
    void setComputeBufferData(ComputeHandle handle, const void* data, int32_t size) override {
        // Logged before the size check, so a write that doesn't fit still shows in calls while the
        // stored bytes stay as they were. A shorter write replaces the front and keeps the tail.
        record("writeBuffer(" + std::to_string(size) + ")");
        std::vector<uint8_t>& bytes = buffers[handle];
        if (size > 0 && static_cast<size_t>(size) <= bytes.size()) {
            std::memcpy(bytes.data(), data, static_cast<size_t>(size));
        }
    }
    void getComputeBufferData(ComputeHandle handle, void* destination, int32_t size) override {
        record("readBuffer(" + std::to_string(size) + ")");
        // A handle without an entry gets an empty one here; the size check then fails and
        // destination is left untouched.
        const std::vector<uint8_t>& bytes = buffers[handle];
        if (size > 0 && static_cast<size_t>(size) <= bytes.size()) {
            std::memcpy(destination, bytes.data(), static_cast<size_t>(size));
        }
    }
    void copyBufferCounter(ComputeHandle, ComputeHandle, int32_t offset) override {
        record("copyCounter(" + std::to_string(offset) + ")");
    }
    void createComputeProgram(ComputeHandle& out, const void* bytecode, int32_t size) override {
        out = ++lastProgram;
        // The bytecode goes into the text as it stands, its length taken from size, so a test can
        // pass a readable word without a terminator.
        record("createProgram(" + std::string(static_cast<const char*>(bytecode), static_cast<size_t>(size)) +
               ")");
    }
    void destroyComputeProgram(ComputeHandle& program) override {
        // Logged before the handle is zeroed, or the text would read 0.
        record("destroyProgram(" + std::to_string(program) + ")");
        program = 0;
    }
    void createComputeBuffers(int32_t count, const int32_t* sizes, ComputeHandle* outHandles) override {
        for (int32_t i = 0; i < count; ++i) {
            outHandles[i] = ++lastConstantBuffer;
        }
        record("createConstantBuffers" + join(sizes, count));
    }
    void destroyComputeBuffers(int32_t count, ComputeHandle* const* handles) override {
        std::vector<int32_t> values;
        for (int32_t i = 0; i < count; ++i) {
            // Each value is copied before the caller's variable is zeroed. The entry in
            // constantContents stays, so the last upload can still be checked after destruction.
            values.push_back(static_cast<int32_t>(*handles[i]));
            *handles[i] = 0;
        }
        record("destroyConstantBuffers" + join(values.data(), count));
    }
    void setComputeConstants(int32_t count, const ComputeConstantBinding* bindings, uint32_t dirtyMask,
                             const void* data, int32_t dataSize) override {
        std::vector<int32_t> slots;
        for (int32_t i = 0; i < count; ++i) {
            const ComputeConstantBinding& binding = bindings[i];
            slots.push_back(binding.words[kComputeConstantWordSlot]);
            // A dirty bit stands for the binding's position in the array, not for its slot. With
            // slots 3 and -1 and a mask of 3, only the first binding is stored, yet the text ends
            // in "[3,-1]".
            if (binding.words[kComputeConstantWordSlot] >= 0 && (dirtyMask & (1u << i)) != 0) {
                const uint8_t* first =
                    static_cast<const uint8_t*>(data) + binding.words[kComputeConstantWordOffset];
                constantContents[binding.buffer].assign(first,
                                                        first + binding.words[kComputeConstantWordSize]);
            }
        }
        record("updateConstants(" + std::to_string(count) + ",dirty=" + std::to_string(dirtyMask) +
               ",size=" + std::to_string(dataSize) + ")" + join(slots.data(), count));
    }
    void setComputeResources(int32_t textureCount, const int32_t* textures, int32_t samplerCount,
                             const int32_t* samplers, int32_t bufferCount, const int32_t* bufferPairs,
                             int32_t readWriteCount, const int32_t* readWrites) override {
        // The counts are in entries but the arrays are flat: two numbers per texture or buffer,
        // one per sampler, three per read-write entry.
        record("bindResources(textures" + join(textures, textureCount * 2) + ",samplers" +
               join(samplers, samplerCount) + ",buffers" + join(bufferPairs, bufferCount * 2) + ",readWrite" +
               join(readWrites, readWriteCount * 3) + ")");
    }
    void dispatchCompute(ComputeHandle kernel, int32_t x, int32_t y, int32_t z) override {
        record("dispatch(" + std::to_string(kernel) + "," + std::to_string(x) + "," + std::to_string(y) +
               "," + std::to_string(z) + ")");
    }

private:
    ComputeHandle lastBuffer = 0;
    // Incremented before use, so the first program is 101 and, likewise, the first constant buffer
    // is 201.
    ComputeHandle lastProgram = 100;
    ComputeHandle lastConstantBuffer = 200;
};

} // namespace vireo
