// What a user feels of a call with the real program, for tests/bench/bench-toast-calls.sh: the
// program under Wine and Xvfb signed in as alice at the tests' kamailio, with PulseAudio's null
// sink as its sound devices, and a baresip agent (bob) as the far end. Three times, each over
// `calls` calls (20 by default), with the median and the slowest:
//   call_to_invite     the click on Call (SendInput) to the INVITE arriving at kamailio;
//   invite_to_popup    the agent's INVITE leaving it (the authenticated one, which kamailio
//                      receives and relays) to the pop-up window shown (visible), and to the
//                      pop-up painted on the screen (its Answer face read back);
//   answer_to_200      the click on Answer (SendInput) to the 200 leaving kamailio for the agent.
// The driver's times are the host's wall clock (Wine's precise system time) and kamailio's are
// the stamps of its message dump, taken on the same clock: the two compare directly.
//   bench_toast_calls.exe [calls]
#include <windows.h>

#include <algorithm>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "app/core/app_names.h"
#include "app/core/toast_rules.h"
#include "app_process.h"
#include "support/sip_peers.h"
#include "support/test_paths.h"

namespace {

const DWORD WAIT_MS = 20000;
const COLORREF answer_face = RGB(255, 199, 44);

// Microseconds since 1970 on the host's clock.
double now_us(void)
{
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    ULARGE_INTEGER t;
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    return (double)(t.QuadPart - 116444736000000000ull) / 10.0;
}

// ---- kamailio's message dump: records of "tag: rcv|snd", "time: <s>.<us>" and the message.

struct dump_record {
    bool received;
    double time_us;
    std::string message;
};

std::vector<dump_record> dump_read(void)
{
    std::vector<dump_record> records;
    std::string dir = std::string("Z:") + sip_env_get()->dir;
    std::replace(dir.begin(), dir.end(), '/', '\\');
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((dir + "\\kamailio-sipdump-*.data").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return records;
    std::vector<std::string> files;
    do
        files.push_back(dir + "\\" + found.cFileName);
    while (FindNextFileA(find, &found));
    FindClose(find);
    std::sort(files.begin(), files.end());
    static const char rec_mark[] = "====================\n";
    static const char msg_mark[] = "~~~~~~~~~~~~~~~~~~~~\n";
    static const char end_mark[] = "||||||||||||||||||||";
    for (const std::string& file : files) {
        std::string text = test_read_file(file);
        for (size_t at = text.find(rec_mark); at != std::string::npos; at = text.find(rec_mark, at)) {
            at += sizeof rec_mark - 1;
            size_t msg = text.find(msg_mark, at), end = text.find(end_mark, at);
            if (msg == std::string::npos || end == std::string::npos || end < msg)
                break;
            std::string head = text.substr(at, msg - at);
            size_t t = head.find("time: ");
            dump_record r;
            r.received = head.compare(0, 8, "tag: rcv") == 0;
            r.time_us = t == std::string::npos ? 0 : atof(head.c_str() + t + 6) * 1e6;
            r.message = text.substr(msg + sizeof msg_mark - 1, end - msg - (sizeof msg_mark - 1));
            records.push_back(r);
            at = end;
        }
    }
    return records;
}

bool header_has(const std::string& message, const char* name, const char* part)
{
    char value[512] = "";
    return sip_msg_header(message.c_str(), name, value, sizeof value) > 0 && strstr(value, part);
}

// The time of the first record after `after_us` for which match holds, waiting for the dump
// (written about every 100 ms); 0 when none came.
template <typename F> double dump_find(double after_us, F match)
{
    double found = 0;
    wait_for(5000, [&] {
        for (const dump_record& r : dump_read())
            if (r.time_us > after_us && match(r)) {
                found = r.time_us;
                return true;
            }
        return false;
    });
    return found;
}

// ---- The program

struct phone {
    app_process app;
    HWND window = NULL;
    HWND toast = NULL;
    int dpi = 96;
};

void click_at(POINT at)
{
    INPUT inputs[2] = {};
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    for (int i = 0; i < 2; i++) {
        inputs[i].type = INPUT_MOUSE;
        inputs[i].mi.dx = MulDiv(at.x, 65535, width - 1);
        inputs[i].mi.dy = MulDiv(at.y, 65535, height - 1);
        inputs[i].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE
                               | (i == 0 ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
    }
    SendInput(2, inputs, sizeof(INPUT));
}

POINT control_middle(const phone& p, int id)
{
    RECT r;
    GetWindowRect(GetDlgItem(p.window, id), &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

POINT answer_point(const phone& p, bool middle)
{
    RECT r;
    toast_button_rect_at(TOAST_TARGET_ANSWER, p.dpi, &r);
    POINT at = {middle ? (r.left + r.right) / 2 : r.left + app_scaled(20, p.dpi),
                (r.top + r.bottom) / 2};
    ClientToScreen(p.toast, &at);
    return at;
}


bool idle(const phone& p) { return IsWindowVisible(GetDlgItem(p.window, ID_DIAL_BOX)) != 0; }

bool phone_start(phone* p, const std::wstring& folder)
{
    std::wstring path = folder + L"\\nuvphone.ini";
    char utf8[MAX_PATH * 3] = "";
    WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, utf8, sizeof utf8, NULL, NULL);
    std::string ini = "[Account]\r\nUsername=alice\r\nPassword=alice-pw\r\nDomain=127.0.0.1\r\n"
                      "Port=" + std::to_string(sip_env_get()->udp_port) + "\r\n";
    if (test_write_file(utf8, ini) != 0)
        return false;
    double started = now_us();
    if (!app_start(L"--data \"" + folder + L"\"", &p->app))
        return false;
    p->window = app_window_wait(p->app, main_window_class, true, 30000);
    p->toast = p->window ? app_window_wait(p->app, toast_window_class, false, WAIT_MS) : NULL;
    p->dpi = app_screen_dpi();
    if (!p->toast)
        return false;
    SetWindowPos(p->window, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
    return dump_find(started, [](const dump_record& r) {
               return !r.received && r.message.compare(0, 11, "SIP/2.0 200") == 0
                      && header_has(r.message, "CSeq", "REGISTER")
                      && header_has(r.message, "To", "alice");
           }) > 0;
}

// One call from the phone to the agent, cancelled once it rings there. Returns the click on
// Call to the INVITE at kamailio in ms, or a negative number when something failed.
double call_out(const phone& p, int ua, int nth)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(GetDlgItem(p.window, ID_DIAL_BOX), WM_SETTEXT, 0, (LPARAM)L"bob",
                        SMTO_NORMAL, WAIT_MS, &result);
    app_sync(p.window, WAIT_MS);
    double clicked = now_us();
    click_at(control_middle(p, ID_CALL_BUTTON));
    double invite = dump_find(clicked, [](const dump_record& r) {
        return r.received && r.message.compare(0, 7, "INVITE ") == 0
               && header_has(r.message, "From", "alice");
    });
    if (sip_ua_wait_event(ua, "CALL_INCOMING", nth, WAIT_MS, NULL) != 0) {
        fprintf(stderr, "call out %d: the agent never rang (invite %s)\n", nth, invite > 0 ? "seen" : "not seen");
        return -1;
    }
    int closed = sip_ua_event_count(ua, "CALL_CLOSED");
    app_click(p.window, ID_HANG_UP_BUTTON, WAIT_MS);
    if (sip_ua_wait_event(ua, "CALL_CLOSED", closed + 1, WAIT_MS, NULL) != 0
        || !wait_for(WAIT_MS, [&] { return idle(p); })) {
        fprintf(stderr, "call out %d: did not end\n", nth);
        return -1;
    }
    return invite > 0 ? (invite - clicked) / 1000.0 : -1;
}

struct call_in_times {
    double to_shown = -1, to_painted = -1, answer_to_200 = -1;
};

// One call from the agent, answered on the pop-up and hung up.
call_in_times call_in(const phone& p, int ua, const char* phone_uri, int nth)
{
    call_in_times t;
    double dialled = now_us();
    if (sip_ua_dial(ua, phone_uri) != 0)
        return t;
    // Watched without a pause: the program has cores of its own.
    DWORD start = GetTickCount();
    while (!IsWindowVisible(p.toast) && GetTickCount() - start < WAIT_MS)
        SwitchToThread();
    double shown = now_us();
    POINT face = answer_point(p, false);
    while (app_screen_pixel(face) != answer_face && GetTickCount() - start < WAIT_MS)
        SwitchToThread();
    double painted = now_us();
    double invite = dump_find(dialled, [](const dump_record& r) {
        return r.received && r.message.compare(0, 7, "INVITE ") == 0
               && header_has(r.message, "From", "bob")
               && (header_has(r.message, "Proxy-Authorization", "Digest")
                   || header_has(r.message, "Authorization", "Digest"));
    });
    if (invite > 0 && IsWindowVisible(p.toast) && app_screen_pixel(face) == answer_face) {
        t.to_shown = (shown - invite) / 1000.0;
        t.to_painted = (painted - invite) / 1000.0;
    }

    double clicked = now_us();
    click_at(answer_point(p, true));
    if (sip_ua_wait_event(ua, "CALL_ESTABLISHED", nth, WAIT_MS, NULL) != 0)
        return t;
    double ok = dump_find(clicked, [](const dump_record& r) {
        return !r.received && r.message.compare(0, 11, "SIP/2.0 200") == 0
               && header_has(r.message, "CSeq", "INVITE") && header_has(r.message, "To", "alice");
    });
    if (ok > 0)
        t.answer_to_200 = (ok - clicked) / 1000.0;
    int closed = sip_ua_event_count(ua, "CALL_CLOSED");
    app_click(p.window, ID_HANG_UP_BUTTON, WAIT_MS);
    if (sip_ua_wait_event(ua, "CALL_CLOSED", closed + 1, WAIT_MS, NULL) != 0
        || !wait_for(WAIT_MS, [&] { return idle(p); }))
        t.answer_to_200 = -1;
    return t;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Prints one figure; returns 1 when a sample is missing.
int report(const char* label, const std::vector<double>& v, int wanted, double limit_ms)
{
    double slowest = v.empty() ? 0 : *std::max_element(v.begin(), v.end());
    printf("%-34s median %7.1f ms   slowest %7.1f ms   (%d of %d calls; wanted under %.0f ms)\n",
           label, median(v), slowest, (int)v.size(), wanted, limit_ms);
    return (int)v.size() == wanted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    SetProcessDPIAware();
    int calls = argc > 1 ? atoi(argv[1]) : 20;
    if (sip_env_load(NULL) != 0) {
        fprintf(stderr, "bench_toast_calls: not under with-kamailio.sh\n");
        return 2;
    }
    int ua = sip_ua_start("bench-bob", "bob", "bob-pw", "codecs=pcma");
    phone p;
    std::wstring folder = app_data_folder_new(L"bench-toast");
    if (ua < 0 || !phone_start(&p, folder)) {
        fprintf(stderr, "bench_toast_calls: the agent or the program did not come up\n");
        app_kill(&p.app);
        app_data_folder_remove(folder);
        return 1;
    }
    char phone_uri[128];
    snprintf(phone_uri, sizeof phone_uri, "sip:alice@127.0.0.1:%d", sip_env_get()->udp_port);

    std::vector<double> out, shown, painted, answered;
    // One call each way first, not counted: the first call opens the sound devices and
    // pages in the program's call paths.
    int incoming = 0, outgoing = 0;
    call_out(p, ua, ++outgoing);
    call_in(p, ua, phone_uri, ++incoming);
    for (int i = 0; i < calls; i++) {
        double ms = call_out(p, ua, ++outgoing);
        if (ms >= 0)
            out.push_back(ms);
        call_in_times t = call_in(p, ua, phone_uri, ++incoming);
        if (t.to_shown >= 0) {
            shown.push_back(t.to_shown);
            painted.push_back(t.to_painted);
        }
        if (t.answer_to_200 >= 0)
            answered.push_back(t.answer_to_200);
        printf("call %2d: call_to_invite %.1f  invite_to_popup %.1f (painted %.1f)  answer_to_200 %.1f\n",
               i + 1, ms, t.to_shown, t.to_painted, t.answer_to_200);
        fflush(stdout);
    }
    int missing = report("click on Call to INVITE at server", out, calls, 50);
    missing |= report("agent's INVITE to pop-up shown", shown, calls, 150);
    missing |= report("  ... to pop-up painted on screen", painted, calls, 150);
    missing |= report("click on Answer to 200 to agent", answered, calls, 50);
    PostMessageW(p.window, WM_COMMAND, ID_TRAY_EXIT, 0);
    DWORD code = 0;
    app_exit_wait(p.app, 15000, &code);
    app_kill(&p.app);
    app_data_folder_remove(folder);
    sip_ua_stop_all();
    return missing;
}
