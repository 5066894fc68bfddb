// The History page's rows: the filters, the kind's label, the name shown, the "When" text in
// a fixed time zone, and the talk time.
#include <windows.h>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <time.h>

#include "app/core/contacts_store.h"
#include "app/core/history_rules.h"
#include "data_folder_fixture.h"

namespace {

// Each filter is run over every kind, and the kinds it keeps are gathered as bits, 1 << kind. The
// expected masks therefore take HISTORY_IN as 0, HISTORY_OUT as 1 and HISTORY_MISSED as 2:
// Received, keeping only In, gives 1, and All gives 1|2|4 = 7.
TEST(HistoryRules, FiltersAndLabels)
{
    // Bits of the kinds kept: In 1, Out 2, Missed 4.
    struct {
        int32_t filter;
        int32_t kept;
        const char* why;
    } rows[] = {
        {HISTORY_FILTER_ALL, 7, "All keeps everything"},
        {HISTORY_FILTER_MISSED, 4, "Missed"},
        {HISTORY_FILTER_RECEIVED, 1, "Received: answered and declined calls are both In"},
        {HISTORY_FILTER_DIALLED, 2, "Dialled: every placed call"},
        {9, 7, "an unknown filter keeps everything"},
    };
    for (const auto& row : rows) {
        int32_t kept = 0;
        // The loop counts on the kinds being consecutive numbers from HISTORY_IN to
        // HISTORY_MISSED; a kind outside that range goes untested here.
        for (int32_t kind = HISTORY_IN; kind <= HISTORY_MISSED; kind++)
            if (history_filter_keeps(row.filter, kind))
                kept |= 1 << kind;
        EXPECT_EQ(row.kept, kept) << row.why;
    }
    EXPECT_STREQ(L"In", history_kind_label(HISTORY_IN));
    EXPECT_STREQ(L"Out", history_kind_label(HISTORY_OUT));
    EXPECT_STREQ(L"Missed", history_kind_label(HISTORY_MISSED));
    // Kind 3, one past HISTORY_MISSED, must still get a label, and that label is Missed.
    EXPECT_STREQ(L"Missed", history_kind_label(3));
}

// The text is minutes, a colon and two-digit seconds, with the minutes neither padded nor capped.
// For example, 4500 s is 75 min, and INT32_MAX = 2147483647 s is 35791394 × 60 = 2147483640 s plus
// 7, hence 35791394:07.
TEST(HistoryRules, TalkTime)
{
    struct {
        int32_t kind;
        int32_t duration;
        const wchar_t* text;
        const char* why;
    } rows[] = {
        {HISTORY_IN, 5, L"0:05", "seconds in two digits"},
        {HISTORY_OUT, 0, L"0:00", "a placed call never answered"},
        {HISTORY_IN, 60, L"1:00", "a whole minute"},
        {HISTORY_OUT, 4500, L"75:00", "minutes are not limited"},
        {HISTORY_MISSED, 30, L"", "a missed call shows no time"},
        {3, 30, L"", "a kind shown as missed shows no time"},
        {HISTORY_IN, -7, L"0:00", "a negative duration reads as 0"},
        {HISTORY_IN, INT32_MAX, L"35791394:07", "the largest duration"},
    };
    for (const auto& row : rows) {
        // The widest expected text, 35791394:07, is 11 characters, so HISTORY_TALK_TIME_UNITS must
        // allow at least 12 with the terminator.
        wchar_t out[HISTORY_TALK_TIME_UNITS];
        history_talk_time_text(row.kind, row.duration, out);
        EXPECT_STREQ(row.text, out) << row.why;
    }
}

// Local times two hours east of UTC (TZ counts west), so that a formatter that took UTC, or
// took the date of the wrong side, shows a different day.
class HistoryWhen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // _tzset must follow _putenv, because the runtime's time conversions use the zone read by
        // the last _tzset, not the environment directly.
        _putenv("TZ=XXX-2");
        _tzset();
    }
    void TearDown() override
    {
        _putenv("TZ=");
        _tzset();
    }

    // _mkgmtime64 reads the fields as UTC whatever TZ holds, and subtracting 7200 s gives the
    // moment whose wall-clock time in the test zone is the one given: local(2026, 3, 15, 0, 0) is
    // 22:00 UTC on 14 March.
    static int64_t local(int year, int month, int day, int hour, int minute)
    {
        struct tm t = {};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        return (int64_t)_mkgmtime64(&t) - 2 * 3600;
    }
};

