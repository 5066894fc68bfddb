// Line reader and whole-file replacement for the contact and history files. The old file is
// replaced only by a complete new one, so a failed write never leaves a shortened file.
#include "app/core/text_file.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

#include "app/core/text_utf.h"

// READ_CHUNK is the size of one file read; LINE_UTF8_MAX is the writer's room for one encoded
// record with its CR LF.
enum { READ_CHUNK = 4096, LINE_UTF8_MAX = 1024 };

struct line_reader {
    // Room for TEXT_LINE_MAX units and the NUL that reader_emit adds.
    wchar_t line[TEXT_LINE_MAX + 1];
    int32_t length;
    text_line_callback callback;
    void* context;
    int32_t stopped;
};

static void reader_emit(line_reader* r)
{
    r->line[r->length] = 0;
    // A nonzero result from the callback stops the reading after this line; the length is reset
    // either way.
    if (r->callback(r->context, r->line))
        r->stopped = 1;
    r->length = 0;
}

static void reader_add(line_reader* r, uint32_t cp)
{
    int32_t units = cp >= 0x10000 ? 2 : 1;
    // A line longer than TEXT_LINE_MAX is handed over in several pieces; a pair is tested as a
    // whole, so a surrogate pair is never split between pieces.
    if (r->length + units > TEXT_LINE_MAX)
        reader_emit(r);
    // When that emit stopped the reading, this character is dropped.
    if (r->stopped)
        return;
    if (units == 2) {
        cp -= 0x10000;
        r->line[r->length++] = (wchar_t)(0xD800 + (cp >> 10));
        r->line[r->length++] = (wchar_t)(0xDC00 + (cp & 0x3FF));
    } else {
        r->line[r->length++] = (wchar_t)cp;
    }
}

int32_t text_file_read_lines(const wchar_t* path, text_line_callback callback, void* context)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        // Only a folder that is there can say that the file is not: a folder that is
        // missing may come back (a drive or share connected later) with the file in it.
        return GetLastError() == ERROR_FILE_NOT_FOUND ? TEXT_FILE_ERR_MISSING
                                                       : TEXT_FILE_ERR_OPEN;
    }

    line_reader r;
    r.length = 0;
    r.callback = callback;
    r.context = context;
    r.stopped = 0;

    // At most three leftover bytes move to the front before a full chunk is added, so four extra
    // bytes are enough.
    unsigned char buffer[READ_CHUNK + 4];
    int32_t pos = 0;
    int32_t end = 0;
    int32_t at_eof = 0;
    int32_t at_start = 1;
    int32_t pending_cr = 0;
    int32_t failed = 0;
    while (!r.stopped) {
        // Keep at least one whole UTF-8 sequence in the buffer until the end of the file.
        if (!at_eof && end - pos < 4) {
            memmove(buffer, buffer + pos, (size_t)(end - pos));
            end -= pos;
            pos = 0;
            DWORD got = 0;
            // Only a read that succeeds with nothing is the end; a failed one leaves the
            // rest of the file unread, which the caller must not take for the whole.
            if (!ReadFile(file, buffer + end, READ_CHUNK, &got, NULL)) {
                failed = 1;
                break;
            }
            if (got == 0)
                at_eof = 1;
            end += (int32_t)got;
            continue;
        }
        // The buffer is topped up above until the end of the file is seen, so this is reached only
        // when every byte has been used.
        if (pos == end)
            break;
        // The UTF-8 mark is skipped only at the very start of the file; a file shorter than three
        // bytes is never tested for it.
        if (at_start) {
            at_start = 0;
            if (end - pos >= 3 && buffer[pos] == 0xEF && buffer[pos + 1] == 0xBB
                && buffer[pos + 2] == 0xBF) {
                pos += 3;
                continue;
            }
        }
        uint32_t cp;
        pos += text_utf8_decode(buffer + pos, end - pos, &cp);
        // CR LF ends a line like LF alone, dropping the CR; a lone CR stays in the line, e.g.
        // "a\r\nb\rc" gives "a" and "b\rc".
        if (cp == L'\n') {
            pending_cr = 0;
            reader_emit(&r);
            continue;
        }
        if (pending_cr) {
            pending_cr = 0;
            reader_add(&r, L'\r');
        }
        if (cp == L'\r')
            pending_cr = 1;
        else
            reader_add(&r, cp ? cp : 0xFFFD);
    }
    CloseHandle(file);
    if (failed)
        return TEXT_FILE_ERR_READ;
    if (!r.stopped && pending_cr)
        reader_add(&r, L'\r');
    // A last line without a line end is still delivered; a file ending in a line end gives no
    // trailing empty line.
    if (!r.stopped && r.length > 0)
        reader_emit(&r);
    return 0;
}

int32_t text_fields_split(wchar_t* line, wchar_t** fields, int32_t max_fields)
{
    int32_t count = 0;
    wchar_t* p = line;
    for (;;) {
        // Fields beyond max_fields are counted but not stored, e.g. "a|b|c" with max_fields 2
        // stores "a" and "b" and returns 3; each '|' is overwritten with a NUL in place.
        if (count < max_fields)
            fields[count] = p;
        count++;
        wchar_t* bar = wcschr(p, L'|');
        if (!bar)
            break;
        *bar = 0;
        p = bar + 1;
    }
    return count;
}

