// Time from engine_account_apply to the first EV_REGISTRATION with value 1 against the tests'
// kamailio, per transport, over several rounds in one engine start (a new account each round,
// with its digest challenge). Run by tests/bench/bench-engine-register.sh under with-kamailio.sh.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/engine.h"
#include "support/sip_peers.h"

static HANDLE registered; // set by the sink on the first EV_REGISTRATION with value 1
static volatile LONG last_code;

static void bench_sink(const engine_event *ev)
{
    if (ev->kind != EV_REGISTRATION)
        return;
    InterlockedExchange(&last_code, ev->code);
    if (ev->value == 1)
        SetEvent(registered);
}

static double ms_since(const LARGE_INTEGER &start)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (double)(now.QuadPart - start.QuadPart) * 1000.0 / (double)frequency.QuadPart;
}

int main(int argc, char **argv)
{
    int rounds = argc > 1 ? atoi(argv[1]) : 9;
    if (rounds < 1 || rounds > 100)
        rounds = 9;
    sip_env env;
    if (sip_env_load(&env) != 0) {
        fprintf(stderr, "run under tests/sip/with-kamailio.sh\n");
        return 1;
    }
    registered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // TLS needs the test CA in the ROOT store when the first TLS account is applied.
    int ca = sip_ca_install(env.ca_pem_win);
    int rc = engine_init(bench_sink, 1, 0, nullptr, nullptr);
    if (rc != 0) {
        fprintf(stderr, "engine_init failed: %d\n", rc);
        if (ca == 0)
            sip_ca_remove(env.ca_pem_win);
        return 1;
    }
    static const char *const names[3] = {"udp", "tcp", "tls"};
    int failures = 0;
    for (int round = 0; round < rounds; round++) {
        for (int transport = 0; transport < 3; transport++) {
            account_config cfg;
            memset(&cfg, 0, sizeof cfg);
            strcpy(cfg.username, "alice");
            strcpy(cfg.password, "alice-pw");
            sip_server_hostport(transport, cfg.domain, sizeof cfg.domain);
            cfg.transport = transport;
            cfg.server_only = 1;
            ResetEvent(registered);
            LARGE_INTEGER t;
            QueryPerformanceCounter(&t);
            int applied = engine_account_apply(&cfg);
            DWORD w = WaitForSingleObject(registered, 10000);
            double ms = ms_since(t);
            if (applied != 0 || w != WAIT_OBJECT_0) {
                fprintf(stderr, "%s round %d: apply %d, no registration (last code %ld)\n", names[transport],
                        round, applied, (long)last_code);
                failures++;
            } else {
                printf("%s %.2f\n", names[transport], ms);
            }
            // The next round starts from no account, as a sign-in does.
            engine_account_remove();
            Sleep(50);
        }
    }
    engine_shutdown();
    if (ca == 0)
        sip_ca_remove(env.ca_pem_win);
    return failures ? 1 : 0;
}
