#pragma once
// Puts the handlers of the fault signals that were installed before the runtime started (the engine's crash
// filter) back in front of the runtime's own, and hands the runtime only the faults that are its business.
//
// The runtime installs handlers of its own for SIGSEGV, SIGBUS, SIGFPE and SIGILL when it starts. It uses
// them for its null checks (a load through null in code it generated becomes a managed null-reference
// exception, a division by zero a managed one) and, for every other fault that lands while its code is on
// the stack, prints its own native crash report and aborts: the engine's crash report would then never be
// written. In front of the runtime, a fault the kernel raised at an instruction of the runtime's generated
// code goes to the runtime's handler; every other one (a native fault, a signal another process sent) goes
// to the handler that was there before the runtime.

namespace vireo {

// Notes the handlers installed now, before the runtime starts.
void rememberFaultHandlersBeforeRuntime();

// Once the runtime has started: where the handler that was there before the runtime is a function of the
// program's (not the system's default nor "ignore"), installs the dispatcher in front of both.
void putFaultHandlersInFrontOfRuntime();

// Whether the dispatcher is installed (for tests).
bool areFaultHandlersInFrontOfRuntime();

} // namespace vireo
