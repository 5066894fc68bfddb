// Fuzzes command_line_scan and the data-folder choice: the input, split at NUL bytes, is the
// argument vector (each byte one character, so every option can be spelt); the scanned
// folder then meets the choice with a fixed program and roaming folder. The scan's texts must
// stay within their buffers and a chosen folder must fit.

#include "app/core/command_line.h"
#include "app/core/data_folder.h"

#include <stdlib.h>
#include <string.h>
#include <vector>
#include <wchar.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::vector<wchar_t>> args(1);
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back((wchar_t)data[i]);
    }
    std::vector<const wchar_t*> argv;
    argv.push_back(L"nuvphone.exe");
    for (std::vector<wchar_t>& a : args) {
        a.push_back(0);
        argv.push_back(a.data());
    }
    command_line* out = (command_line*)malloc(sizeof(command_line));
    command_line_scan((int32_t)argv.size(), argv.data(), out);
    if (wcsnlen(out->data_folder, COMMAND_LINE_FOLDER_UNITS) >= COMMAND_LINE_FOLDER_UNITS
        || wcsnlen(out->link, COMMAND_LINE_LINK_UNITS) > COMMAND_LINE_LINK_MAX)
        abort();

    data_folder_inputs in = {};
    in.given = out->data_folder;
    in.given_cut = out->data_folder_cut;
    in.program_folder = size % 2 ? L"C:\\Apps\\Nuv" : nullptr;
    in.portable_ini_found = size % 3 == 0;
    in.appdata = size % 5 ? L"C:\\Users\\anna\\AppData\\Roaming" : nullptr;
    data_folder_choice choice;
    data_folder_choose(&in, &choice);
    if (choice.source == DATA_FOLDER_NONE ? choice.folder[0] != 0
                                          : !data_folder_fits(choice.folder))
        abort();
    free(out);
    return 0;
}
