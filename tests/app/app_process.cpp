// Starting and watching the real nuvphone.exe from a Windows test program.
#include "app_process.h"
#include "app/core/app_names.h"
#include "expected_layout.h"
#include "support/test_paths.h"

#include <stdio.h>
#include <vector>

// Builds the program's path from NUV_BINARY_DIR under drive Z: and turns every slash into a
// backslash; with NUV_BINARY_DIR set to /b the result is Z:\b\app\nuvphone.exe, and with it unset
// the result is Z:\app\nuvphone.exe.
std::wstring app_exe_path(void)
{
    wchar_t build[MAX_PATH] = L"";
    GetEnvironmentVariableW(L"NUV_BINARY_DIR", build, MAX_PATH);
    std::wstring path = std::wstring(L"Z:") + build + L"/app/nuvphone.exe";
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

std::wstring app_data_folder_new(const wchar_t* tag)
{
    // Counts calls within this process, so each call gets a new name even when the tag repeats:
    // with tag "x" and process id 42, the second call gives <temp>nuvapp-x-42-2.
    static int serial = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"nuvapp-" + tag + L"-"
                          + std::to_wstring(GetCurrentProcessId()) + L"-"
                          + std::to_wstring(++serial);
    // Anything left at that path by an earlier process that had the same id is removed first, so
    // the folder always starts empty.
    app_data_folder_remove(folder);
    CreateDirectoryW(folder.c_str(), NULL);
    return folder;
}

void app_data_folder_remove(const std::wstring& folder)
{
    test_remove_tree(folder);
}

// The folder given with --data in a command line's arguments (quoted or plain), "" when none
// is. The options end at --url, whose link may hold anything.
static std::wstring data_folder_of(const std::wstring& arguments)
{
    std::vector<std::wstring> words;
    size_t at = 0;
    // Splits the arguments into words on spaces. A word that starts with a quote runs to the next
    // quote, and the quotes are dropped, so `--data "C:\a b" --url x` gives --data, C:\a b, --url
    // and x. Stepping past end also skips the closing quote or space; past the string's end, the
    // search returns npos and the loop stops.
    while ((at = arguments.find_first_not_of(L' ', at)) != std::wstring::npos) {
        const bool quoted = arguments[at] == L'"';
        const size_t from = quoted ? at + 1 : at;
        size_t end = arguments.find(quoted ? L'"' : L' ', from);
        if (end == std::wstring::npos)
            end = arguments.size();
        words.push_back(arguments.substr(from, end - from));
        at = end + 1;
    }
    // The i + 1 bound means a --data with no word after it counts as none. Stopping at --url keeps
    // a "--data" inside the link from being taken.
    for (size_t i = 0; i + 1 < words.size() && words[i] != L"--url"; i++)
        if (words[i] == L"--data")
            return words[i + 1];
    return L"";
}

bool app_start(const std::wstring& arguments, app_process* out)
{
    // Every program a test starts serves its bridge on the session's port unless its test
    // named one: a program on the default port would meet the tests that hold that port.
    // Written now, after whatever the test wrote into the folder; a folder that does not
    // exist (one the program refuses) is left alone.
    const std::wstring folder = data_folder_of(arguments);
    // With no --data, the file check is skipped, so only an existing directory gets the session
    // port.
    const DWORD attributes =
        folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        app_crm_port_own(folder);
    std::wstring exe = app_exe_path();
    // The executable is quoted so that a path with spaces stays one argument. CreateProcessW may
    // write into the command line, so it gets a writable, zero-ended copy.
    std::wstring line = L"\"" + exe + L"\" " + arguments;
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    // Once seen on a loaded two-core machine: Wine failed a creation that the next one made.
    // A second failure is the program's or the build's, and is reported.
    BOOL made = FALSE;
    for (int attempt = 0; attempt < 2 && !made; attempt++)
        made = CreateProcessW(exe.c_str(), buffer.data(), NULL, NULL, FALSE, 0, NULL, NULL,
                              &startup, &info);
    if (!made)
        return false;
    // Only the process handle is kept; the caller owns it through out and closes it with app_kill.
    CloseHandle(info.hThread);
    out->process = info.hProcess;
    out->pid = info.dwProcessId;
    return true;
}

HWND app_window_wait_created(const app_process& app, const wchar_t* window_class, bool visible,
                             DWORD timeout_ms)
{
    DWORD start = GetTickCount();
    for (;;) {
        // The search runs before the timeout check, so a window found on the last pass is still
        // returned. A process that has ended ends the wait at once with NULL.
        HWND found = app_window_find(app.pid, window_class, visible);
        if (found || GetTickCount() - start > timeout_ms)
            return found;
        if (WaitForSingleObject(app.process, 0) == WAIT_OBJECT_0)
            return NULL;
        Sleep(20);
    }
}

HWND app_window_wait(const app_process& app, const wchar_t* window_class, bool visible,
                     DWORD timeout_ms)
{
    DWORD start = GetTickCount();
    // Gives the time still left out of timeout_ms, but never less than 1 ms. Example: timeout 5000
    // with 5200 spent gives 1, so the later waits still get a non-zero timeout.
    auto left = [&] {
        DWORD spent = GetTickCount() - start;
        return spent < timeout_ms ? timeout_ms - spent : 1;
    };
    HWND window = app_window_wait_created(app, window_class, visible, timeout_ms);
    if (!window)
        return NULL;
    // The start-up makes the main window's controls right after the window, in the layout's
    // order: the last one there means all are.
    if (wcscmp(window_class, main_window_class) == 0) {
        // The id of the last control in the expected layout; once it exists, the controls before
        // it exist too.
        const int last_control = expected_layout().back().id;
        // The wait also ends if the window is destroyed, and that case returns NULL.
        if (!wait_for(left(), [&] { return !IsWindow(window) || GetDlgItem(window, last_control); })
            || !IsWindow(window))
            return NULL;
    }
    // A sent WM_NULL that comes back shows that the window's thread answers messages.
    return app_sync(window, left()) ? window : NULL;
}

bool app_loop_wait(HWND window, DWORD timeout_ms)
{
    // Sent messages are answered inside the start-up too; a posted one waits for a loop. The
    // dial box's length limit is one the program never reads back, and it is put back.
    HWND dial_box = GetDlgItem(window, ID_DIAL_BOX);
    // Posts limit + 1 and then polls until a read returns that value, which proves the message
    // loop dispatched the posted message. Example: limit 30000 is posted as 30001, awaited as
    // 30001, then set back to 30000.
    DWORD_PTR limit = 0, now = 0;
    if (!dial_box
        || !SendMessageTimeoutW(dial_box, EM_GETLIMITTEXT, 0, 0, SMTO_NORMAL, timeout_ms, &limit)
        || !PostMessageW(dial_box, EM_SETLIMITTEXT, limit + 1, 0))
        return false;
    bool handled = wait_for(timeout_ms, [&] {
        return SendMessageTimeoutW(dial_box, EM_GETLIMITTEXT, 0, 0, SMTO_NORMAL, timeout_ms, &now)
               && now == limit + 1;
    });
    // The limit is set back whether or not the wait succeeded.
    SendMessageTimeoutW(dial_box, EM_SETLIMITTEXT, limit, 0, SMTO_NORMAL, timeout_ms, &now);
    return handled;
}

bool app_exit_wait(const app_process& app, DWORD timeout_ms, DWORD* code)
{
    // code is written only once the process has ended within timeout_ms.
    if (WaitForSingleObject(app.process, timeout_ms) != WAIT_OBJECT_0)
        return false;
    GetExitCodeProcess(app.process, code);
    return true;
}

// A process still running is ended with exit code 99 and given up to 5 s to go. The handle is then
// closed and set to NULL, so a second call does nothing.
void app_kill(app_process* app)
{
    if (!app->process)
        return;
    if (WaitForSingleObject(app->process, 0) != WAIT_OBJECT_0) {
        TerminateProcess(app->process, 99);
        WaitForSingleObject(app->process, 5000);
    }
    CloseHandle(app->process);
    app->process = NULL;
}

static BOOL CALLBACK main_window_count_step(HWND window, LPARAM context)
{
    wchar_t name[64];
    if (GetClassNameW(window, name, 64) && wcscmp(name, L"NuvPhoneWnd") == 0)
        ++*(int*)context;
    return TRUE;
}

// Counts top-level NuvPhoneWnd windows of every process, not just one started program.
int app_main_window_count(void)
{
    int count = 0;
    EnumWindows(main_window_count_step, (LPARAM)&count);
    return count;
}

// Registers the main window class in this test process and makes a square window of size pixels.
// If the class is still registered, the registration fails and the old class is used with its old
// procedure, so pair each call with app_main_class_unregister.
HWND app_main_class_window(WNDPROC proc, DWORD ex_style, const wchar_t* title, DWORD style, int size)
{
    WNDCLASSEXW cls = {};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = proc;
    cls.hInstance = GetModuleHandleW(NULL);
    cls.lpszClassName = main_window_class;
    RegisterClassExW(&cls);
    return CreateWindowExW(ex_style, main_window_class, title, style, 0, 0, size, size, NULL, NULL, cls.hInstance,
                           NULL);
}

void app_main_class_unregister(void)
{
    UnregisterClassW(main_window_class, GetModuleHandleW(NULL));
}

unsigned long app_handle_count(HANDLE object)
{
    // The layout of the object's basic information; the handle count is its third ULONG.
    struct basic_information {
        ULONG attributes;
        ACCESS_MASK granted_access;
        ULONG handle_count;
        ULONG pointer_count;
        ULONG reserved[10];
    };
    typedef LONG(NTAPI * query_object)(HANDLE, int, void*, ULONG, ULONG*);
    // Looked up once per process; a missing export leaves query NULL.
    static const query_object query =
        (query_object)(void*)GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject");
    basic_information info = {};
    ULONG got = 0;
    // Returns 0 when the function is missing or its status is negative.
    if (!query || query(object, 0 /* ObjectBasicInformation */, &info, sizeof info, &got) < 0)
        return 0;
    return info.handle_count;
}

typedef LONG(NTAPI* process_call)(HANDLE);

// Resolves the ntdll export by name on each call. Gives false when the export is missing or the
// returned status is negative.
static bool process_call_run(const char* name, HANDLE process)
{
    const process_call call =
        (process_call)(void*)GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name);
    return call && call(process) >= 0;
}

