// Start with Windows and the administrator's first-run defaults.
#include "app/core/autostart.h"

#include <windows.h>

#include "app/core/links.h"
#include "app/core/settings.h"

// Turning autostart off needs no path, because the Run value is deleted by its name. If the key
// cannot be opened there is nothing to delete, so returning early is enough.
void autostart_set_for(const wchar_t* path, int32_t on)
{
    if (!on) {
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, run_key, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
            return;
        RegDeleteValueW(key, run_value_name);
        RegCloseKey(key);
        return;
    }
    // Only a 0 from link_commands_form lets its run command be written. Any other result leaves an
    // existing Run value exactly as it was.
    link_commands commands;
    if (link_commands_form(path, &commands) == 0)
        reg_write_string(run_key, run_value_name, commands.run);
}

void autostart_set(int32_t on)
{
    wchar_t path[MAX_PATH];
    program_path_get(path);
    autostart_set_for(path, on);
}

// All four checks must hold. For example, a REG_SZ "1", a DWORD 0, or a QWORD holding 1 each give
// 0, so only an explicit 4-byte DWORD 1 turns a default on.
int32_t admin_default_acts(int32_t found, uint32_t type, uint32_t bytes, uint32_t value)
{
    return found && type == REG_DWORD && bytes == sizeof(uint32_t) && value == 1;
}

// Whether the machine-wide value `name` of the product's key acts.
static int32_t admin_default_read(const wchar_t* name)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, admin_defaults_key, 0, KEY_QUERY_VALUE, &key)
        != ERROR_SUCCESS)
        return 0;
    // value starts at 0 and bytes at 4, so a failed query still passes defined numbers to
    // admin_default_acts.
    DWORD type = 0, value = 0, bytes = sizeof value;
    LONG rc = RegQueryValueExW(key, name, NULL, &type, (BYTE*)&value, &bytes);
    RegCloseKey(key);
    return admin_default_acts(rc == ERROR_SUCCESS, type, bytes, value);
}

void first_run_defaults_apply_for(const wchar_t* path)
{
    // The Init flag is written even when no default acts. A user who later turns links or
    // autostart off is not overridden on the next start, and a default set afterwards is not seen
    // by this settings file.
    if (ini_read_int(L"Settings", L"LinksInit", 0) == 0) {
        if (admin_default_read(L"LinksDefault"))
            links_register(path, 1);
        ini_write_int(L"Settings", L"LinksInit", 1);
    }
    if (ini_read_int(L"Settings", L"AutostartInit", 0) == 0) {
        if (admin_default_read(L"AutostartDefault"))
            autostart_set_for(path, 1);
        ini_write_int(L"Settings", L"AutostartInit", 1);
    }
}

void first_run_defaults_apply(void)
{
    wchar_t path[MAX_PATH];
    program_path_get(path);
    first_run_defaults_apply_for(path);
}
