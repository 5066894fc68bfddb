// The Contacts page: the searchable contact list, the contact form, Call, Edit, Delete and
// the CSV import; and the dial box's suggestion line.
#include "app/ui/contacts_page.h"

#include <commctrl.h>
#include <commdlg.h>
#include <wchar.h>

#include "app/core/app_names.h"
#include "app/core/contact_rules.h"
#include "app/core/contacts_import.h"
#include "app/core/contacts_store.h"
#include "app/core/settings.h"
#include "app/core/status_line.h"
#include "app/core/text_utf.h"
#include "app/core/view_rules.h"
#include "app/ui/commands.h"
#include "app/ui/controls.h"
#include "app/ui/main_window.h"
#include "app/ui/pages.h"
#include "app/ui/timers.h"

inline constexpr wchar_t text_pick_contact[] = L"Pick a contact first.";
inline constexpr wchar_t import_dialog_title[] = L"Import contacts (CSV: name, number)";
// Pairs of a filter's name and its patterns, ending in two NULs.
inline constexpr wchar_t import_filters[] =
    L"Contacts (*.csv;*.txt)\0*.csv;*.txt\0All files\0*.*\0";

// Column 0 holds the name, set when each row is inserted; these are the sub-item columns.
enum {
    SEARCH_UNITS = 64,         // the search box and the dial box: at most 63 characters
    KEY_TEXT_UNITS = 4,
    DELETE_QUESTION_UNITS = 96,
    COLUMN_NUMBER = 1,
    COLUMN_KEY = 2
};

static struct {
    int32_t editing_contact;    // the contact loaded by Edit, or -1 while the form adds
    int32_t suggested_contact;  // the contact the dial suggestion offers, or -1
    // The edited contact's name and number, by which Update finds it again.
    wchar_t editing_name[CONTACT_TEXT_UNITS];
    wchar_t editing_number[CONTACT_TEXT_UNITS];
} contacts_page = {-1, -1, L"", L""};

static HWND contacts_list(void)
{
    return (HWND)control_table(SLOT_CONTACTS_LIST);
}

int32_t listview_selected_param(HWND list)
{
    // Searching from -1 with LVNI_SELECTED gives the first selected row, or -1 when none is
    // selected.
    int32_t row = (int32_t)SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
    if (row < 0)
        return -1;
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageW(list, LVM_GETITEMW, 0, (LPARAM)&item))
        return -1;
    // The item data is the contact's index, which contacts_list_fill stores; the sorted list's row
    // numbers do not follow the table.
    return (int32_t)item.lParam;
}

void listview_cell_set(HWND list, int32_t row, int32_t column, const wchar_t* text)
{
    // LVM_SETITEMTEXTW reads only iSubItem and pszText, so no mask is set.
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = (wchar_t*)text;
    SendMessageW(list, LVM_SETITEMTEXTW, (WPARAM)row, (LPARAM)&item);
}

void contacts_list_fill(void)
{
    HWND list = contacts_list();
    // Before the list exists there is nothing to fill.
    if (!list)
        return;
    wchar_t search[SEARCH_UNITS] = L"";
    GetWindowTextW((HWND)control_table(SLOT_CONTACT_SEARCH_EDIT), search, SEARCH_UNITS);
    trim_spaces(search);
    // Redrawing is off while the rows are rebuilt, then turned back on with a full invalidate so
    // the list paints once.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    for (int32_t i = 0; i < contact_count(); i++) {
        const contact_entry* contact = contact_get(i);
        if (!contact_search_matches(contact, search))
            continue;
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = i;
        item.pszText = (wchar_t*)contact->name;
        // The index stored here is what listview_selected_param later returns for the row.
        item.lParam = i;
        // The sorted list puts the row where its name belongs and says where.
        int32_t row = (int32_t)SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&item);
        // A row that failed to insert gets no cells.
        if (row < 0)
            continue;
        listview_cell_set(list, row, COLUMN_NUMBER, contact->number);
        wchar_t key[KEY_TEXT_UNITS] = L"";
        // Speed key 0 leaves the Key cell empty; KEY_TEXT_UNITS leaves room for three digits.
        if (contact->speed_key)
            _snwprintf(key, KEY_TEXT_UNITS, L"%d", contact->speed_key);
        listview_cell_set(list, row, COLUMN_KEY, key);
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, NULL, TRUE);
}

static void add_button_caption_set(const wchar_t* caption)
{
    HWND button = (HWND)control_table(SLOT_CONTACT_ADD_BUTTON);
    SetWindowTextW(button, caption);
    InvalidateRect(button, NULL, FALSE);
}

