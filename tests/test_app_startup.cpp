// The program's window-free decisions as tables: the command line, the data folder and its
// path-fit rule, the hand-over check, a second start's next step, the scaling rule, the DPI steps and fonts, and the
// keyboard rules.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/core/app_names.h"
#include "app/core/command_line.h"
#include "app/core/data_folder.h"
#include "app/core/handover.h"
#include "app/core/keyboard_rules.h"
#include "app/core/ui_metrics.h"

namespace {

// One row of the command-line table: the arguments after the program path, then the value every
// output field of command_line is expected to hold after the scan; the int fields expect 0 or 1.
struct ScanCase {
    const char* why;
    std::vector<std::wstring> args;  // after the program's own path
    std::wstring data_folder;
    // data_folder_cut is expected to be 1 only in the row whose folder is longer than 259
    // characters and comes back shortened.
    int data_folder_cut, null_audio, log, tray;
    std::wstring link;
};

// Puts a fixed program path in front of the arguments, because the scan treats element 0 as the
// program and not as an option. The argv pointers point into the caller's strings, which live
// until scan returns.
command_line scan(const std::vector<std::wstring>& args)
{
    std::vector<const wchar_t*> argv = {L"C:\\Program Files\\Nuv Phone\\nuvphone.exe"};
    for (const std::wstring& a : args)
        argv.push_back(a.c_str());
    command_line out;
    memset(&out, 0x5A, sizeof out);  // the scan must clear what it does not set
    // The vector's size is cast to the scan's int32_t count, and the argv array stays valid only
    // for the length of this call.
    command_line_scan((int32_t)argv.size(), argv.data(), &out);
    return out;
}

TEST(CommandLine, ScanTable)
{
    // "tel:" is 4 characters and 508 digits follow, so 512 in all: the longest link the table
    // accepts. The 513-character row appends one more digit to this string.
    const std::wstring link512 = L"tel:" + std::wstring(508, L'1');
    // 3 + 300 = 303 characters, past the 259 limit, so the row expects the first 259 characters
    // with data_folder_cut set.
    const std::wstring long_folder = L"C:\\" + std::wstring(300, L'd');
    // The rows set these rules. A value after --data is taken even when it looks like an option,
    // and a later --data replaces an earlier one. --url ends the scan, and its link counts only if
    // it is the very last argument and is 1 to 512 characters long. Flags seen before --url are
    // kept.
    const ScanCase cases[] = {
        {"no options", {}, L"", 0, 0, 0, 0, L""},
        {"all flags", {L"--null-audio", L"--log", L"--tray"}, L"", 0, 1, 1, 1, L""},
        {"folder then log", {L"--data", L"D:\\nuv", L"--log"}, L"D:\\nuv", 0, 0, 1, 0, L""},
        {"--data last is ignored", {L"--log", L"--data"}, L"", 0, 0, 1, 0, L""},
        {"the value is taken whatever it looks like", {L"--data", L"--tray"}, L"--tray", 0, 0, 0, 0, L""},
        {"a second --data replaces the first", {L"--data", L"A", L"--data", L"B"}, L"B", 0, 0, 0, 0, L""},
        {"a folder past 259 characters is cut and flagged", {L"--data", long_folder},
         long_folder.substr(0, 259), 1, 0, 0, 0, L""},
        {"options are case-sensitive", {L"--DATA", L"x", L"--Tray", L"--LOG"}, L"", 0, 0, 0, 0, L""},
        {"the link as the last argument", {L"--tray", L"--url", L"tel:+15550100"}, L"", 0, 0, 0, 1,
         L"tel:+15550100"},
        {"a link followed by --tray is no link, and the scan ended", {L"--url", L"tel:1", L"--tray"},
         L"", 0, 0, 0, 0, L""},
        {"--url ends the scan", {L"--url", L"tel:1", L"--null-audio"}, L"", 0, 0, 0, 0, L""},
        {"--url without a link", {L"--log", L"--url"}, L"", 0, 0, 1, 0, L""},
        {"512 characters is the longest link", {L"--url", link512}, L"", 0, 0, 0, 0, link512},
        {"513 characters is no link", {L"--url", link512 + L"2"}, L"", 0, 0, 0, 0, L""},
        {"an empty link is no link", {L"--url", L""}, L"", 0, 0, 0, 0, L""},
        {"other words are passed over", {L"tel:1", L"-tray", L"--null-audio"}, L"", 0, 1, 0, 0, L""},
    };
    // SCOPED_TRACE adds the row's why to any failure inside this loop body, so a failing check
    // names its row.
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.why);
        command_line out = scan(c.args);
        EXPECT_EQ(c.data_folder, out.data_folder);
        EXPECT_EQ(c.data_folder_cut, out.data_folder_cut);
        EXPECT_EQ(c.null_audio, out.null_audio);
        EXPECT_EQ(c.log, out.log);
        EXPECT_EQ(c.tray, out.tray);
        EXPECT_EQ(c.link, out.link);
    }
}