bool app_suspend(const app_process& app)
{
    return process_call_run("NtSuspendProcess", app.process);
}

bool app_resume(const app_process& app)
{
    return process_call_run("NtResumeProcess", app.process);
}

// Carries the filters and the result vector through EnumWindows' single LPARAM.
struct windows_of_search {
    DWORD pid;
    const wchar_t* window_class;
    bool visible_only;
    std::vector<HWND>* found;
};

static BOOL CALLBACK windows_of_step(HWND window, LPARAM context)
{
    const windows_of_search* s = (const windows_of_search*)context;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t name[64];
    // A NULL window_class accepts any class. Class names are compared as read into 64 characters.
    if (pid == s->pid && (!s->visible_only || IsWindowVisible(window))
        && (!s->window_class
            || (GetClassNameW(window, name, 64) && wcscmp(name, s->window_class) == 0)))
        s->found->push_back(window);
    return TRUE;
}

std::vector<HWND> app_windows_of(DWORD pid, const wchar_t* window_class, bool visible_only)
{
    std::vector<HWND> found;
    windows_of_search s = {pid, window_class, visible_only, &found};
    EnumWindows(windows_of_step, (LPARAM)&s);
    return found;
}

HWND app_window_find(DWORD pid, const wchar_t* window_class, bool visible_only)
{
    std::vector<HWND> found = app_windows_of(pid, window_class, visible_only);
    // The first match in EnumWindows' order, or NULL when nothing matches.
    return found.empty() ? NULL : found.front();
}

