// Drives the real nuvphone.exe under Wine as a user would: clicks (BM_CLICK, and held or
// doubled mouse buttons with SendInput), keys posted through its message loop, the
// auto-answer box answered through its #32770 window, the tray menu driven with keys, and a
// stand-in shell window that receives the tray icon's records.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/core/app_names.h"
#include "app_fixture.h"
#include "app_process.h"

namespace {

// The step limit, under this driver's name.
const DWORD WAIT_MS = STEP_TIMEOUT_MS;

// The driver sees the screen as the program does.
const BOOL dpi_aware = SetProcessDPIAware();

// The dial box's text for a failure message (it holds only ASCII).
std::string narrow(const std::wstring& text)
{
    return "box: \"" + std::string(text.begin(), text.end()) + "\"";
}

// Wine's shell32 hands the shell one fixed record per icon change (WM_COPYDATA, dwData the
// NIM_* message): the window as 32 bits, the icon id, the flags, the callback, the tip.
struct shell_icon_record {
    LONG window;
    UINT id;
    UINT flags;
    UINT callback;
    wchar_t tip[128];
};

struct shell_message {
    DWORD nim;
    LONG window;
    UINT id;
    std::wstring tip;
};

// A window of the shell's tray class on a thread of its own, above any other of its class,
// so that the program's Shell_NotifyIconW reaches it; it keeps what it receives.
class StandInShell {
public:
    StandInShell() : thread([this] { run(); })
    {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [this] { return window != NULL; });
    }
    ~StandInShell()
    {
        PostMessageW(window, WM_CLOSE, 0, 0);
        thread.join();
    }
    HWND handle() const { return window; }

    // Waits until a record of kind nim for app_window with this tip has come.
    bool wait_for(DWORD nim, HWND app_window, const std::wstring& tip, size_t after = 0)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return ready.wait_for(lock, std::chrono::milliseconds(WAIT_MS), [&] {
            for (size_t i = after; i < received.size(); i++)
                if (received[i].nim == nim && received[i].window == (LONG)(LONG_PTR)app_window
                    && received[i].id == TRAY_ICON_ID && received[i].tip == tip)
                    return true;
            return false;
        });
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received.size();
    }

private:
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<shell_message> received;
    HWND window = NULL;
    std::thread thread;

    static LRESULT CALLBACK proc(HWND w, UINT message, WPARAM wparam, LPARAM lparam)
    {
        StandInShell* self = (StandInShell*)GetWindowLongPtrW(w, GWLP_USERDATA);
        if (message == WM_COPYDATA && self) {
            const COPYDATASTRUCT* copy = (const COPYDATASTRUCT*)lparam;
            if (copy->cbData >= sizeof(shell_icon_record)) {
                const shell_icon_record* r = (const shell_icon_record*)copy->lpData;
                std::lock_guard<std::mutex> lock(self->mutex);
                self->received.push_back({(DWORD)copy->dwData, r->window, r->id,
                                          std::wstring(r->tip, wcsnlen(r->tip, 128))});
                self->ready.notify_all();
            }
            return TRUE;
        }
        if (message == WM_CLOSE) {
            DestroyWindow(w);
            return 0;
        }
        if (message == WM_DESTROY)
            PostQuitMessage(0);
        return DefWindowProcW(w, message, wparam, lparam);
    }

    void run()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = L"Shell_TrayWnd";
        RegisterClassW(&wc);
        HWND w = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"Shell_TrayWnd", NULL, WS_POPUP,
                                 0, 0, 0, 0, NULL, NULL, wc.hInstance, NULL);
        SetWindowLongPtrW(w, GWLP_USERDATA, (LONG_PTR)this);
        SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        {
            std::lock_guard<std::mutex> lock(mutex);
            window = w;
        }
        ready.notify_all();
        MSG msg;
        while (GetMessageW(&msg, NULL, 0, 0) > 0)
            DispatchMessageW(&msg);
    }
};

class AppCommands : public AppProcesses {
protected:
    // A fresh data folder with a stored account, so that the program opens on the dial page;
    // `settings` lines are added to nuvphone.ini and `contacts` becomes contacts.txt.
    void prepare(const char* settings = "", const char* contacts = "")
    {
        folder_new(L"commands");
        // The server is on loopback, where nothing answers at once; the provider's domain would
        // hold every start on a name server this network cannot reach.
        std::string text =
            std::string("[Account]\r\nUsername=alice\r\nPassword=secret\r\nDomain=127.0.0.1\r\n")
            + settings;
        file_write(L"nuvphone.ini", text);
        file_write(L"contacts.txt", contacts);
    }

