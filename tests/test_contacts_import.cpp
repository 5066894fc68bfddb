// The contact import's file handling with real files in a temporary data folder: the file's
// encodings, an empty file, the 1 MiB cap, numbers already held or repeated in the file, the
// full list, and the result box's text.
#include <windows.h>

#include <gtest/gtest.h>
#include <string>

#include "app/core/contacts_import.h"
#include "app/core/contacts_store.h"
#include "app/core/text_file.h"
#include "data_folder_fixture.h"

namespace {

// Both data rows hold accented names, so each encoding below has to carry more than ASCII. The
// numbers contain spaces, which the import drops: the expected stored numbers are "0821234567" and
// "+27215550100".
const wchar_t csv_text[] = L"Name;Phone\r\nZoë Müller;082 123 4567\r\nÉmile Façade;+27 21 555 0100\r\n";

// Each test runs in DataFolderTest's temporary data folder, with the contact table loaded from
// that folder before the test body starts.
class ContactsImport : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // Loading first gives every import a table read from this folder. The test that holds
        // contacts.txt writes the file and then calls contacts_load again itself.
        contacts_load();
    }

    // Writes the bytes to import.csv in the data folder and runs the real file import on it, so
    // size checks, encoding detection and row parsing all run as for a user's file. Returns the
    // import's own status code.
    int32_t import(const std::string& bytes, contacts_import_result* result)
    {
        write_file(L"import.csv", bytes);
        return contacts_import_file(path(L"import.csv").c_str(), result);
    }

    // Renders the result box's text into a buffer of CONTACTS_IMPORT_RESULT_UNITS wide characters
    // and returns it as a string, which ends at the first NUL.
    static std::wstring text_of(const contacts_import_result& result)
    {
        wchar_t out[CONTACTS_IMPORT_RESULT_UNITS];
        contacts_import_result_text(&result, out);
        return out;
    }

    // Copies the raw bytes of the wide string, with no mark and no terminator. wchar_t is two
    // bytes on Windows, so this is UTF-16LE: L"A,1" gives six bytes.
    static std::string utf16le(const std::wstring& text)
    {
        return std::string((const char*)text.data(), text.size() * sizeof(wchar_t));
    }

    // Converts through the system's ANSI code page: the first call sizes the output, the second
    // fills it. Returns an empty string when any character had no mapping (lost set), so a code
    // page without the accents is never tested with substituted characters.
    static std::string ansi(const std::wstring& text)
    {
        BOOL lost = FALSE;
        int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), (int)text.size(), NULL, 0, NULL, &lost);
        std::string out((size_t)n, '\0');
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), (int)text.size(), &out[0], n, NULL, &lost);
        return lost ? std::string() : out;
    }
};

TEST_F(ContactsImport, EveryEncodingYieldsTheSameContacts)
{
    const std::string ansi_bytes = ansi(csv_text);
    // The ANSI row only means something where the code page holds every accented letter of
    // csv_text. Elsewhere the test stops and names the code page.
    ASSERT_FALSE(ansi_bytes.empty()) << "the ANSI code page " << GetACP() << " lacks the accents";
    // The ANSI bytes must fail strict UTF-8 decoding. If they passed, the import could take them
    // as UTF-8, and this row would not reach the ANSI fallback at all.
    ASSERT_EQ(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, ansi_bytes.data(),
                                     (int)ansi_bytes.size(), NULL, 0))
        << "the ANSI bytes must not pass as UTF-8, code page " << GetACP();
    struct {
        std::string bytes;
        const char* why;
    } rows[] = {
        {"\xFF\xFE" + utf16le(csv_text), "UTF-16LE with its mark"},
        {utf8_of(csv_text), "UTF-8 without a mark"},
        {"\xEF\xBB\xBF" + utf8_of(csv_text), "UTF-8 with its mark"},
        {ansi_bytes, "the ANSI code page with accented names"},
    };
    // The list is emptied before each row, so its two contacts are added rather than counted as
    // duplicates of the previous row's.
    for (const auto& row : rows) {
        while (contact_count() > 0)
            contact_delete(0);
        contacts_import_result result;
        ASSERT_EQ(0, import(row.bytes, &result)) << row.why;
        EXPECT_EQ(2, result.counts.added) << row.why;
        // skipped stays 0 although the first line "Name;Phone" holds no valid number: the heading
        // row is not counted among the skipped rows. The ';' separator is read like ','.
        EXPECT_EQ(0, result.skipped) << row.why;
        ASSERT_EQ(2, contact_count()) << row.why;
        EXPECT_STREQ(L"Zoë Müller", contact_get(0)->name) << row.why;
        EXPECT_STREQ(L"0821234567", contact_get(0)->number) << row.why;
        // Imported contacts get speed key 0.
        EXPECT_EQ(0, contact_get(0)->speed_key) << row.why;
        EXPECT_STREQ(L"Émile Façade", contact_get(1)->name) << row.why;
        EXPECT_STREQ(L"+27215550100", contact_get(1)->number) << row.why;
        // After the import, contacts.txt is rewritten as UTF-8 with its mark. It holds one
        // name|number|speed_key line per contact, each ending in CRLF, in list order.
        EXPECT_EQ("\xEF\xBB\xBF" + utf8_of(L"Zoë Müller|0821234567|0\r\nÉmile Façade|+27215550100|0\r\n"),
                  read_file(L"contacts.txt"))
            << row.why;
        EXPECT_EQ(L"Imported 2 contacts.\n\nSkipped: 0 rows without a valid phone number, 0 "
                  L"already in your contacts.",
                  text_of(result))
            << row.why;
    }
}

