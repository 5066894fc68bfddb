// The choice of the data folder: the folder given with --data, the program's own folder for
// portable use (a nuvphone.ini beside the program), or "Nuv Phone" in the user's roaming
// application-data folder. A folder is used only when every file path formed in it fits.
// Pure; any thread.
#pragma once

#include <stdint.h>

enum {
    DATA_FOLDER_UNITS = 260  // every path of the data folder, NUL included
};

inline constexpr wchar_t data_folder_app_name[] = L"Nuv Phone";
inline constexpr wchar_t data_file_settings[] = L"nuvphone.ini";
inline constexpr wchar_t data_file_contacts[] = L"contacts.txt";
inline constexpr wchar_t data_file_history[] = L"history.txt";
inline constexpr wchar_t data_file_log[] = L"nuvphone.log";

enum data_folder_source {
    DATA_FOLDER_GIVEN = 0,     // --data
    DATA_FOLDER_PORTABLE = 1,  // the program's folder, which holds nuvphone.ini
    DATA_FOLDER_APPDATA = 2,   // "<roaming application data>\Nuv Phone"
    DATA_FOLDER_PROGRAM = 3,   // the program's folder, when the roaming folder is unknown
    DATA_FOLDER_NONE = -1      // no folder fits: nothing may be opened
};

struct data_folder_inputs {
    const wchar_t* given;           // --data; null or empty when none was given
    int32_t given_cut;              // the scan had to cut the given folder
    const wchar_t* program_folder;  // the program's folder; null when unknown or cut
    int32_t portable_ini_found;     // nuvphone.ini exists in the program's folder
    const wchar_t* appdata;         // the roaming application-data folder; null when unknown
};

struct data_folder_choice {
    wchar_t folder[DATA_FOLDER_UNITS];  // empty for DATA_FOLDER_NONE
    int32_t source;                     // data_folder_source
    int32_t given_refused;              // a --data folder was refused as too long
};

// 1 when folder is not empty and "<folder>\nuvphone.ini", "\contacts.txt", "\history.txt"
// and "\nuvphone.log" all fit in 259 characters; else 0.
int32_t data_folder_fits(const wchar_t* folder);

// The program's folder: module_path up to its last backslash, into out (units, NUL
// included). Returns 0, or -1 with out empty when there is no backslash or it does not fit.
int32_t data_folder_program(const wchar_t* module_path, wchar_t* out, int32_t units);

// Forms "<folder>\<name>" into out (units, NUL included). Returns 0, or -1 with out empty
// when it does not fit: a path is never cut.
int32_t data_folder_path(const wchar_t* folder, const wchar_t* name, wchar_t* out,
                         int32_t units);

// Chooses the data folder, in this order: the given folder when it fits (a given folder
// that was cut or does not fit is refused and flagged); the program's folder when it holds
// nuvphone.ini; "<appdata>\Nuv Phone"; the program's folder. Each only when it fits.
void data_folder_choose(const data_folder_inputs* in, data_folder_choice* out);