int app_screen_dpi(void)
{
    HDC screen = GetDC(NULL);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(NULL, screen);
    return dpi;
}

int app_scaled(int v, int dpi)
{
    // Scales a 96-dpi value to dpi, rounding: 20 at 144 dpi gives 30.
    return MulDiv(v, dpi, 96);
}

bool app_screenshot(const std::wstring& name)
{
    // As long as a program is given to start: the session's shooter competes with the
    // program and the test for a loaded machine's cores.
    const DWORD shot_timeout_ms = 30000;
    wchar_t folder[MAX_PATH] = L"";
    // With NUV_APP_ARTIFACTS unset, no screenshot is asked for and the call counts as a success.
    if (!GetEnvironmentVariableW(L"NUV_APP_ARTIFACTS", folder, MAX_PATH))
        return true;
    std::wstring base = std::wstring(L"Z:") + folder + L"/" + name;
    for (wchar_t& c : base)
        if (c == L'/')
            c = L'\\';
    std::wstring request = base + L".shot", png = base + L".png";
    // The request is an empty file named name.shot next to the wanted name.png. The session's
    // shooter deletes it when done, and the png must then exist. Slashes in name become
    // backslashes, so "a/b" gives <folder>\a\b.shot.
    HANDLE file = CreateFileW(request.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "app_screenshot: could not ask for %ls.png: %ls could not be made (%lu)\n",
                name.c_str(), request.c_str(), GetLastError());
        return false;
    }
    CloseHandle(file);
    bool done = wait_for(shot_timeout_ms, [&] {
        return GetFileAttributesW(request.c_str()) == INVALID_FILE_ATTRIBUTES;
    });
    if (!done) {
        fprintf(stderr, "app_screenshot: %ls.png was not taken within %lu s (its request %ls is "
                        "still there)\n",
                name.c_str(), shot_timeout_ms / 1000, request.c_str());
        return false;
    }
    if (GetFileAttributesW(png.c_str()) == INVALID_FILE_ATTRIBUTES) {
        fprintf(stderr, "app_screenshot: the session could not take %ls.png (%ls is missing)\n",
                name.c_str(), png.c_str());
        return false;
    }
    return true;
}

