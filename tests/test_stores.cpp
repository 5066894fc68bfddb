// The contact and history tables and their files in a temporary data folder: exact file
// format, malformed and overlong lines, limits, lookup by number, and failed rewrites.
#include <windows.h>

#include <gtest/gtest.h>
#include <string>

#include "app/core/contact_rules.h"
#include "app/core/contacts_store.h"
#include "app/core/history_store.h"
#include "app/core/text_file.h"
#include "data_folder_fixture.h"

namespace {

// Each test starts with both tables loaded from a folder that holds neither file yet, so counts
// begin at 0; the stores keep their tables between calls, which is why every test loads again
// rather than relying on what an earlier test left.
class Stores : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        contacts_load();  // no file yet: both tables start empty
        history_load();
    }
};

// Opens a file of the data folder as another program would hold it: `share` 0 for no
// sharing at all, FILE_SHARE_READ to let it be read but not replaced.
HANDLE hold_file(const std::wstring& path, DWORD share)
{
    // OPEN_EXISTING makes this fail with INVALID_HANDLE_VALUE when the file is absent instead of
    // creating it, so callers assert the handle before relying on the hold and free the file with
    // CloseHandle.
    return CreateFileW(path.c_str(), GENERIC_READ, share, NULL, OPEN_EXISTING, 0, NULL);
}

// Starts from a zeroed entry so the fields not set here are zero; number and name are copied as
// given, so callers pass texts short enough for the entry's arrays.
history_entry make_entry(int32_t kind, int64_t time, int32_t duration, const wchar_t* number,
                         const wchar_t* name)
{
    history_entry e = {};
    e.kind = kind;
    e.time = time;
    e.duration = duration;
    wcscpy(e.number, number);
    wcscpy(e.name, name);
    return e;
}

TEST_F(Stores, ContactsFileFormatAndRoundTrip)
{
    ASSERT_EQ(0, contact_count());
    // contact_add returns the index the new contact got, here the next free row.
    EXPECT_EQ(0, contact_add(L"Anna", L"0821234567", 3));
    EXPECT_EQ(1, contact_add(L"Ёлка Ñandú 🎄", L"+27821230000", 0));
    EXPECT_EQ(2, contact_add(L"a|b\tc", L"*100#", 9));  // kept to one field on one line
    ASSERT_EQ(0, contacts_save());
    // Each contact is one UTF-8 line, name, number and speed key joined by pipes and ended by
    // CRLF, after a byte-order mark; the pipe and tab in the third name became spaces, so that
    // line still splits into exactly three fields.
    EXPECT_EQ("\xEF\xBB\xBF"
              "Anna|0821234567|3\r\n" +
                  utf8_of(L"Ёлка Ñandú 🎄") + "|+27821230000|0\r\n"
                  "a b c|*100#|9\r\n",
              read_file(L"contacts.txt"));
    // Saving writes through contacts.tmp, and once the save succeeds that name is free again.
    EXPECT_FALSE(exists(L"contacts.tmp"));

    // Loading replaces the table with the file's rows, so the checks below read what was written.
    contacts_load();
    ASSERT_EQ(3, contact_count());
    EXPECT_STREQ(L"Ёлка Ñandú 🎄", contact_get(1)->name);
    EXPECT_STREQ(L"*100#", contact_get(2)->number);
    EXPECT_EQ(9, contact_get(2)->speed_key);
    // Indexes past the last row or below zero give nullptr rather than a row.
    EXPECT_EQ(nullptr, contact_get(3));
    EXPECT_EQ(nullptr, contact_get(-1));
}

