// The options of the command line: --data <folder>, --null-audio, --log, --tray and
// --url <link>, which must be the one last argument. Pure; any thread.
#pragma once

#include <stdint.h>

enum {
    COMMAND_LINE_FOLDER_UNITS = 260,  // the folder given with --data, NUL included
    COMMAND_LINE_LINK_UNITS = 520,    // the link given with --url, NUL included
    COMMAND_LINE_LINK_MAX = 512       // a longer link is no link
};

struct command_line {
    wchar_t data_folder[COMMAND_LINE_FOLDER_UNITS];  // empty when --data gave none
    int32_t data_folder_cut;  // the folder given was longer than 259 characters
    int32_t null_audio;
    int32_t log;
    int32_t tray;
    wchar_t link[COMMAND_LINE_LINK_UNITS];  // empty when there is no link
};

// Scans argv[1] to argv[argc - 1] (argv[0], the program, is skipped; argv may be null when
// argc is below 2) into a zero-filled *out. Options are compared exactly; anything else is
// passed over. --data takes the next argument whatever it is (the last one wins); --url ends
// the scan and gives a link only when exactly one argument of at most 512 characters
// follows it. Null arguments read as empty.
void command_line_scan(int32_t argc, const wchar_t* const* argv, command_line* out);
