// The data folder's choice and the rule that a path which does not fit is never formed.
#include "app/core/data_folder.h"

#include <string.h>
#include <wchar.h>

// Chooses the folder that holds the program's four files and forms their paths, refusing any path
// that would be cut. data_folder_choose tries the given, portable, application-data and program
// folders in turn, and each must pass data_folder_fits, which checks every file name listed here
// against DATA_FOLDER_UNITS; choice_take then copies a folder that has already passed.
static const wchar_t* const data_file_names[] = {data_file_settings, data_file_contacts,
                                                 data_file_history, data_file_log};

int32_t data_folder_fits(const wchar_t* folder)
{
    if (!folder || !folder[0])
        return 0;
    size_t length = wcslen(folder);
    // Each name is checked because they differ in length: a 246-character folder with
    // "\nuvphone.ini" needs 246 + 1 + 12 = 259 units and fits, while a 247-character folder needs
    // 260 and is refused.
    for (const wchar_t* name : data_file_names)
        if (length + 1 + wcslen(name) > DATA_FOLDER_UNITS - 1)
            return 0;
    return 1;
}

int32_t data_folder_program(const wchar_t* module_path, wchar_t* out, int32_t units)
{
    out[0] = 0;
    const wchar_t* slash = module_path ? wcsrchr(module_path, L'\\') : 0;
    if (!slash)
        return -1;
    // The folder ends just before the last backslash, so "C:\Nuv\nuv.exe" gives "C:\Nuv", 6
    // characters.
    size_t length = (size_t)(slash - module_path);
    if (units < 1 || length > (size_t)units - 1)
        return -1;
    memcpy(out, module_path, length * sizeof(wchar_t));
    out[length] = 0;
    return 0;
}

int32_t data_folder_path(const wchar_t* folder, const wchar_t* name, wchar_t* out,
                         int32_t units)
{
    if (units < 1)
        return -1;
    out[0] = 0;
    size_t folder_length = folder ? wcslen(folder) : 0;
    size_t name_length = name ? wcslen(name) : 0;
    // A null folder or name counts as empty, so the result can be a bare "\name".
    if (folder_length + 1 + name_length > (size_t)units - 1)
        return -1;
    if (folder_length)
        memcpy(out, folder, folder_length * sizeof(wchar_t));
    out[folder_length] = L'\\';
    if (name_length)
        memcpy(out + folder_length + 1, name, name_length * sizeof(wchar_t));
    out[folder_length + 1 + name_length] = 0;
    return 0;
}

static void choice_take(data_folder_choice* out, const wchar_t* folder, int32_t source)
{
    size_t length = wcslen(folder);  // the caller checked data_folder_fits
    memcpy(out->folder, folder, (length + 1) * sizeof(wchar_t));
    out->source = source;
}

void data_folder_choose(const data_folder_inputs* in, data_folder_choice* out)
{
    memset(out, 0, sizeof *out);
    out->source = DATA_FOLDER_NONE;
    if (in->given && in->given[0]) {
        if (!in->given_cut && data_folder_fits(in->given)) {
            choice_take(out, in->given, DATA_FOLDER_GIVEN);
            return;
        }
        // A refused given folder does not end the choice: the other sources are still tried, and
        // the flag lets the caller report the refusal.
        out->given_refused = 1;
    }
    int32_t program_fits = data_folder_fits(in->program_folder);
    if (program_fits && in->portable_ini_found) {
        choice_take(out, in->program_folder, DATA_FOLDER_PORTABLE);
        return;
    }
    if (in->appdata && in->appdata[0]) {
        wchar_t folder[DATA_FOLDER_UNITS];
        if (data_folder_path(in->appdata, data_folder_app_name, folder, DATA_FOLDER_UNITS) == 0
            && data_folder_fits(folder)) {
            choice_take(out, folder, DATA_FOLDER_APPDATA);
            return;
        }
    }
    if (program_fits)
        choice_take(out, in->program_folder, DATA_FOLDER_PROGRAM);
}