// Eight lines give six contacts: a line needs at least a name and a number, and a speed key that
// is missing, empty or out of range, as 12 and -3 are, reads as 0, while a valid key is kept even
// when another contact already has it.
TEST_F(Stores, ContactLinesAsTheyComeFromOlderOrHandMadeFiles)
{
    std::string long_name(70, 'n');
    write_file(L"contacts.txt",
               "Nomark|011|\n"             // no byte-order mark, LF, empty speed key
               "Twelve|012|12\r\n"         // out of range
               "Minus|013|-3\r\n"
               "Bare|014\r\n"              // no speed-key field
               "single field\r\n"          // passed over
               "\r\n"                      // passed over
               + long_name + "|015|7|extra\r\n"
               "Dup|016|7\r\n");
    contacts_load();
    ASSERT_EQ(6, contact_count());
    // The 70-character name is kept as its first 63 characters, and fields after the third are
    // ignored.
    struct {
        std::wstring name;
        const wchar_t* number;
        int32_t key;
    } expect[] = {
        {L"Nomark", L"011", 0}, {L"Twelve", L"012", 0}, {L"Minus", L"013", 0},
        {L"Bare", L"014", 0}, {std::wstring(63, L'n'), L"015", 7}, {L"Dup", L"016", 7},
    };
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(expect[i].name, contact_get(i)->name) << i;
        EXPECT_STREQ(expect[i].number, contact_get(i)->number) << i;
        EXPECT_EQ(expect[i].key, contact_get(i)->speed_key) << i;
    }
}

// 600 contact lines and 400 history lines, both more than the tables take; history times fall from
// 1000, so the file lists the newest call first.
TEST_F(Stores, TablesStopAtTheirLimits)
{
    std::string contacts_file, history_file;
    for (int i = 0; i < 600; i++)
        contacts_file += "C" + std::to_string(i) + "|0" + std::to_string(100000 + i) + "|0\r\n";
    for (int i = 0; i < 400; i++)
        history_file += "1|" + std::to_string(1000 - i) + "|0|0" + std::to_string(i) + "|\r\n";
    write_file(L"contacts.txt", contacts_file);
    write_file(L"history.txt", history_file);
    contacts_load();
    history_load();
    ASSERT_EQ(CONTACT_MAX, contact_count());
    // Rows keep the file's order, so C499 sits at index 499.
    EXPECT_STREQ(L"C499", contact_get(499)->name);
    ASSERT_EQ(HISTORY_MAX, history_count());
    EXPECT_EQ(1000 - 299, history_get(299)->time);
    // With the table full, contact_add refuses with -1 and adds nothing.
    EXPECT_EQ(-1, contact_add(L"one more", L"1", 0));

    // history_add puts each new call at index 0 and, with the table full, drops the last entry;
    // five adds move every old row down by five, so old index 294 (time 706) ends at 299 and the
    // last one added, 5004, comes first.
    for (int i = 0; i < 5; i++) {
        history_entry e = make_entry(HISTORY_OUT, 5000 + i, 1, L"1", L"");
        history_add(&e);
    }
    EXPECT_EQ(HISTORY_MAX, history_count());
    EXPECT_EQ(5004, history_get(0)->time);
    EXPECT_EQ(1000 - 294, history_get(299)->time) << "the oldest are dropped";
}

// Kinds are written as numbers, HISTORY_IN as 0 and HISTORY_MISSED as 2; a time too large for 32
// bits checks that the 64-bit value survives the round trip.
TEST_F(Stores, HistoryFileFormatAndRoundTrip)
{
    history_entry older = make_entry(HISTORY_MISSED, 1700000000, 0, L"0821234567", L"");
    history_entry newer = make_entry(HISTORY_IN, 17000000000LL, 65, L"+27 82 123", L"Zoë|\x7F\x01x");
    // The later history_add lands in front, so newer becomes the file's first line even though it
    // was added second.
    history_add(&older);
    history_add(&newer);
    ASSERT_EQ(0, history_save());
    // In the name, the pipe and the 0x01 control character each became a space while 0x7F was
    // kept, and the empty name of the older call still leaves the line ending in its separator.
    EXPECT_EQ("\xEF\xBB\xBF"
              "0|17000000000|65|+27 82 123|" + utf8_of(L"Zoë ") + "\x7F x\r\n"
              "2|1700000000|0|0821234567|\r\n",
              read_file(L"history.txt"));

    history_load();
    ASSERT_EQ(2, history_count());
    EXPECT_EQ(HISTORY_IN, history_get(0)->kind);
    EXPECT_EQ(17000000000LL, history_get(0)->time);
    EXPECT_EQ(65, history_get(0)->duration);
    EXPECT_STREQ(L"Zoë \x7F x", history_get(0)->name);
    EXPECT_STREQ(L"", history_get(1)->name) << "nothing after the last separator";
    EXPECT_STREQ(L"0821234567", history_get(1)->number);

    // Clearing and then saving leaves a file of only the byte-order mark rather than no file.
    history_clear();
    ASSERT_EQ(0, history_save());
    EXPECT_EQ("\xEF\xBB\xBF", read_file(L"history.txt"));
}