// With argc 0 and a null argv, the scan must still clear the output it was given, which was filled
// with 0x5A: an empty folder, an empty link and no tray flag.
TEST(CommandLine, NoArgumentVector)
{
    command_line out;
    memset(&out, 0x5A, sizeof out);
    command_line_scan(0, nullptr, &out);
    EXPECT_EQ(0, out.data_folder[0]);
    EXPECT_EQ(0, out.link[0]);
    EXPECT_EQ(0, out.tray);
    // Null entries in argv (index 1 and the last) must be passed over and not read. The --log
    // between them still counts. Only log is checked, because out is not filled again after the
    // first scan.
    const wchar_t* null_args[] = {L"x.exe", nullptr, L"--log", nullptr};
    command_line_scan(4, null_args, &out);
    EXPECT_EQ(1, out.log);
}

// The scan fed by the shell's own splitting of whole command lines, quoting included.
TEST(CommandLine, RealCommandLines)
{
    // Each row is a whole command line, with the folder and link expected once CommandLineToArgvW
    // has split it. Quoted spaces stay inside one argument. A word after the link voids the link.
    // A folder ending in a backslash that is not followed by a quote keeps that backslash.
    struct {
        const wchar_t* line;
        const wchar_t* folder;
        const wchar_t* link;
    } cases[] = {
        {L"\"C:\\Nuv Phone\\nuvphone.exe\" --data \"C:\\My Data\" --url \"tel:+1 555 0100\"",
         L"C:\\My Data", L"tel:+1 555 0100"},
        {L"nuvphone.exe --url \"sip:anna@example.com\" extra", L"", L""},
        {L"nuvphone.exe --data C:\\a\\ --url tel:1", L"C:\\a\\", L"tel:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line);
        int argc = 0;
        // CommandLineToArgvW allocates the array with LocalAlloc, so it is released with LocalFree
        // after each row. Element 0 is the program path, which the scan skips.
        wchar_t** argv = CommandLineToArgvW(c.line, &argc);
        // ASSERT_NE leaves the test on a null array, so LocalFree is never reached with null.
        ASSERT_NE(nullptr, argv);
        command_line out;
        // out is not filled first here, so leftover stack contents also test that the scan sets
        // every field it is checked on.
        command_line_scan(argc, argv, &out);
        EXPECT_STREQ(c.folder, out.data_folder);
        EXPECT_STREQ(c.link, out.link);
        LocalFree(argv);
    }
}

// One row for data_folder_choose: the given folder and its cut flag, the program folder, whether
// portable_ini_found is set, and the roaming folder. Then the expected source, the chosen folder
// and whether the given folder was refused.
struct FolderCase {
    const char* why;
    std::wstring given;
    int given_cut;
    std::wstring program;  // empty: unknown
    int portable;
    std::wstring appdata;  // empty: unknown
    int source;
    std::wstring folder;
    int refused;
};

TEST(DataFolder, ChoiceTable)
{
    const std::wstring fits = L"C:\\" + std::wstring(243, L'f');     // 246: + "\contacts.txt" = 259
    // This is one character more than fits, so joined with "\contacts.txt" it reaches 260
    // characters and the rows refuse it.
    const std::wstring too_long = L"C:\\" + std::wstring(244, L'f'); // 247
    const std::wstring appdata = L"C:\\Users\\anna\\AppData\\Roaming";
    const std::wstring appdata_long = L"C:\\" + std::wstring(234, L'r');  // + "\Nuv Phone" = 247
    const std::wstring prog = L"C:\\Apps\\Nuv";
    // The rows fix the order of choice. A given folder that fits wins even when the portable flag
    // is set. Otherwise the program folder is used if the portable flag is set, then appdata plus
    // "\Nuv Phone", then the program folder. A program folder that does not fit is never chosen,
    // which leaves DATA_FOLDER_NONE with an empty folder. An empty given string counts as no
    // folder and is not refused.
    const FolderCase cases[] = {
        {"the given folder", L"D:\\data", 0, prog, 1, appdata, DATA_FOLDER_GIVEN, L"D:\\data", 0},
        {"246 characters still fit", fits, 0, prog, 0, appdata, DATA_FOLDER_GIVEN, fits, 0},
        {"247 characters are refused", too_long, 0, prog, 0, appdata, DATA_FOLDER_APPDATA,
         appdata + L"\\Nuv Phone", 1},
        {"a cut folder is refused", L"D:\\cut", 1, prog, 0, appdata, DATA_FOLDER_APPDATA,
         appdata + L"\\Nuv Phone", 1},
        {"a refused folder falls back to portable use", too_long, 0, prog, 1, appdata,
         DATA_FOLDER_PORTABLE, prog, 1},
        {"an empty folder is no folder", L"", 0, prog, 0, appdata, DATA_FOLDER_APPDATA,
         appdata + L"\\Nuv Phone", 0},
        {"nuvphone.ini beside the program", L"", 0, prog, 1, appdata, DATA_FOLDER_PORTABLE, prog, 0},
        {"no roaming folder: the program's", L"", 0, prog, 0, L"", DATA_FOLDER_PROGRAM, prog, 0},
        {"a roaming folder too long: the program's", L"", 0, prog, 0, appdata_long,
         DATA_FOLDER_PROGRAM, prog, 0},
        {"a program folder too long is never used", L"", 0, too_long, 1, L"", DATA_FOLDER_NONE,
         L"", 0},
        {"nothing known", L"", 0, L"", 0, L"", DATA_FOLDER_NONE, L"", 0},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.why);
        // "= {}" zeroes every field of data_folder_inputs, including any the loop does not set.
        data_folder_inputs in = {};
        in.given = c.given.c_str();
        in.given_cut = c.given_cut;
        // An empty string in the table stands for an unknown folder and is passed as a null
        // pointer, not as "".
        in.program_folder = c.program.empty() ? nullptr : c.program.c_str();
        in.portable_ini_found = c.portable;
        in.appdata = c.appdata.empty() ? nullptr : c.appdata.c_str();
        data_folder_choice out;
        data_folder_choose(&in, &out);
        EXPECT_EQ(c.source, out.source);
        EXPECT_EQ(c.folder, out.folder);
        EXPECT_EQ(c.refused, out.given_refused);
    }
}

