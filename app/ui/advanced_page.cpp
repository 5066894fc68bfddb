// The Advanced page's 19 account fields on their controls, as the account table lists them:
// filled from [Account], read back for Save & connect and Defaults.
#include "app/ui/advanced_page.h"

#include <windows.h>
#include <wchar.h>

#include "app/core/text_utf.h"
#include "app/ui/controls.h"

// The password edit's texts beside the control's own: what the page filled in, while the
// page is in sight, and what the user typed there, while it is out of sight. Each is wiped
// once it is of no more use.
static struct {
    wchar_t filled[ACCOUNT_FIELD_UNITS];
    wchar_t kept[ACCOUNT_FIELD_UNITS];
    int32_t has_kept;
} password_edit;

static HWND password_control(void)
{
    return control_get(account_field_at(ACCOUNT_PASSWORD_FIELD)->id);
}

void advanced_fields_read(account_page_fields* fields)
{
    for (int32_t i = 0; i < ACCOUNT_FIELD_COUNT; i++) {
        const account_field* row = account_field_at(i);
        HWND field = control_get(row->id);
        fields->text[i][0] = 0;
        fields->choice[i] = 0;
        switch (row->kind) {
        case FIELD_LIST:
            fields->choice[i] = (int32_t)SendMessageW(field, CB_GETCURSEL, 0, 0);
            break;
        case FIELD_CHECK:
            fields->choice[i] = SendMessageW(field, BM_GETCHECK, 0, 0) == BST_CHECKED;
            break;
        default:
            GetWindowTextW(field, fields->text[i], ACCOUNT_FIELD_UNITS);
        }
    }
}

void advanced_fields_show(const account_page_fields* fields, int32_t first)
{
    for (int32_t i = first < 0 ? 0 : first; i < ACCOUNT_FIELD_COUNT; i++) {
        const account_field* row = account_field_at(i);
        HWND field = control_get(row->id);
        switch (row->kind) {
        case FIELD_LIST: {
            // A number that names no item clears the selection; Wine's combo box would keep
            // the one before.
            int32_t item = fields->choice[i];
            if (item < 0 || item >= (int32_t)SendMessageW(field, CB_GETCOUNT, 0, 0))
                item = -1;
            SendMessageW(field, CB_SETCURSEL, (WPARAM)item, 0);
            break;
        }
        case FIELD_CHECK:
            SendMessageW(field, BM_SETCHECK, fields->choice[i] ? BST_CHECKED : BST_UNCHECKED, 0);
            break;
        default:
            SetWindowTextW(field, fields->text[i]);
            if (i == ACCOUNT_PASSWORD_FIELD)
                text_copy(fields->text[i], -1, password_edit.filled, ACCOUNT_FIELD_UNITS);
        }
    }
}

void advanced_fields_load(void)
{
    static account_page_fields fields;
    account_page_load(&fields);
    advanced_fields_show(&fields, 0);
    SecureZeroMemory(&fields, sizeof fields);
}

// The password in use into the edit, and as what the page filled in.
static void password_edit_fill(HWND field)
{
    static account_page_fields fields;
    account_field_load(&fields, ACCOUNT_PASSWORD_FIELD);
    SetWindowTextW(field, fields.text[ACCOUNT_PASSWORD_FIELD]);
    text_copy(fields.text[ACCOUNT_PASSWORD_FIELD], -1, password_edit.filled, ACCOUNT_FIELD_UNITS);
    SecureZeroMemory(&fields, sizeof fields);
}

static void password_kept_wipe(void)
{
    SecureZeroMemory(password_edit.kept, sizeof password_edit.kept);
    password_edit.has_kept = 0;
}

void advanced_password_on_view(int32_t in_view, int32_t was_in_view)
{
    HWND field = password_control();
    // Compared as texts: an edit filled with WM_SETTEXT, as assistive tools and tests do,
    // does not count as modified.
    static wchar_t typed[ACCOUNT_FIELD_UNITS];
    password_edit_look look = {};
    look.in_view = in_view != 0;
    look.was_in_view = was_in_view != 0;
    look.kept = password_edit.has_kept;
    if (!in_view && was_in_view) {
        GetWindowTextW(field, typed, ACCOUNT_FIELD_UNITS);
        look.changed = wcscmp(typed, password_edit.filled) != 0;
    }
    switch (password_edit_decide(&look)) {
    case PASSWORD_EDIT_FILL:
        password_edit_fill(field);
        break;
    case PASSWORD_EDIT_PUT_BACK: {
        // What the page would fill in now, so that the text put back still counts as
        // changed at the next hide.
        static account_page_fields fields;
        account_field_load(&fields, ACCOUNT_PASSWORD_FIELD);
        text_copy(fields.text[ACCOUNT_PASSWORD_FIELD], -1, password_edit.filled,
                  ACCOUNT_FIELD_UNITS);
        SecureZeroMemory(&fields, sizeof fields);
        SetWindowTextW(field, password_edit.kept);
        password_kept_wipe();
        break;
    }
    case PASSWORD_EDIT_KEEP_AND_EMPTY:
        text_copy(typed, -1, password_edit.kept, ACCOUNT_FIELD_UNITS);
        password_edit.has_kept = 1;
        [[fallthrough]];
    case PASSWORD_EDIT_EMPTY:
        if (GetWindowTextLengthW(field) > 0)
            SetWindowTextW(field, L"");
        SecureZeroMemory(password_edit.filled, sizeof password_edit.filled);
        break;
    default:
        break;
    }
    SecureZeroMemory(typed, sizeof typed);
}

void advanced_password_forget(void)
{
    password_kept_wipe();
    GetWindowTextW(password_control(), password_edit.filled, ACCOUNT_FIELD_UNITS);
}

void advanced_password_wipe(void)
{
    password_kept_wipe();
    SecureZeroMemory(password_edit.filled, sizeof password_edit.filled);
}