TEST_F(HistoryWhen, RelativeToTheLocalDay)
{
    struct {
        int64_t call;
        int64_t now;
        const wchar_t* text;
        const char* why;
    } rows[] = {
        {local(2026, 3, 15, 0, 0), local(2026, 3, 15, 23, 59), L"Today 00:00", "the same day"},
        {local(2026, 3, 14, 23, 59), local(2026, 3, 15, 0, 1), L"Yesterday 23:59",
         "the day before, a minute before midnight"},
        {local(2026, 3, 13, 23, 59), local(2026, 3, 15, 0, 1), L"13 Mar 23:59", "two days ago"},
        {local(2025, 3, 15, 9, 5), local(2026, 3, 15, 10, 0), L"15 Mar 09:05",
         "the same day another year"},
        {local(2025, 12, 31, 23, 59), local(2026, 1, 1, 0, 30), L"31 Dec 23:59",
         "31 Dec seen on 1 Jan"},
        {local(2024, 2, 29, 8, 0), local(2024, 3, 1, 8, 0), L"Yesterday 08:00",
         "across the leap day"},
        {local(2026, 4, 5, 7, 3), local(2026, 4, 4, 7, 3), L"05 Apr 07:03",
         "a call after the current time (clock set back)"},
    };
    for (const auto& row : rows) {
        wchar_t out[HISTORY_WHEN_UNITS];
        history_when_text(row.call, row.now, out);
        EXPECT_STREQ(row.text, out) << row.why;
    }

    // The buffer is prefilled with text so the check below proves that the function empties it on
    // failure instead of leaving it as it was.
    wchar_t out[HISTORY_WHEN_UNITS] = L"stale";
    history_when_text(INT64_MAX, local(2026, 3, 15, 0, 0), out);
    EXPECT_STREQ(L"", out) << "a time the runtime cannot convert (from a damaged file)";
}

class HistoryNames : public DataFolderTest {
protected:
    void SetUp() override
    {
        // contacts_load runs only after the base class's SetUp, so it reads the data folder that
        // SetUp has set up.
        DataFolderTest::SetUp();
        contacts_load();
    }
};

TEST_F(HistoryNames, EntryNameThenContactThenNumber)
{
    // contact_add returns the new contact's index, 0 and then 1; contact_delete(0) below relies on
    // this to remove Anna.
    ASSERT_EQ(0, contact_add(L"Anna", L"0821234567", 0));
    ASSERT_EQ(1, contact_add(L"", L"0215550100", 0));  // an unnamed line from a hand-made file
    struct {
        const wchar_t* name;
        const wchar_t* number;
        const wchar_t* shown;
        const char* why;
    } rows[] = {
        {L"Caller ID", L"0821234567", L"Caller ID", "the entry's own name comes first"},
        {L"", L"+27 82 123 4567", L"Anna", "no name: the contact holding the number"},
        {L"", L"0215550100", L"0215550100", "a contact without a name: the number"},
        {L"", L"0110000000", L"0110000000", "no contact: the number"},
    };
    // The second row finds Anna, stored as 0821234567, for the entry number +27 82 123 4567, so
    // the lookup matches numbers written in different forms rather than comparing their text.
    for (const auto& row : rows) {
        history_entry e = {};
        wcscpy(e.name, row.name);
        wcscpy(e.number, row.number);
        wchar_t out[HISTORY_SHOWN_NAME_UNITS];
        history_shown_name(&e, out);
        EXPECT_STREQ(row.shown, out) << row.why;
    }

    // With Anna deleted, the same entry falls back to its number, so the shown name is looked up
    // on each call rather than kept in the entry.
    ASSERT_EQ(0, contact_delete(0));
    history_entry e = {};
    wcscpy(e.number, L"0821234567");
    wchar_t out[HISTORY_SHOWN_NAME_UNITS];
    history_shown_name(&e, out);
    EXPECT_STREQ(L"0821234567", out) << "the contact deleted: the number";
}

}  // namespace