void contact_form_reset(void)
{
    contacts_page.editing_contact = -1;
    contacts_page.editing_name[0] = 0;
    contacts_page.editing_number[0] = 0;
    SetWindowTextW((HWND)control_table(SLOT_CONTACT_NAME_EDIT), L"");
    SetWindowTextW((HWND)control_table(SLOT_CONTACT_NUMBER_EDIT), L"");
    // The combo's index is the speed key itself, since Edit selects contact->speed_key. Index 0 is
    // the key whose cell stays blank.
    SendMessageW((HWND)control_table(SLOT_SPEED_KEY_COMBO), CB_SETCURSEL, 0, 0);
    add_button_caption_set(L"Add");
}

void contact_add_on_click(void)
{
    contact_form form = {};
    GetWindowTextW((HWND)control_table(SLOT_CONTACT_NAME_EDIT), form.name, CONTACT_TEXT_UNITS);
    GetWindowTextW((HWND)control_table(SLOT_CONTACT_NUMBER_EDIT), form.number,
                   CONTACT_FORM_NUMBER_UNITS);
    form.speed_key = (int32_t)SendMessageW((HWND)control_table(SLOT_SPEED_KEY_COMBO),
                                           CB_GETCURSEL, 0, 0);
    // An editing index of -1 makes the save an add. The remembered name and number let the save
    // find the edited contact again.
    form.editing = contacts_page.editing_contact;
    text_copy(contacts_page.editing_name, -1, form.editing_name, CONTACT_TEXT_UNITS);
    text_copy(contacts_page.editing_number, -1, form.editing_number, CONTACT_TEXT_UNITS);
    contact_form_outcome outcome;
    contact_form_save(&form, &outcome);
    // The longer warning time is used when the save happened or the contacts file could not be
    // read.
    status_show(outcome.status, outcome.saved || outcome.result == CONTACT_FORM_UNREAD
                                    ? STATUS_MS_WARNING
                                    : STATUS_MS);
    // A bad or too-long number sends the focus back to the number box for correction.
    if (outcome.result == CONTACT_FORM_BAD_NUMBER || outcome.result == CONTACT_FORM_LONG_NUMBER)
        SetFocus((HWND)control_table(SLOT_CONTACT_NUMBER_EDIT));
    // The save reads an unread file again, so the list can change even on a refusal.
    contacts_list_fill();
    speed_keys_invalidate();
    if (outcome.result == CONTACT_FORM_GONE) {
        // The texts stay for an Add; there is nothing left to update.
        contacts_page.editing_contact = -1;
        add_button_caption_set(L"Add");
    }
    // A negative result leaves the typed texts for correction; any other result clears the form
    // and returns it to Add.
    if (outcome.result < 0)
        return;
    contact_form_reset();
}

// The selected contact's index; without a selection the status line asks for one and -1
// is returned.
static int32_t contact_selected(void)
{
    // Any index that contact_get has no entry for, including -1 when nothing is selected, counts
    // as no selection.
    int32_t index = listview_selected_param(contacts_list());
    if (!contact_get(index)) {
        status_show(text_pick_contact, STATUS_MS);
        return -1;
    }
    return index;
}

void contact_call_on_click(void)
{
    int32_t index = contact_selected();
    if (index >= 0)
        call_dial(contact_get(index)->number);
}

void contact_edit_on_click(void)
{
    int32_t index = contact_selected();
    if (index < 0)
        return;
    const contact_entry* contact = contact_get(index);
    // The index is kept with the name and number, so Update can find the same contact if the table
    // has moved since.
    contacts_page.editing_contact = index;
    text_copy(contact->name, -1, contacts_page.editing_name, CONTACT_TEXT_UNITS);
    text_copy(contact->number, -1, contacts_page.editing_number, CONTACT_TEXT_UNITS);
    SetWindowTextW((HWND)control_table(SLOT_CONTACT_NAME_EDIT), contact->name);
    SetWindowTextW((HWND)control_table(SLOT_CONTACT_NUMBER_EDIT), contact->number);
    // The speed key is used directly as the combo's index.
    SendMessageW((HWND)control_table(SLOT_SPEED_KEY_COMBO), CB_SETCURSEL,
                 (WPARAM)contact->speed_key, 0);
    add_button_caption_set(L"Update");
    SetFocus((HWND)control_table(SLOT_CONTACT_NAME_EDIT));
}