TEST_F(ContactsImport, EmptyAndTruncatedFiles)
{
    struct {
        std::string bytes;
        int32_t added;
        const char* why;
    } rows[] = {
        {"", 0, "an empty file"},
        {"\xFF\xFE", 0, "a UTF-16 mark alone"},
        {"\xEF\xBB\xBF", 0, "a UTF-8 mark alone"},
        {"\xFF", 0, "one byte that is not UTF-8, read in the ANSI code page"},
        {"\xFF\xFE" + utf16le(L"A,1") + "\x32", 1, "an odd byte after the last UTF-16 unit"},
    };
    // Each row must return 0: an empty or truncated file is an import of nothing, not an error.
    for (const auto& row : rows) {
        while (contact_count() > 0)
            contact_delete(0);
        contacts_import_result result;
        ASSERT_EQ(0, import(row.bytes, &result)) << row.why;
        EXPECT_EQ(row.added, result.counts.added) << row.why;
        EXPECT_EQ(row.added, contact_count()) << row.why;
    }
    contacts_import_result result;
    ASSERT_EQ(0, import("", &result));
    EXPECT_EQ(L"Imported 0 contacts.\n\nSkipped: 0 rows without a valid phone number, 0 already "
              L"in your contacts.",
              text_of(result));
}

TEST_F(ContactsImport, ExactlyOneMebibyteIsReadAndOneByteMoreRefused)
{
    // The only contact is in the file's last bytes, so it is found only when all was read.
    const std::string row = "Last,0821234567";
    // Newlines pad the file to exactly CONTACTS_IMPORT_FILE_MAX bytes, with the one data row in
    // its final bytes.
    std::string bytes(CONTACTS_IMPORT_FILE_MAX - row.size(), '\n');
    bytes += row;
    ASSERT_EQ((size_t)CONTACTS_IMPORT_FILE_MAX, bytes.size());
    contacts_import_result result;
    ASSERT_EQ(0, import(bytes, &result));
    EXPECT_EQ(1, result.counts.added);
    ASSERT_EQ(1, contact_count());
    EXPECT_STREQ(L"Last", contact_get(0)->name);

    const std::string file_before = read_file(L"contacts.txt");
    // One leading newline makes the file CONTACTS_IMPORT_FILE_MAX + 1 bytes. The import refuses it
    // with CONTACTS_IMPORT_ERR_TOO_BIG before touching the list: both the count and contacts.txt
    // stay as they were.
    EXPECT_EQ(CONTACTS_IMPORT_ERR_TOO_BIG, import("\n" + bytes, &result));
    EXPECT_EQ(1, contact_count());
    EXPECT_EQ(file_before, read_file(L"contacts.txt"));

    // A file that cannot be opened gives CONTACTS_IMPORT_ERR_OPEN. The result's contents are not
    // checked in that case.
    EXPECT_EQ(CONTACTS_IMPORT_ERR_OPEN,
              contacts_import_file(path(L"missing.csv").c_str(), &result));
}

