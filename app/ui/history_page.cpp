// The History page: the call list with its filter, the row colours, Call back and Clear
// history.
#include "app/ui/history_page.h"

#include <time.h>

#include "app/core/app_names.h"
#include "app/core/history_rules.h"
#include "app/core/history_store.h"
#include "app/core/paint_palette.h"
#include "app/core/status_line.h"
#include "app/ui/commands.h"
#include "app/ui/contacts_page.h"
#include "app/ui/controls.h"
#include "app/ui/timers.h"
#include "app/ui/tray.h"
#include "app/ui/ui_scale.h"

inline constexpr wchar_t text_pick_call[] = L"Pick a call in the list first.";
inline constexpr wchar_t text_clear_question[] = L"Clear the whole call history?";

enum {
    COLUMN_NAME = 1,
    COLUMN_WHEN = 2,
    COLUMN_TIME = 3,
    TIME_COLUMN_PADDING = 16  // a cell's and a title's margins, at 96 DPI
};

static struct {
    int32_t filter;
    int32_t told;  // the failed write last told on the status line, 0 after a good one
} history_page = {HISTORY_FILTER_ALL, 0};

int32_t history_filter_current(void)
{
    return history_page.filter;
}

static HWND history_list(void)
{
    return (HWND)control_table(SLOT_HISTORY_LIST);
}

// At their set widths the four columns take 314 pixels at 96 DPI, two more than the list's
// inside width, and the vertical scroll bar takes more; "Time" at 36 shows neither its title
// nor a call of 75:00 whole. So the Time column widens to hold both, and the name column,
// which ends its texts with an ellipsis anyway, gives up what does not fit: no horizontal
// scroll bar.
static void history_columns_fit(HWND list)
{
    RECT inside;
    if (!GetClientRect(list, &inside))
        return;
    int32_t text = (int32_t)SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, (LPARAM)L"Time");
    int32_t longest = (int32_t)SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, (LPARAM)L"75:00");
    if (longest > text)
        text = longest;
    int32_t time_width = text + ui_scale(TIME_COLUMN_PADDING);
    if (time_width > (int32_t)SendMessageW(list, LVM_GETCOLUMNWIDTH, COLUMN_TIME, 0))
        SendMessageW(list, LVM_SETCOLUMNWIDTH, COLUMN_TIME, MAKELPARAM(time_width, 0));
    int32_t others = 0;
    for (int32_t column = 0; column <= COLUMN_TIME; column++)
        if (column != COLUMN_NAME)
            others += (int32_t)SendMessageW(list, LVM_GETCOLUMNWIDTH, (WPARAM)column, 0);
    int32_t width = inside.right - others;
    if (width > ui_scale(HISTORY_NAME_COLUMN_WIDTH))
        width = ui_scale(HISTORY_NAME_COLUMN_WIDTH);
    if (width > 0)
        SendMessageW(list, LVM_SETCOLUMNWIDTH, COLUMN_NAME, MAKELPARAM(width, 0));
}

void history_list_visibility_update(void)
{
    HWND list = history_list();
    HWND call_back = control_get(ID_CALL_BACK_BUTTON);
    // The style bit, not IsWindowVisible: the page is shown while the window is in the tray.
    int32_t page_shown = call_back && (GetWindowLongW(call_back, GWL_STYLE) & WS_VISIBLE);
    ShowWindow(list, page_shown && history_count() > 0 ? SW_SHOW : SW_HIDE);
}

void history_list_fill(void)
{
    HWND list = history_list();
    if (!list)
        return;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    int64_t now = (int64_t)time(NULL);
    int32_t rows = 0;
    for (int32_t i = 0; i < history_count(); i++) {
        const history_entry* entry = history_get(i);
        if (!history_filter_keeps(history_page.filter, entry->kind))
            continue;
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = rows;
        item.pszText = (wchar_t*)history_kind_label(entry->kind);
        item.lParam = i;
        int32_t row = (int32_t)SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&item);
        if (row < 0)
            continue;
        rows++;
        wchar_t name[HISTORY_SHOWN_NAME_UNITS];
        history_shown_name(entry, name);
        listview_cell_set(list, row, COLUMN_NAME, name);
        wchar_t when[HISTORY_WHEN_UNITS];
        history_when_text(entry->time, now, when);
        listview_cell_set(list, row, COLUMN_WHEN, when);
        wchar_t talk[HISTORY_TALK_TIME_UNITS];
        history_talk_time_text(entry->kind, entry->duration, talk);
        listview_cell_set(list, row, COLUMN_TIME, talk);
    }
    history_columns_fit(list);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, NULL, TRUE);
    history_list_visibility_update();
}

void history_filter_on_click(HWND window, int32_t id)
{
    history_page.filter = id - ID_HISTORY_FILTERS;
    history_list_fill();
    InvalidateRect(window, NULL, FALSE);
    for (int32_t filter = ID_HISTORY_FILTERS; filter <= ID_HISTORY_FILTERS_LAST; filter++)
        InvalidateRect(control_get(filter), NULL, FALSE);
}

void history_call_back_on_click(void)
{
    const history_entry* entry = history_get(listview_selected_param(history_list()));
    if (!entry) {
        status_show(text_pick_call, STATUS_MS);
        return;
    }
    call_dial(entry->number);
}

int32_t history_write(void)
{
    int32_t saved = history_save();
    if (saved != 0 && saved != history_page.told)
        status_show(history_save_text(saved), STATUS_MS_WARNING);
    history_page.told = saved;
    return saved;
}

void history_clear_on_click(HWND window)
{
    if (MessageBoxW(window, text_clear_question, main_window_title,
                    MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    history_clear();
    // The user asked for this write: a failure is told again.
    history_page.told = 0;
    history_write();
    history_list_fill();
    tray_tip_update();
    RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

LRESULT history_list_on_custom_draw(NMLVCUSTOMDRAW* draw)
{
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        LPARAM index = draw->nmcd.lItemlParam;
        const history_entry* entry =
            index >= 0 && index < history_count() ? history_get((int32_t)index) : NULL;
        if (entry && entry->kind == HISTORY_MISSED)
            draw->clrText = CLR_RED;
    }
    return CDRF_DODEFAULT;
}