// data_folder_path joins the folder, a backslash and the file name. When the result and its NUL do
// not fit, it returns -1 and leaves an empty string, never a shortened path.
TEST(DataFolder, PathsAreNeverCut)
{
    wchar_t out[DATA_FOLDER_UNITS];
    // A 246-character folder plus "\contacts.txt" (13 characters) gives 259 characters, the
    // longest path the test accepts.
    const std::wstring folder = L"C:\\" + std::wstring(243, L'f');
    EXPECT_EQ(0, data_folder_path(folder.c_str(), L"contacts.txt", out, DATA_FOLDER_UNITS));
    EXPECT_EQ(259u, wcslen(out));
    EXPECT_EQ(folder + L"\\contacts.txt", out);
    // One more character makes 260, so the call must fail and must also clear out, which held the
    // 259-character path from the line above.
    EXPECT_EQ(-1, data_folder_path((folder + L"g").c_str(), L"contacts.txt", out, DATA_FOLDER_UNITS));
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ(-1, data_folder_path(L"C:", L"x", out, 4));  // "C:\x" needs 5 units
    // Five units hold the four characters of "C:\x" and the NUL.
    EXPECT_EQ(0, data_folder_path(L"C:", L"x", out, 5));

    // data_folder_fits uses the same limit as the choice table: 246 characters fit and 247 do not.
    // Empty strings and null are never accepted.
    EXPECT_EQ(1, data_folder_fits(folder.c_str()));
    EXPECT_EQ(0, data_folder_fits((folder + L"g").c_str()));
    EXPECT_EQ(0, data_folder_fits(L""));
    EXPECT_EQ(0, data_folder_fits(nullptr));

    // data_folder_program keeps the text before the last backslash, without that backslash. A bare
    // file name with no backslash gives -1.
    EXPECT_EQ(0, data_folder_program(L"C:\\Apps\\Nuv\\nuvphone.exe", out, DATA_FOLDER_UNITS));
    EXPECT_STREQ(L"C:\\Apps\\Nuv", out);
    EXPECT_EQ(-1, data_folder_program(L"nuvphone.exe", out, DATA_FOLDER_UNITS));
    // "C:\Apps" is 7 characters and needs 8 units with its NUL, so a 7-unit buffer gives -1 and an
    // emptied output, which the next line checks.
    EXPECT_EQ(-1, data_folder_program(L"C:\\Apps\\nuvphone.exe", out, 7));
    EXPECT_EQ(0, out[0]);
}