TEST_F(ContactsImport, NumbersAlreadyHeldOrRepeatedAreAddedOnce)
{
    // Speed key 4 on the held contact shows that a duplicate in the file leaves the stored contact
    // untouched.
    ASSERT_EQ(0, contact_add(L"Old", L"0215550100", 4));
    contacts_import_result result;
    // A is new. B is A's number with spaces, C is the same number in +27 form, and E matches Old's
    // number, so these three are duplicates. D has no number and is skipped. That gives 1 added, 3
    // duplicates, 1 skipped.
    ASSERT_EQ(0, import("A,0821234567\n"
                        "B,082 123 4567\n"
                        "C,+27821234567\n"
                        "D,not a number\n"
                        "E,021 555 0100\n",
                        &result));
    EXPECT_EQ(1, result.counts.added);
    EXPECT_EQ(3, result.counts.duplicates);
    EXPECT_EQ(1, result.skipped);
    EXPECT_EQ(0, result.counts.full);
    ASSERT_EQ(2, contact_count());
    // The new contact is appended after Old, at index 1.
    EXPECT_STREQ(L"A", contact_get(1)->name);
    EXPECT_EQ(4, contact_get(0)->speed_key);
    // A count of one takes the singular: "1 contact", "1 row".
    EXPECT_EQ(L"Imported 1 contact.\n\nSkipped: 1 row without a valid phone number, 3 already in "
              L"your contacts.",
              text_of(result));
}

TEST_F(ContactsImport, TheFullListRefusesTheRest)
{
    // Fills the list to two short of CONTACT_MAX with distinct numbers 100000, 100001 and so on.
    for (int32_t i = 0; i < CONTACT_MAX - 2; i++)
        ASSERT_GE(contact_add(L"Someone", std::to_wstring(100000 + i).c_str(), 0), 0);
    contacts_import_result result;
    // A and B take the two free places and C and D find the list full. E repeats the held 100000
    // and is counted as a duplicate, not as full, although the list is full by then. Result: 2
    // added, 2 full, 1 duplicate.
    ASSERT_EQ(0, import("A,0821000001\nB,0821000002\nC,0821000003\nD,0821000004\nE,100000\n",
                        &result));
    EXPECT_EQ(2, result.counts.added);
    EXPECT_EQ(2, result.counts.full);
    EXPECT_EQ(1, result.counts.duplicates);
    EXPECT_EQ(CONTACT_MAX, contact_count());
    EXPECT_STREQ(L"B", contact_get(CONTACT_MAX - 1)->name);
    // The text gives no count for the full case; it says "some" and names the cap as 500.
    EXPECT_EQ(L"Imported 2 contacts.\n\nSkipped: 0 rows without a valid phone number, 1 already "
              L"in your contacts, and some because the list is full (500).",
              text_of(result));

    // Reading contacts.txt again shows the import's save wrote all CONTACT_MAX contacts.
    contacts_load();
    EXPECT_EQ(CONTACT_MAX, contact_count()) << "the file holds the whole list";
}

TEST_F(ContactsImport, RowsPastTheLimitAreSaidToBeLeftUnread)
{
    struct {
        int rows;
        int32_t skipped;
        bool cut;
    } cases[] = {{CONTACTS_IMPORT_ROW_LIMIT, CONTACTS_IMPORT_ROW_LIMIT, false},
                 {CONTACTS_IMPORT_ROW_LIMIT + 1, CONTACTS_IMPORT_ROW_LIMIT, true}};
    for (const auto& c : cases) {
        std::string bytes;
        // Every row lacks a number, so each row read counts as skipped, and skipped shows how many
        // rows were read: the limit in both cases.
        for (int i = 0; i < c.rows; i++)
            bytes += "Someone,no number\n";
        contacts_import_result result;
        ASSERT_EQ(0, import(bytes, &result));
        EXPECT_EQ(c.skipped, result.skipped) << c.rows;
        EXPECT_EQ(c.cut, result.cut != 0) << c.rows;
        const std::wstring text = text_of(result);
        const std::wstring note = L"\n\nOnly the first 5000 rows of the file were read.";
        // The note must end the text exactly when cut is set, and must be absent at exactly the
        // limit.
        EXPECT_EQ(c.cut, text.size() > note.size()
                             && text.compare(text.size() - note.size(), note.size(), note) == 0)
            << c.rows;
    }
}

