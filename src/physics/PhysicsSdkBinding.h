#pragma once
// The engine's side of the physics SDK: the allocator and output stream it hands to the SDK, and the
// SDK's start at module start-up and its release at shutdown, in the SDK's order (root, then services,
// then the cooking level).

#include "physics-sdk/foundation/PhysicsInterfaces.h"

namespace vireo {

namespace physicssdk {
class SdkRoot;
} // namespace physicssdk

// SDK memory through the memory manager under kMemLabelPhysicsSdk; a failed allocation returns null (the
// SDK reports it).
class EnginePhysicsAllocator final : public physicssdk::PhysicsAllocator {
public:
    void* allocate(size_t size, int32_t tag) override;
    void* reallocate(void* pointer, size_t size) override;
    void free(void* pointer) override;
};

// The SDK's reports as the engine's reports: warnings (206) as warnings, printed text as log lines, every
// other code as an error; a failed assertion is reported as an assertion and continues.
class EnginePhysicsOutputStream final : public physicssdk::PhysicsOutputStream {
public:
    void report(int32_t code, const char* message, const char* file, int32_t line) override;
    int32_t assertionFailed(const char* expression, const char* file, int32_t line) override;
    void print(const char* message) override;
};

EnginePhysicsAllocator& getEnginePhysicsAllocator();
EnginePhysicsOutputStream& getEnginePhysicsOutputStream();

// Creates the SDK (kPhysicsSdkVersion, the engine's allocator and stream, kEngineSdkDescriptor), then
// initialises cooking. False, with a report, when the SDK cannot be created. Nothing when it runs already.
bool startPhysicsSdk();
// Releases the root, then the services handed over for release, then closes the cooking level.
void stopPhysicsSdk();
// The root the engine created; null before start-up and after shutdown.
physicssdk::SdkRoot* getEnginePhysicsSdk();

// The class table's callbacks of the physics module's manager class.
void initializePhysicsModule();
void cleanupPhysicsModule();

} // namespace vireo
