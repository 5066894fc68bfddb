// Starting and watching the real nuvphone.exe from a Windows test program: the program's
// path in the build tree, fresh data folders, its main window found by class and process,
// and its end.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "support/wait_for.h"

// "<build tree>\app\nuvphone.exe" as a Windows path (from NUV_BINARY_DIR).
std::wstring app_exe_path(void);
// A fresh, empty folder under the temporary folder.
std::wstring app_data_folder_new(const wchar_t* tag);
// Removes a folder with everything in it.
void app_data_folder_remove(const std::wstring& folder);

struct app_process {
    HANDLE process = NULL;
    DWORD pid = 0;
};

// Starts nuvphone.exe with the arguments. Returns false when it could not be started, with
// the reason in GetLastError.
// The folder given with --data, when it exists, first gets the session's CRM port
// (app_crm_port_own): a test that needs another port, the default 47017 say, writes it into
// the settings file before the start (and holds that port's lock).
bool app_start(const std::wstring& arguments, app_process* out);
// The process's top-level window of class window_class (visible only, when asked) once it
// can be used, waiting up to timeout_ms in all; null when none appeared or it never answered.
// Usable: its thread answers a sent message (app_sync) and, for the main window, its controls
// exist. That is not the end of the start-up (the thread also answers while it adds the tray
// icon, say): a test that needs a result of the start-up waits for that result, or for
// app_loop_wait.
HWND app_window_wait(const app_process& app, const wchar_t* window_class, bool visible,
                     DWORD timeout_ms);
// The same window as soon as it exists, perhaps before its controls do and before its thread
// answers; for a test that looks at the start-up itself.
HWND app_window_wait_created(const app_process& app, const wchar_t* window_class, bool visible,
                             DWORD timeout_ms);
// Returns true once the main window's message loop has handled a message posted now, waiting
// up to timeout_ms: the start-up before the loop (the command line's link, the first page, the
// window shown or left hidden) is then over. It leaves the program as it was.
bool app_loop_wait(HWND window, DWORD timeout_ms);
// Waits up to timeout_ms for the process to end. Returns true with its exit code.
bool app_exit_wait(const app_process& app, DWORD timeout_ms, DWORD* code);
// Ends the process if it still runs (TerminateProcess) and closes its handle.
void app_kill(app_process* app);
// The number of NuvPhoneWnd windows of any process.
int app_main_window_count(void);
// A window of the program's class made by the driver on the calling thread (the class is
// registered with proc first), standing in for a first instance; null when it could not be
// made. app_main_class_unregister takes the class back once that thread's window is gone.
HWND app_main_class_window(WNDPROC proc, DWORD ex_style, const wchar_t* title, DWORD style, int size);
void app_main_class_unregister(void);
// The number of handles open on a kernel object in all processes (0 when it cannot be told):
// a program that opened the single-instance mutex adds one.
unsigned long app_handle_count(HANDLE object);
// Suspends or resumes every thread of the process. Returns false when it could not.
bool app_suspend(const app_process& app);
bool app_resume(const app_process& app);
// The top-level windows of a process, of one class (any when window_class is null), only the
// visible ones when visible_only; in the system's z-order, topmost first.
std::vector<HWND> app_windows_of(DWORD pid, const wchar_t* window_class, bool visible_only);
// The first of those windows, or null.
HWND app_window_find(DWORD pid, const wchar_t* window_class, bool visible_only);

// Returns true once the window's thread has handled everything sent to it before, waiting up
// to timeout_ms. Never gives up early on a thread that Wine counts as hung (5 s without
// reading a message, which a loaded start-up can take).
bool app_sync(HWND window, DWORD timeout_ms);
// A click on the window's child `id` as BM_CLICK does it; false when the program did not
// finish it within timeout_ms (a box it opened keeps it busy).
bool app_click(HWND window, int id, DWORD timeout_ms);
// A control's text (at most 1023 characters) into *text. Returns 0, APP_TEXT_NO_CONTROL for a
// control that is not there, APP_TEXT_NO_ANSWER for a program that did not answer within
// timeout_ms; *text is then "" and *trouble says what went wrong, for the caller to report.
enum { APP_TEXT_NO_CONTROL = -1, APP_TEXT_NO_ANSWER = -2 };
int app_text_of(HWND control, DWORD timeout_ms, std::wstring* text, std::string* trouble);

// Mouse button events at a screen point, one for each of flags (MOUSEEVENTF_LEFTDOWN, ...;
// 0 only moves). Each carries the point itself: a move that the program reads late from the
// display (its window appearing under the pointer) could otherwise put the pointer back
// where it was before the events.
void app_mouse(POINT at, const std::vector<DWORD>& flags);
// Picks the n-th item of the program's open menu (for the tray menu: 1 Open Nuv Phone, 2 Do
// not disturb, 3 Exit) with the arrow keys and Enter. Returns false when no menu opened or
// it stayed open within timeout_ms.
bool app_menu_pick(const app_process& app, int item, DWORD timeout_ms);
// Opens the tray menu as the shell does on a right click on the icon, then picks its n-th
// item as app_menu_pick does.
bool app_tray_menu_pick(const app_process& app, HWND window, int item, DWORD timeout_ms);
// The icon's window in Wine's own notification area (shown when the display has no system
// tray, as in the GUI session), waiting up to timeout_ms; null when there is none. The
// session holds one program, so the one icon is its icon.
HWND app_wine_tray_icon_wait(DWORD timeout_ms);

// The screen's DPI as the calling process sees it (call SetProcessDPIAware first).
int app_screen_dpi(void);
// A 96-DPI layout number at dpi, as the program scales it.
int app_scaled(int v, int dpi);
// Asks the GUI session (tests/app/gui-session.sh) for a screenshot of the whole screen,
// "<name>.png" in its artifact folder, and waits up to 30 s until it is taken. Returns false,
// naming the missing file on stderr, when it was not; the session then fails too. Outside a
// session it does nothing and returns true.
bool app_screenshot(const std::wstring& name);

// A pixel of the screen as it shows now.
COLORREF app_screen_pixel(POINT at);
// A pixel of the window's client area as the screen shows it, at a place given at 96 DPI.
COLORREF app_client_pixel(HWND window, int x, int y);
// The text of a message box the program shows, read as app_text_of reads it, with its codes.
int app_box_text(HWND box, DWORD timeout_ms, std::wstring* text, std::string* trouble);

// The window's client area as the screen shows it, top-down 32-bit pixels (0x00RRGGBB).
std::vector<DWORD> client_capture(HWND window);
// A pixel of a client_capture of `window` as a COLORREF.
COLORREF pixel_at(const std::vector<DWORD>& pixels, HWND window, int x, int y);

// Gives the program about to start on `folder` the GUI session's own CRM port (NUV_CRM_PORT,
// tests/app/gui-session.sh) as [CRM] Port of its settings file, unless the file names a port
// already; so that programs of sessions side by side never meet on the bridge's default port.
// Outside a session it writes nothing. app_start does it for its --data folder; a test calls
// it only for a folder the program takes without being given it (the default folder).
void app_crm_port_own(const std::wstring& folder);
// The GUI session's CRM port (NUV_CRM_PORT), 0 outside a session.
int app_session_crm_port(void);
