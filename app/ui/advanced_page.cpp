// The Advanced page's 19 account fields on their controls, as the account table lists them:
// filled from [Account], read back for Save & connect and Defaults.
#include "app/ui/advanced_page.h"

#include <windows.h>

#include "app/ui/controls.h"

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

void advanced_password_fill(int32_t in_view)
{
    HWND field = control_get(account_field_at(ACCOUNT_PASSWORD_FIELD)->id);
    if (!in_view) {
        if (GetWindowTextLengthW(field) > 0)
            SetWindowTextW(field, L"");
        return;
    }
    static account_page_fields fields;
    account_field_load(&fields, ACCOUNT_PASSWORD_FIELD);
    SetWindowTextW(field, fields.text[ACCOUNT_PASSWORD_FIELD]);
    SecureZeroMemory(&fields, sizeof fields);
}
