// The contact import's file handling: read with a size cap, decode, parse, add.
#include "app/core/contacts_import.h"

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/core/contacts_store.h"
#include "app/core/text_utf.h"
#include "numbers/contacts_csv.h"

// Converts both UTF-8 texts to wide text and checks the number against the table, which already
// holds the rows this import added earlier. So a file listing one number twice adds it once and
// counts the second row as a duplicate. A row is counted as full only when contact_add refuses it,
// and the row is added with speed key 0.
void import_row_add(const char* name, const char* number, void* context)
{
    import_counts* counts = (import_counts*)context;
    wchar_t wide_name[CONTACT_TEXT_UNITS];
    wchar_t wide_number[CONTACT_TEXT_UNITS];
    text_from_utf8(name, -1, wide_name, CONTACT_TEXT_UNITS);
    text_from_utf8(number, -1, wide_number, CONTACT_TEXT_UNITS);
    if (contact_find_by_number(wide_number) >= 0)
        counts->duplicates++;
    else if (contact_add(wide_name, wide_number, 0) >= 0)
        counts->added++;
    else
        counts->full++;
}

// UTF-16 units to a new UTF-8 buffer; 0, or -1 when the buffer cannot be had.
static int32_t utf16_to_new_utf8(const wchar_t* units, int32_t count, char** text,
                                 int32_t* length)
{
    // The first call only measures, so need is the UTF-8 byte count. With a count of 0 the call is
    // skipped, one byte is allocated and the result is an empty text of length 0.
    int32_t need = count > 0 ? WideCharToMultiByte(CP_UTF8, 0, units, count, NULL, 0, NULL, NULL)
                             : 0;
    char* out = (char*)malloc((size_t)need + 1);
    if (!out)
        return -1;
    if (need > 0)
        need = WideCharToMultiByte(CP_UTF8, 0, units, count, out, need, NULL, NULL);
    // Terminated so the parser and callers may treat the result as a C string; the extra byte from
    // the malloc above makes room for it.
    out[need] = 0;
    *text = out;
    *length = need;
    return 0;
}

int32_t contacts_import_decode(const char* bytes, int32_t size, char** text, int32_t* length)
{
    const unsigned char* b = (const unsigned char*)bytes;
    // FF FE at the start is the UTF-16LE mark. For example, 7 bytes give (7 - 2) / 2 = 2 units and
    // drop the odd last byte.
    if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        // Copied out so that an odd byte count or an odd address never matters.
        int32_t count = (size - 2) / 2;
        wchar_t* units = (wchar_t*)malloc((size_t)count * sizeof(wchar_t) + sizeof(wchar_t));
        if (!units)
            return CONTACTS_IMPORT_ERR_CONVERT;
        memcpy(units, bytes + 2, (size_t)count * sizeof(wchar_t));
        int32_t r = utf16_to_new_utf8(units, count, text, length);
        free(units);
        return r == 0 ? 0 : CONTACTS_IMPORT_ERR_CONVERT;
    }
    // MB_ERR_INVALID_CHARS makes the measuring call return 0 on any invalid sequence, so a
    // positive answer means the whole input is valid UTF-8. In that case the caller's buffer is
    // handed back as it is and nothing is allocated.
    if (size <= 0
        || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, size, NULL, 0) > 0) {
        *text = (char*)bytes;
        *length = size > 0 ? size : 0;
        return 0;
    }
    // This is only reached for non-empty bytes that are not valid UTF-8. The measure-then-convert
    // pair reads them in the system's ANSI code page, and the count from the second call is the
    // one converted.
    int32_t count = MultiByteToWideChar(CP_ACP, 0, bytes, size, NULL, 0);
    wchar_t* units = (wchar_t*)malloc((size_t)count * sizeof(wchar_t) + sizeof(wchar_t));
    if (!units)
        return CONTACTS_IMPORT_ERR_CONVERT;
    count = MultiByteToWideChar(CP_ACP, 0, bytes, size, units, count);
    int32_t r = utf16_to_new_utf8(units, count, text, length);
    free(units);
    return r == 0 ? 0 : CONTACTS_IMPORT_ERR_CONVERT;
}

