#pragma once
// The engine's side of the physics SDK: the allocator and output stream it hands to the SDK, and the
// SDK's start at module start-up and its release at shutdown, in the SDK's order (root, then services,
// then the cooking level). Both callback objects may be called from any thread the SDK runs.

#include "core/log/Log.h"
#include "core/memory/MemoryLabel.h"
#include "physics-sdk/foundation/PhysicsInterfaces.h"

#include <cstddef>

namespace vireo {

namespace physicssdk {
class SdkRoot;
} // namespace physicssdk

// The alignment of every SDK block: what any object the SDK places in one needs on this machine.
inline constexpr size_t kPhysicsSdkAlignment = alignof(std::max_align_t) > kDefaultMemoryAlignment
                                                   ? alignof(std::max_align_t)
                                                   : kDefaultMemoryAlignment;
// The report mode of a start-up failure of the SDK or of its cooking library.
inline constexpr DiagnosticFlags kPhysicsStartupFailureFlags = 0x8011;

// SDK memory through the memory manager under kMemLabelPhysicsSdk, aligned to kPhysicsSdkAlignment. Every
// form takes the size alone (tags, sources and lines are the SDK's own bookkeeping); a failed allocation
// returns null after the memory manager's own report.
class EnginePhysicsAllocator final : public physicssdk::PhysicsAllocator {
public:
    void* allocateDebug(size_t size, const char* file, int32_t line) override;
    void* allocateTagged(size_t size, int32_t tag, const char* file, int32_t line, bool scratch) override;
    void* allocate(size_t size, int32_t tag) override;
    void* reallocateDebug(void* pointer, size_t size, const char* file, int32_t line) override;
    void* reallocate(void* pointer, size_t size) override;
    void free(void* pointer) override;
};

// The SDK's reports as the engine's: warnings (code 206) are dropped; every other code is one engine error
// carrying the SDK's message, source file and line (no object, no identifier); a failed assertion is an
// engine assertion and the SDK continues; printed text is a log line of this file.
class EnginePhysicsOutputStream final : public physicssdk::PhysicsOutputStream {
public:
    void report(int32_t code, const char* message, const char* file, int32_t line) override;
    int32_t assertionFailed(const char* expression, const char* file, int32_t line) override;
    void print(const char* message) override;
};

EnginePhysicsAllocator& getEnginePhysicsAllocator();
EnginePhysicsOutputStream& getEnginePhysicsOutputStream();

// Creates the SDK (kPhysicsSdkVersion, the engine's allocator and stream, kEngineSdkDescriptor), then
// starts the cooking library with the engine's stream. False, with one start-up failure report, when the
// SDK cannot be created; a cooking library that does not start is reported the same way and the SDK runs
// on. Nothing when the SDK runs already.
bool startPhysicsSdk();
// Releases the root, then the services handed over for release, then closes the cooking level.
void stopPhysicsSdk();
// The root the engine created; null before start-up, after shutdown and when the creation failed.
physicssdk::SdkRoot* getEnginePhysicsSdk();

} // namespace vireo
