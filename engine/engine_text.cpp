// Bounded text copies and the name-address parser that fills an event's number and name.
#include <string.h>

#include "engine/engine.h"
#include "engine/engine_text.h"

void engine_copy_bytes(char *dst, int size, const char *src, size_t n)
{
    if (!dst || size <= 0)
        return;
    if (n > (size_t)(size - 1))
        n = (size_t)(size - 1);
    if (n)
        memcpy(dst, src, n);
    dst[n] = 0;
}

void engine_copy_text(char *dst, int size, const char *src)
{
    engine_copy_bytes(dst, size, src, src ? strlen(src) : 0);
}

// The end of a quoted string that opens at q: its closing quote (a backslash quotes the next
// byte), or the text's end when it is never closed.
static const char *quoted_end(const char *q)
{
    const char *p = q + 1;
    while (*p && *p != '"') {
        if (*p == '\\' && p[1])
            p++;
        p++;
    }
    return p;
}

int engine_parse_name_addr(const char *text, char *name, char *number)
{
    name[0] = 0;
    number[0] = 0;
    if (!text)
        return 0;

    // The URI is what the angle brackets hold; a "<" inside the quoted display name belongs
    // to the name, and a quote that is never closed is an ordinary byte. Without brackets
    // the URI is the text after the display name (the whole text when there is none).
    const char *uri = text;
    const char *uri_end = nullptr;
    const char *name_start = nullptr, *name_end = nullptr;
    for (const char *p = text; *p; p++) {
        if (*p == '"') {
            const char *q = quoted_end(p);
            if (!*q)
                continue;
            if (!name_start) {
                name_start = p + 1;
                name_end = q;
            }
            uri = q + 1;
            p = q;
        } else if (*p == '<') {
            uri = p + 1;
            uri_end = strchr(uri, '>');
            break;
        }
    }
    if (name_start)
        engine_copy_bytes(name, 128, name_start, (size_t)(name_end - name_start));
    if (!uri_end)
        uri_end = uri + strlen(uri);
    while (uri < uri_end && (*uri == ' ' || *uri == '\t'))
        uri++;

    size_t skip = 0;
    if (uri_end - uri >= 4 && strncmp(uri, "sip:", 4) == 0)
        skip = 4;
    else if (uri_end - uri >= 5 && strncmp(uri, "sips:", 5) == 0)
        skip = 5;
    if (!skip) {
        // A bare number, or a URI of another scheme: taken whole.
        engine_copy_bytes(number, 256, uri, (size_t)(uri_end - uri));
        return (int)strlen(number);
    }
    // The user part when an "@" ends it before any other delimiter, else host and port.
    // Both scans stop at the URI's ">" or the text's end.
    const char *part = uri + skip;
    size_t user_end = strcspn(part, "@:;>");
    if (part[user_end] == '@')
        engine_copy_bytes(number, 256, part, user_end);
    else
        engine_copy_bytes(number, 256, part, strcspn(part, ";>"));
    return (int)strlen(number);
}
