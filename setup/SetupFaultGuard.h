#pragma once
// A structured exception handler around calls into code the setup program
// does not own (the shell's link object and the extensions it loads): an
// access violation or an in-page error inside the call ends the call with a
// failure instead of ending the elevated installer.
#include <windows.h>

// What runs under the guard. It must not let a C++ exception out: the guard's
// frame has no unwind data for the 32-bit build's C++ unwinder.
using XGuardedCall = void (*)(void* context) noexcept;

// Runs call(context) on this thread; true when it returned. When an access
// violation (EXCEPTION_ACCESS_VIOLATION) or an in-page error
// (EXCEPTION_IN_PAGE_ERROR) is raised inside it and no handler further in
// takes it, the system unwinds the frames above the guard as for any
// structured exception handler (their termination handlers run, so their
// locks are let go), the guard's own frame is restored and the result is
// false. Every other exception passes on to the handlers further out. The
// call's own C++ objects are not destroyed by that unwind: keep what must be
// released outside the call.
bool CallGuardedAgainstFaults(XGuardedCall call, void* context);

// Whether the guard takes an exception of this code.
bool IsGuardedFault(DWORD code);
