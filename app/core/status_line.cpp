// The status line's text.
#include "app/core/status_line.h"

#include "app/core/text_utf.h"

static struct {
    wchar_t text[STATUS_TEXT_UNITS];
} status_line;

void status_line_set(const wchar_t* text)
{
    text_copy(text, -1, status_line.text, STATUS_TEXT_UNITS);
}

const wchar_t* status_line_text(void)
{
    return status_line.text;
}
