#pragma once
// The constraint rows an island hands the row solver: the per-body velocity records the rows act on, the
// row kinds and their flag bits, the layouts of the generic row and of the compact contact block, the
// feedback interface rows report back through, and the growable buffer the writers append rows to.
//
// A row stream is a run of blocks; the first byte of every block is its row type and the type's handler
// consumes the whole block. Words 0 to 31 of a generic row follow the classic 32-word row: word 0 holds the
// type, the count of rows still following in the block and the flags, words 1 to 3 the two bodies and the
// feedback object (pointers, so on this 64-bit build they take two words each), words 4 to 31 floats whose
// meaning depends on the row type. `GenericRow::word` addresses those floats by their word number.

#include "physics-sdk/foundation/SdkMath.h"

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vireo::physicssdk {

class ConstraintFeedback;

// A body's contact force reports are wanted only when its threshold lies below this.
inline constexpr float kNoReportThreshold = FLT_MAX;

// The velocities one island's solve works on, one record per body plus the shared static record that
// stands in for a missing body (zero velocities, zero inverse mass and inertia).
struct alignas(16) SolverBody {
    // Each velocity is followed by a spare word (0), so the solver moves it in one 16-byte load or store.
    Vector3 linearVelocity;
    uint32_t linearSpare;
    Vector3 angularVelocity;
    uint32_t angularSpare;
    Vector3 savedLinearVelocity; // the snapshot taken before the finishing pass (with the bias part)
    float inverseMass;           // 0 for static and kinematic bodies
    Vector3 savedAngularVelocity;
    Matrix3x3 inverseInertiaWorld; // symmetric, R diag(inverse inertia) R^T
    const void* owner;             // the owning body; its identity in contact force reports
    uint32_t iterationCount;       // 1 for the static record
    float reportThreshold;         // kNoReportThreshold: no contact force reports for this body
    // The velocities the contact rows' position impulses gave the body during the current solve (the solver
    // clears them): they move the pose with the velocities but never carry into the next step.
    Vector3 biasLinearVelocity;
    Vector3 biasAngularVelocity;
    // What the step's accelerations, damping and speed limits changed the velocities by before the solve
    // (0 for the static record). A contact bounces from the speed its bodies met at, which is the
    // velocities less this change: the step's gravity acts on a bouncing body after it leaves the contact.
    Vector3 stepLinearVelocityChange;
    Vector3 stepAngularVelocityChange;

    // The velocities the body began the step with.
    Vector3 stepStartLinearVelocity() const {
        return Vector3{linearVelocity.x - stepLinearVelocityChange.x,
                       linearVelocity.y - stepLinearVelocityChange.y,
                       linearVelocity.z - stepLinearVelocityChange.z};
    }
    Vector3 stepStartAngularVelocity() const {
        return Vector3{angularVelocity.x - stepAngularVelocityChange.x,
                       angularVelocity.y - stepAngularVelocityChange.y,
                       angularVelocity.z - stepAngularVelocityChange.z};
    }
};

// Fills a record for a body at rest with no mass (the static record's state).
void resetStaticSolverBody(SolverBody& body);

enum ConstraintRowType : uint8_t {
    kRowContactNormal = 1,
    kRowPointFriction = 2,
    kRowPointFrictionAnisotropic = 3,
    kRowJointLinear = 4,
    kRowJointAngular = 5,
    kRowContactFriction = 6,
    kRowContactBlock = 7,
};
inline constexpr uint32_t kConstraintRowTypeCount = 8;

// Flag bits of a row (byte 2 of word 0) and of a compact block header (byte 1).
inline constexpr uint8_t kRowFlagIncomplete = 1 << 0;       // completed on the row's first solve
inline constexpr uint8_t kRowFlagKeepPositiveBias = 1 << 1; // joint rows: the finish keeps a positive bias
inline constexpr uint8_t kRowFlagFrictionLimit = 1 << 2;    // a friction row reached its limit
inline constexpr uint8_t kRowFlagDriveTarget = 1 << 3;      // a drive's target velocity (not read by solves)
inline constexpr uint8_t kRowFlagBody0 = 1 << 4;            // the row acts on body 0
inline constexpr uint8_t kRowFlagBody1 = 1 << 5;            // the row acts on body 1
// Joint rows: one of the three linear rows that hold two anchors together, written as one block of three
// with shared arms; the solver takes the three as one 3 x 3 step, since one row at a time they pull
// against each other wherever the bodies' turning couples them.
inline constexpr uint8_t kRowFlagPointLock = 1 << 6;
// A point lock the island's tree solve takes (PointLockTree.h): the passes' own step leaves it alone.
inline constexpr uint8_t kRowFlagTreeSolved = 1 << 7;

// Word numbers of a generic row's floats. Types 1, 4 and 6 (linear), 5 (angular):
inline constexpr int kRowAxis0 = 4;          // words 4 to 6: linear axis of body 0 (type 5: angular axis)
inline constexpr int kRowBiasVelocity = 7;   //
inline constexpr int kRowAxis1 = 8;          // words 8 to 10: linear axis of body 1 (type 5: angular axis)
inline constexpr int kRowEffectiveMass = 11; //
inline constexpr int kRowAngularAxis0 = 12;  // words 12 to 14 (type 6: arm of body 0 until completed)
inline constexpr int kRowBiasFactor = 15;    // type 6: static friction coefficient
inline constexpr int kRowAngularAxis1 = 16;  // words 16 to 18 (type 6: arm of body 1 until completed)
inline constexpr int kRowSoftness = 19;      // types 4, 5; type 6: dynamic friction coefficient
inline constexpr int kRowContactBiasImpulse = 19; // type 1: the impulse of the row's position part
inline constexpr int kRowInertiaAxis0 = 20; // words 20 to 22: inverse inertia of body 0 times angular axis 0
inline constexpr int kRowImpulseScale = 23; // types 4, 5 (types 1 and 6 keep their patch key apart)
inline constexpr int kRowInertiaAxis1 = 24; // words 24 to 26: inverse inertia of body 1 times angular axis 1
inline constexpr int kRowUnbiasedImpulse = 27; //
inline constexpr int kRowAccumulatedImpulse = 28;
inline constexpr int kRowMaxImpulse = 29;
inline constexpr int kRowMinImpulse = 30;
inline constexpr int kRowTargetVelocity = 31;
// Types 2 and 3 (point friction):
inline constexpr int kRowArm0 = 4;              // words 4 to 6: lever arm of body 0
inline constexpr int kRowStaticFriction1 = 7;   // static coefficient along tangent 1
inline constexpr int kRowArm1 = 8;              // words 8 to 10: lever arm of body 1
inline constexpr int kRowStaticFriction2 = 11;  // type 3: static coefficient along tangent 2
inline constexpr int kRowFrictionImpulse = 12;  // words 12 to 14: accumulated friction impulse vector
inline constexpr int kRowDynamicFriction1 = 15; //
inline constexpr int kRowFrame = 16;            // words 16 to 19: contact frame rotation (x, y, z, w)
inline constexpr int kRowFrameMasses = 20;      // words 20 to 22: effective masses along the frame's axes
inline constexpr int kRowDynamicFriction2 = 23; // type 3
inline constexpr int kRowBiasImpulses = 24;     // words 24 to 26: bias along the frame's axes
inline constexpr int kRowNormalImpulse = 27;    // accumulated normal impulse
inline constexpr int kRowFrictionRatio = 28;    // type 3: static 1 / static 2, kept for the writer

// One generic row. Types 1 to 6 use blocks of (rowsFollowing of the first row + 1) such rows.
struct alignas(16) GenericRow {
    uint8_t type;
    uint8_t rowsFollowing; // rows still following this one in its block
    uint8_t flags;
    uint8_t reserved;
    uint32_t spare;
    SolverBody* body0;
    SolverBody* body1;
    ConstraintFeedback* feedback; // may be null; told of the row after the finishing pass
    float words[28];              // words 4 to 31
    const void* patchKey;         // types 1 and 6: the friction patch the row belongs to

    float& word(int n) { return words[n - 4]; }
    float word(int n) const { return words[n - 4]; }
    // Word by word, so that the solver's loops load a row's vectors straight into registers.
    Vector3 vector(int n) const { return Vector3{words[n - 4], words[n - 3], words[n - 2]}; }
    void setVector(int n, const Vector3& v) {
        words[n - 4] = v.x;
        words[n - 3] = v.y;
        words[n - 2] = v.z;
    }
    Quaternion frame() const {
        Quaternion q;
        std::memcpy(&q, &words[kRowFrame - 4], sizeof(Quaternion));
        return q;
    }
    void setFrame(const Quaternion& q) { std::memcpy(&words[kRowFrame - 4], &q, sizeof(Quaternion)); }
};

// The compact block of one friction patch (type 7): this header, then normalCount normal rows, then
// frictionCount friction rows.
struct alignas(16) ContactBlockHeader {
    uint8_t type; // kRowContactBlock
    uint8_t flags;
    uint8_t normalCount;
    uint8_t frictionCount; // 0 when the patch has no friction
    uint32_t spare;
    SolverBody* body0;
    SolverBody* body1;
    const void* patchKey; // the friction patch
    float staticFriction;
    float dynamicFriction;
    SolverBody* extraBody0; // carried for the writer's bookkeeping (null when absent)
    SolverBody* extraBody1;
};

struct alignas(16) ContactBlockNormalRow {
    Vector3 normal;
    float biasImpulse; // already multiplied by the effective mass
    Vector3 angularAxis0;
    float accumulatedImpulse;
    Vector3 angularAxis1;
    float unbiasedImpulse;
    Vector3 inertiaAxis0;
    float targetVelocity;
    Vector3 inertiaAxis1;
    float effectiveMass;
    ConstraintFeedback* feedback; // a contact point's feedback record, or null
    float biasAccumulatedImpulse; // the impulse of the row's position part (on the bias velocities)
};

struct alignas(16) ContactBlockFrictionRow {
    Vector3 tangent;
    float biasVelocity;
    Vector3 angularAxis0; // the lever arm of body 0 until completed
    float accumulatedImpulse;
    Vector3 angularAxis1; // the lever arm of body 1 until completed
    uint16_t completed;
    uint16_t limitReached;
    Vector3 inertiaAxis0;
    float effectiveMass;
    Vector3 inertiaAxis1;
    float spare;
    ConstraintFeedback* patch; // the friction patch, or null
};

// Every row kind keeps the stream 16-byte aligned.
static_assert(sizeof(GenericRow) % 16 == 0 && sizeof(ContactBlockHeader) % 16 == 0 &&
                  sizeof(ContactBlockNormalRow) % 16 == 0 && sizeof(ContactBlockFrictionRow) % 16 == 0,
              "rows keep the stream aligned");

inline constexpr size_t contactBlockBytes(uint32_t normalCount, uint32_t frictionCount) {
    return sizeof(ContactBlockHeader) + normalCount * sizeof(ContactBlockNormalRow) +
           frictionCount * sizeof(ContactBlockFrictionRow);
}

// What a row's producer learns back from the solve. Generic rows call receive once per row after the
// finishing pass; a compact block calls reportImpulses on each normal row's record and markSliding on the
// friction patch of each friction row that reached its limit.
class ConstraintFeedback {
public:
    // A contact point's (or single-axis joint's) unbiased and accumulated impulse.
    virtual void reportImpulses(float unbiasedImpulse, float accumulatedImpulse);
    // The friction limit was reached: the patch is sliding.
    virtual void markSliding();
    virtual void receive(const GenericRow& row);

protected:
    ~ConstraintFeedback() = default;
};

// The growable, 16-byte aligned byte stream of one island's rows, with the static record writers put in
// for a missing body. Growth: 2 x capacity + 3 x max(n, 16) bytes.
struct ConstraintRowBuffer {
    uint32_t length = 0;   // bytes used
    uint32_t capacity = 0; // bytes
    SolverBody* staticBody = nullptr;
    uint8_t* data = nullptr;

    // Length, capacity and data zero; the static record is kept.
    void init();
    // Takes a block of exactly minimumCapacity bytes when the capacity is smaller (the old one freed), stores
    // the static record and empties the buffer.
    void reset(uint32_t minimumCapacity, SolverBody* staticRecord);
    // Grows for n more bytes (called when length + n is not below capacity), keeping the rows.
    void reserve(uint32_t n);
    void release();

    // Room for n more bytes at the end (grown as needed), zeroed; the length grows by n.
    void* appendBytes(uint32_t n);
    GenericRow* appendGenericRow() { return static_cast<GenericRow*>(appendBytes(sizeof(GenericRow))); }

    SolverBody* bodyOrStatic(SolverBody* body) const { return body != nullptr ? body : staticBody; }
};

// Checks the stream the solver is about to walk, in checked builds only (each rule a VIREO_ASSERT; a release
// build evaluates nothing): every block starts on a 16-byte boundary with a known row type; a generic
// block's rows share its type and their counts of rows still following go down by one to 0; a compact
// block has a normal row at least; every body record a row names is one of the island's bodyCount records
// or the static record; and the last block ends exactly at rowBytes.
void validateRowStream(const uint8_t* rows, uint32_t rowBytes, const SolverBody* bodies, uint32_t bodyCount,
                       const SolverBody* staticRecord);

} // namespace vireo::physicssdk