void contact_delete_on_click(HWND window)
{
    int32_t index = contact_selected();
    if (index < 0)
        return;
    // Kept apart: the table can change while the question is open, and before the delete
    // an unread file is read again, which moves the contacts.
    contact_entry asked = *contact_get(index);
    wchar_t question[DELETE_QUESTION_UNITS];
    _snwprintf(question, DELETE_QUESTION_UNITS, L"Delete %ls?", asked.name);
    // _snwprintf leaves no terminator when the name fills the buffer, so the last unit is set to
    // NUL here.
    question[DELETE_QUESTION_UNITS - 1] = 0;
    // Any answer but Yes leaves the contacts untouched.
    if (MessageBoxW(window, question, main_window_title, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // When the file cannot be read again, nothing is deleted and the warning says why.
    if (contacts_reread() != 0) {
        status_show(contacts_save_text(CONTACTS_ERR_UNREAD), STATUS_MS_WARNING);
        return;
    }
    // The contact asked about is found again from its old index, name and number. A negative
    // result means it is gone, and nothing is deleted.
    index = contact_find_again(index, asked.name, asked.number);
    if (index >= 0) {
        contact_delete(index);
        // A failed save is reported, but the contact stays removed from the table in memory.
        int32_t saved = contacts_save();
        if (saved != 0)
            status_show(contacts_save_text(saved), STATUS_MS_WARNING);
    }
    // The form is reset as well, since it may have been editing the deleted contact.
    contacts_list_fill();
    contact_form_reset();
    speed_keys_invalidate();
}

void contacts_import_on_click(HWND window)
{
    // Told before a file is picked: nothing could be imported. A file read at last shows.
    int32_t unread = contacts_reread();
    // The list is refilled even on failure, showing whatever the reread left in the table.
    contacts_list_fill();
    if (unread != 0) {
        status_show(contacts_save_text(unread), STATUS_MS_WARNING);
        return;
    }
    // The path starts empty, so the dialog opens with no file name filled in.
    wchar_t path[MAX_PATH] = L"";
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window;
    dialog.lpstrFilter = import_filters;
    dialog.lpstrFile = path;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrTitle = import_dialog_title;
    // OFN_NOCHANGEDIR keeps the process's current directory as it was before the dialog.
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    // Cancel, or a failure of the dialog, returns with nothing shown.
    if (!GetOpenFileNameW(&dialog))
        return;
    contacts_import_result result;
    int32_t code = contacts_import_file(path, &result);
    if (code == CONTACTS_IMPORT_ERR_OPEN) {
        status_show(import_open_failed_text, STATUS_MS);
    } else if (code == CONTACTS_IMPORT_ERR_CONVERT) {
        status_show(import_read_failed_text, STATUS_MS);
    } else if (code == CONTACTS_IMPORT_ERR_UNREAD) {
        status_show(contacts_save_text(CONTACTS_ERR_UNREAD), STATUS_MS_WARNING);
    } else if (code == CONTACTS_IMPORT_ERR_TOO_BIG) {
        // Only a file that is too big gets a message box; the other errors go to the status line.
        MessageBoxW(window, import_too_big_text, main_window_title, MB_OK | MB_ICONWARNING);
    } else if (code == 0) {
        // On success the list is refilled first, so the new contacts are visible behind the result
        // box.
        contacts_list_fill();
        if (result.saved != 0)
            status_show(contacts_save_text(result.saved), STATUS_MS_WARNING);
        wchar_t text[CONTACTS_IMPORT_RESULT_UNITS];
        contacts_import_result_text(&result, text);
        MessageBoxW(window, text, import_result_title, MB_OK | MB_ICONINFORMATION);
    }
    // The speed keys are repainted after every outcome of a picked file.
    speed_keys_invalidate();
}

void dial_suggestion_update(void)
{
    HWND link = (HWND)control_table(SLOT_SUGGESTION_LINK);
    wchar_t text[SEARCH_UNITS] = L"";
    // SEARCH_UNITS lets at most 63 characters of the dial box be read.
    GetWindowTextW((HWND)control_table(SLOT_DIAL_BOX), text, SEARCH_UNITS);
    dial_suggestion suggestion;
    dial_suggestion_decide(text, &suggestion);
    // The contact is stored even when the link is then hidden; suggestion_on_click reads it.
    contacts_page.suggested_contact = suggestion.contact;
    view_state state = {page_current(), call_state_current(), keypad_open(),
                        transfer_panel_open()};
    // The link is hidden when there is no matching contact or when the current page, call state
    // and panels do not allow a suggestion.
    if (suggestion.contact < 0 || !view_suggestion_allowed(&state)) {
        ShowWindow(link, SW_HIDE);
        return;
    }
    SetWindowTextW(link, suggestion.caption);
    InvalidateRect(link, NULL, FALSE);
    ShowWindow(link, SW_SHOW);
}

void suggestion_on_click(void)
{
    // contact_get gives null for -1 or for any index it has no entry for, and then nothing
    // happens.
    const contact_entry* contact = contact_get(contacts_page.suggested_contact);
    if (!contact)
        return;
    HWND dial_box = (HWND)control_table(SLOT_DIAL_BOX);
    SetWindowTextW(dial_box, contact->number);
    // An empty selection at 64, past the end of the number, leaves the caret at the end before the
    // box takes the focus.
    SendMessageW(dial_box, EM_SETSEL, 64, 64);
    SetFocus(dial_box);
}