struct HandoverCase {
    const char* why;
    uint64_t tag;
    std::vector<unsigned char> bytes;
    // When set, the record gets a null data pointer instead of the row's bytes, while its size
    // stays nonzero.
    bool null_data;
    uint32_t size;  // cbData; may lie about the bytes only where it is refused first
    int expected;
};

// Copies the characters' bytes and, when terminator is true, leaves two zero bytes at the end. The
// doubling assumes the 2-byte wchar_t of Windows. For example, "tel:1" without a terminator is 10
// bytes.
std::vector<unsigned char> utf16_bytes(const std::wstring& text, bool terminator = true)
{
    std::vector<unsigned char> bytes((text.size() + (terminator ? 1 : 0)) * 2, 0);
    memcpy(bytes.data(), text.c_str(), text.size() * 2);
    return bytes;
}

TEST(Handover, CheckTable)
{
    // "tel:+15550100" is 13 characters, plus the NUL that makes 14 units, or 28 bytes.
    const auto good = utf16_bytes(L"tel:+15550100");
    // 513 characters plus the NUL are 514 units, or 1028 bytes: the largest size the table
    // accepts. 1030 bytes is refused.
    const auto longest = utf16_bytes(std::wstring(513, L'9'));
    // "tel:12" with its NUL is 7 units, or 14 bytes. Bytes 4 and 5 are the third unit, which
    // becomes a NUL inside the text.
    auto middle_nul = utf16_bytes(L"tel:12");
    middle_nul[4] = middle_nul[5] = 0;
    // Byte 12 is the low byte of the final unit, so the text no longer ends in a zero unit even
    // though it holds a NUL.
    middle_nul[middle_nul.size() - 2] = 'x';
    // The zero bytes back every refused size row, so sizes up to 1100 point at readable memory.
    // The huge size must be refused on its size alone.
    std::vector<unsigned char> big(1100, 0);
    // The rows set these rules. The tag must match as a full 64-bit value, so a set high bit is
    // refused. Sizes must be even and from 2 to 1028 bytes. The last UTF-16 unit must be zero in
    // both bytes. A null data pointer is reported on its own.
    const HandoverCase cases[] = {
        {"a good link", HANDOVER_TAG, good, false, (uint32_t)good.size(), HANDOVER_OK},
        {"the empty text", HANDOVER_TAG, {0, 0}, false, 2, HANDOVER_OK},
        {"513 characters and the NUL: 1028 bytes", HANDOVER_TAG, longest, false, 1028, HANDOVER_OK},
        {"1030 bytes", HANDOVER_TAG, big, false, 1030, HANDOVER_BAD_SIZE},
        {"an odd size", HANDOVER_TAG, big, false, 7, HANDOVER_BAD_SIZE},
        {"no bytes", HANDOVER_TAG, big, false, 0, HANDOVER_BAD_SIZE},
        {"one byte", HANDOVER_TAG, big, false, 1, HANDOVER_BAD_SIZE},
        {"a huge size", HANDOVER_TAG, big, false, 0xFFFFFFFEu, HANDOVER_BAD_SIZE},
        {"another tag", 0x4E555656u, good, false, (uint32_t)good.size(), HANDOVER_BAD_TAG},
        {"the tag in the low half only", 0x100000000ull | HANDOVER_TAG, good, false,
         (uint32_t)good.size(), HANDOVER_BAD_TAG},
        {"no data", HANDOVER_TAG, good, true, (uint32_t)good.size(), HANDOVER_NO_DATA},
        {"no terminator", HANDOVER_TAG, utf16_bytes(L"tel:1", false), false, 10, HANDOVER_NO_TERMINATOR},
        {"a NUL inside but not last", HANDOVER_TAG, middle_nul, false, (uint32_t)middle_nul.size(),
         HANDOVER_NO_TERMINATOR},
        {"only the high byte of the last unit is 0", HANDOVER_TAG, {'1', 0, '2', 0}, false, 4,
         HANDOVER_NO_TERMINATOR},
    };
    for (const HandoverCase& c : cases) {
        SCOPED_TRACE(c.why);
        // The initialiser order is tag, byte count, data pointer.
        handover_record record = {c.tag, c.size, c.null_data ? nullptr : c.bytes.data()};
        // The 0xEE fill means a passing row shows that the check really copied the bytes into the
        // buffer.
        std::vector<unsigned char> copy(HANDOVER_BYTES_MAX, 0xEE);
        EXPECT_EQ(c.expected, handover_check(&record, copy.data()));
        if (c.expected == HANDOVER_OK) {
            // Only an accepted record is copied, and only its first size bytes are compared.
            EXPECT_EQ(0, memcmp(copy.data(), c.bytes.data(), c.size));
        }
    }
    std::vector<unsigned char> copy(HANDOVER_BYTES_MAX);
    EXPECT_EQ(HANDOVER_NO_RECORD, handover_check(nullptr, copy.data()));
}

