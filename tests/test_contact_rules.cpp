// Contact search by name and by digits, the contact form's save into the table and its file,
// and the dial box's suggestion, over a contact table in a temporary data folder.
#include <windows.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/core/contact_rules.h"
#include "app/core/contacts_store.h"
#include "data_folder_fixture.h"

namespace {

struct contact_row {
    const wchar_t* name;
    const wchar_t* number;
    int32_t speed_key;
};

class ContactRules : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        contacts_load();  // no file yet: an empty table
    }

    void hold(std::initializer_list<contact_row> rows)
    {
        while (contact_count() > 0)
            contact_delete(0);
        for (const auto& r : rows)
            ASSERT_GE(contact_add(r.name, r.number, r.speed_key), 0);
    }

    static std::wstring table_text()
    {
        std::wstring text;
        for (int32_t i = 0; i < contact_count(); i++) {
            const contact_entry* c = contact_get(i);
            text += std::wstring(c->name) + L"|" + c->number + L"|" + std::to_wstring(c->speed_key)
                    + L"\n";
        }
        return text;
    }
};

TEST(ContactSearch, TextContainsNocase)
{
    struct {
        const wchar_t* text;
        const wchar_t* pattern;
        int32_t found;
        const char* why;
    } rows[] = {
        {L"Anna Smith", L"smith", 1, "lower case finds upper"},
        {L"anna", L"ANN", 1, "upper case finds lower"},
        {L"Anna", L"", 1, "the empty pattern always matches"},
        {L"", L"", 1, "the empty pattern matches the empty text"},
        {L"", L"a", 0, "nothing in the empty text"},
        {L"Anna", L"annax", 0, "a pattern running past the end"},
        {L"aaab", L"aab", 1, "a match starting after a false start"},
        {L"Zoë", L"zoe", 0, "accents are compared as they are"},
        {L"ÉMILE ZOË", L"émile zoë", 1, "letter case beyond ASCII"},
        {nullptr, L"a", 0, "null text reads as empty"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.found, text_contains_nocase(row.text, row.pattern)) << row.why;
}

TEST(ContactSearch, DigitsContain)
{
    struct {
        const wchar_t* number;
        const wchar_t* typed;
        int32_t found;
        const char* why;
    } rows[] = {
        {L"0123 4567 89", L"345 67", 1, "blanks on both sides are ignored"},
        {L"0123 4567 89", L"345-67", 1, "a dash in the search is ignored"},
        {L"0123-456", L" 01\t23 ", 1, "any white space is ignored"},
        {L"+27 82 123", L"+27", 0, "'+' never searches by number"},
        {L"+27 82 123", L"27 82", 1, "the digits after the '+' do"},
        {L"0123", L"", 0, "the empty search is no digit search"},
        {L"0123", L" - ", 0, "no digit typed"},
        {L"0123", L"12a", 0, "a letter ends the digit search"},
        {L"0123", L"(012)", 0, "a bracket ends the digit search"},
        {L"*100#", L"*100", 0, "a star ends the digit search"},
        {L"0123", L"1234", 0, "the run may not pass the number's end"},
        {L"0123", L"13", 0, "the digits must stand in one unbroken run"},
        {L"", L"1", 0, "no digits to search"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.found, digits_contain(row.number, row.typed)) << row.why;
}

TEST_F(ContactRules, SearchListsByNameOrDigits)
{
    hold({{L"Anna", L"0123456789", 0}, {L"+27 Office", L"+27829990000", 0}, {L"Ben", L"0215550100", 0}});
    struct {
        const wchar_t* search;
        std::vector<int32_t> shown;
        const char* why;
    } rows[] = {
        {L"", {0, 1, 2}, "an empty search lists every contact"},
        {L"N", {0, 2}, "a letter matches names holding it in either case"},
        {L"345 67", {0}, "digits in another grouping"},
        {L"+27", {1}, "'+' matches by name only"},
        {L"+2782", {}, "'+' never matches by number"},
        {L"82", {1}, "digits in the middle of an international number"},
    };
    for (const auto& row : rows) {
        std::vector<int32_t> shown;
        for (int32_t i = 0; i < contact_count(); i++)
            if (contact_search_matches(contact_get(i), row.search))
                shown.push_back(i);
        EXPECT_EQ(row.shown, shown) << row.why;
    }
}

TEST_F(ContactRules, FormSave)
{
    const std::wstring held = L"Anna|0821234567|3\nBen|0215550100|0\n";
    struct {
        contact_form form;
        int32_t result;
        const wchar_t* status;
        std::wstring table_after;  // empty: the table as it was
        const char* why;
    } rows[] = {
        {{L"", L" 082 555 0000 ", 0, -1}, CONTACT_FORM_ADDED, L"Contact saved.",
         held + L"0825550000|0825550000|0\n", "an empty name becomes the canonical number"},
        {{L"  Carl|x\t ", L"(021) 555-0199", 0, -1}, CONTACT_FORM_ADDED, L"Contact saved.",
         held + L"Carl x|0215550199|0\n", "trimmed, cleaned, number in canonical form"},
        {{L"Carl", L"+27 82 123 4567", 0, -1}, CONTACT_FORM_DUPLICATE,
         L"That number is already saved as Anna.", L"", "a duplicate names its holder"},
        {{L"Ben", L"0821234567", 0, 1}, CONTACT_FORM_DUPLICATE,
         L"That number is already saved as Anna.", L"",
         "editing to another contact's number"},
        {{L"Ben B", L"021 555 0100", 0, 1}, CONTACT_FORM_UPDATED, L"Contact updated.",
         L"Anna|0821234567|3\nBen B|0215550100|0\n", "editing with its own number"},
        {{L"Carl", L"0215550199", 3, -1}, CONTACT_FORM_ADDED, L"Contact saved.",
         L"Anna|0821234567|0\nBen|0215550100|0\nCarl|0215550199|3\n",
         "a speed key moved from another contact"},
        {{L"Ben", L"0215550100", 3, 1}, CONTACT_FORM_UPDATED, L"Contact updated.",
         L"Anna|0821234567|0\nBen|0215550100|3\n", "editing takes the key from another"},
        {{L"Anna", L"0821234567", 3, 0}, CONTACT_FORM_UPDATED, L"Contact updated.",
         held, "re-saving a contact with its own key keeps it"},
        {{L"Carl", L"0215550199", 12, -1}, CONTACT_FORM_ADDED, L"Contact saved.",
         held + L"Carl|0215550199|0\n", "a speed key out of range is none"},
        {{L"Carl", L"0215550199", 0, 7}, CONTACT_FORM_ADDED, L"Contact saved.",
         held + L"Carl|0215550199|0\n", "an edited contact that is gone is added"},
        {{L"Carl", L"", 0, -1}, CONTACT_FORM_NO_NUMBER, L"Type a number for the contact.", L"",
         "no number"},
        {{L"Carl", L"  \t", 0, 1}, CONTACT_FORM_NO_NUMBER, L"Type a number for the contact.",
         L"", "a number of blanks is none"},
        {{L"Carl", L"021 CALL", 0, -1}, CONTACT_FORM_BAD_NUMBER,
         L"Numbers can only have digits, + (first), * and #.", L"", "letters"},
        {{L"Carl", L"1+2", 0, -1}, CONTACT_FORM_BAD_NUMBER,
         L"Numbers can only have digits, + (first), * and #.", L"", "a '+' after the start"},
        {{L"Carl", L"012345678901234567890123456789012", 0, -1}, CONTACT_FORM_BAD_NUMBER,
         L"Numbers can only have digits, + (first), * and #.", L"",
         "33 digits: a number is never cut short"},
    };
    for (const auto& row : rows) {
        hold({{L"Anna", L"0821234567", 3}, {L"Ben", L"0215550100", 0}});
        ASSERT_EQ(0, contacts_save());
        const std::string file_before = read_file(L"contacts.txt");
        contact_form_outcome outcome;
        EXPECT_EQ(row.result, contact_form_save(&row.form, &outcome)) << row.why;
        EXPECT_EQ(row.result, outcome.result) << row.why;
        EXPECT_STREQ(row.status, outcome.status) << row.why;
        if (row.table_after.empty()) {
            EXPECT_EQ(-1, outcome.index) << row.why;
            EXPECT_EQ(held, table_text()) << row.why;
            EXPECT_EQ(file_before, read_file(L"contacts.txt")) << row.why;
            continue;
        }
        EXPECT_EQ(row.table_after, table_text()) << row.why;
        EXPECT_EQ(row.form.editing == 1 ? 1 : row.form.editing == 0 ? 0 : 2, outcome.index)
            << row.why;
        // The file is rewritten at once, each contact keeping its name and number.
        std::wstring lines = row.table_after;
        for (size_t at = 0; (at = lines.find(L'\n', at)) != std::wstring::npos; at += 2)
            lines.replace(at, 1, L"\r\n");
        EXPECT_EQ("\xEF\xBB\xBF" + utf8_of(lines), read_file(L"contacts.txt")) << row.why;
    }
}

TEST_F(ContactRules, FormSaveWithTheListFull)
{
    hold({});
    for (int32_t i = 0; i < CONTACT_MAX; i++)
        ASSERT_GE(contact_add(L"Someone", std::to_wstring(100000 + i).c_str(), 0), 0);

    contact_form adding = {L"New", L"0821234567", 0, -1};
    contact_form_outcome outcome;
    EXPECT_EQ(CONTACT_FORM_FULL, contact_form_save(&adding, &outcome));
    EXPECT_STREQ(L"The contact list is full (500).", outcome.status);
    EXPECT_EQ(CONTACT_MAX, contact_count());

    contact_form editing = {L"Last", L"0821234567", 9, CONTACT_MAX - 1};
    EXPECT_EQ(CONTACT_FORM_UPDATED, contact_form_save(&editing, &outcome));
    EXPECT_STREQ(L"Last", contact_get(CONTACT_MAX - 1)->name);
    EXPECT_STREQ(L"0821234567", contact_get(CONTACT_MAX - 1)->number);
    EXPECT_EQ(9, contact_get(CONTACT_MAX - 1)->speed_key);

    contact_form duplicate = {L"New", L"100000", 0, -1};
    EXPECT_EQ(CONTACT_FORM_DUPLICATE, contact_form_save(&duplicate, &outcome))
        << "a duplicate is named before the list is found full";
}

TEST_F(ContactRules, AContactTakenBeforeABoxIsFoundAgainAfterIt)
{
    // Each row: the table as it is once the box closes; Delete and Update had taken Bob at
    // index 1 before it opened.
    struct {
        std::vector<contact_row> table;
        int32_t found;
        const char* why;
    } rows[] = {
        {{{L"Ann", L"100", 0}, {L"Bob", L"200", 0}, {L"Cy", L"300", 0}}, 1, "nothing changed"},
        {{{L"Bob", L"200", 0}, {L"Cy", L"300", 0}}, 0,
         "regression: Ann deleted meanwhile; index 1 is now Cy, who must not be the one deleted"},
        {{{L"Ann", L"100", 0}, {L"Cy", L"300", 0}}, -1, "Bob deleted meanwhile: nothing to do"},
        {{{L"Ann", L"100", 0}, {L"Bob", L"201", 0}, {L"Cy", L"300", 0}}, -1,
         "Bob's number changed meanwhile: not the contact that was asked about"},
        {{{L"Ann", L"100", 0}, {L"Bobby", L"200", 0}}, -1, "Bob's name changed meanwhile"},
        {{{L"Ann", L"100", 0}, {L"Bob", L"200", 7}}, 1, "another speed key is the same contact"},
        {{}, -1, "an empty table"},
    };
    for (const auto& row : rows) {
        hold({});
        for (const contact_row& c : row.table)
            ASSERT_GE(contact_add(c.name, c.number, c.speed_key), 0);
        EXPECT_EQ(row.found, contact_find_again(1, L"Bob", L"200")) << row.why;
    }
    hold({{L"Bob", L"200", 0}});
    EXPECT_EQ(0, contact_find_again(-1, L"Bob", L"200")) << "an index that names no contact";
    EXPECT_EQ(0, contact_find_again(CONTACT_MAX, L"Bob", L"200"));
    EXPECT_EQ(-1, contact_find_again(0, nullptr, L"200"));
}

TEST_F(ContactRules, DialSuggestion)
{
    hold({{L"Anna Smith", L"0821234567", 0}, {L"Bob", L"0215550100", 0}, {L"Annabel", L"0110000000", 0},
          {L"Star", L"*100#", 0}});
    struct {
        const wchar_t* typed;
        int32_t contact;
        const wchar_t* caption;
        const char* why;
    } rows[] = {
        {L"0", -1, L"", "one character suggests nothing"},
        {L"  0 ", -1, L"", "one character after trimming"},
        {L"", -1, L"", "an empty dial box"},
        {L"0821234567", 0, L"Anna Smith", "a saved number shows the name alone"},
        {L"+27 82 123 4567", 0, L"Anna Smith", "a saved number in another form"},
        {L"*100#", 3, L"Star", "a saved number without match-key digits"},
        {L"ann", 0, L"Anna Smith  \x00B7  0821234567", "a partial name: the first in table order"},
        {L"BEL", 2, L"Annabel  \x00B7  0110000000", "a name in another case"},
        {L"555 01", 1, L"Bob  \x00B7  0215550100", "digits in another grouping"},
        {L"zz", -1, L"", "nothing matches"},
    };
    for (const auto& row : rows) {
        dial_suggestion s;
        dial_suggestion_decide(row.typed, &s);
        EXPECT_EQ(row.contact, s.contact) << row.why;
        EXPECT_STREQ(row.caption, s.caption) << row.why;
    }
}

// The form reads one unit more than a contact keeps, so a number cut short is never kept;
// an edited contact is found again by its name and number when the list moved under it.
TEST_F(ContactRules, FormSaveKeepsNothingCutShortAndFindsTheEditedContactAgain)
{
    hold({{L"Anna", L"0821234567", 0}, {L"Ben", L"0215550100", 0}});
    std::wstring spaced = L"0215550199" + std::wstring(CONTACT_TEXT_UNITS - 1 - 10, L' ');
    struct {
        std::wstring number;
        int32_t result;
        const char* why;
    } numbers[] = {
        {spaced, CONTACT_FORM_ADDED, "63 characters are kept whole"},
        {spaced + L"9", CONTACT_FORM_LONG_NUMBER, "64 would be kept cut: refused"},
    };
    for (const auto& n : numbers) {
        contact_form form = {L"Carl", L"", 0, -1};
        wcscpy(form.number, n.number.c_str());
        contact_form_outcome outcome;
        EXPECT_EQ(n.result, contact_form_save(&form, &outcome)) << n.why;
        if (n.result == CONTACT_FORM_LONG_NUMBER) {
            EXPECT_STREQ(L"That number is too long (at most 63 characters).", outcome.status);
        }
        hold({{L"Anna", L"0821234567", 0}, {L"Ben", L"0215550100", 0}});
    }

    // Ben was loaded into the form at index 1; Anna has gone since.
    ASSERT_EQ(0, contact_delete(0));
    contact_form edit = {L"Ben B", L"0215550100", 0, 1, L"Ben", L"0215550100"};
    contact_form_outcome outcome;
    EXPECT_EQ(CONTACT_FORM_UPDATED, contact_form_save(&edit, &outcome));
    EXPECT_EQ(0, outcome.index);
    EXPECT_EQ(L"Ben B|0215550100|0\n", table_text());
    // Gone altogether: nothing is changed.
    contact_form gone = {L"Zed", L"0315550000", 0, 0, L"Ben", L"0215550100"};
    EXPECT_EQ(CONTACT_FORM_GONE, contact_form_save(&gone, &outcome));
    EXPECT_STREQ(L"That contact is no longer in your contacts.", outcome.status);
    EXPECT_EQ(L"Ben B|0215550100|0\n", table_text());
}

}  // namespace
