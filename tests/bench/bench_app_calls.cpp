// Memory of nuvphone.exe over many calls: the real program, signed in as alice at the tests'
// kamailio, places each call through its window (the number typed into the dial box, Call
// clicked), a baresip agent (bob) answers at once, and Hang up ends it; the window must be
// back on the dial page before the next. The private bytes (Wine reports them as
// PagefileUsage) after the first call and after the last, and their growth, which should
// stay below 1 MiB. Run by tools/bench-app-calls.sh.   bench_app_calls [calls]
#include <windows.h>
#include <psapi.h>

#include <stdio.h>
#include <string.h>
#include <string>

#include "app/core/app_names.h"
#include "app_process.h"
#include "support/sip_peers.h"

static const DWORD STEP_TIMEOUT_MS = 20000;

static bool send_to(HWND control, UINT message, WPARAM wparam, LPARAM lparam)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(control, message, wparam, lparam, SMTO_NORMAL, STEP_TIMEOUT_MS,
                               &result) != 0;
}

// A 200 from kamailio to one of alice's REGISTERs.
static bool alice_registered(void)
{
    return sip_server_registrations("alice") > 0;
}

static SIZE_T private_bytes(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(process, &memory, sizeof memory);
    return memory.PagefileUsage;
}

int main(int argc, char** argv)
{
    int calls = argc > 1 ? atoi(argv[1]) : 100;
    if (calls < 2)
        calls = 2;
    sip_env env;
    if (sip_env_load(&env) != 0) {
        fprintf(stderr, "not under tests/sip/with-kamailio.sh\n");
        return 2;
    }
    int bob = sip_ua_start("bench-bob", "bob", "bob-pw", "answer=auto codecs=pcma");
    if (bob < 0)
        return 1;

    std::wstring folder = app_data_folder_new(L"bench-calls");
    std::wstring ini = folder + L"\\nuvphone.ini";
    const struct {
        const wchar_t *key, *value;
    } account[] = {{L"Username", L"alice"}, {L"Password", L"alice-pw"}, {L"Domain", L"127.0.0.1"}};
    for (const auto& a : account)
        WritePrivateProfileStringW(L"Account", a.key, a.value, ini.c_str());
    WritePrivateProfileStringW(L"Account", L"Port", std::to_wstring(env.udp_port).c_str(),
                               ini.c_str());
    app_process app;
    if (!app_start(L"--null-audio --data \"" + folder + L"\"", &app)) {
        fprintf(stderr, "could not start %ls\n", app_exe_path().c_str());
        return 1;
    }
    HWND window = app_window_wait(app, L"NuvPhoneWnd", true, STEP_TIMEOUT_MS);
    if (!window || !app_sync(window, STEP_TIMEOUT_MS) || !wait_for(STEP_TIMEOUT_MS, alice_registered)) {
        fprintf(stderr, "the phone did not start or register\n");
        app_kill(&app);
        return 1;
    }
    HWND dial_box = GetDlgItem(window, ID_DIAL_BOX);
    HWND call_button = GetDlgItem(window, ID_CALL_BUTTON);
    HWND hang_up = GetDlgItem(window, ID_HANG_UP_BUTTON);

    int status = 0;
    SIZE_T after_first = 0, after_last = 0;
    // The agent keeps SIP_UA_EVENT_MAX events, a few per call: a fresh one now and then.
    const int calls_per_agent = 40;
    for (int c = 1, n = 1; c <= calls; c++, n++) {
        if (n > calls_per_agent) {
            sip_ua_stop(bob);
            bob = sip_ua_start("bench-bob", "bob", "bob-pw", "answer=auto codecs=pcma");
            n = 1;
            if (bob < 0) {
                status = 1;
                break;
            }
        }
        const char* failed = NULL;
        if (!send_to(dial_box, WM_SETTEXT, 0, (LPARAM)L"bob") || !send_to(call_button, BM_CLICK, 0, 0))
            failed = "typing the number and clicking Call";
        else if (sip_ua_wait_event(bob, "CALL_ESTABLISHED", n, STEP_TIMEOUT_MS, NULL) != 0)
            failed = "the agent's answer";
        else if (!wait_for(STEP_TIMEOUT_MS, [&] { return IsWindowVisible(hang_up) != 0; })
                 || !send_to(hang_up, BM_CLICK, 0, 0))
            failed = "clicking Hang up";
        else if (sip_ua_wait_event(bob, "CALL_CLOSED", n, STEP_TIMEOUT_MS, NULL) != 0)
            failed = "the agent's end of the call";
        // Back on the dial page: the call screen has closed.
        else if (!wait_for(STEP_TIMEOUT_MS, [&] { return IsWindowVisible(dial_box) != 0; })
                 || !app_sync(window, STEP_TIMEOUT_MS))
            failed = "the dial page after the call";
        if (failed) {
            fprintf(stderr, "call %d did not go through: %s\n", c, failed);
            status = 1;
            break;
        }
        if (c == 1)
            after_first = private_bytes(app.process);
        if (c == calls)
            after_last = private_bytes(app.process);
    }
    if (status == 0) {
        double growth_kib = ((double)after_last - (double)after_first) / 1024.0;
        printf("calls placed and ended through the window   %d\n", calls);
        printf("private bytes after the first call          %8.1f KiB\n", after_first / 1024.0);
        printf("private bytes after call %-3d                %8.1f KiB\n", calls,
               after_last / 1024.0);
        printf("growth                                      %+8.1f KiB  (limit < 1024 KiB: %s)\n",
               growth_kib, growth_kib < 1024.0 ? "within" : "OVER");
    }
    app_kill(&app);
    sip_ua_stop_all();
    app_data_folder_remove(folder);
    return status;
}