// What a second start sees on one look, each field 0 or 1, and the step second_start_decide is
// expected to return for it.
struct SecondStartCase {
    const char* why;
    int32_t mutex_ours, window_found, window_closing, hand_over_failed, deadline_passed, has_link,
        tray;
    int32_t expected;
};

TEST(Handover, SecondStartDecisionTable)
{
    // The rows set these rules. An owned mutex gives SECOND_START_FIRST whatever else is seen. A
    // found window that is not closing, with no failed hand-over, gets the link if there is one.
    // Otherwise it is shown, or under --tray nothing is done. This holds even past the deadline
    // when there is a link. A closing window, no window or a failed hand-over gives
    // SECOND_START_WAIT, which turns into SECOND_START_GIVE_UP once the deadline has passed.
    const SecondStartCase cases[] = {
        {"a live first window takes the link", 0, 1, 0, 0, 0, 1, 0, SECOND_START_SEND_LINK},
        {"a link also under --tray", 0, 1, 0, 0, 0, 1, 1, SECOND_START_SEND_LINK},
        {"no link: the first window is shown", 0, 1, 0, 0, 0, 0, 0, SECOND_START_SHOW},
        {"--tray without a link does nothing", 0, 1, 0, 0, 0, 0, 1, SECOND_START_END},
        {"regression: a live first that did not take the link is asked again after a wait", 0,
         1, 0, 1, 0, 1, 0, SECOND_START_WAIT},
        {"a live first after a show that failed is shown again after a wait", 0, 1, 0, 1, 0, 0,
         0, SECOND_START_WAIT},
        {"regression: a live first still not taking the link at the deadline: told", 0, 1, 0,
         1, 1, 1, 0, SECOND_START_GIVE_UP},
        {"a show still failing at the deadline: told", 0, 1, 0, 1, 1, 0, 0,
         SECOND_START_GIVE_UP},
        {"a failed hand-over, then the mutex is ours", 1, 0, 0, 1, 0, 1, 0, SECOND_START_FIRST},
        {"regression: a window shutting down gets no link", 0, 1, 1, 0, 0, 1, 0, SECOND_START_WAIT},
        {"regression: a window shutting down is not shown", 0, 1, 1, 0, 0, 0, 0, SECOND_START_WAIT},
        {"regression: no window yet or any more: wait for the mutex", 0, 0, 0, 0, 0, 1, 0,
         SECOND_START_WAIT},
        {"the window began its shut-down while the link went", 0, 1, 1, 1, 0, 1, 0,
         SECOND_START_WAIT},
        {"the window went while it was shown", 0, 0, 0, 1, 0, 0, 0, SECOND_START_WAIT},
        {"the mutex was given up: start as the first", 1, 0, 0, 0, 0, 1, 0, SECOND_START_FIRST},
        {"given up with --tray", 1, 0, 0, 0, 0, 0, 1, SECOND_START_FIRST},
        {"given up at the deadline still counts", 1, 0, 0, 0, 1, 0, 0, SECOND_START_FIRST},
        {"given up while the closing window is still found", 1, 1, 1, 0, 0, 0, 0,
         SECOND_START_FIRST},
        {"still shutting down at the deadline", 0, 1, 1, 0, 1, 0, 0, SECOND_START_GIVE_UP},
        {"no window at the deadline", 0, 0, 0, 0, 1, 1, 0, SECOND_START_GIVE_UP},
        {"no window at the deadline under --tray is told too", 0, 0, 0, 0, 1, 0, 1,
         SECOND_START_GIVE_UP},
        {"a live window at the deadline still gets the link", 0, 1, 0, 0, 1, 1, 0,
         SECOND_START_SEND_LINK},
    };
    for (const SecondStartCase& c : cases) {
        SCOPED_TRACE(c.why);
        // Positional initialiser: the table's columns must keep the field order of
        // second_start_look.
        const second_start_look look = {c.mutex_ours,      c.window_found,    c.window_closing,
                                        c.hand_over_failed, c.deadline_passed, c.has_link,
                                        c.tray};
        EXPECT_EQ(c.expected, second_start_decide(&look));
    }
}

