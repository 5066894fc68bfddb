// UTF-16 <-> UTF-8 into fixed buffers, the line reader of the record files, and the field
// helpers: cuts at character boundaries, hostile bytes, pieces of overlong lines.
#include <windows.h>

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/core/text_file.h"
#include "app/core/text_utf.h"
#include "data_folder_fixture.h"

namespace {

// size counts bytes including the terminator, and only whole UTF-8 sequences are written: with
// size 3, the euro sign needs 3 bytes plus the terminator, so nothing fits. Lone surrogates become
// U+FFFD (EF BF BD), and a null input gives an empty, whole string.
TEST(TextUtf, ToUtf8CutsOnlyAtCharacterBoundaries)
{
    struct {
        const wchar_t* in;
        int32_t size;
        const char* out;
        int32_t result;
    } rows[] = {
        {L"abc", 4, "abc", TEXT_WHOLE},
        {L"abc", 3, "ab", TEXT_CUT},
        {L"a", 1, "", TEXT_CUT},
        {L"a\x00E9", 3, "a", TEXT_CUT},                       // é needs two bytes
        {L"\x20AC", 3, "", TEXT_CUT},                         // € needs three
        {L"\x20AC", 4, "\xE2\x82\xAC", TEXT_WHOLE},
        {L"\xD83C\xDFA7", 4, "", TEXT_CUT},                   // a pair is one 4-byte character
        {L"\xD83C\xDFA7", 5, "\xF0\x9F\x8E\xA7", TEXT_WHOLE},
        {L"\xD800x", 8, "\xEF\xBF\xBDx", TEXT_WHOLE},         // lone high surrogate
        {L"\xDC00", 8, "\xEF\xBF\xBD", TEXT_WHOLE},           // lone low surrogate
        {nullptr, 4, "", TEXT_WHOLE},
    };
    for (const auto& r : rows) {
        char out[16];
        // Filling the buffer with 'x' first lets the STREQ show that a terminator was written,
        // whether the text was cut or not.
        memset(out, 'x', sizeof out);
        EXPECT_EQ(r.result, text_to_utf8(r.in, out, r.size)) << r.out;
        EXPECT_STREQ(r.out, out);
    }
    char out[4];
    // A zero size or a null buffer is refused with TEXT_BAD_ARGS.
    EXPECT_EQ(TEXT_BAD_ARGS, text_to_utf8(L"a", out, 0));
    EXPECT_EQ(TEXT_BAD_ARGS, text_to_utf8(L"a", nullptr, 4));
}

// A length of -1 reads up to the NUL, and an explicit length also stops at a NUL, as the a, NUL, b
// row shows; units counts wchar_t slots including the terminator, so a surrogate pair needs 3.
// Each byte of an invalid sequence becomes one U+FFFD: the overlong form gives two, the encoded
// surrogate three, and the value above U+10FFFF four.
TEST(TextUtf, FromUtf8ReplacesBadBytesAndNeverSplitsAPair)
{
    struct {
        const char* in;
        int32_t length;
        int32_t units;
        const wchar_t* out;
        int32_t result;
    } rows[] = {
        {"abc", -1, 4, L"abc", TEXT_WHOLE},
        {"abc", 2, 4, L"ab", TEXT_WHOLE},
        {"abc", -1, 3, L"ab", TEXT_CUT},
        {"\xC3\xA9t\xC3\xA9", -1, 8, L"\x00E9t\x00E9", TEXT_WHOLE},
        {"\xF0\x9F\x8E\xA7", -1, 3, L"\xD83C\xDFA7", TEXT_WHOLE},
        {"\xF0\x9F\x8E\xA7", -1, 2, L"", TEXT_CUT},
        {"\xC3", -1, 8, L"\xFFFD", TEXT_WHOLE},                    // truncated sequence
        {"\xE2\x82" "A", -1, 8, L"\xFFFD\xFFFD" L"A", TEXT_WHOLE},  // broken continuation
        {"\xC0\xAF", -1, 8, L"\xFFFD\xFFFD", TEXT_WHOLE},          // overlong '/'
        {"\xED\xA0\x80", -1, 8, L"\xFFFD\xFFFD\xFFFD", TEXT_WHOLE},  // encoded surrogate
        {"\xF4\x90\x80\x80", -1, 8, L"\xFFFD\xFFFD\xFFFD\xFFFD", TEXT_WHOLE},  // above U+10FFFF
        {"a\0b", 3, 8, L"a", TEXT_WHOLE},
        {nullptr, 5, 8, L"", TEXT_WHOLE},
        {"abc", 3, 1, L"", TEXT_CUT},
    };
    for (const auto& r : rows) {
        wchar_t out[8];
        EXPECT_EQ(r.result, text_from_utf8(r.in, r.length, out, r.units));
        EXPECT_STREQ(r.out, out);
    }
}

// With units 4 there is room for three units and the terminator: ab plus a pair would need four,
// so the pair is left out whole and the copy reports TEXT_CUT; a length of 2 copies two units and
// counts as whole.
TEST(TextUtf, CopyKeepsSurrogatePairsWhole)
{
    wchar_t out[4];
    EXPECT_EQ(TEXT_CUT, text_copy(L"ab\xD83C\xDFA7", -1, out, 4));
    EXPECT_STREQ(L"ab", out);
    EXPECT_EQ(TEXT_WHOLE, text_copy(L"a\xD83C\xDFA7", -1, out, 4));
    EXPECT_STREQ(L"a\xD83C\xDFA7", out);
    EXPECT_EQ(TEXT_WHOLE, text_copy(L"abcdef", 2, out, 4));
    EXPECT_STREQ(L"ab", out);
}

// text_fields_split ends each field in place, so the pointers read into line; it returns how many
// fields the text has, here 4 counting the empty one after the last separator, but it fills at
// most 3 pointers. An empty text counts as one field.
TEST(TextFields, SplitByPositionAndReadIntegers)
{
    wchar_t line[] = L"a||c|";
    wchar_t* f[3];
    EXPECT_EQ(4, text_fields_split(line, f, 3));
    EXPECT_STREQ(L"a", f[0]);
    EXPECT_STREQ(L"", f[1]);
    EXPECT_STREQ(L"c", f[2]);
    wchar_t empty[] = L"";
    EXPECT_EQ(1, text_fields_split(empty, f, 3));

    // text_field_int skips leading blanks, takes one sign directly before the digits and stops at
    // the first other character; values beyond the range of int64 saturate, while
    // -9223372036854775808 itself is read exactly.
    struct {
        const wchar_t* text;
        int64_t value;
    } rows[] = {
        {L" 42x", 42}, {L"\t-0012", -12}, {L"+3", 3}, {L"abc", 0}, {L"", 0}, {L"- 5", 0},
        {L"1700000000000", 1700000000000LL},
        {L"99999999999999999999", INT64_MAX}, {L"-99999999999999999999", INT64_MIN},
        {L"-9223372036854775808", INT64_MIN},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.value, text_field_int(r.text)) << r.text;
}

class LineReader : public DataFolderTest {
protected:
    // Writes the bytes to lines.txt and collects each line the reader hands over; the callback
    // returns nonzero once stop_after lines are in, a stop_after of 0 reads to the end, and a read
    // that was stopped still returns 0.
    std::vector<std::wstring> read(const std::string& bytes, int stop_after = 0)
    {
        write_file(L"lines.txt", bytes);
        struct ctx_t {
            std::vector<std::wstring> lines;
            int stop_after;
        } ctx = {{}, stop_after};
        auto cb = [](void* c, wchar_t* line) -> int32_t {
            ctx_t* x = (ctx_t*)c;
            x->lines.push_back(line);
            return x->stop_after && (int)x->lines.size() >= x->stop_after;
        };
        EXPECT_EQ(0, text_file_read_lines(path(L"lines.txt").c_str(), cb, &ctx));
        return ctx.lines;
    }
};

// Lines end at LF with an optional CR before it; longer lines come in pieces of at most 255
// characters, the CR of a line end not counted, and a surrogate pair that would be split moves
// whole to the next piece, since 254 characters plus a pair would need 256.
TEST_F(LineReader, LineEndsMarksAndPieces)
{
    using L = std::vector<std::wstring>;
    std::wstring x255(255, L'x');
    struct {
        std::string bytes;
        L lines;
        const char* why;
    } rows[] = {
        {"\xEF\xBB\xBF" "a\r\nb\nc", {L"a", L"b", L"c"}, "mark skipped, either line end"},
        {"a\r\n\r\nb\r\n", {L"a", L"", L"b"}, "an empty line is handed over"},
        {"a\rb\n", {L"a\rb"}, "a lone CR is text"},
        {"a\r", {L"a\r"}, "CR at the end of the file"},
        {"", {}, "empty file"},
        {"\xEF\xBB\xBF", {}, "only the mark"},
        {"x\xEF\xBB\xBFy", {L"x\xFEFFy"}, "a mark later is a character"},
        {"\xFF|" + std::string("\0", 1) + "z", {L"\xFFFD|\xFFFDz"}, "bad byte and NUL"},
        {std::string(300, 'x') + "\r\n", {x255, std::wstring(45, L'x')}, "300 characters"},
        {std::string(255, 'x') + "\r\ny", {x255, L"y"}, "exactly 255, then its line end"},
        {std::string(254, 'x') + "\r\n", {std::wstring(254, L'x')}, "CR does not count"},
        {std::string(254, 'x') + "\xF0\x9F\x8E\xA7\n", {std::wstring(254, L'x'), L"\xD83C\xDFA7"},
         "a pair is not split between pieces"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.lines, read(r.bytes)) << r.why;
}

TEST_F(LineReader, SequencesAcrossReadChunksAndStopping)
{
    std::string bytes;
    std::wstring line = L"\x00E9\x20AC\xD83C\xDFA7|";
    // Each line is the same 13 bytes of two-, three- and four-byte sequences, so 2000 lines make a
    // 26000-byte file that every sequence must cross intact.
    for (int i = 0; i < 2000; i++)
        bytes += "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA7|\r\n";
    auto lines = read(bytes);
    ASSERT_EQ(2000u, lines.size());
    for (const auto& l : lines)
        ASSERT_EQ(line, l);
    EXPECT_EQ(3u, read(bytes, 3).size());
    // A missing file in a folder that exists gives TEXT_FILE_ERR_MISSING, the one case a store may
    // treat as empty.
    EXPECT_EQ(TEXT_FILE_ERR_MISSING, text_file_read_lines(path(L"missing.txt").c_str(),
                                                          [](void*, wchar_t*) -> int32_t { return 0; },
                                                          nullptr));
}

// Only a missing file in a folder that is there may be taken for an empty one: a missing
// folder, a file another program holds without sharing, and one whose reading fails midway,
// are told apart.
TEST_F(LineReader, MissingHeldAndFailingMidway)
{
    auto none = [](void*, wchar_t*) -> int32_t { return 0; };
    // A folder that is not there may come back with the file in it.
    EXPECT_EQ(TEXT_FILE_ERR_OPEN,
              text_file_read_lines(path(L"no-folder\\lines.txt").c_str(), none, nullptr));
    write_file(L"held.txt", "a\r\n");
    HANDLE held = CreateFileW(path(L"held.txt").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0,
                              NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(TEXT_FILE_ERR_OPEN, text_file_read_lines(path(L"held.txt").c_str(), none, nullptr));
    CloseHandle(held);

    // A pipe gives two lines and the start of a third, then breaks: the reader hands over
    // the whole lines and says that the rest could not be read.
    const std::wstring pipe_name =
        L"\\\\.\\pipe\\nuvtest-lines-" + std::to_wstring(GetCurrentProcessId());
    HANDLE server = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND,
                                     PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, server);
    struct pipe_ctx {
        HANDLE server;
        HANDLE second_line;
        std::vector<std::wstring> lines;
    } ctx = {server, CreateEventW(NULL, TRUE, FALSE, NULL), {}};
    // ERROR_PIPE_CONNECTED means the reader connected before ConnectNamedPipe was called, which
    // still counts as connected; the server sends all bytes at once and breaks the pipe only after
    // the second line has been handed over, so the reader holds two whole lines when its read
    // fails.
    auto serve = [](void* c) -> DWORD {
        pipe_ctx* x = (pipe_ctx*)c;
        if (!ConnectNamedPipe(x->server, NULL) && GetLastError() != ERROR_PIPE_CONNECTED)
            return 1;
        const char bytes[] = "first|1\r\nsecond|2\r\nthird|cut";
        DWORD written = 0;
        // sizeof bytes - 1 leaves out the terminating NUL.
        WriteFile(x->server, bytes, sizeof bytes - 1, &written, NULL);
        WaitForSingleObject(x->second_line, INFINITE);
        DisconnectNamedPipe(x->server);
        return 0;
    };
    HANDLE thread = CreateThread(NULL, 0, serve, &ctx, 0, NULL);
    ASSERT_NE(nullptr, thread);
    auto collect = [](void* c, wchar_t* line) -> int32_t {
        pipe_ctx* x = (pipe_ctx*)c;
        x->lines.push_back(line);
        if (x->lines.size() == 2)
            SetEvent(x->second_line);
        return 0;
    };
    // The unended third|cut is not handed over, and the read returns TEXT_FILE_ERR_READ.
    EXPECT_EQ(TEXT_FILE_ERR_READ, text_file_read_lines(pipe_name.c_str(), collect, &ctx));
    EXPECT_EQ((std::vector<std::wstring>{L"first|1", L"second|2"}), ctx.lines);
    // Setting the manual-reset event again lets the server finish even if the callback never saw a
    // second line, so waiting on the thread cannot hang.
    SetEvent(ctx.second_line);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(ctx.second_line);
    CloseHandle(server);
}

// Lines go to a temporary file, and the target keeps its old bytes until text_file_commit, which
// leaves them there with a byte-order mark and CRLF endings.
TEST_F(LineReader, WriterReplacesTheFileOnlyOnCommit)
{
    write_file(L"out.txt", "old\r\n");
    text_file_writer w;
    ASSERT_EQ(0, text_file_begin(&w, path(L"out.txt").c_str()));
    for (int i = 0; i < 3000; i++)  // more than one buffer
        text_file_write_line(&w, L"n\x00E9w");
    EXPECT_EQ("old\r\n", read_file(L"out.txt"));
    ASSERT_EQ(0, text_file_commit(&w));
    std::string expect = "\xEF\xBB\xBF";
    for (int i = 0; i < 3000; i++)
        expect += "n\xC3\xA9w\r\n";
    EXPECT_EQ(expect, read_file(L"out.txt"));

    // A line that cannot be written whole fails the file; the old one stays.
    ASSERT_EQ(0, text_file_begin(&w, path(L"out.txt").c_str()));
    // 1000 euro signs need 3000 UTF-8 bytes, a line the writer cannot take whole; the failure is
    // reported at commit, and the temporary file is removed.
    text_file_write_line(&w, std::wstring(1000, L'\x20AC').c_str());
    EXPECT_EQ(TEXT_FILE_ERR_WRITE, text_file_commit(&w));
    EXPECT_EQ(expect, read_file(L"out.txt"));
    EXPECT_FALSE(exists(L"out.tmp"));

    // The temporary file is named after the file with its extension swapped, never the file
    // itself.
    for (const wchar_t* name : {L"plain", L"a.TMP"}) {
        write_file(name, "old\r\n");
        ASSERT_EQ(0, text_file_begin(&w, path(name).c_str()));
        text_file_write_line(&w, L"new");
        EXPECT_EQ("old\r\n", read_file(name));
        ASSERT_EQ(0, text_file_commit(&w));
        EXPECT_EQ("\xEF\xBB\xBFnew\r\n", read_file(name));
        EXPECT_FALSE(exists((std::wstring(name) + L".tmp").c_str()));
    }
}

}  // namespace