// Reads the whole file into a new buffer with two zero bytes after the data.
static int32_t import_file_read(const wchar_t* path, char** data, int32_t* size)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return CONTACTS_IMPORT_ERR_OPEN;
    LARGE_INTEGER file_size;
    if (!GetFileSizeEx(file, &file_size)) {
        CloseHandle(file);
        return CONTACTS_IMPORT_ERR_OPEN;
    }
    // The check is strictly greater than, so a file of exactly the cap is accepted. This keeps
    // want within int32_t for the cast below.
    if (file_size.QuadPart > CONTACTS_IMPORT_FILE_MAX) {
        CloseHandle(file);
        return CONTACTS_IMPORT_ERR_TOO_BIG;
    }
    int32_t want = (int32_t)file_size.QuadPart;
    // Two bytes past the data hold the zero terminators written after the loop, which terminate
    // the text both as bytes and as a UTF-16 unit.
    char* buffer = (char*)malloc((size_t)want + 2);
    if (!buffer) {
        CloseHandle(file);
        return CONTACTS_IMPORT_ERR_MEMORY;
    }
    int32_t got = 0;
    while (got < want) {
        DWORD n = 0;
        // ReadFile may return fewer bytes than asked, so the loop reads until want is reached. A
        // failing read drops everything read so far, and the file is then treated as empty.
        if (!ReadFile(file, buffer + got, (DWORD)(want - got), &n, NULL)) {
            got = 0;
            break;
        }
        if (n == 0)
            break;  // the file shrank since its size was taken
        got += (int32_t)n;
    }
    CloseHandle(file);
    buffer[got] = 0;
    buffer[got + 1] = 0;
    *data = buffer;
    *size = got;
    return 0;
}

// Only counts rows, adding nothing, so the second parse in rows_beyond_limit leaves the table
// alone.
static void row_count(const char*, const char*, void* context)
{
    (*(int32_t*)context)++;
}

// 1 when the text holds rows past the import's limit, which the parse did not read.
static int32_t rows_beyond_limit(const char* text, int32_t length)
{
    int32_t handed = 0;
    int32_t skipped = 0;
    // The limit is one above the import's limit, so a file with exactly 5000 rows gives 5000 (not
    // cut) and one with 5001 or more gives 5001 (cut).
    contacts_csv_parse(text, length, CONTACTS_IMPORT_ROW_LIMIT + 1, row_count, &handed, &skipped);
    return handed + skipped > CONTACTS_IMPORT_ROW_LIMIT;
}

int32_t contacts_import_file(const wchar_t* path, contacts_import_result* result)
{
    memset(result, 0, sizeof *result);
    // Done before the file is touched: while contacts.txt cannot be read, nothing is imported and
    // the chosen file is not even opened.
    if (contacts_reread() != 0)
        return CONTACTS_IMPORT_ERR_UNREAD;
    char* data = NULL;
    int32_t size = 0;
    int32_t r = import_file_read(path, &data, &size);
    if (r != 0)
        return r;
    char* text = NULL;
    int32_t length = 0;
    r = contacts_import_decode(data, size, &text, &length);
    if (r != 0) {
        free(data);
        return r;
    }
    int32_t handed = contacts_csv_parse(text, length, CONTACTS_IMPORT_ROW_LIMIT, import_row_add,
                                        &result->counts, &result->skipped);
    // Reaching the limit does not show whether the file held more rows, so the text is parsed a
    // second time only in that case.
    if (handed + result->skipped >= CONTACTS_IMPORT_ROW_LIMIT)
        result->cut = rows_beyond_limit(text, length);
    // text may point into data (the UTF-8 case), so it is freed only when decoding allocated it,
    // and data is freed after the parse is done with it.
    if (text != data)
        free(text);
    free(data);
    // The table already holds the import whatever contacts_save answers; a failed save only shows
    // up in the result box's text.
    result->saved = contacts_save();
    return 0;
}

void contacts_import_result_text(const contacts_import_result* result,
                                 wchar_t out[CONTACTS_IMPORT_RESULT_UNITS])
{
    const import_counts* c = &result->counts;
    _snwprintf(out, CONTACTS_IMPORT_RESULT_UNITS,
               L"Imported %d contact%ls.\n\nSkipped: %d row%ls without a valid phone number, "
               L"%d already in your contacts%ls.",
               (int)c->added, c->added == 1 ? L"" : L"s", (int)result->skipped,
               result->skipped == 1 ? L"" : L"s", (int)c->duplicates,
               c->full ? L", and some because the list is full (500)" : L"");
    // _snwprintf leaves out the terminator when the text fills the buffer, so the last unit is set
    // each time before wcslen measures the text for the next append.
    out[CONTACTS_IMPORT_RESULT_UNITS - 1] = 0;
    size_t used = wcslen(out);
    if (result->cut)
        _snwprintf(out + used, CONTACTS_IMPORT_RESULT_UNITS - used,
                   L"\n\nOnly the first %d rows of the file were read.",
                   (int)CONTACTS_IMPORT_ROW_LIMIT);
    out[CONTACTS_IMPORT_RESULT_UNITS - 1] = 0;
    used = wcslen(out);
    if (result->saved)
        _snwprintf(out + used, CONTACTS_IMPORT_RESULT_UNITS - used, L"\n\n%ls",
                   contacts_save_text(result->saved));
    out[CONTACTS_IMPORT_RESULT_UNITS - 1] = 0;
}