// ui_scale_at scales a 96-DPI value to dpi and rounds halves away from zero. For example, 11 at
// 120 is 13.75, which becomes 14, and 9 at 144 is 13.5, which becomes 14. The sweep below uses
// ASSERT, so the 1701 × 8 comparisons stop at the first mismatch.
TEST(UiMetrics, ScalingRule)
{
    struct {
        int32_t v, dpi, expected;
    } cases[] = {
        {340, 120, 425}, {588, 120, 735}, {340, 144, 510}, {588, 144, 882},
        {11, 120, 14},   // 13.75 rounds up
        {9, 144, 14},    // 13.5 rounds away from zero
        {-9, 144, -14},  // and so does -13.5
        {9, 120, 11},    {41, 120, 51}, {58, 120, 73}, {13, 96, 13}, {0, 240, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ui_scale_at(c.v, c.dpi)) << c.v << " at " << c.dpi;
    // The rule is the platform's MulDiv, over the numbers the layout uses.
    for (int32_t dpi : {96, 110, 120, 144, 168, 192, 240, 288})
        for (int32_t v = -700; v <= 1000; v++)
            ASSERT_EQ(MulDiv(v, dpi, 96), ui_scale_at(v, dpi)) << v << " at " << dpi;
}

// ui_dpi_from_screen returns the screen DPI but raises anything below 96, including 0 and 72, to
// 96. The logo IDs move in three steps: below 120, from 120 to 167, and 168 and above.
TEST(UiMetrics, DpiStepsAndLogos)
{
    struct {
        int32_t screen, dpi, small_id, large_id;
    } cases[] = {
        {72, 96, 211, 221},   {0, 96, 211, 221},    {96, 96, 211, 221},  {119, 119, 211, 221},
        {120, 120, 212, 222}, {144, 144, 212, 222}, {167, 167, 212, 222}, {168, 168, 213, 223},
        {192, 192, 213, 223}, {288, 288, 213, 223},
    };
    for (const auto& c : cases) {
        int32_t dpi = ui_dpi_from_screen(c.screen);
        EXPECT_EQ(c.dpi, dpi);
        // Both outputs start at 0, so an output the function does not write fails the check.
        int32_t small_id = 0, large_id = 0;
        ui_logo_resources(dpi, &small_id, &large_id);
        EXPECT_EQ(c.small_id, small_id) << c.screen;
        EXPECT_EQ(c.large_id, large_id) << c.screen;
    }
}

// The table is indexed by font id, so its order must follow ids 0 to FONT_COUNT-1. The expected
// heights are the 96-DPI height scaled by the rule above, for example 13 at 144 is 19.5, which
// becomes 20. ui_font_height_at returns them negated.
TEST(UiMetrics, TwelveFontHeights)
{
    struct {
        const char* name;
        int32_t weight, at96, at120, at144;
    } fonts[FONT_COUNT] = {
        {"font_text", 400, 13, 16, 20},       {"font_bold", 700, 13, 16, 20},
        {"font_small", 400, 11, 14, 17},      {"font_small_bold", 700, 11, 14, 17},
        {"font_title", 700, 17, 21, 26},      {"font_heading", 700, 22, 28, 33},
        {"font_large", 700, 30, 38, 45},      {"font_dial", 400, 24, 30, 36},
        {"font_key_digit", 600, 23, 29, 35},  {"font_key_letters", 400, 9, 11, 14},
        {"font_timer", 300, 28, 35, 42},      {"font_avatar", 900, 30, 38, 45},
    };
    for (int32_t id = 0; id < FONT_COUNT; id++) {
        const ui_font_info* font = ui_font_info_get(id);
        ASSERT_NE(nullptr, font);
        EXPECT_STREQ(fonts[id].name, font->name);
        EXPECT_EQ(fonts[id].weight, font->weight) << font->name;
        EXPECT_EQ(-fonts[id].at96, ui_font_height_at(id, 96)) << font->name;
        EXPECT_EQ(-fonts[id].at120, ui_font_height_at(id, 120)) << font->name;
        EXPECT_EQ(-fonts[id].at144, ui_font_height_at(id, 144)) << font->name;
    }
    // An id outside 0 to FONT_COUNT-1 gives no font info and a height of 0, rather than reading
    // past the font table.
    EXPECT_EQ(nullptr, ui_font_info_get(FONT_COUNT));
    EXPECT_EQ(nullptr, ui_font_info_get(-1));
    EXPECT_EQ(0, ui_font_height_at(FONT_COUNT, 96));
}

// One input for keyboard_rule_decide (message kind, key code, target window, focus, call state and
// page) and the expected outcome.
struct KeyCase {
    const char* why;
    int message;
    uint32_t code;
    int target, focus, call_state, page;
    int expected;
};

// Short aliases for the header's constants, so that each table row fits on a line or two.
enum { DOWN = KEY_MESSAGE_KEY_DOWN, CHAR = KEY_MESSAGE_CHAR, SYS = KEY_MESSAGE_SYS_CHAR,
       OTHER_MSG = KEY_MESSAGE_OTHER };
enum { MAIN = KEY_TARGET_OTHER, TOAST = KEY_TARGET_TOAST, TOAST_CHILD = KEY_TARGET_TOAST_CHILD };
enum { ELSEWHERE = KEY_FOCUS_OTHER, DIAL_BOX = KEY_FOCUS_DIAL_BOX,
       TRANSFER = KEY_FOCUS_TRANSFER_EDIT, CONTACT = KEY_FOCUS_CONTACT_EDIT };

TEST(KeyboardRules, DecisionTable)
{
    // 0x09 is the Windows virtual-key code for Tab, which has no KEY_CODE constant here.
    const uint32_t esc = KEY_CODE_ESCAPE, enter = KEY_CODE_RETURN, tab = 0x09;
    // Enter takes this order: ringing answers first, then dial-box focus dials even under the
    // sign-in page, then the sign-in page, the contact form while idle, and the transfer edit. A
    // key-down aimed at the pop-up skips everything, and one aimed at its child skips only the
    // rules. Characters meet the rules whatever their target: digits, # and * are tones during a
    // call unless typed in the transfer edit, while idle on the dial page they and + move to the
    // dial box, and system characters and space on Advanced are always dispatched.
    const KeyCase cases[] = {
        {"Esc while idle goes to the navigation", DOWN, esc, MAIN, ELSEWHERE, CALL_IDLE, PAGE_DIAL,
         KEY_PASS_DIALOG},
        {"Esc while ringing declines", DOWN, esc, MAIN, ELSEWHERE, CALL_RINGING, PAGE_DIAL,
         KEY_TAKE_DECLINE_OR_HANGUP},
        {"Esc during a call hangs up, wherever the focus", DOWN, esc, MAIN, TRANSFER, CALL_ACTIVE,
         PAGE_HISTORY, KEY_TAKE_DECLINE_OR_HANGUP},
        {"Enter while ringing answers", DOWN, enter, MAIN, ELSEWHERE, CALL_RINGING, PAGE_SETTINGS,
         KEY_TAKE_ANSWER},
        {"Enter while ringing answers from the dial box too", DOWN, enter, MAIN, DIAL_BOX,
         CALL_RINGING, PAGE_DIAL, KEY_TAKE_ANSWER},
        {"Enter in the dial box dials", DOWN, enter, MAIN, DIAL_BOX, CALL_IDLE, PAGE_DIAL,
         KEY_TAKE_DIAL},
        {"Enter on a dial-page button: no rule", DOWN, enter, MAIN, ELSEWHERE, CALL_IDLE, PAGE_DIAL,
         KEY_PASS_DIALOG},
        {"Enter on the sign-in page submits", DOWN, enter, MAIN, ELSEWHERE, CALL_IDLE, PAGE_SIGN_IN,
         KEY_TAKE_SIGN_IN},
        {"the dial box comes first, even hidden behind the sign-in page", DOWN, enter, MAIN,
         DIAL_BOX, CALL_IDLE, PAGE_SIGN_IN, KEY_TAKE_DIAL},
        {"Enter in the contact form saves", DOWN, enter, MAIN, CONTACT, CALL_IDLE, PAGE_CONTACTS,
         KEY_TAKE_CONTACT_SAVE},
        {"Enter in the transfer edit transfers", DOWN, enter, MAIN, TRANSFER, CALL_ACTIVE,
         PAGE_DIAL, KEY_TAKE_TRANSFER},
        {"Enter during a call elsewhere: no rule", DOWN, enter, MAIN, ELSEWHERE, CALL_ACTIVE,
         PAGE_DIAL, KEY_PASS_DIALOG},
        {"Enter in the contact form during a call: no rule", DOWN, enter, MAIN, CONTACT,
         CALL_ACTIVE, PAGE_CONTACTS, KEY_PASS_DIALOG},
        {"Tab keeps the navigation", DOWN, tab, MAIN, DIAL_BOX, CALL_IDLE, PAGE_DIAL,
         KEY_PASS_DIALOG},
        {"a key-down for the pop-up skips rules and navigation", DOWN, esc, TOAST, ELSEWHERE,
         CALL_RINGING, PAGE_DIAL, KEY_PASS_DISPATCH},
        {"a key-down for a child of the pop-up skips the rules", DOWN, enter, TOAST_CHILD,
         ELSEWHERE, CALL_RINGING, PAGE_DIAL, KEY_PASS_DIALOG},
        {"a digit during a call is a tone", CHAR, '5', MAIN, ELSEWHERE, CALL_ACTIVE, PAGE_DIAL,
         KEY_TAKE_DTMF},
        {"# during a call is a tone", CHAR, '#', MAIN, DIAL_BOX, CALL_ACTIVE, PAGE_DIAL,
         KEY_TAKE_DTMF},
        {"a digit in the transfer edit is typed", CHAR, '5', MAIN, TRANSFER, CALL_ACTIVE, PAGE_DIAL,
         KEY_PASS_DISPATCH},
        {"+ during a call is no tone", CHAR, '+', MAIN, ELSEWHERE, CALL_ACTIVE, PAGE_DIAL,
         KEY_PASS_DISPATCH},
        {"a character for the pop-up still meets the rules", CHAR, '7', TOAST, ELSEWHERE,
         CALL_ACTIVE, PAGE_DIAL, KEY_TAKE_DTMF},
        {"0 on a dial key goes to the dial box", CHAR, '0', MAIN, ELSEWHERE, CALL_IDLE, PAGE_DIAL,
         KEY_TAKE_TO_DIAL_BOX},
        {"+ on a dial key goes to the dial box", CHAR, '+', MAIN, ELSEWHERE, CALL_IDLE, PAGE_DIAL,
         KEY_TAKE_TO_DIAL_BOX},
        {"* goes to the dial box", CHAR, '*', MAIN, ELSEWHERE, CALL_IDLE, PAGE_DIAL,
         KEY_TAKE_TO_DIAL_BOX},
        {"typed in the dial box itself", CHAR, '0', MAIN, DIAL_BOX, CALL_IDLE, PAGE_DIAL,
         KEY_PASS_DISPATCH},
        {"a letter is not redirected", CHAR, 'a', MAIN, ELSEWHERE, CALL_IDLE, PAGE_DIAL,
         KEY_PASS_DISPATCH},
        {"digits while ringing: no redirection, no tone", CHAR, '5', MAIN, ELSEWHERE,
         CALL_RINGING, PAGE_DIAL, KEY_PASS_DISPATCH},
        {"digits on another page stay", CHAR, '5', MAIN, CONTACT, CALL_IDLE, PAGE_CONTACTS,
         KEY_PASS_DISPATCH},
        {"space on the Advanced page never reaches the navigation (its & mnemonic)", CHAR, ' ',
         MAIN, ELSEWHERE, CALL_IDLE, PAGE_ADVANCED, KEY_PASS_DISPATCH},
        {"a system character never reaches the navigation", SYS, 's', MAIN, ELSEWHERE, CALL_IDLE,
         PAGE_ADVANCED, KEY_PASS_DISPATCH},
        {"any other message is navigated", OTHER_MSG, 0, MAIN, ELSEWHERE, CALL_IDLE, PAGE_DIAL,
         KEY_PASS_DIALOG},
        {"any other message for the pop-up is dispatched", OTHER_MSG, 0, TOAST, ELSEWHERE,
         CALL_IDLE, PAGE_DIAL, KEY_PASS_DISPATCH},
    };
    for (const KeyCase& c : cases) {
        // The last field is 1 in every table row. Only the case below clears it, to stand for a
        // dial box that does not exist yet.
        key_context context = {c.message, c.code, c.target, c.focus, c.call_state, c.page, 1};
        EXPECT_EQ(c.expected, keyboard_rule_decide(&context)) << c.why;
    }
    // This is the same input as the "0 on a dial key" row, but without a dial box the redirect
    // becomes a plain dispatch.
    key_context no_dial_box = {CHAR, '0', MAIN, ELSEWHERE, CALL_IDLE, PAGE_DIAL, 0};
    EXPECT_EQ(KEY_PASS_DISPATCH, keyboard_rule_decide(&no_dial_box))
        << "nothing to redirect to before the dial box exists";
}

// Tries every code below 0x10000 in ascending order, so the accepted set reads "#*" followed by
// the digits. + is not among them even though the keyboard table sends it to the dial box.
TEST(KeyboardRules, DialCharacters)
{
    std::string dial;
    for (uint32_t ch = 0; ch < 0x10000; ch++)
        if (key_is_dial_character(ch))
            dial += (char)ch;
    EXPECT_EQ("#*0123456789", dial);
}

}  // namespace