COLORREF app_screen_pixel(POINT at)
{
    HDC screen = GetDC(NULL);
    COLORREF colour = GetPixel(screen, at.x, at.y);
    ReleaseDC(NULL, screen);
    return colour;
}

COLORREF app_client_pixel(HWND window, int x, int y)
{
    int dpi = app_screen_dpi();
    // x and y are 96-dpi client coordinates, scaled to the screen's dpi before being mapped to the
    // screen.
    POINT p = {app_scaled(x, dpi), app_scaled(y, dpi)};
    ClientToScreen(window, &p);
    return app_screen_pixel(p);
}

int app_box_text(HWND box, DWORD timeout_ms, std::wstring* text, std::string* trouble)
{
    // The message box's text is its static control of id 0xFFFF.
    return app_text_of(GetDlgItem(box, 0xFFFF), timeout_ms, text, trouble);
}

std::vector<DWORD> client_capture(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    int w = client.right, h = client.bottom;
    // Copies the screen area over the client area, so anything drawn on top of the window is
    // captured too. The negative height makes the bitmap top-down, so row y starts at y * width.
    std::vector<DWORD> pixels((size_t)w * h);
    HDC screen = GetDC(NULL);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = NULL;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    BitBlt(memory, 0, 0, w, h, screen, origin.x, origin.y, SRCCOPY);
    // Finishes pending GDI drawing before the bitmap's bits are read.
    GdiFlush();
    memcpy(pixels.data(), bits, pixels.size() * sizeof(DWORD));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(NULL, screen);
    return pixels;
}

COLORREF pixel_at(const std::vector<DWORD>& pixels, HWND window, int x, int y)
{
    RECT client;
    GetClientRect(window, &client);
    // Each 32-bit pixel holds red in bits 16-23 and blue in bits 0-7, the reverse of COLORREF, so
    // the bytes are reordered. The client width must be the same as at capture, or the index
    // points at the wrong pixel.
    DWORD p = pixels[(size_t)y * client.right + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

bool app_sync(HWND window, DWORD timeout_ms)
{
    DWORD_PTR result = 0;
    // WM_NULL does nothing, so an answer only shows that the window's thread has handled every
    // message sent before it.
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, timeout_ms, &result) != 0;
}

bool app_click(HWND window, int id, DWORD timeout_ms)
{
    DWORD_PTR result = 0;
    // BM_CLICK is sent to the child with that id and waits up to timeout_ms for it to be handled.
    return SendMessageTimeoutW(GetDlgItem(window, id), BM_CLICK, 0, 0, SMTO_NORMAL, timeout_ms,
                               &result) != 0;
}

int app_text_of(HWND control, DWORD timeout_ms, std::wstring* text, std::string* trouble)
{
    // Many checks expect an empty text (a field emptied): neither a control that is not there
    // nor a program that does not answer may pass for one, so each gives a code of its own.
    text->clear();
    trouble->clear();
    if (!IsWindow(control)) {
        char window[32];
        snprintf(window, sizeof window, "%p", (void*)control);
        *trouble = std::string("no control to read a text from (window ") + window + ")";
        return APP_TEXT_NO_CONTROL;
    }
    // Texts longer than 1023 units come back cut short.
    wchar_t got[1024] = L"";
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXT, 1024, (LPARAM)got, SMTO_NORMAL, timeout_ms,
                             &result)) {
        const DWORD error = GetLastError();
        char name[64] = "";
        GetClassNameA(control, name, sizeof name);
        *trouble = "the text of control " + std::to_string(GetDlgCtrlID(control)) + " (" + name
                   + ") was not given within " + std::to_string(timeout_ms) + " ms (error "
                   + std::to_string(error) + ")";
        return APP_TEXT_NO_ANSWER;
    }
    *text = got;
    return 0;
}

