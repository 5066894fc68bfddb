// The status line's text.
#include "app/core/status_line.h"

#include "app/core/text_utf.h"

static struct {
    wchar_t text[STATUS_TEXT_UNITS];
    int32_t kind;
    // until is 0 for a note set by status_line_set, so any offer takes over from it.
    uint64_t until;  // when the message's time runs out, on the clock of its offer
} status_line;

int32_t status_line_takes(int32_t shown_kind, int64_t shown_ms_left, int32_t kind)
{
    return !(kind == STATUS_PROGRESS && shown_kind == STATUS_WARNING && shown_ms_left > 0);
}

int32_t status_line_offer(const wchar_t* text, int32_t kind, int32_t duration_ms, uint64_t now_ms)
{
    // The unsigned times are compared before subtracting, so a past deadline gives 0 and not a
    // wrapped value; e.g. until 12000 at now 5000 leaves 7000, and a progress offer is then
    // refused.
    const int64_t left = status_line.text[0] && status_line.until > now_ms
                             ? (int64_t)(status_line.until - now_ms)
                             : 0;
    if (!status_line_takes(status_line.kind, left, kind))
        return 0;
    text_copy(text, -1, status_line.text, STATUS_TEXT_UNITS);
    status_line.kind = kind;
    // A duration of 0 or less ends the message's time at once, so even progress may replace it.
    status_line.until = now_ms + (uint64_t)(duration_ms > 0 ? duration_ms : 0);
    return 1;
}

void status_line_set(const wchar_t* text)
{
    text_copy(text, -1, status_line.text, STATUS_TEXT_UNITS);
    status_line.kind = STATUS_NOTE;
    status_line.until = 0;
}

const wchar_t* status_line_text(void)
{
    return status_line.text;
}
