#pragma once
// A PhysicsStream over a byte vector for the SDK's tests: stores append, reads take from a cursor and mark
// the stream failed (yielding zeros) when the bytes run out. Header only.

#include "physics-sdk/foundation/PhysicsStream.h"

#include <cstring>
#include <vector>

namespace vireo::physicssdk {

class PhysicsByteStream final : public PhysicsStream {
public:
    uint8_t readByte() override {
        uint8_t v = 0;
        take(&v, 1);
        return v;
    }
    uint16_t readWord() override {
        uint16_t v = 0;
        take(&v, 2);
        return v;
    }
    uint32_t readDword() override {
        uint32_t v = 0;
        take(&v, 4);
        return v;
    }
    float readFloat() override {
        float v = 0;
        take(&v, 4);
        return v;
    }
    double readDouble() override {
        double v = 0;
        take(&v, 8);
        return v;
    }
    void readBuffer(void* destination, uint32_t byteCount) override { take(destination, byteCount); }
    PhysicsStream& storeByte(uint8_t v) override { return put(&v, 1); }
    PhysicsStream& storeWord(uint16_t v) override { return put(&v, 2); }
    PhysicsStream& storeDword(uint32_t v) override { return put(&v, 4); }
    PhysicsStream& storeFloat(float v) override { return put(&v, 4); }
    PhysicsStream& storeDouble(double v) override { return put(&v, 8); }
    PhysicsStream& storeBuffer(const void* source, uint32_t byteCount) override {
        return put(source, byteCount);
    }
    uint64_t bytesLeft() const override { return bytes.size() - cursor; }

    std::vector<uint8_t> bytes;
    size_t cursor = 0;

private:
    void take(void* destination, size_t n) {
        if (cursor + n > bytes.size()) {
            std::memset(destination, 0, n);
            cursor = bytes.size();
            markReadFailed();
            return;
        }
        std::memcpy(destination, bytes.data() + cursor, n);
        cursor += n;
    }
    PhysicsStream& put(const void* source, size_t n) {
        const auto* p = static_cast<const uint8_t*>(source);
        bytes.insert(bytes.end(), p, p + n);
        return *this;
    }
};

} // namespace vireo::physicssdk
