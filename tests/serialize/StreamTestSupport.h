/*
 * Errors logged during a test are counted by a log listener in one process-wide atomic: a test
 * resets the count, runs its transfers and then reads how many errors arrived. The record
 * describes its stored layout in a single transfer template, so writing and reading follow the
 * same field order. Its sample gives the fields non-default values, and the comparison tells
 * whether a round trip kept them.
 */
#pragma once
// Shared by the paged-stream and stream reader/writer tests: counts error reports, and a test record with
// a field of every primitive kind, a data block, word records and aligned fields.

#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>

namespace vireo {

inline std::atomic<int> g_streamTestErrorReports{0};

inline bool streamTestCountingListener(int level, const char*, va_list) {
    if (level == kDiagnosticLevelError) {
        ++g_streamTestErrorReports;
    }
    return true;
}

// Installs the counting listener once per process and resets the count.
inline void streamTestResetReports() {
    static bool installed = false;
    if (!installed) {
        addLogListener(streamTestCountingListener);
        installed = true;
    }
    g_streamTestErrorReports = 0;
}

inline int streamTestReports() {
    return g_streamTestErrorReports.load();
}

// The int16_t base fixes the enum at two bytes, and the negative value shows a lost sign.
enum class StreamTestMode : int16_t { kIdle = 0, kRunning = 7, kStopped = -3 };

struct StreamTestRecord {
    bool flag = false;
    int8_t i8 = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    float f32 = 0;
    double f64 = 0;
    StreamTestMode mode = StreamTestMode::kIdle;
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 0};
    DynamicArray<uint8_t> bytes;
    uint8_t tail = 0;
    uint32_t last = 0;

    // The order of these calls is the stored layout, so moving one changes the bytes for writers
    // and readers alike.
    template <typename Kind> void transfer(Kind& t) {
        t.setVersion(2);
        t.transfer(flag, "flag");
        t.align();
        t.transfer(i8, "i8");
        t.transfer(u8, "u8");
        t.transfer(i16, "i16");
        t.transfer(u16, "u16");
        t.transfer(i32, "i32");
        t.transfer(u32, "u32");
        t.transfer(i64, "i64");
        t.transfer(u64, "u64");
        t.transfer(f32, "f32");
        t.transfer(f64, "f64");
        t.transfer(mode, "mode");
        transferVector3(t, position);
        transferVector4(t, rotation);
        // When writing, the count comes from the array; when reading, transferDataBlockSize
        // replaces it with the stored one. The resize has to come between the two block calls, so
        // that data() is taken from storage that already has room for count bytes.
        uint32_t count = static_cast<uint32_t>(bytes.size());
        t.transferDataBlockSize(count, "bytes");
        if constexpr (Kind::kIsReading) {
            bytes.resize(count);
        }
        t.transferDataBlockBytes(count, bytes.data());
        t.transfer(tail, "tail");
        t.align();
        t.transfer(last, "last");
    }

    static StreamTestRecord sample() {
        StreamTestRecord r;
        r.flag = true;
        r.i8 = -5;
        r.u8 = 250;
        r.i16 = -12345;
        r.u16 = 54321;
        r.i32 = -123456789;
        r.u32 = 0xdeadbeefu;
        r.i64 = -1234567890123456789ll;
        r.u64 = 0x0123456789abcdefull;
        r.f32 = 3.25f;
        r.f64 = -2.5e100;
        r.mode = StreamTestMode::kStopped;
        r.position[0] = 1.5f;
        r.position[1] = -2.0f;
        r.position[2] = 1e-3f;
        r.rotation[0] = 0.5f;
        r.rotation[1] = 0.25f;
        r.rotation[2] = -0.125f;
        r.rotation[3] = 1.0f;
        // Gives 1, 18, 35 and so on up to 205, all different, so a shifted or lost byte shows.
        for (uint8_t i = 0; i < 13; ++i) {
            r.bytes.pushBack(static_cast<uint8_t>(i * 17 + 1));
        }
        r.tail = 0x5a;
        r.last = 0xcafef00du;
        return r;
    }

    // Sizes are compared first so that the loop stays inside both arrays. Floats are compared
    // exactly, because a transfer should keep their value without rounding; a NaN field would make
    // a record unequal even to itself.
    bool operator==(const StreamTestRecord& o) const {
        if (bytes.size() != o.bytes.size()) {
            return false;
        }
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] != o.bytes[i]) {
                return false;
            }
        }
        return flag == o.flag && i8 == o.i8 && u8 == o.u8 && i16 == o.i16 && u16 == o.u16 && i32 == o.i32 &&
               u32 == o.u32 && i64 == o.i64 && u64 == o.u64 && f32 == o.f32 && f64 == o.f64 &&
               mode == o.mode && position[0] == o.position[0] && position[1] == o.position[1] &&
               position[2] == o.position[2] && rotation[0] == o.rotation[0] && rotation[1] == o.rotation[1] &&
               rotation[2] == o.rotation[2] && rotation[3] == o.rotation[3] && tail == o.tail &&
               last == o.last;
    }
};

} // namespace vireo
