// Every control of every view of the main window: created once at start-up, hidden, at its
// fixed place scaled for the screen, and never moved or destroyed. The three factories, the
// control groups that the views show and hide, and control_table. User-interface thread.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "app/core/view_rules.h"

// Slots of control_table.
enum control_slot {
    SLOT_ADVANCED_FIELDS = 0,     // slots 0-18: the Advanced page's fields, slot = id - 1300
    SLOT_ADVANCED_FIELDS_LAST = 18,
    SLOT_TRANSFER_EDIT = 19,
    SLOT_CONTACT_ADD_BUTTON = 20,
    SLOT_CONTACT_SEARCH_EDIT = 21,
    SLOT_SPEED_KEY_COMBO = 22,
    SLOT_CONTACT_NUMBER_EDIT = 23,
    SLOT_CONTACT_NAME_EDIT = 24,
    SLOT_CONTACTS_LIST = 25,
    SLOT_HISTORY_LIST = 26,
    SLOT_SUGGESTION_LINK = 27,
    SLOT_DIAL_BOX = 28,
    SLOT_MAIN_WINDOW = 29,
    SLOT_APP_INSTANCE = 30,       // the module instance, kept as a handle-sized value
    CONTROL_TABLE_SLOTS = 31
};

// Capacities of the groups.
enum {
    NAV_CONTROLS_MAX = 8,
    PAGE_CONTROLS_MAX = 48,
    INCALL_CONTROLS_MAX = 8,
    KEYPAD_CONTROLS = 12,
    TRANSFER_CONTROLS = 3,
    INCOMING_CONTROLS_MAX = 4,
    DIAL_KEYS = 12,
    HISTORY_NAME_COLUMN_WIDTH = 134  // the history list's "Name / number", at 96 DPI
};

// Creates every control of every view as a hidden child of `window`, in the fixed order
// (header, the seven pages, the in-call group, the in-call keypad, the transfer panel, the
// ringing group), records each owner-drawn button's style and fills the groups and
// control_table. Call once, after the fonts exist. The dial keys are plain buttons here;
// their subclass is set by the caller right after this returns. Returns 0; a control that
// could not be made leaves a null handle, which showing and hiding pass over.
int32_t controls_create(HWND window, HINSTANCE instance);

// The handle in a slot of control_table; null for a slot outside 0-30 or before
// controls_create. Slot SLOT_APP_INSTANCE holds the instance.
HANDLE control_table(int32_t slot);
// The child of the main window with this control id, or null.
HWND control_get(int32_t id);

// The members of one group (view_group) in creation order: *count is set to their number.
// Returns null and sets *count to 0 for an unknown group.
const HWND* control_group(int32_t group, int32_t* count);

// The factories. Every number is given at 96 DPI and scaled on its own; the control is a
// hidden child of the main window with the id as its child id and gets its font with
// WM_SETFONT. Return the handle, or null when the control could not be made.
// A button: class BUTTON with WS_CHILD | style_bits; font_text when font is null.
HWND create_button(const wchar_t* caption, uint32_t style_bits, int32_t id, int32_t x,
                   int32_t y, int32_t width, int32_t height, HFONT font);
// An edit: WS_EX_CLIENTEDGE, WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL | extra_bits, font_text,
// the cue (also shown while focused) when cue is not null. No text limit.
HWND create_edit(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                 const wchar_t* cue, uint32_t extra_bits);
// A drop-down list, 180 high when open, with the items added in order and item 0 selected.
HWND create_combo(int32_t id, int32_t x, int32_t y, int32_t width, const wchar_t* const* items,
                  int32_t item_count);