// Kinds read as 0 in, 1 out and anything else missed; a time that is not a number reads as 0;
// lines of fewer than three fields are passed over, and a missing number or name field reads as
// empty.
TEST_F(Stores, HistoryLinesAsTheyComeFromOlderOrHandMadeFiles)
{
    // 13 characters of fields plus 242 name characters fill one 255-character piece of the line
    // reader exactly, so the text that follows without a line end is handed over as its own line
    // and read as a separate record.
    std::string first = "1|100|5|0821|" + std::string(242, 'a');  // 255 characters
    ASSERT_EQ(255u, first.size());
    write_file(L"history.txt",
               "7|1|1|n7|\r\n"          // unknown kind: missed
               "-1|2|1|n-1|x\r\n"
               "1|3|-9|neg|\r\n"          // negative duration: 0
               "0|abc|4|letters\r\n"     // time that is not a number: 0, no name field
               "0|5\r\n"                 // two fields: passed over
               "\r\n"
               "1|6|7\r\n"               // no number and no name
               + first + "2|200|0|x|y\r\n");
    history_load();
    struct {
        int32_t kind;
        int64_t time;
        int32_t duration;
        std::wstring number, name;
    } expect[] = {
        {HISTORY_MISSED, 1, 1, L"n7", L""},
        {HISTORY_MISSED, 2, 1, L"n-1", L"x"},
        {HISTORY_OUT, 3, 0, L"neg", L""},
        {HISTORY_IN, 0, 4, L"letters", L""},
        {HISTORY_OUT, 6, 7, L"", L""},
        {HISTORY_OUT, 100, 5, L"0821", std::wstring(63, L'a')},
        {HISTORY_MISSED, 200, 0, L"x", L"y"},  // the rest of the 300-character line
    };
    // Nine lines reach the store; the two-field line and the empty one are passed over, leaving
    // seven.
    ASSERT_EQ(7, history_count());
    for (int i = 0; i < 7; i++) {
        const history_entry* e = history_get(i);
        EXPECT_EQ(expect[i].kind, e->kind) << i;
        EXPECT_EQ(expect[i].time, e->time) << i;
        EXPECT_EQ(expect[i].duration, e->duration) << i;
        EXPECT_EQ(expect[i].number, e->number) << i;
        EXPECT_EQ(expect[i].name, e->name) << i;
    }
}

// C1 to C10 sit at indexes 0 to 9; deleting index 2 removes C3 and moves C4 to C10 up by one, so
// nine rows remain and index 9 is now out of range.
TEST_F(Stores, DeletingMovesLaterContactsUpAndRewritesTheFileInOrder)
{
    for (int i = 1; i <= 10; i++)
        contact_add((L"C" + std::to_wstring(i)).c_str(), std::to_wstring(i).c_str(), 0);
    ASSERT_EQ(0, contact_delete(2));
    EXPECT_EQ(-1, contact_delete(9));
    ASSERT_EQ(0, contact_update(0, L"First", L"01", 1));
    ASSERT_EQ(0, contacts_save());
    // Row 0 was rewritten as First, C3 is gone and the rest follow in table order.
    std::string expect = "\xEF\xBB\xBF" "First|01|1\r\nC2|2|0\r\n";
    for (int i = 4; i <= 10; i++)
        expect += "C" + std::to_string(i) + "|" + std::to_string(i) + "|0\r\n";
    EXPECT_EQ(expect, read_file(L"contacts.txt"));
}

