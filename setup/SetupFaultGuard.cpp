// The fault guard: a small frame with a structured exception handler of its
// own, written in assembly because the compiler has no __try. The handler
// runs where the system asks the frames' handlers in turn, after every frame
// further in has declined the exception, and unwinds to the guard through
// the system's own unwind (RtlUnwindEx on x86_64, RtlUnwind on i686), as a
// compiler's __except would.
#include "setup/SetupFaultGuard.h"

extern "C" {
// Calls call(context) under the guard's handler: 1 when it returned, 0 when
// the handler unwound it.
int nf_fault_guard_call(XGuardedCall call, void* context);
EXCEPTION_DISPOSITION __cdecl nf_fault_guard_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                                     void* dispatch);
#if defined(__x86_64__)
// Where an unwound guard resumes: the guard's frame is back, the result is 0.
void nf_fault_guard_landing();
#elif defined(__i386__)
// Unwinds every frame above the guard's registration record and resumes the
// guard there with the result 0; does not return.
void nf_fault_guard_escape(void* registration, EXCEPTION_RECORD* record);
#endif
}

#if defined(__x86_64__)
// x86_64: the frame's unwind data names the handler (table-based: nothing is
// written at run time). The frame keeps no register of its own, so the state
// an unwind restores is the caller's plus the 40 bytes of shadow space and
// alignment, which the landing gives back.
asm(R"(
    .text
    .p2align 4
    .globl nf_fault_guard_call
    .def nf_fault_guard_call; .scl 2; .type 32; .endef
    .seh_proc nf_fault_guard_call
nf_fault_guard_call:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    nop
    movl $1, %eax
    addq $40, %rsp
    ret
    .globl nf_fault_guard_landing
nf_fault_guard_landing:
    xorl %eax, %eax
    addq $40, %rsp
    ret
    .seh_handler nf_fault_guard_handler, @except
    .seh_endproc
)");
#elif defined(__i386__)
// i686: the handler is linked into the thread's chain of registration
// records (fs:0) for the length of the call, and unlinked on both ways out.
// The escape runs on the dispatcher's stack below the faulting frames:
// RtlUnwind calls the handlers above the guard with the unwinding flag,
// unlinks their records and returns with fs:0 at the guard's record; the
// guard's stack is then taken back from the record's address (the record
// sits 20 bytes below the guard's frame pointer, under the three saved
// registers), whatever RtlUnwind left in the registers.
asm(R"(
    .text
    .p2align 4
    .globl _nf_fault_guard_call
    .def _nf_fault_guard_call; .scl 2; .type 32; .endef
_nf_fault_guard_call:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl $_nf_fault_guard_handler
    pushl %fs:0
    movl %esp, %fs:0
    pushl 12(%ebp)
    call *8(%ebp)
    addl $4, %esp
    movl $1, %eax
.Lnf_fault_guard_unlink:
    popl %fs:0
    addl $4, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
    .globl _nf_fault_guard_escape
    .def _nf_fault_guard_escape; .scl 2; .type 32; .endef
_nf_fault_guard_escape:
    movl 4(%esp), %eax
    movl 8(%esp), %ecx
    pushl $0
    pushl %ecx
    pushl $.Lnf_fault_guard_unwound
    pushl %eax
    call _RtlUnwind@16
.Lnf_fault_guard_unwound:
    movl 4(%esp), %esp
    xorl %eax, %eax
    jmp .Lnf_fault_guard_unlink
)");
#else
#error "the fault guard is written for x86_64 and i686"
#endif

namespace {
// The handler is asked again with these flags while an unwind passes.
constexpr DWORD kUnwinding = EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND;
}  // namespace

bool IsGuardedFault(DWORD code) { return code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_IN_PAGE_ERROR; }

extern "C" EXCEPTION_DISPOSITION __cdecl nf_fault_guard_handler(EXCEPTION_RECORD* record, void* frame,
                                                                CONTEXT* /*context*/, void* dispatch) {
    if ((record->ExceptionFlags & kUnwinding) || !IsGuardedFault(record->ExceptionCode))
        return ExceptionContinueSearch;
#if defined(__x86_64__)
    auto* d = static_cast<DISPATCHER_CONTEXT*>(dispatch);
    ::RtlUnwindEx(frame, reinterpret_cast<void*>(&nf_fault_guard_landing), record, nullptr, d->ContextRecord,
                  d->HistoryTable);
#else
    (void)dispatch;
    nf_fault_guard_escape(frame, record);
#endif
    return ExceptionContinueSearch;  // not reached: the unwind does not come back
}

bool CallGuardedAgainstFaults(XGuardedCall call, void* context) { return nf_fault_guard_call(call, context) != 0; }
