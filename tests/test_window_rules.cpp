// The main window's decisions without a window: the dial box's edits for the dial keys and
// backspace, the long press's speed dial, Voicemail, Pickup and Redial, the header toggles,
// the status line's cut and which message keeps it, unseen missed calls and the tray tip.
#include <windows.h>

#include <gtest/gtest.h>
#include <string>

#include "app/core/app_names.h"
#include "app/core/contacts_store.h"
#include "app/core/dial_rules.h"
#include "app/core/history_store.h"
#include "app/core/missed_calls.h"
#include "app/core/phone_options.h"
#include "app/core/settings.h"
#include "app/core/status_line.h"
#include "data_folder_fixture.h"

namespace {

// What the edit control does with an edit: the caret plays no part.
std::wstring edited(std::wstring text, const dial_box_edit& e)
{
    if (e.apply)
        text.replace(e.from, e.to - e.from, e.insert ? std::wstring(1, e.insert) : L"");
    return text;
}

TEST(DialRules, KeysAppendAtTheEndAndBackspaceTakesTheLast)
{
    const std::wstring pasted(250, L'7');
    struct {
        const char* why;
        std::wstring text;
        int32_t fired;
        wchar_t key;
        std::wstring expected;
    } cases[] = {
        {"an empty box", L"", 0, L'5', L"5"},
        {"a second 5 right after the first", L"5", 0, L'5', L"55"},
        {"past 200 characters: the end, not position 200", pasted, 0, L'#', pasted + L"#"},
        {"the click that ends a dialling long press", L"", 1, L'5', L""},
        {"the same with text in the box", L"12", 1, L'*', L"12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, edited(c.text, dial_key_edit(c.fired, (int32_t)c.text.size(), c.key)))
            << c.why;

    EXPECT_EQ(L"12", edited(L"123", dial_backspace_edit(3)));
    EXPECT_EQ(pasted.substr(1), edited(pasted, dial_backspace_edit(250)));
    EXPECT_FALSE(dial_backspace_edit(0).apply) << "an empty box is only focused";
}

TEST(DialRules, KeyCharacters)
{
    std::wstring all;
    for (int32_t i = 0; i < DIAL_KEY_COUNT; i++)
        all += dial_key_char(i);
    EXPECT_EQ(L"123456789*0#", all);
    EXPECT_EQ(0, dial_key_char(-1));
    EXPECT_EQ(0, dial_key_char(DIAL_KEY_COUNT));
}

class SpeedDial : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        contacts_load();
        contact_add(L"Anna", L"100", 5);
        contact_add(L"Ben", L"101", 0);
        contact_add(L"Cleo", L"102", 5);  // only a hand-edited file holds a key twice
        contact_add(L"Dan", L"103", 1);
    }
};

TEST_F(SpeedDial, FirstContactWithTheKeyWhileTheBoxIsEmpty)
{
    struct {
        const char* why;
        int32_t pressed, length, expected;
    } cases[] = {
        {"key 5: the first of two holders", 4, 0, 0},
        {"key 1", 0, 0, 3},
        {"no holder of key 9", 8, 0, -1},
        {"text in the dial box", 4, 1, -1},
        {"nothing pressed yet", -1, 0, -1},
        {"*, 0 and # never speed-dial", 9, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, speed_dial_pick(c.pressed, c.length)) << c.why;
    contacts_load();  // the empty file of the fresh folder
    EXPECT_EQ(-1, speed_dial_pick(4, 0)) << "no contacts";
}

TEST(DialRules, VoicemailPickupAndRedial)
{
    struct {
        const char* why;
        int32_t id;
        const wchar_t* stored;
        int32_t action;
        const wchar_t* text;
    } cases[] = {
        {"voicemail code", ID_VOICEMAIL_BUTTON, L"*97", DIAL_SHORTCUT_DIAL, L"*97"},
        {"no voicemail code", ID_VOICEMAIL_BUTTON, L"", DIAL_SHORTCUT_STATUS,
         L"Voicemail code not set (Settings \x2192 Advanced)."},
        {"pickup, absent key read with its default", ID_PICKUP_BUTTON,
         account_pickup_code_default, DIAL_SHORTCUT_DIAL, L"*40"},
        {"pickup stored empty: silence", ID_PICKUP_BUTTON, L"", DIAL_SHORTCUT_NOTHING, nullptr},
        {"redial", ID_REDIAL_BUTTON, L"+27821234567", DIAL_SHORTCUT_DIAL, L"+27821234567"},
        {"nothing to redial", ID_REDIAL_BUTTON, L"", DIAL_SHORTCUT_STATUS,
         L"Nothing to redial yet."},
        {"another id", ID_CALL_BUTTON, L"123", DIAL_SHORTCUT_NOTHING, nullptr},
    };
    for (const auto& c : cases) {
        dial_shortcut d = dial_shortcut_decide(c.id, c.stored);
        EXPECT_EQ(c.action, d.action) << c.why;
        if (c.text) {
            EXPECT_STREQ(c.text, d.text) << c.why;
        }
        EXPECT_EQ(c.action == DIAL_SHORTCUT_STATUS ? STATUS_MS : 0, d.status_ms) << c.why;
    }
}

TEST(HeaderToggles, DoNotDisturb)
{
    struct {
        const char* why;
        int32_t on_now, registered, mode;
        int32_t on;
        const wchar_t* account_text;
        const wchar_t* status_text;
    } cases[] = {
        {"on while registered", 0, 1, DND_MODE_BUSY, 1, L"Online \x00B7 DND",
         L"Do not disturb is on: calls are rejected as busy."},
        {"off while registered", 1, 1, DND_MODE_BUSY, 0, L"Online", L"Do not disturb is off."},
        {"on, not registered: header text unchanged", 0, 0, DND_MODE_VOICEMAIL, 1, nullptr,
         L"Do not disturb is on: callers go to voicemail."},
        {"a stored 7 reads as on", 7, 0, DND_MODE_BUSY, 0, nullptr, L"Do not disturb is off."},
    };
    for (const auto& c : cases) {
        dnd_toggle t = dnd_toggle_decide(c.on_now, c.registered, c.mode);
        EXPECT_EQ(c.on, t.on) << c.why;
        if (c.account_text)
            EXPECT_STREQ(c.account_text, t.account_text) << c.why;
        else
            EXPECT_EQ(nullptr, t.account_text) << c.why;
        EXPECT_STREQ(c.status_text, t.status_text) << c.why;
    }
}

TEST(HeaderToggles, AutoAnswerAsksUntilAcceptedOnce)
{
    EXPECT_EQ(nullptr, auto_answer_toggle_decide(1, 0, 1).warning) << "turning off never asks";
    EXPECT_EQ(nullptr, auto_answer_toggle_decide(0, 1, 0).warning) << "accepted before";
    const std::wstring guarded = auto_answer_toggle_decide(0, 0, 1).warning;
    const std::wstring open = auto_answer_toggle_decide(0, 0, 0).warning;
    EXPECT_NE(std::wstring::npos, guarded.find(L"\n\nCalls that do not come from your SIP server "
                                               L"are never auto-answered.\n\n"));
    EXPECT_NE(std::wstring::npos, open.find(L"Warning: 'Accept calls only from my SIP server' is OFF"));
    for (const std::wstring& text : {guarded, open}) {
        EXPECT_EQ(0u, text.find(L"Auto answer picks up every call from your SIP server"));
        EXPECT_EQ(text.size() - 20, text.rfind(L"Turn auto answer on?")) << "asked last";
    }
    EXPECT_STREQ(L"Auto answer is on (calls from your SIP server only).",
                 auto_answer_status_text(1));
    EXPECT_STREQ(L"Auto answer is off.", auto_answer_status_text(0));
}

TEST(StatusLine, CutTo199CharactersAndReplaced)
{
    const std::wstring long_text(250, L'x');
    struct {
        const char* why;
        std::wstring text;
        std::wstring shown;
    } cases[] = {
        {"a short message", L"Nothing to redial yet.", L"Nothing to redial yet."},
        {"199 characters stay whole", long_text.substr(0, 199), long_text.substr(0, 199)},
        {"200 characters lose the last", long_text.substr(0, 200), long_text.substr(0, 199)},
        {"250 characters", long_text, long_text.substr(0, 199)},
        {"a pair that would be split is left out", std::wstring(198, L'a') + L"\xD83D\xDCDE",
         std::wstring(198, L'a')},
    };
    for (const auto& c : cases) {
        status_line_set(c.text.c_str());
        EXPECT_EQ(c.shown, status_line_text()) << c.why;
    }
    status_line_set(nullptr);
    EXPECT_STREQ(L"", status_line_text());
}

// A warning keeps the line over a progress message until its time runs out; any other
// message replaces what is shown at once.
TEST(StatusLine, AWarningKeepsTheLineOverProgressForItsTime)
{
    struct {
        const char* why;
        int32_t shown_kind;
        int64_t ms_left;
        int32_t kind;
        int32_t takes;
    } rows[] = {
        {"progress over a warning with time left", STATUS_WARNING, 1, STATUS_PROGRESS, 0},
        {"progress once the warning's time is out", STATUS_WARNING, 0, STATUS_PROGRESS, 1},
        {"a newer warning over a warning", STATUS_WARNING, 4000, STATUS_WARNING, 1},
        {"a note over a warning", STATUS_WARNING, 4000, STATUS_NOTE, 1},
        {"progress over a note", STATUS_NOTE, 4000, STATUS_PROGRESS, 1},
        {"progress over progress", STATUS_PROGRESS, 4000, STATUS_PROGRESS, 1},
        {"a warning over progress", STATUS_PROGRESS, 4000, STATUS_WARNING, 1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.takes, status_line_takes(r.shown_kind, r.ms_left, r.kind)) << r.why;

    // The same rule on the line itself, as a click shows its messages.
    const wchar_t srtp[] = L"SRTP needs TLS: switch Transport to TLS. SRTP is off for now.";
    ASSERT_EQ(1, status_line_offer(srtp, STATUS_WARNING, STATUS_MS, 1000));
    EXPECT_EQ(0, status_line_offer(L"Signing in\u2026", STATUS_PROGRESS, STATUS_MS, 1000));
    EXPECT_STREQ(srtp, status_line_text());
    EXPECT_EQ(0, status_line_offer(L"Signing in\u2026", STATUS_PROGRESS, STATUS_MS, 1000 + STATUS_MS - 1));
    EXPECT_EQ(1, status_line_offer(L"Signing in\u2026", STATUS_PROGRESS, STATUS_MS, 1000 + STATUS_MS));
    EXPECT_STREQ(L"Signing in\u2026", status_line_text());
    ASSERT_EQ(1, status_line_offer(srtp, STATUS_WARNING, STATUS_MS, 20000));
    status_line_set(nullptr);
    EXPECT_EQ(1, status_line_offer(L"Saved. Connecting\u2026", STATUS_PROGRESS, STATUS_MS, 20001))
        << "a cleared warning holds nothing";
    status_line_set(nullptr);
}

class MissedCalls : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        history_load();
    }
    void add(int32_t kind, int64_t time)
    {
        history_entry e = {};
        e.kind = kind;
        e.time = time;
        wcscpy(e.number, L"100");
        history_add(&e);
    }
    void seen_store(const wchar_t* text)
    {
        WritePrivateProfileStringW(L"Settings", L"MissedSeen", text, ini_path());
    }
};

TEST_F(MissedCalls, CountedAfterTheStoredTimeInAnyOrder)
{
    EXPECT_EQ(0, missed_unseen_count()) << "an empty history";
    const int64_t after_2038 = 0x80000010LL;  // stored by an older version as -2147483632
    // Not in time order, as a hand-edited or merged file may be.
    add(HISTORY_MISSED, 1700000000);
    add(HISTORY_MISSED, after_2038 + 5);
    add(HISTORY_IN, after_2038 + 9);
    add(HISTORY_MISSED, 1600000000);
    add(HISTORY_MISSED, after_2038 - 5);
    add(HISTORY_OUT, 1800000000);
    add(HISTORY_MISSED, 0x100000020LL);
    struct {
        const wchar_t* stored;
        int32_t expected;
    } cases[] = {
        {nullptr, 5},                // never opened: every missed call
        {L"1650000000", 4},          // 32-bit time before 2038
        {L"1700000000", 3},          // a call at the very second seen is not newer
        {L"-2147483632", 2},         // an older version's low 32 bits after 2038
        {L"2147483664", 2},          // the same time written in full
        {L"4294967328", 0},          // past 32 bits
    };
    for (const auto& c : cases) {
        seen_store(c.stored);
        EXPECT_EQ(c.expected, missed_unseen_count()) << (c.stored ? c.stored : L"absent");
    }
}

TEST(TrayTip, CountsUnseenMissedCalls)
{
    struct {
        int32_t missed;
        const wchar_t* tip;
    } cases[] = {
        {0, L"Nuv Phone"},
        {1, L"Nuv Phone \x2013 1 missed call"},
        {3, L"Nuv Phone \x2013 3 missed calls"},
    };
    for (const auto& c : cases) {
        wchar_t tip[TRAY_TIP_UNITS];
        tray_tip_text(c.missed, tip);
        EXPECT_STREQ(c.tip, tip);
    }
}

}  // namespace