int64_t text_field_int(const wchar_t* field)
{
    const wchar_t* p = field;
    while (iswspace(*p))
        p++;
    int negative = 0;
    if (*p == L'+' || *p == L'-')
        negative = *p++ == L'-';
    uint64_t value = 0;
    // A negative value may reach one past INT64_MAX, which is INT64_MIN.
    const uint64_t limit = negative ? (uint64_t)INT64_MAX + 1 : (uint64_t)INT64_MAX;
    for (; *p >= L'0' && *p <= L'9'; p++) {
        uint64_t digit = (uint64_t)(*p - L'0');
        // value * 10 + digit would pass limit exactly when value > (limit - digit) / 10, so a long
        // number saturates at the limit instead of wrapping; the number ends at the first
        // non-digit, and no digits at all gives 0.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    if (negative)
        return value == (uint64_t)INT64_MAX + 1 ? INT64_MIN : -(int64_t)value;
    return (int64_t)value;
}

void text_field_clean(wchar_t* text)
{
    for (wchar_t* p = text; *p; p++)
        if (*p == L'|' || *p < 0x20)
            *p = L' ';
}

static void writer_put(text_file_writer* w, const char* bytes, int32_t count)
{
    // After a failure the remaining bytes are dropped, and commit then discards the temporary
    // file.
    while (count > 0 && !w->failed) {
        // A full buffer is written out before more is copied in.
        if (w->used == TEXT_WRITER_BUFFER) {
            DWORD written = 0;
            if (!WriteFile((HANDLE)w->handle, w->buffer, (DWORD)w->used, &written, NULL)
                || written != (DWORD)w->used) {
                w->failed = 1;
                return;
            }
            w->used = 0;
        }
        int32_t n = TEXT_WRITER_BUFFER - w->used;
        if (n > count)
            n = count;
        memcpy(w->buffer + w->used, bytes, (size_t)n);
        w->used += n;
        bytes += n;
        count -= n;
    }
}

int32_t text_file_begin(text_file_writer* w, const wchar_t* path)
{
    int32_t result = text_file_begin_bytes(w, path);
    if (result == 0)
        writer_put(w, "\xEF\xBB\xBF", 3);
    return result;
}

void text_file_write_bytes(text_file_writer* w, const void* bytes, int32_t count)
{
    writer_put(w, (const char*)bytes, count);
}

int32_t text_file_begin_bytes(text_file_writer* w, const wchar_t* path)
{
    w->handle = INVALID_HANDLE_VALUE;
    // failed stays 1 until the file is open, so a writer whose begin failed ignores every put and
    // fails commit.
    w->failed = 1;
    w->used = 0;
    size_t length = wcslen(path);
    if (length >= 260)
        return TEXT_FILE_ERR_OPEN;
    const wchar_t* slash = wcsrchr(path, L'\\');
    const wchar_t* dot = wcsrchr(path, L'.');
    // The extension is replaced, e.g. "contacts.txt" gives "contacts.tmp"; a dot that sits only in
    // a folder name is ignored and ".tmp" is appended.
    size_t stem = dot && (!slash || dot > slash) ? (size_t)(dot - path) : length;
    // A path already ending in ".tmp" gets ".tmp.tmp", so the temporary file never overwrites the
    // target.
    if (_wcsicmp(path + stem, L".tmp") == 0)
        stem = length;  // never the file itself
    memcpy(w->temp_path, path, stem * sizeof(wchar_t));
    wcscpy(w->temp_path + stem, L".tmp");
    wcscpy(w->path, path);
    HANDLE file = CreateFileW(w->temp_path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return TEXT_FILE_ERR_OPEN;
    w->handle = file;
    w->failed = 0;
    return 0;
}

void text_file_write_line(text_file_writer* w, const wchar_t* line)
{
    char bytes[LINE_UTF8_MAX];
    // A record is never written cut short.
    if (text_to_utf8(line, bytes, LINE_UTF8_MAX - 2) != TEXT_WHOLE) {
        w->failed = 1;
        return;
    }
    int32_t n = (int32_t)strlen(bytes);
    bytes[n++] = '\r';
    bytes[n++] = '\n';
    writer_put(w, bytes, n);
}

int32_t text_file_commit(text_file_writer* w)
{
    if (w->handle == INVALID_HANDLE_VALUE)
        return TEXT_FILE_ERR_OPEN;
    HANDLE file = (HANDLE)w->handle;
    // The handle is cleared first, so a second commit returns TEXT_FILE_ERR_OPEN.
    w->handle = INVALID_HANDLE_VALUE;
    if (!w->failed && w->used > 0) {
        DWORD written = 0;
        if (!WriteFile(file, w->buffer, (DWORD)w->used, &written, NULL)
            || written != (DWORD)w->used)
            w->failed = 1;
    }
    // The data is flushed to disk before the rename, so the replacement never points at unwritten
    // data.
    if (!w->failed && !FlushFileBuffers(file))
        w->failed = 1;
    if (!CloseHandle(file))
        w->failed = 1;
    if (w->failed) {
        DeleteFileW(w->temp_path);
        return TEXT_FILE_ERR_WRITE;
    }
    // The old file is replaced only here, after a complete write; on any failure the temporary
    // file is deleted and the old file stays as it was.
    if (!MoveFileExW(w->temp_path, w->path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(w->temp_path);
        return TEXT_FILE_ERR_REPLACE;
    }
    return 0;
}
