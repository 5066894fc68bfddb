// The command-line scan: options compared exactly and case-sensitively, --url last.
#include "app/core/command_line.h"

#include <string.h>
#include <wchar.h>

static int32_t arg_is(const wchar_t* arg, const wchar_t* option)
{
    return arg && wcscmp(arg, option) == 0;
}

// Copies text into out (units, NUL included). Returns 1 when it had to be cut.
static int32_t text_copy_cut(const wchar_t* text, wchar_t* out, size_t units)
{
    size_t length = text ? wcslen(text) : 0;
    // One unit is kept for the NUL. A null text counts as length 0 and gives an empty out.
    int32_t cut = length > units - 1;
    if (cut)
        length = units - 1;
    if (length)
        memcpy(out, text, length * sizeof(wchar_t));
    out[length] = 0;
    return cut;
}

void command_line_scan(int32_t argc, const wchar_t* const* argv, command_line* out)
{
    memset(out, 0, sizeof *out);
    if (!argv || argc < 2)
        return;
    for (int32_t i = 1; i < argc; i++) {
        const wchar_t* arg = argv[i];
        // A --data that is the last argument has no value and is passed over. Otherwise the next
        // argument is consumed by i++ even when it starts with "--".
        if (arg_is(arg, L"--data") && i + 1 < argc) {
            out->data_folder_cut =
                text_copy_cut(argv[i + 1], out->data_folder, COMMAND_LINE_FOLDER_UNITS);
            i++;
        } else if (arg_is(arg, L"--null-audio")) {
            out->null_audio = 1;
        } else if (arg_is(arg, L"--log")) {
            out->log = 1;
        } else if (arg_is(arg, L"--tray")) {
            out->tray = 1;
        } else if (arg_is(arg, L"--url")) {
            // The test i + 2 == argc holds only when exactly one argument follows --url. The scan
            // returns either way, so nothing after --url is read as an option.
            const wchar_t* link = i + 2 == argc ? argv[i + 1] : 0;
            // A link of at most 512 characters fits the 520 units, so this copy is not cut.
            if (link && wcslen(link) <= COMMAND_LINE_LINK_MAX)
                text_copy_cut(link, out->link, COMMAND_LINE_LINK_UNITS);
            return;
        }
    }
}
