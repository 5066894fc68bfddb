// CSV contact parser: turns the UTF-8 text of a comma, semicolon or tab separated contact
// file, with or without a header row, into name and canonical number pairs.
#pragma once

#include <stdint.h>

enum {
    CSV_FIELDS_MAX = 16,
    CSV_FIELD_MAX = 127,
    CSV_NAME_MAX = 63
};

// Receives one valid row: `name` (1 to 63 bytes of UTF-8) and `number` (canonical, see
// phone_number.h), both NUL-terminated and valid only during the call, and the caller's
// `context` unchanged. Called on the thread that called contacts_csv_parse, in file order.
typedef void (*csv_contact_callback)(const char* name, const char* number, void* context);

// Parses `length` bytes of `data` (no terminator needed; a UTF-8 byte order mark is
// skipped) and calls `callback` once per valid row. The first row is a header when it
// names both a name column and a number column; otherwise columns 0 and 1 are used.
// A row without the number column, or whose number field is not a number (including
// one longer than a field holds), is counted in `*skipped`; blank rows count nowhere.
// The parse stops before a row once the rows handed on plus, when `skipped` is given,
// the rows skipped have reached `row_limit`.
// `skipped` may be null; when given it is set to 0 first. Returns the number of rows
// handed to `callback`: 0 for null data, a length of 0 or less, or a null callback.
// Any thread; keeps no state between calls.
int32_t contacts_csv_parse(const char* data, int32_t length, int32_t row_limit,
                           csv_contact_callback callback, void* context, int32_t* skipped);
