#pragma once
// The physics SDK's report path: the error codes and the three free functions every layer of the SDK
// reports through. A report always returns false; the caller then returns its own failure value.

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsServices;

using PhysicsErrorCode = int32_t;
inline constexpr PhysicsErrorCode kPhysicsErrorNone = 0;
inline constexpr PhysicsErrorCode kPhysicsErrorInvalidParameter = 1; // an argument or descriptor rejected
inline constexpr PhysicsErrorCode kPhysicsErrorInvalidOperation = 2; // not allowed now
inline constexpr PhysicsErrorCode kPhysicsErrorOutOfMemory = 3;      // an allocation returned null
inline constexpr PhysicsErrorCode kPhysicsErrorInternal = 4;         // an internal limit or unusable data
inline constexpr PhysicsErrorCode kPhysicsErrorAssertion = 107; // to PhysicsOutputStream::assertionFailed
inline constexpr PhysicsErrorCode kPhysicsErrorWarning = 206;   // processing continues
inline constexpr PhysicsErrorCode kPhysicsErrorPrint = 208;     // to PhysicsOutputStream::print

// The process-wide services. Calling it before any creation is a programming error: it stops at a trap.
PhysicsServices* getPhysicsServices();
// The services, or null while none exist (for the few paths that may run without them).
PhysicsServices* findPhysicsServices();

// Reports through PhysicsServices::report; for code 107 the format is the plain expression text. An
// assertion answer "ignore" sets *ignoreOut when it is not null. Always false.
bool reportPhysicsError(PhysicsErrorCode code, const char* file, int32_t line, bool* ignoreOut,
                        const char* format, ...) __attribute__((format(printf, 5, 6)));
// Code 2 with the message as it stands (no formatting). Always false.
bool reportInvalidOperation(const char* message, const char* file, int32_t line);

} // namespace vireo::physicssdk
