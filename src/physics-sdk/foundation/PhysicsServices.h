#pragma once
// The physics SDK's one process-wide services object: the report path (first and last error codes, the
// user's output stream, a lock that serialises reports), the allocator binding and the remote debugger
// link. The rest of the SDK reaches it through getPhysicsServices and reportPhysicsError
// (PhysicsErrors.h).

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/PhysicsMutex.h"

#include <cstdarg>
#include <cstdint>

namespace vireo::physicssdk {

class RemoteDebuggerConnection;

// The only version createPhysicsServices accepts.
inline constexpr uint32_t kPhysicsServicesVersion = 0x02080300;
// Messages whose terminated text fits this many bytes never touch the heap.
inline constexpr uint32_t kReportBufferSize = 160;
// The heap buffer's bound doubles while it is below this.
inline constexpr uint32_t kReportBoundLimit = 1000000;

class PhysicsServices final : public PhysicsObserver {
public:
    // Drops one reference; at zero the services stop being held and are destroyed unless observers remain
    // (then on event 2).
    void release();
    void setOutputStream(PhysicsOutputStream* stream) { m_outputStream = stream; }
    PhysicsOutputStream* getOutputStream() const { return m_outputStream; }
    PhysicsAllocator* getAllocator() const;
    RemoteDebuggerConnection* getDebuggerLink() const { return m_debuggerLink; }
    int32_t takeLastError();
    int32_t takeFirstError();
    // A non-zero limit fixes the temporary stack limit and switches automatic sizing off; 0 switches it on.
    void setTempStackLimit(uint32_t bytes);
    void setQueryStackBudget(uint32_t bytes);

    // Records the code and delivers the report to the output stream. True only when an assertion's answer
    // asked to break.
    bool report(PhysicsErrorCode code, const char* file, int32_t line, bool* ignoreOut, const char* format,
                va_list arguments);
    // Event 2 while not held destroys the services.
    void handleEvent(int32_t code, PhysicsObserver* source) override;

    bool isHeld() const { return m_held; }
    uint32_t referenceCount() const { return m_referenceCount; }

    PhysicsServices();
    ~PhysicsServices() override;

private:
    friend PhysicsServices* createPhysicsServices(uint32_t, PhysicsOutputStream*, PhysicsAllocator*,
                                                  int32_t*);
    void deliverFormatted(PhysicsErrorCode code, const char* file, int32_t line, const char* format,
                          va_list arguments);

    PhysicsOutputStream* m_outputStream = nullptr;
    RemoteDebuggerConnection* m_debuggerLink = nullptr;
    int32_t m_firstError = 0;
    int32_t m_lastError = 0;
    uint32_t m_referenceCount = 0;
    bool m_held = true;
    PhysicsMutex m_mutex;
};

// Creates the services on the first call (installing allocator, or the default heap allocator when null,
// for every later physicsAllocate) and adds a reference on each call; a later call's stream replaces the
// earlier one. Null with *errorOut = 2 for a version other than kPhysicsServicesVersion; null with
// *errorOut = 3 when the object cannot be allocated.
PhysicsServices* createPhysicsServices(uint32_t version, PhysicsOutputStream* stream,
                                       PhysicsAllocator* allocator, int32_t* errorOut);

// The process-wide temporary stack limit and its automatic sizing, and the scene layer's query budget.
uint32_t getPhysicsTempStackLimit();
bool isPhysicsTempStackAutoSized();
uint32_t getPhysicsQueryStackBudget();
// What the start of an SDK thread with a stack of stackSize bytes applies: under automatic sizing, a stack
// smaller than twice the limit lowers the limit to half the stack. Returns the limit.
uint32_t adjustPhysicsTempStackLimitForThread(uint32_t stackSize);

// The allocator installed when creation receives none: the C runtime heap. Its five-argument form is
// refused with code 2.
class DefaultPhysicsAllocator final : public PhysicsAllocator {
public:
    void* allocateTagged(size_t size, int32_t tag, const char* file, int32_t line, bool scratch) override;
    void* allocate(size_t size, int32_t tag) override;
    void* reallocate(void* pointer, size_t size) override;
    void free(void* pointer) override;
};

} // namespace vireo::physicssdk
