// Importing contacts from a CSV or text file the user picked: the size cap, the choice of
// the file's encoding (UTF-16LE with its mark, UTF-8, else the ANSI code page), the CSV
// parse into the contact table, and the text of the result box. The file dialog and the
// boxes are the window's part. User-interface thread.
#pragma once

#include <stdint.h>

enum {
    CONTACTS_IMPORT_FILE_MAX = 1048576,  // 1 MiB: a file of exactly this size is read
    CONTACTS_IMPORT_ROW_LIMIT = 5000,    // rows handed on and skipped, together
    CONTACTS_IMPORT_RESULT_UNITS = 300,  // the result box's text, NUL included

    CONTACTS_IMPORT_ERR_OPEN = -1,       // status line: import_open_failed_text
    CONTACTS_IMPORT_ERR_TOO_BIG = -2,    // warning box: import_too_big_text
    CONTACTS_IMPORT_ERR_MEMORY = -3,     // the read buffer could not be had: nothing is said
    CONTACTS_IMPORT_ERR_CONVERT = -4,    // status line: import_read_failed_text
    CONTACTS_IMPORT_ERR_UNREAD = -5      // contacts.txt cannot be read: status line,
                                         // contacts_save_text(CONTACTS_ERR_UNREAD)
};

inline constexpr wchar_t import_open_failed_text[] = L"Could not open that file.";
inline constexpr wchar_t import_read_failed_text[] = L"Could not read that file.";
inline constexpr wchar_t import_too_big_text[] =
    L"That file is too big (more than 1 MB). Export just names and numbers.";
inline constexpr wchar_t import_result_title[] = L"Nuv Phone \x2013 Import contacts";

struct import_counts {
    int32_t added;       // rows appended to the table
    int32_t duplicates;  // rows whose number a contact already held (one added earlier too)
    int32_t full;        // rows refused because 500 contacts were held
};

struct contacts_import_result {
    import_counts counts;
    int32_t skipped;    // rows without a valid phone number, as the CSV parser counted them
    int32_t cut;        // 1 when the file held rows past CONTACTS_IMPORT_ROW_LIMIT, not read
    int32_t saved;      // contacts_save's answer: 0 when contacts.txt holds the import
};

// The CSV parser's callback for one row: `name` and `number` (canonical) in UTF-8, `context`
// an import_counts. Adds the contact without a speed key unless its number is held already
// or the table is full, and counts which. Does not write the file.
void import_row_add(const char* name, const char* number, void* context);

// Turns a file's `size` bytes into UTF-8 for the parser: bytes starting FF FE are UTF-16LE
// (the units after the mark are converted); valid UTF-8, or no bytes, is used as it is (the
// parser skips a UTF-8 mark); anything else is read in the system's ANSI code page. *text is
// either `bytes` itself or a new buffer to free() when it differs. Returns 0, or
// CONTACTS_IMPORT_ERR_CONVERT when a conversion buffer cannot be had.
int32_t contacts_import_decode(const char* bytes, int32_t size, char** text, int32_t* length);

// Imports the file at `path` into the contact table and rewrites contacts.txt. The table is
// first made whole (contacts_reread), so duplicates and the 500 cap count against what the
// file holds; while contacts.txt cannot be read nothing is imported. A file that cannot be
// opened, or is above 1 MiB, leaves everything as it was.
// A read that fails reads as an empty file. Returns 0 with *result filled (a failed write
// in result->saved), or a CONTACTS_IMPORT_ERR_* code.
int32_t contacts_import_file(const wchar_t* path, contacts_import_result* result);

// The result box's text: "Imported <n> contact(s).", then the rows skipped for their number
// and those already held, and a note when the full list refused some; then a line when
// rows past the limit were not read, and one when the contacts could not be saved.
void contacts_import_result_text(const contacts_import_result* result,
                                 wchar_t out[CONTACTS_IMPORT_RESULT_UNITS]);
