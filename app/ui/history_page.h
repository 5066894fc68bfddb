// The History page: the call list with its filter, the row colours, Call back and Clear
// history. User-interface thread.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <stdint.h>

// The filter the list shows, HISTORY_FILTER_* (All at start; not stored).
int32_t history_filter_current(void);

// Rebuilds the list from the history table and the filter, newest first: kind, shown name,
// "When" against the current time, talk time. Each row's item data is its table index.
void history_list_fill(void);
// The list is shown only while its page is and the history holds a call, so that the
// window's "No calls yet" is seen when it is empty. view_update and history_list_fill call it.
void history_list_visibility_update(void);

// 1101-1104: the filter becomes id - 1101, the list is refilled and the window and the four
// filter buttons are repainted.
void history_filter_on_click(HWND window, int32_t id);
// Call back: the selected call's number is dialled; without a selection the status line asks
// for one.
void history_call_back_on_click(void);
// Writes history.txt from the table (history_save) and tells on the status line when it
// could not: a kind of failure is told once, and again only after a write succeeded, so
// that every call ending while another program holds the file does not repeat it. Returns
// history_save's answer.
int32_t history_write(void);
// Clear history: asks first; on Yes the table and its file are emptied, the list refilled,
// the tray tip updated and the whole window redrawn (the tab's badge goes).
void history_clear_on_click(HWND window);

// NM_CUSTOMDRAW of the list: a missed call's row is drawn in red.
// Other stages are drawn as the list would draw them (CDRF_DODEFAULT).
LRESULT history_list_on_custom_draw(NMLVCUSTOMDRAW* draw);
