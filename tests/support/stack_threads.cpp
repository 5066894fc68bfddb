// Counting the threads the SIP stack started, by their entry point: the stack is linked into
// the test program, so all its threads start at one function of ours, while the system's
// helper threads (and the test framework's) start elsewhere.
#include <windows.h>
#include <tlhelp32.h>

#include <pjsua-lib/pjsua.h>

#include "support/stack_threads.h"

static const void *stack_thread_entry;

static const void *thread_start(DWORD tid)
{
    typedef LONG(WINAPI * query_fn)(HANDLE, int, PVOID, ULONG, PULONG);
    static query_fn query =
        (query_fn)(void *)GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread");
    const int thread_start_address = 9; // ThreadQuerySetWin32StartAddress
    const void *start = nullptr;
    HANDLE h = OpenThread(THREAD_QUERY_INFORMATION, FALSE, tid);
    if (h) {
        query(h, thread_start_address, &start, sizeof start, nullptr);
        CloseHandle(h);
    }
    return start;
}

static int probe(void *arg)
{
    *(const void **)arg = thread_start(GetCurrentThreadId());
    return 0;
}

int stack_threads_learn(void)
{
    pj_thread_t *t = nullptr;
    pj_pool_t *pool = pjsua_pool_create("probe", 512, 512);
    if (!pool || pj_thread_create(pool, "probe", probe, &stack_thread_entry, 0, 0, &t) != PJ_SUCCESS)
        return -1;
    pj_thread_join(t);
    pj_thread_destroy(t);
    return stack_thread_entry ? 0 : -1;
}

int stack_threads_count(void)
{
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 te = {sizeof te};
    int n = 0;
    for (BOOL ok = Thread32First(snap, &te); ok; ok = Thread32Next(snap, &te))
        if (te.th32OwnerProcessID == GetCurrentProcessId() && thread_start(te.th32ThreadID) == stack_thread_entry)
            n++;
    CloseHandle(snap);
    return n;
}
