// The Contacts page: the searchable contact list, the add/edit form with its speed key,
// Call, Edit, Delete and the CSV import; and the dial box's suggestion line, which the same
// search drives. User-interface thread.
#pragma once

#include <windows.h>
#include <stdint.h>

// The item data of the list view's selected row, or -1 when no row is selected.
int32_t listview_selected_param(HWND list);
// Sets the text of one column of a list view's row.
void listview_cell_set(HWND list, int32_t row, int32_t column, const wchar_t* text);

// Rebuilds the contact list from the table and the search box's text (trimmed, at most 63
// characters); the list keeps its rows sorted by name. Each row's item data is its table index.
void contacts_list_fill(void);
// Empties the form for a new contact: no speed key, the button reads "Add".
void contact_form_reset(void);

// The page's buttons: Add/Update saves the form; Call dials the selected contact; Edit loads
// it into the form; Delete removes it after asking; Import CSV… asks for a file and imports
// it. Call, Edit and Delete without a selection ask for one on the status line.
void contact_add_on_click(void);
void contact_call_on_click(void);
void contact_edit_on_click(void);
void contact_delete_on_click(HWND window);
void contacts_import_on_click(HWND window);

// Recomputes the suggestion from the dial box: its caption, and whether the link shows (on
// the Dial page with no call only). Called on every change of the dial box and by view_update.
void dial_suggestion_update(void);
// The suggestion clicked: its contact's number into the dial box, the caret at the end.
void suggestion_on_click(void);
