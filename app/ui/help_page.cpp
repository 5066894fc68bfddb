// The Help page's commands.
#include "app/ui/help_page.h"

#include <shellapi.h>

#include "app/core/app_names.h"
#include "app/core/settings.h"
#include "app/core/status_line.h"
#include "app/core/text_utf.h"
#include "app/ui/controls.h"
#include "app/ui/pages.h"
#include "app/ui/timers.h"
#include "numbers/phone_number.h"

inline constexpr wchar_t text_support_ready[] = L"Press Call to ring Halvoro support.";

enum { SUPPORT_UTF8_BYTES = 64 };

// The support number into the dial box, ready for the user to press Call.
void call_support_on_click(void)
{
    char utf8[SUPPORT_UTF8_BYTES];
    char canonical[PHONE_NUMBER_SIZE];
    // The support number goes through UTF-8 to be normalized; when normalizing gives 0 or less,
    // the click does nothing at all, with no page switch or status message.
    text_to_utf8(support_number, utf8, SUPPORT_UTF8_BYTES);
    if (phone_number_normalize(utf8, canonical, PHONE_NUMBER_SIZE) <= 0)
        return;
    wchar_t number[PHONE_NUMBER_SIZE];
    text_from_utf8(canonical, -1, number, PHONE_NUMBER_SIZE);
    page_switch(PAGE_DIAL);
    HWND dial_box = control_get(ID_DIAL_BOX);
    SetWindowTextW(dial_box, number);
    // Both ends of the selection at the text's length leave the caret after the last character, so
    // typing continues the number.
    int32_t length = GetWindowTextLengthW(dial_box);
    SendMessageW(dial_box, EM_SETSEL, (WPARAM)length, (LPARAM)length);
    status_show(text_support_ready, STATUS_MS);
}

void shell_open(HWND window, const wchar_t* target)
{
    // A failed open is not reported to the user.
    ShellExecuteW(window, L"open", target, NULL, NULL, SW_SHOWNORMAL);
}