    void start(const std::wstring& extra = L"")
    {
        ASSERT_NE(nullptr, program_start(L"--null-audio " + extra, extra.empty()));
        sync();
    }

    void dial_box_set(const std::wstring& text, int caret)
    {
        SendMessageW(control(ID_DIAL_BOX), WM_SETTEXT, 0, (LPARAM)text.c_str());
        SendMessageW(control(ID_DIAL_BOX), EM_SETSEL, caret, caret);
    }

    bool dial_box_becomes(const std::wstring& expected)
    {
        return becomes([&] { return text_of(ID_DIAL_BOX) == expected; });
    }

    HWND focus()
    {
        GUITHREADINFO info = {sizeof info};
        GetGUIThreadInfo(GetWindowThreadProcessId(window, NULL), &info);
        return info.hwndFocus;
    }

    std::wstring setting(const wchar_t* section, const wchar_t* key)
    {
        return ini_read(section, key, L"<absent>");
    }

    // A key as the keyboard gives it to the focused control, posted to the program's queue so
    // that it passes its message loop (the keyboard rules, the dialog navigation, and the
    // translation that makes the typed character).
    void key_post(UINT key)
    {
        HWND target = focus();
        UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
        PostMessageW(target, WM_KEYDOWN, key, 1 | (scan << 16));
        PostMessageW(target, WM_KEYUP, key, 1 | (scan << 16) | (3u << 30));
    }

    // Posted messages are handled after sent ones, so their effects are waited for.
    template <typename Condition>
    static bool becomes(Condition condition)
    {
        return wait_for(WAIT_MS, condition);
    }

