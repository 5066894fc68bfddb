// Registration and call set-up time of the engine against the tests' kamailio, for
// tests/bench/bench-calls.sh: the wall-clock time of the first EV_REGISTRATION with value 1
// (the script knows when it started the process) and the time from the start of engine_init
// to it (once: the engine starts once per process), then, for each call to the far end, the
// time from engine_call_make to its confirmed state. Null audio, as the stack's program runs.
//   bench_engine_calls.exe <user to call> [calls] [log path, for a look at where time goes]
//   bench_engine_calls.exe --roots   the first export of the Windows root store, alone
//   bench_engine_calls.exe --roots-pem <path>   writes that export (the roots a TLS account
//       of the engine trusts) to a PEM file, for the stack's program to be given the same
#include <windows.h>
#include <wincrypt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/engine.h"
#include "engine/engine_tls_roots.h"
#include "support/sip_peers.h"

static struct {
    HANDLE registered; // set on the first EV_REGISTRATION with value 1
    HANDLE confirmed;  // set on EV_CALL_STATE confirmed
    HANDLE ended;      // set on EV_CALL_STATE disconnected
    LARGE_INTEGER registered_at, confirmed_at;
    FILETIME registered_wall;
} bench;

static void bench_sink(const engine_event *ev)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (ev->kind == EV_REGISTRATION && ev->value == 1 && WaitForSingleObject(bench.registered, 0) != WAIT_OBJECT_0) {
        bench.registered_at = now;
        GetSystemTimeAsFileTime(&bench.registered_wall);
        SetEvent(bench.registered);
    } else if (ev->kind == EV_CALL_STATE && ev->value == 5) {
        bench.confirmed_at = now;
        SetEvent(bench.confirmed);
    } else if (ev->kind == EV_CALL_STATE && ev->value == 6) {
        SetEvent(bench.ended);
    }
}

static double ms_between(const LARGE_INTEGER &from, const LARGE_INTEGER &to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return (double)(to.QuadPart - from.QuadPart) * 1000.0 / (double)frequency.QuadPart;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: bench_engine_calls.exe <user to call> [calls]\n");
        return 2;
    }
    if (strcmp(argv[1], "--roots-pem") == 0 && argc > 2) {
        pjsip_tls_setting tls;
        pj_bzero(&tls, sizeof tls);
        FILE *f = engine_tls_roots_apply(&tls) == 0 ? fopen(argv[2], "wb") : nullptr;
        if (!f)
            return 1;
        fwrite(tls.ca_buf.ptr, 1, (size_t)tls.ca_buf.slen, f);
        // Counted through a crypto library loaded here: an import of it would slow every
        // start of this program under Wine, and the engine loads it only for the export.
        int in_store = 0;
        HMODULE lib = LoadLibraryW(L"crypt32.dll");
        auto open_store = (HCERTSTORE(WINAPI *)(HCRYPTPROV_LEGACY, LPCWSTR))(void *)GetProcAddress(lib, "CertOpenSystemStoreW");
        auto next_cert = (PCCERT_CONTEXT(WINAPI *)(HCERTSTORE, PCCERT_CONTEXT))(void *)GetProcAddress(lib, "CertEnumCertificatesInStore");
        auto close_store = (BOOL(WINAPI *)(HCERTSTORE, DWORD))(void *)GetProcAddress(lib, "CertCloseStore");
        HCERTSTORE store = open_store && next_cert && close_store ? open_store(0, L"ROOT") : nullptr;
        for (PCCERT_CONTEXT c = nullptr; store && (c = next_cert(store, c)) != nullptr;)
            in_store++;
        if (store)
            close_store(store, 0);
        printf("check roots_in_store %d\n", in_store);
        return fclose(f) == 0 ? 0 : 1;
    }
    if (strcmp(argv[1], "--roots") == 0) {
        pjsip_tls_setting tls;
        pj_bzero(&tls, sizeof tls);
        LARGE_INTEGER t, done;
        QueryPerformanceCounter(&t);
        int rc = engine_tls_roots_apply(&tls);
        QueryPerformanceCounter(&done);
        printf("engine roots_ms %.2f\n", ms_between(t, done));
        return rc == 0 ? 0 : 1;
    }
    int calls = argc > 2 ? atoi(argv[2]) : 5;
    if (calls < 1 || calls > 100)
        calls = 5;
    sip_env env;
    if (sip_env_load(&env) != 0) {
        fprintf(stderr, "run under tests/sip/with-kamailio.sh\n");
        return 1;
    }
    bench.registered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bench.confirmed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    bench.ended = CreateEventW(nullptr, FALSE, FALSE, nullptr);

    account_config cfg;
    memset(&cfg, 0, sizeof cfg);
    strcpy(cfg.username, "alice");
    strcpy(cfg.password, "alice-pw");
    sip_server_hostport(TRANSPORT_UDP, cfg.domain, sizeof cfg.domain);
    cfg.transport = TRANSPORT_UDP;
    cfg.server_only = 1;

    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    int rc = engine_init(bench_sink, 1, 0, argc > 3 ? argv[3] : nullptr, nullptr);
    LARGE_INTEGER started;
    QueryPerformanceCounter(&started);
    if (rc != 0 || engine_account_apply(&cfg) != 0) {
        fprintf(stderr, "engine_init %d, or the account was refused: %s\n", rc, engine_last_error());
        return 1;
    }
    memset(&cfg, 0, sizeof cfg);
    if (WaitForSingleObject(bench.registered, 10000) != WAIT_OBJECT_0) {
        fprintf(stderr, "no registration\n");
        engine_shutdown();
        return 1;
    }
    // FILETIME counts 100 ns from 1601; the script's clock counts from 1970.
    ULARGE_INTEGER wall;
    wall.LowPart = bench.registered_wall.dwLowDateTime;
    wall.HighPart = bench.registered_wall.dwHighDateTime;
    printf("engine registered_unix_us %llu\n", (unsigned long long)(wall.QuadPart / 10 - 11644473600000000ULL));
    printf("engine init_register_ms %.2f\n", ms_between(start, bench.registered_at));
    printf("engine init_ms %.2f\n", ms_between(start, started));

    int failures = 0;
    for (int i = 0; i < calls; i++) {
        ResetEvent(bench.confirmed);
        ResetEvent(bench.ended);
        LARGE_INTEGER t;
        QueryPerformanceCounter(&t);
        int id = engine_call_make(argv[1]);
        if (id < 0 || WaitForSingleObject(bench.confirmed, 10000) != WAIT_OBJECT_0) {
            fprintf(stderr, "call %d: id %d, not confirmed: %s\n", i, id, engine_last_error());
            failures++;
        } else {
            printf("engine call_ms %.2f\n", ms_between(t, bench.confirmed_at));
        }
        fflush(stdout);
        engine_call_hangup(id);
        WaitForSingleObject(bench.ended, 5000);
        // Let the far end settle before the next call, as the stack's program is paced.
        Sleep(200);
    }
    engine_shutdown();
    return failures ? 1 : 0;
}