void app_mouse(POINT at, const std::vector<DWORD>& flags)
{
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    std::vector<INPUT> inputs(flags.size());
    for (size_t i = 0; i < flags.size(); i++) {
        inputs[i].type = INPUT_MOUSE;
        // Absolute coordinates run from 0 to 65535 across the screen: x 959 on a 1920-pixel screen
        // gives MulDiv(959, 65535, 1919) = 32750. Each flag becomes one move-and-act event at the
        // same point, and all are sent in one SendInput.
        inputs[i].mi.dx = MulDiv(at.x, 65535, width - 1);
        inputs[i].mi.dy = MulDiv(at.y, 65535, height - 1);
        inputs[i].mi.dwFlags = flags[i] | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    }
    SendInput((UINT)inputs.size(), inputs.data(), sizeof(INPUT));
}

bool app_menu_pick(const app_process& app, int item, DWORD timeout_ms)
{
    // #32768 is the popup menu's window class; the first visible one of the program is used.
    HWND menu = app_window_wait(app, L"#32768", true, timeout_ms);
    if (!menu)
        return false;
    // item counts the Down presses before Return; success means the menu was hidden within
    // timeout_ms.
    for (int i = 0; i < item; i++)
        PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    return wait_for(timeout_ms, [&] { return !IsWindowVisible(menu); });
}

bool app_tray_menu_pick(const app_process& app, HWND window, int item, DWORD timeout_ms)
{
    // Posts the notification the tray icon would send for a right-button release, so the program
    // opens its tray menu.
    PostMessageW(window, WM_APP_TRAY, TRAY_ICON_ID, WM_RBUTTONUP);
    return app_menu_pick(app, item, timeout_ms);
}

static BOOL CALLBACK wine_tray_icon_step(HWND window, LPARAM context)
{
    wchar_t name[64];
    if (IsWindowVisible(window) && GetClassNameW(window, name, 64)
        && wcscmp(name, L"__winex11_tray_icon") == 0) {
        *(HWND*)context = window;
        // Returning FALSE stops the child search once a visible icon is stored.
        return FALSE;
    }
    return TRUE;
}

static BOOL CALLBACK wine_tray_step(HWND window, LPARAM context)
{
    wchar_t name[64];
    if (GetClassNameW(window, name, 64) && wcscmp(name, L"__winex11_standalone_tray") == 0)
        EnumChildWindows(window, wine_tray_icon_step, context);
    // Enumeration goes on only while no icon is stored, so the context must start as NULL.
    return *(HWND*)context == NULL;
}

HWND app_wine_tray_icon_wait(DWORD timeout_ms)
{
    HWND icon = NULL;
    // Each poll searches every standalone tray again; NULL comes back if no icon shows within
    // timeout_ms.
    wait_for(timeout_ms, [&] {
        EnumWindows(wine_tray_step, (LPARAM)&icon);
        return icon != NULL;
    });
    return icon;
}

int app_session_crm_port(void)
{
    wchar_t port[16] = L"";
    GetEnvironmentVariableW(L"NUV_CRM_PORT", port, 16);
    // Gives 0 when NUV_CRM_PORT is unset or not a number; app_crm_port_own then writes nothing.
    return _wtoi(port);
}

void app_crm_port_own(const std::wstring& folder)
{
    const int session_port = app_session_crm_port();
    if (session_port <= 0)
        return;
    const std::wstring port = std::to_wstring(session_port);
    const std::wstring ini = folder + L"\\nuvphone.ini";
    wchar_t stored[16] = L"";
    // A Port already in the folder's [CRM] section is kept, so a port a test named is never
    // replaced.
    if (GetPrivateProfileStringW(L"CRM", L"Port", L"", stored, 16, ini.c_str()) > 0)
        return;
    WritePrivateProfileStringW(L"CRM", L"Port", port.c_str(), ini.c_str());
}