// The name and number given can be the table's own strings, from the same row or from another, so
// contact_update has to read them before it overwrites the row; new texts are cleaned as when
// adding, with the pipe and the tab becoming spaces.
TEST_F(Stores, UpdatingAContact)
{
    contact_add(L"Anna", L"0821234567", 3);
    contact_add(L"Ben", L"0831234567", 0);
    struct {
        int32_t index;
        int32_t from;       // the contact whose texts are passed, -1 for the row's own
        const wchar_t* name;
        const wchar_t* number;
        int32_t speed_key;
        const wchar_t* expect_name;
        const wchar_t* expect_number;
        const char* why;
    } rows[] = {
        {0, 0, nullptr, nullptr, 0, L"Anna", L"0821234567",
         "its own texts, as when its speed key goes to another contact (was stored empty)"},
        {1, 1, nullptr, nullptr, 3, L"Ben", L"0831234567", "its own texts with a new speed key"},
        {1, -1, L"Ben|Bee", L"083\t123", 3, L"Ben Bee", L"083 123", "new texts, cleaned"},
        {0, 1, nullptr, nullptr, 0, L"Ben Bee", L"083 123", "another contact's texts"},
    };
    for (const auto& r : rows) {
        // Passing the stored strings themselves makes the source and the destination the same
        // memory in the rows that name a contact.
        const contact_entry* from = r.from < 0 ? nullptr : contact_get(r.from);
        ASSERT_EQ(0, contact_update(r.index, from ? from->name : r.name, from ? from->number : r.number,
                                    r.speed_key))
            << r.why;
        EXPECT_STREQ(r.expect_name, contact_get(r.index)->name) << r.why;
        EXPECT_STREQ(r.expect_number, contact_get(r.index)->number) << r.why;
        EXPECT_EQ(r.speed_key, contact_get(r.index)->speed_key) << r.why;
    }
    // With two contacts, index 2 is out of range and is refused with -1.
    EXPECT_EQ(-1, contact_update(2, L"x", L"1", 0));
}

