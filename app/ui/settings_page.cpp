// The Settings page's choices, stored as they change.
#include "app/ui/settings_page.h"

#include <windows.h>

#include "app/core/app_names.h"
#include "app/core/phone_options.h"
#include "app/core/settings.h"
#include "app/ui/controls.h"

void dnd_mode_on_change(void)
{
    int32_t mode = SendMessageW(control_get(ID_DND_MODE_COMBO), CB_GETCURSEL, 0, 0) > 0;
    dnd_mode_set(mode);
    ini_write_int(L"Settings", L"DNDMode", mode);
}

// The two automatic check boxes have already changed their mark when the command comes.
void option_on_click(int32_t id)
{
    int32_t on = SendMessageW(control_get(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    ini_write_int(L"Settings", id == ID_CLOSE_TO_TRAY_CHECKBOX ? L"CloseToTray" : L"Log", on);
}