    // The middle of a control, in screen pixels.
    static POINT middle(HWND target)
    {
        RECT r;
        GetWindowRect(target, &r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    bool key_pushed(int id) { return (SendMessageW(control(id), BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }
    bool key_pushed_becomes(int id, bool pushed)
    {
        return becomes([&] { return key_pushed(id) == pushed; });
    }

    // Holds the left button on a key for hold_ms, then lets it go over the key or beside the
    // window; returns once the program has handled the release.
    void hold(int id, DWORD hold_ms, bool release_over_key)
    {
        SetForegroundWindow(window);
        app_mouse(middle(control(id)), {MOUSEEVENTF_LEFTDOWN});
        ASSERT_TRUE(key_pushed_becomes(id, true)) << "the press did not arrive";
        Sleep(hold_ms);
        POINT release = middle(control(id));
        if (!release_over_key) {
            RECT r;
            GetWindowRect(window, &r);
            release = {r.right + 40, r.top + 40};
        }
        app_mouse(release, {MOUSEEVENTF_LEFTUP});
        ASSERT_TRUE(key_pushed_becomes(id, false)) << "the release did not arrive";
        sync();
    }

    // The program's visible message box or menu window.
    HWND box_wait() { return app_window_wait(app, L"#32770", true, WAIT_MS); }

    // Picks the tray menu's n-th item (1 Open Nuv Phone, 2 Do not disturb, 3 Exit).
    void tray_menu_pick(int item)
    {
        ASSERT_TRUE(app_tray_menu_pick(app, window, item, WAIT_MS)) << "the tray menu did not open and close";
    }
};

TEST_F(AppCommands, DialKeysAppendAtTheEndAndBackspaceTakesTheLast)
{
    prepare();
    start();
    ASSERT_TRUE(IsWindowVisible(control(ID_DIAL_BOX))) << "the dial page first";

    for (int id : {1014, 1014, 1019, 1021})  // "5", "5", "*", "#"
        ASSERT_TRUE(click(id));
    EXPECT_EQ(L"55*#", text_of(ID_DIAL_BOX));
    EXPECT_EQ(control(ID_DIAL_BOX), focus()) << "a key gives the box the focus";

    dial_box_set(L"123", 1);  // the caret after "1"
    ASSERT_TRUE(click(1020));  // "0"
    EXPECT_EQ(L"1230", text_of(ID_DIAL_BOX)) << "at the end, not at the caret";
    dial_box_set(L"123", 1);
    ASSERT_TRUE(click(ID_BACKSPACE));
    EXPECT_EQ(L"12", text_of(ID_DIAL_BOX)) << "the last character, not the one before the caret";

    // A pasted text longer than 200 characters: a key still appends at its end.
    const std::wstring pasted(250, L'8');
    dial_box_set(pasted, 10);
    ASSERT_TRUE(click(1016));  // "7"
    EXPECT_EQ(pasted + L"7", text_of(ID_DIAL_BOX));
    ASSERT_TRUE(click(ID_BACKSPACE));
    EXPECT_EQ(pasted, text_of(ID_DIAL_BOX));

    // Backspace on an empty box only gives it the focus (a click leaves it on Redial).
    dial_box_set(L"", 0);
    ASSERT_TRUE(click(ID_REDIAL_BUTTON));
    ASSERT_EQ(control(ID_REDIAL_BUTTON), focus());
    ASSERT_TRUE(click(ID_BACKSPACE));
    EXPECT_EQ(L"", text_of(ID_DIAL_BOX));
    EXPECT_EQ(control(ID_DIAL_BOX), focus());

    // Typed on a key, a digit passes the message loop into the box, and so does what
    // follows there.
    ASSERT_TRUE(click(ID_REDIAL_BUTTON));
    key_post('4');
    ASSERT_TRUE(dial_box_becomes(L"4")) << narrow(text_of(ID_DIAL_BOX));
    ASSERT_EQ(control(ID_DIAL_BOX), focus());
    key_post(VK_ADD);
    EXPECT_TRUE(dial_box_becomes(L"4+")) << narrow(text_of(ID_DIAL_BOX));
}

TEST_F(AppCommands, AFastSecondClickIsASecondPress)
{
    prepare();
    start();
    SetForegroundWindow(window);
    // Two clicks in one go: the second arrives as a double click.
    const std::vector<DWORD> twice = {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP,
                                      MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    app_mouse(middle(control(1014)), twice);  // "5"
    EXPECT_TRUE(dial_box_becomes(L"55")) << narrow(text_of(ID_DIAL_BOX));

    app_mouse(middle(control(1020)), twice);  // "0", a key without a speed dial
    EXPECT_TRUE(dial_box_becomes(L"5500")) << narrow(text_of(ID_DIAL_BOX));

    app_mouse(middle(control(ID_BACKSPACE)), twice);
    EXPECT_TRUE(dial_box_becomes(L"55")) << narrow(text_of(ID_DIAL_BOX));
}

TEST_F(AppCommands, LongPressSpeedDialsAndItsReleaseAppendsNothing)
{
    prepare("", "Anna|100|5\r\nBen|101|0\r\n");
    start();

    // A short press is an ordinary click.
    SetForegroundWindow(window);
    app_mouse(middle(control(1014)), {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
    ASSERT_TRUE(dial_box_becomes(L"5"));
    dial_box_set(L"", 0);

    // Held until the speed dial has placed its call (the call screen shows), then let go over
    // the key: the release appends no "5".
    SetForegroundWindow(window);
    app_mouse(middle(control(1014)), {MOUSEEVENTF_LEFTDOWN});
    ASSERT_TRUE(key_pushed_becomes(1014, true)) << "the press did not arrive";
    const bool dialled = becomes([&] { return IsWindowVisible(control(ID_HANG_UP_BUTTON)) != 0; });
    app_mouse(middle(control(1014)), {MOUSEEVENTF_LEFTUP});
    ASSERT_TRUE(dialled) << "a long press never dialled";
    ASSERT_TRUE(key_pushed_becomes(1014, false)) << "the release did not arrive";
    sync();
    EXPECT_EQ(L"", text_of(ID_DIAL_BOX)) << "the release that ends the long press appends no 5";
    // It placed a real call to Anna's number, which nothing answers: ended here, and the
    // dial page is back once the call screen has shown its end.
    ASSERT_TRUE(click(ID_HANG_UP_BUTTON));
    ASSERT_TRUE(becomes([&] { return IsWindowVisible(control(ID_DIAL_BOX)) != 0; }));
    ASSERT_TRUE(click(1014));
    EXPECT_EQ(L"5", text_of(ID_DIAL_BOX)) << "only the release is swallowed";

    // A key that no contact holds, and a box with text: the release appends as usual. Held
    // past the long press's 700 ms (a timer come late makes it a plain click, which appends
    // as well).
    const DWORD hold_ms = 1500;
    dial_box_set(L"", 0);
    hold(1015, hold_ms, true);  // "6"
    EXPECT_EQ(L"6", text_of(ID_DIAL_BOX));
    hold(1014, hold_ms, true);
    EXPECT_EQ(L"65", text_of(ID_DIAL_BOX));

    // A long press let go beside the key sends no click; the next press of any key, "0"
    // included, starts afresh.
    dial_box_set(L"", 0);
    hold(1014, hold_ms, false);
    EXPECT_EQ(L"", text_of(ID_DIAL_BOX));
    ASSERT_TRUE(click(1020));
    EXPECT_EQ(L"0", text_of(ID_DIAL_BOX));
}

TEST_F(AppCommands, AutoAnswerAsksUntilAcceptedOnce)
{
    prepare("ServerOnly=0\r\n");
    start();

    struct {
        const char* why;
        int answer;
        const wchar_t* warned;
        const wchar_t* on;
    } answers[] = {
        {"No leaves it off and unwarned", IDNO, L"<absent>", L"<absent>"},
        {"Yes turns it on and remembers", IDYES, L"1", L"1"},
    };
    for (const auto& a : answers) {
        PostMessageW(control(ID_AUTO_ANSWER_BUTTON), BM_CLICK, 0, 0);
        HWND box = box_wait();
        ASSERT_NE(nullptr, box) << a.why;
        wchar_t caption[64] = L"";
        GetWindowTextW(box, caption, 64);
        EXPECT_STREQ(L"Nuv Phone \x2013 Auto answer", caption);
        EXPECT_NE(std::wstring::npos,
                  box_text(box, WAIT_MS).find(L"'Accept calls only from my SIP server' is OFF in Advanced"))
            << "the text follows ServerOnly as stored";
        PostMessageW(box, WM_COMMAND, a.answer, 0);
        ASSERT_TRUE(becomes([&] { return !IsWindow(box); })) << "the box stayed open";
        sync();
        EXPECT_EQ(a.warned, setting(L"Settings", L"AutoAnswerWarned")) << a.why;
        EXPECT_EQ(a.on, setting(L"Settings", L"AutoAnswer")) << a.why;
    }
    // Off, and on again, without a question: the click finishes without a box.
    ASSERT_TRUE(click(ID_AUTO_ANSWER_BUTTON)) << "turning off never asks";
    EXPECT_EQ(L"0", setting(L"Settings", L"AutoAnswer"));
    ASSERT_TRUE(click(ID_AUTO_ANSWER_BUTTON)) << "accepted once, never asked again";
    EXPECT_EQ(L"1", setting(L"Settings", L"AutoAnswer"));
}

TEST_F(AppCommands, CloseToTheTrayToggleDndThereAndComeBack)
{
    prepare();
    start();

    // The header's toggle, then the tray's item while the window is hidden.
    ASSERT_TRUE(click(ID_DND_BUTTON));
    EXPECT_EQ(L"1", setting(L"Settings", L"DND"));
    SendMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_FALSE(IsWindowVisible(window)) << "closed to the tray";
    // The chosen item comes as a posted command once the menu has closed.
    tray_menu_pick(2);
    EXPECT_TRUE(becomes([&] { return setting(L"Settings", L"DND") == L"0"; }));
    tray_menu_pick(2);
    EXPECT_TRUE(becomes([&] { return setting(L"Settings", L"DND") == L"1"; }));
    EXPECT_FALSE(IsWindowVisible(window)) << "the tray's commands leave the window hidden";

    tray_menu_pick(1);  // Open Nuv Phone
    EXPECT_TRUE(becomes([&] { return IsWindowVisible(window) != FALSE; }));

    // A left click on the icon brings it back as well; other mouse messages do nothing.
    SendMessageW(window, WM_CLOSE, 0, 0);
    SendMessageW(window, WM_APP_TRAY, TRAY_ICON_ID, WM_MOUSEMOVE);
    SendMessageW(window, WM_APP_TRAY, TRAY_ICON_ID, WM_RBUTTONDOWN);
    EXPECT_FALSE(IsWindowVisible(window));
    SendMessageW(window, WM_APP_TRAY, TRAY_ICON_ID, WM_LBUTTONUP);
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(AppCommands, TabsSwitchPagesAndSettingsBoxesAreStored)
{
    prepare();
    start();
    struct {
        int tab;
        int shown;  // a control of that page (the history list shows only with calls in it)
    } tabs[] = {
        {ID_TAB_HISTORY, ID_CALL_BACK_BUTTON}, {ID_TAB_CONTACTS, ID_CONTACTS_LIST},
        {ID_TAB_SETTINGS, ID_MIC_COMBO},     {ID_TAB_HELP, ID_CALL_SUPPORT_BUTTON},
        {ID_TAB_DIAL, ID_DIAL_BOX},
    };
    for (const auto& t : tabs) {
        ASSERT_TRUE(click(t.tab));
        EXPECT_TRUE(IsWindowVisible(control(t.shown))) << "tab " << t.tab;
        EXPECT_FALSE(IsWindowVisible(control(t.tab == ID_TAB_DIAL ? ID_MIC_COMBO : ID_DIAL_BOX)));
    }

    ASSERT_TRUE(click(ID_TAB_SETTINGS));
    struct {
        int id;
        const wchar_t* key;
        const wchar_t* first;  // after one click on the box as the page shows it
    } boxes[] = {{ID_CLOSE_TO_TRAY_CHECKBOX, L"CloseToTray", L"0"}, {ID_LOG_CHECKBOX, L"Log", L"1"}};
    for (const auto& b : boxes) {
        ASSERT_TRUE(click(b.id));
        EXPECT_EQ(b.first, setting(L"Settings", b.key));
        ASSERT_TRUE(click(b.id));
        EXPECT_EQ(b.first[0] == L'1' ? L"0" : L"1", setting(L"Settings", b.key));
    }

    // Call support puts the canonical support number into the dial box, on the dial page.
    ASSERT_TRUE(click(ID_TAB_HELP));
    ASSERT_TRUE(click(ID_CALL_SUPPORT_BUTTON));
    EXPECT_TRUE(IsWindowVisible(control(ID_DIAL_BOX)));
    EXPECT_EQ(L"+27215550199", text_of(ID_DIAL_BOX));
}

TEST_F(AppCommands, SpaceOnTheServerOnlyBoxTogglesItAndSavesNothing)
{
    prepare();
    start();
    ASSERT_TRUE(click(ID_TAB_SETTINGS));
    ASSERT_TRUE(click(ID_ADVANCED_BUTTON));
    HWND box = control(ID_ADV_SERVER_ONLY);
    ASSERT_TRUE(IsWindowVisible(box));
    ASSERT_EQ(BST_CHECKED, SendMessageW(box, BM_GETCHECK, 0, 0));

    // Tab through the page to the box, as the keyboard would.
    for (int i = 0; i < 60 && focus() != box; i++) {
        HWND before = focus();
        key_post(VK_TAB);
        ASSERT_TRUE(becomes([&] { return focus() != before; })) << "Tab moved nothing";
    }
    ASSERT_EQ(box, focus());
    key_post(VK_SPACE);
    EXPECT_TRUE(becomes([&] { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }));
    key_post(VK_SPACE);
    EXPECT_TRUE(becomes([&] { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
    sync();
    EXPECT_EQ(L"<absent>", setting(L"Account", L"ServerOnly")) << "only Save & connect stores it";
}

TEST_F(AppCommands, TrayTipCountsUnseenMissedCallsAndTheIconComesBackAfterTheShell)
{
    StandInShell shell;
    prepare("[Settings]\r\nMissedSeen=1700000000\r\n");
    // Three missed calls after the History page was last opened, one before, one answered.
    file_write(L"history.txt",
               "2|1700000300|0|100|\r\n2|1700000200|0|101|\r\n0|1700000150|30|102|\r\n"
               "2|1700000100|0|103|\r\n2|1600000000|0|104|\r\n");
    start();
    EXPECT_TRUE(shell.wait_for(NIM_ADD, window, L"Nuv Phone"));
    EXPECT_TRUE(shell.wait_for(NIM_MODIFY, window, L"Nuv Phone \x2013 3 missed calls"));

    // Opening the History page marks them seen.
    size_t before = shell.count();
    ASSERT_TRUE(click(ID_TAB_HISTORY));
    EXPECT_TRUE(shell.wait_for(NIM_MODIFY, window, L"Nuv Phone", before));
    EXPECT_GT(_wtoi64(setting(L"Settings", L"MissedSeen").c_str()), 1700000300);

    // A restarted shell announces itself; the icon is added again with its tip.
    before = shell.count();
    PostMessageW(window, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(shell.wait_for(NIM_ADD, window, L"Nuv Phone", before));
}

}  // namespace