// Numbers are compared by their digits, ignoring spaces, dashes and brackets; in these rows the
// +27 and 0027 prefixes match a leading 0, two matches give the earlier index, and a number
// without digits must match the stored text exactly.
TEST_F(Stores, FindContactByNumber)
{
    EXPECT_EQ(-1, contact_find_by_number(L"0821234567")) << "empty table";
    contact_add(L"National", L"082 123-4567", 0);
    contact_add(L"International", L"+27 31 555 0000", 0);
    contact_add(L"Same key later", L"0821234567", 0);
    contact_add(L"Star code", L"*#", 0);
    contact_add(L"Long", L"0027115550000", 0);
    struct {
        const wchar_t* number;
        int32_t index;
        const char* why;
    } rows[] = {
        {L"+27821234567", 0, "international finds national, earlier of two"},
        {L"0027 82 123 4567", 0, "00 form"},
        {L"0315550000", 1, "national finds international"},
        {L"(011) 555-0000", 4, "0027 form stored"},
        {L"*#", 3, "no digits: exact text"},
        {L"#*", -1, "no digits, other text"},
        {L"0821234568", -1, "no match"},
        {L"", -1, "empty"},
        {nullptr, -1, "null"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.index, contact_find_by_number(r.number)) << r.why;
}

// Saving writes contacts.tmp and then replaces contacts.txt with it; each failure below must leave
// the old file's bytes as they were.
TEST_F(Stores, FailedRewriteKeepsTheOldFile)
{
    contact_add(L"Kept", L"1", 0);
    ASSERT_EQ(0, contacts_save());
    const std::string old = read_file(L"contacts.txt");
    contact_add(L"New", L"2", 0);

    // The temporary file cannot be created: a folder holds its name.
    ASSERT_TRUE(CreateDirectoryW(path(L"contacts.tmp").c_str(), NULL));
    // The temporary file cannot be created, so the save stops with TEXT_FILE_ERR_OPEN before it
    // touches contacts.txt.
    EXPECT_EQ(TEXT_FILE_ERR_OPEN, contacts_save());
    EXPECT_EQ(old, read_file(L"contacts.txt"));
    RemoveDirectoryW(path(L"contacts.tmp").c_str());

    // The old file is held open without sharing: it cannot be replaced.
    HANDLE held = CreateFileW(path(L"contacts.txt").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    // The temporary file is written but the replace fails; the save reports TEXT_FILE_ERR_REPLACE
    // and removes the temporary file, as the exists check after it shows.
    EXPECT_EQ(TEXT_FILE_ERR_REPLACE, contacts_save());
    CloseHandle(held);
    EXPECT_EQ(old, read_file(L"contacts.txt"));
    EXPECT_FALSE(exists(L"contacts.tmp"));

    EXPECT_EQ(2, contact_count()) << "the table keeps the change";
    // A save after the failures writes the contact the table kept, and loading again finds both.
    ASSERT_EQ(0, contacts_save());
    contacts_load();
    EXPECT_EQ(2, contact_count());

    // The data folder is gone: nothing to write into, and loading gives empty tables.
    history_entry e = make_entry(HISTORY_OUT, 1, 1, L"1", L"");
    history_add(&e);
    // data_dir_set accepts a folder that does not exist; the failure shows only when a file is
    // opened in it.
    ASSERT_TRUE(data_dir_set((folder + L"\\missing").c_str()) == 0);
    EXPECT_EQ(TEXT_FILE_ERR_OPEN, history_save());
    // Loading from the missing folder empties both tables, including the history entry just added.
    contacts_load();
    history_load();
    EXPECT_EQ(0, contact_count());
    EXPECT_EQ(0, history_count());
}

// History.txt held without sharing while the phone starts, then released: the calls that
// ended meanwhile go in front of the file's, and nothing the file held is lost.
TEST_F(Stores, HistoryHeldAtLoadIsLeftAsItIsThenJoinedByTheCallsOfMeanwhile)
{
    // Seven calls, newest first, with times 999 down to 993 and durations 1 to 7; old keeps its
    // byte-order mark so that it can be compared byte for byte later.
    std::string old = "\xEF\xBB\xBF";
    for (int i = 1; i <= 7; i++)
        old += "1|" + std::to_string(1000 - i) + "|" + std::to_string(i) + "|10" + std::to_string(i)
               + "|\r\n";
    write_file(L"history.txt", old);
    HANDLE held = hold_file(path(L"history.txt"), 0);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    // Loading a held file fails with TEXT_FILE_ERR_OPEN, leaves the table empty and marks the
    // history as unread, which history_unread reports as 1.
    EXPECT_EQ(TEXT_FILE_ERR_OPEN, history_load());
    EXPECT_EQ(0, history_count());
    EXPECT_EQ(1, history_unread());

    history_entry a = make_entry(HISTORY_OUT, 2000, 5, L"201", L"A");
    history_add(&a);
    // While the file stays unread every save is refused, so the nearly empty table can never
    // overwrite the seven calls; the added call stays in the table for later.
    EXPECT_EQ(HISTORY_ERR_UNREAD, history_save()) << "still held: nothing written over it";
    EXPECT_STREQ(L"Could not read history.txt, so it was left as is.",
                 history_save_text(HISTORY_ERR_UNREAD));
    CloseHandle(held);
    EXPECT_EQ(old, read_file(L"history.txt"));

    history_entry b = make_entry(HISTORY_MISSED, 3000, 0, L"301", L"");
    history_add(&b);
    // With the hold gone, the save reads the file first and then writes the table's calls in front
    // of the file's: the last one added first, then the seven old lines unchanged.
    ASSERT_EQ(0, history_save());
    EXPECT_EQ(0, history_unread());
    EXPECT_EQ("\xEF\xBB\xBF"
              "2|3000|0|301|\r\n"
              "1|2000|5|201|A\r\n" + old.substr(3),
              read_file(L"history.txt"));
    // The two calls added while unread plus the seven read from the file give nine.
    EXPECT_EQ(9, history_count());
    EXPECT_EQ(999, history_get(2)->time) << "the table holds the file's calls behind";
    // Success has no message to show, so history_save_text gives nullptr for 0.
    EXPECT_EQ(nullptr, history_save_text(0));
}

TEST_F(Stores, HistoryReadAgainKeepsTheNewest300AndAClearDropsWhatTheFileHeld)
{
    std::string full;
    for (int i = 0; i < HISTORY_MAX; i++)
        full += "0|" + std::to_string(HISTORY_MAX - i) + "|0|" + std::to_string(i) + "|\r\n";
    // Without a clear, 5000 and 4000 merged with the file's HISTORY_MAX calls keep only the newest
    // HISTORY_MAX, so times 2 and 1 drop and the last is 3; a clear while unread discards the
    // file's calls too, leaving only 5000.
    struct {
        bool clear;
        int32_t count;
        int64_t last_time;
        const char* why;
    } rows[] = {
        {false, HISTORY_MAX, 3, "two new calls push the file's two oldest out"},
        {true, 1, 5000, "cleared while unread: only the call after the clear"},
    };
    for (const auto& r : rows) {
        write_file(L"history.txt", full);
        HANDLE held = hold_file(path(L"history.txt"), 0);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        // Loading again with the file held resets the table and marks it unread for this row.
        history_load();
        history_entry a = make_entry(HISTORY_IN, 4000, 1, L"9", L"");
        history_add(&a);
        if (r.clear)
            history_clear();
        history_entry b = make_entry(HISTORY_IN, 5000, 1, L"9", L"");
        history_add(&b);
        EXPECT_EQ(HISTORY_ERR_UNREAD, history_save()) << r.why;
        CloseHandle(held);
        ASSERT_EQ(0, history_save()) << r.why;
        history_load();
        ASSERT_EQ(r.count, history_count()) << r.why;
        EXPECT_EQ(5000, history_get(0)->time) << r.why;
        EXPECT_EQ(r.last_time, history_get(r.count - 1)->time) << r.why;
    }
}

// Contacts.txt held at start-up: while it cannot be read the list may not change, so that
// nothing the user sees added is dropped later against what the file holds; once free, the
// next change is made to the file's contacts.
TEST_F(Stores, ContactsHeldAtLoadRefuseChangesUntilTheyCanBeRead)
{
    const std::string old = "\xEF\xBB\xBF"
                            "Anna|0821234567|3\r\n"
                            "Ben|0215550100|0\r\n";
    write_file(L"contacts.txt", old);
    HANDLE held = hold_file(path(L"contacts.txt"), 0);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(TEXT_FILE_ERR_OPEN, contacts_load());
    EXPECT_EQ(0, contact_count());
    EXPECT_EQ(1, contacts_unread());

    // The form's number has spaces and asks for speed key 3, which Anna holds in the file; both
    // matter once the file can be read.
    contact_form carl = {L"Carl", L"021 555 0199", 3, -1};
    contact_form_outcome outcome;
    EXPECT_EQ(CONTACT_FORM_UNREAD, contact_form_save(&carl, &outcome));
    EXPECT_STREQ(L"Could not read contacts.txt, so it was left as is.", outcome.status);
    EXPECT_EQ(-1, outcome.index);
    EXPECT_EQ(0, contact_count()) << "nothing added that could vanish at the merge";
    EXPECT_EQ(0, contacts_pending());
    contact_form edit = {L"Anna B", L"0821234567", 0, 0, L"Anna", L"0821234567"};
    EXPECT_EQ(CONTACT_FORM_UNREAD, contact_form_save(&edit, &outcome));
    // contacts_reread also refuses while the file is held, so the file stays unread until a later
    // call.
    EXPECT_EQ(CONTACTS_ERR_UNREAD, contacts_reread());
    CloseHandle(held);
    EXPECT_EQ(old, read_file(L"contacts.txt")) << "held the whole time: left as it was";

    // Once free, the next change is made to the file's contacts.
    contact_form duplicate = {L"Anna B", L"082 123 4567", 0, -1};
    // The first form save after the release reads the file before it checks: 082 123 4567 has
    // Anna's digits, so it is refused as a duplicate that names her, and contacts_unread drops to
    // 0.
    EXPECT_EQ(CONTACT_FORM_DUPLICATE, contact_form_save(&duplicate, &outcome));
    EXPECT_STREQ(L"That number is already saved as Anna.", outcome.status);
    EXPECT_EQ(0, contacts_unread());
    // Carl is added and written: his number is stored without its spaces, and speed key 3 moves
    // from Anna, now 0, to him.
    EXPECT_EQ(CONTACT_FORM_ADDED, contact_form_save(&carl, &outcome));
    EXPECT_EQ(0, outcome.saved);
    EXPECT_EQ("\xEF\xBB\xBF"
              "Anna|0821234567|0\r\n"
              "Ben|0215550100|0\r\n"
              "Carl|0215550199|3\r\n",
              read_file(L"contacts.txt"));
}

// A data folder that is not there at start (a drive or share connected later) is not an
// empty one: once it is back, the next call and the next contact join what its files hold.
TEST_F(Stores, ADataFolderAbsentAtLoadIsReadOnceItIsThere)
{
    const std::wstring later = path(L"later");
    ASSERT_EQ(0, data_dir_set(later.c_str()));
    EXPECT_EQ(TEXT_FILE_ERR_OPEN, history_load());
    EXPECT_EQ(TEXT_FILE_ERR_OPEN, contacts_load());
    EXPECT_EQ(1, history_unread());
    EXPECT_EQ(1, contacts_unread());

    ASSERT_TRUE(CreateDirectoryW(later.c_str(), NULL));
    const std::string calls = "\xEF\xBB\xBF"
                              "1|300|3|103|\r\n"
                              "0|200|2|102|\r\n"
                              "2|100|0|101|\r\n";
    write_file(L"later\\history.txt", calls);
    write_file(L"later\\contacts.txt", "\xEF\xBB\xBF" "Anna|0821234567|0\r\n");

    history_entry e = make_entry(HISTORY_OUT, 400, 4, L"104", L"");
    history_add(&e);
    // The first save after the folder appears reads history.txt and puts the new call ahead of its
    // three.
    ASSERT_EQ(0, history_save());
    EXPECT_EQ("\xEF\xBB\xBF"
              "1|400|4|104|\r\n" + calls.substr(3),
              read_file(L"later\\history.txt"));
    contact_form carl = {L"Carl", L"0215550199", 0, -1};
    contact_form_outcome outcome;
    // The form save likewise reads contacts.txt first, so Carl joins Anna instead of replacing
    // her.
    EXPECT_EQ(CONTACT_FORM_ADDED, contact_form_save(&carl, &outcome));
    EXPECT_EQ("\xEF\xBB\xBF"
              "Anna|0821234567|0\r\n"
              "Carl|0215550199|0\r\n",
              read_file(L"later\\contacts.txt"));
}

// A file held for the whole run: every write is refused and the file stays as it was.
TEST_F(Stores, FilesHeldForTheWholeRunAreNeverWrittenOver)
{
    write_file(L"contacts.txt", "Anna|0821234567|0\r\n");
    write_file(L"history.txt", "1|5|5|0821234567|\r\n");
    HANDLE contacts_held = hold_file(path(L"contacts.txt"), 0);
    HANDLE history_held = hold_file(path(L"history.txt"), 0);
    ASSERT_NE(INVALID_HANDLE_VALUE, contacts_held);
    ASSERT_NE(INVALID_HANDLE_VALUE, history_held);
    contacts_load();
    history_load();
    for (int i = 0; i < 3; i++) {
        // contact_add itself is not refused while the file is unread; only the save is, with
        // CONTACTS_ERR_UNREAD.
        contact_add(L"New", std::to_wstring(100 + i).c_str(), 0);
        EXPECT_EQ(CONTACTS_ERR_UNREAD, contacts_save());
        history_entry e = make_entry(HISTORY_OUT, 10 + i, 1, L"1", L"");
        history_add(&e);
        EXPECT_EQ(HISTORY_ERR_UNREAD, history_save());
    }
    // A clear is refused as well, since saving it would wipe calls that were never read.
    history_clear();
    EXPECT_EQ(HISTORY_ERR_UNREAD, history_save());
    CloseHandle(contacts_held);
    CloseHandle(history_held);
    EXPECT_EQ("Anna|0821234567|0\r\n", read_file(L"contacts.txt"));
    EXPECT_EQ("1|5|5|0821234567|\r\n", read_file(L"history.txt"));
    // Refused saves stop before they create a temporary file.
    EXPECT_FALSE(exists(L"contacts.tmp"));
    EXPECT_FALSE(exists(L"history.tmp"));
}

// A file another program holds for reading only, without delete sharing: it is read, but the
// rename that replaces it fails; the form says so and the table keeps the contact for the
// next write.
TEST_F(Stores, AFailedWriteIsToldAndTheNextWriteCarriesTheChange)
{
    ASSERT_EQ(0, contact_add(L"Anna", L"0821234567", 0));
    ASSERT_EQ(0, contacts_save());
    const std::string old = read_file(L"contacts.txt");
    HANDLE held = hold_file(path(L"contacts.txt"), FILE_SHARE_READ);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    contact_form carl = {L"Carl", L"0215550199", 0, -1};
    contact_form_outcome outcome;
    // The contact goes into the table even though writing fails; outcome.saved carries the write
    // error and outcome.status its message.
    EXPECT_EQ(CONTACT_FORM_ADDED, contact_form_save(&carl, &outcome));
    EXPECT_EQ(TEXT_FILE_ERR_REPLACE, outcome.saved);
    EXPECT_STREQ(L"Could not save contacts.txt. Next change retries.",
                 outcome.status);
    EXPECT_EQ(old, read_file(L"contacts.txt"));
    EXPECT_EQ(2, contact_count());
    EXPECT_EQ(1, contacts_pending()) << "the change is owed to the file";

    EXPECT_EQ(0, history_pending());
    history_entry e = make_entry(HISTORY_OUT, 1, 1, L"1", L"");
    history_add(&e);
    // An empty history.txt gives hold_file something to open, because OPEN_EXISTING cannot hold a
    // missing file.
    write_file(L"history.txt", "");
    HANDLE history_held = hold_file(path(L"history.txt"), FILE_SHARE_READ);
    EXPECT_EQ(TEXT_FILE_ERR_REPLACE, history_save());
    EXPECT_STREQ(L"Could not save history.txt. Next call retries.",
                 history_save_text(TEXT_FILE_ERR_REPLACE));
    EXPECT_EQ(1, history_pending());
    CloseHandle(history_held);
    CloseHandle(held);
    // With the holds released, the next save writes the owed call and history_pending returns to
    // 0.
    ASSERT_EQ(0, history_save());
    EXPECT_EQ(0, history_pending());

    contact_form dora = {L"Dora", L"0315550000", 0, -1};
    // The next form save writes the whole table, so Carl, owed since the failed write, reaches the
    // file together with Dora.
    EXPECT_EQ(CONTACT_FORM_ADDED, contact_form_save(&dora, &outcome));
    EXPECT_EQ(0, outcome.saved);
    EXPECT_STREQ(L"Contact saved.", outcome.status);
    EXPECT_EQ(old + "Carl|0215550199|0\r\nDora|0315550000|0\r\n", read_file(L"contacts.txt"));
    EXPECT_EQ(0, contacts_pending());
}

}  // namespace