// Contacts.txt held at start-up: nothing is imported while it cannot be read. Released, the
// import's duplicates and the 500 cap count against the contacts the file holds.
TEST_F(ContactsImport, AFileUnreadAtStartRefusesTheImportUntilItCanBeRead)
{
    std::string file;
    for (int i = 0; i < CONTACT_MAX - 2; i++)
        file += "Someone|" + std::to_string(100000 + i) + "|0\r\n";
    file += "Anna|0821234567|0\r\n";
    write_file(L"contacts.txt", file);
    // Share mode 0 gives this handle sole use of contacts.txt, so the load that follows cannot
    // read the file and the table starts empty.
    HANDLE held = CreateFileW(path(L"contacts.txt").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING,
                              0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    contacts_load();
    ASSERT_EQ(0, contact_count());

    contacts_import_result result;
    // While the file is unread, the import refuses with CONTACTS_IMPORT_ERR_UNREAD. It adds
    // nothing and leaves nothing pending to save.
    EXPECT_EQ(CONTACTS_IMPORT_ERR_UNREAD, import("A,082 123 4567\nB,0821000002\n", &result));
    EXPECT_EQ(0, result.counts.added);
    EXPECT_EQ(0, contact_count()) << "nothing added that could vanish at the merge";
    EXPECT_EQ(0, contacts_pending());
    CloseHandle(held);
    // The refused import left the held file exactly as written.
    EXPECT_EQ(file, read_file(L"contacts.txt"));

    // Released: the table meets the file's 499 contacts before the rows are counted. Anna's
    // number is there already, D fills the list, and E finds it full.
    ASSERT_EQ(0, import("D,0821000004\nE,0821000003\nF,+27821234567\n", &result));
    // saved is 0 when the save succeeded. It holds the text file error otherwise, as the next test
    // shows.
    EXPECT_EQ(0, result.saved);
    // F's +27821234567 is Anna's 0821234567 in +27 form. D takes the 500th place, and E comes
    // after it and finds the list full.
    EXPECT_EQ(1, result.counts.added);
    EXPECT_EQ(1, result.counts.duplicates) << "Anna's number";
    EXPECT_EQ(1, result.counts.full);
    ASSERT_EQ(CONTACT_MAX, contact_count());
    contacts_load();
    ASSERT_EQ(CONTACT_MAX, contact_count()) << "the file holds the whole list";
    // After reloading, the file's contacts come first: Anna, last of the 499, then D, appended by
    // the import.
    EXPECT_STREQ(L"Anna", contact_get(CONTACT_MAX - 2)->name);
    EXPECT_STREQ(L"D", contact_get(CONTACT_MAX - 1)->name);
}

TEST_F(ContactsImport, AFailedWriteIsToldInTheResult)
{
    write_file(L"contacts.txt", "");
    // Held with read sharing only, so the import can still read the file but its save, which
    // replaces it, fails.
    HANDLE held = CreateFileW(path(L"contacts.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                              OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    contacts_import_result result;
    ASSERT_EQ(0, import("A,0821234567\n", &result));
    CloseHandle(held);
    // The import still returns 0, since the contact was added to the table. result.saved carries
    // the text file layer's error instead.
    EXPECT_EQ(TEXT_FILE_ERR_REPLACE, result.saved);
    EXPECT_EQ(L"Imported 1 contact.\n\nSkipped: 0 rows without a valid phone number, 0 already "
              L"in your contacts.\n\nCould not save contacts.txt. Next change retries.",
              text_of(result));
    // The failed save left the empty file as it was, while the contact stays in the table.
    EXPECT_EQ("", read_file(L"contacts.txt"));
    EXPECT_EQ(1, contact_count()) << "kept for the next write";
}

}  // namespace
