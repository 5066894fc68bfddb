// The CRM rules without a window: the port rule, the ExtraOrigins merge and its registry
// read, the incoming call's reference, the CRM commands run over operations that record
// what they are asked to do, the call flow's pushes with every field, and the pairing
// pop-up's hit test and click rule.
#include <windows.h>

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

#include "app/core/app_names.h"
#include "app/core/call_flow.h"
#include "app/core/crm_rules.h"
#include "app/core/status_line.h"

namespace {

TEST(CrmPort, OutsideOneTo65535OrNotANumberIs47017)
{
    // Each row gives a text and the port it yields. A leading space and trailing non-digits still
    // parse, as in " 48000" → 48000 and "4801x" → 4801. Empty text, a sign and values outside
    // 1..65535 all fall back to 47017.
    const struct {
        const wchar_t* text;
        int32_t port;
    } rows[] = {
        {L"0", 47017},      {L"70000", 47017}, {L"abc", 47017}, {L"", 47017},
        {L"-8080", 47017},  {L"65536", 47017}, {L"1", 1},       {L"65535", 65535},
        {L"8080", 8080},    {L" 48000", 48000}, {L"4801x", 4801},
    };
    // The row's index is streamed from the pointer difference, so a failure names its row.
    for (const auto& row : rows)
        EXPECT_EQ(row.port, crm_port_of(row.text)) << "row " << (&row - rows);
    // A null text is treated like text that is not a number.
    EXPECT_EQ(47017, crm_port_of(nullptr));
}

std::string repeat(char c, size_t n)
{
    return std::string(n, c);
}

TEST(CrmPort, AStartThatFailedNamesThePort)
{
    wchar_t text[STATUS_TEXT_UNITS];
    // Code -2 names the port as in use, and -1 gives the general message with the port.
    crm_start_failed_text(-2, 47017, text, STATUS_TEXT_UNITS);
    EXPECT_STREQ(L"The CRM connection could not start: port 47017 is in use.", text);
    crm_start_failed_text(-1, 8080, text, STATUS_TEXT_UNITS);
    EXPECT_STREQ(L"The CRM connection could not start on port 8080.", text);
    // With a 10-unit buffer, the text is cut to 9 characters plus the terminator.
    crm_start_failed_text(-3, 8080, text, 10);
    EXPECT_EQ(9u, wcslen(text)) << "cut to the buffer";
}

TEST(CrmOrigins, ExtraOriginsMergeAsATable)
{
    // Each row merges extra into list and gives the expected list, the count added and the rule it
    // shows.
    const std::string listed = "https://crm.example:8443,http://127.0.0.1:3000";
    // 150 and 151 bytes: "https://" + host.
    const std::string at_150 = "https://" + repeat('a', 142);
    // The lengths work out as 8 + 142 = 150 and 8 + 143 = 151 bytes.
    const std::string at_151 = "https://" + repeat('b', 143);
    const struct {
        std::string list, extra, expect;
        int added;
        const char* why;
    } rows[] = {
        {listed, "http://crm.example", listed, 0, "http is not taken"},
        {listed, "https://a.b", listed, 0, "11 bytes is too short"},
        {listed, "https://a.bc", listed + ",https://a.bc", 1, "12 bytes is the shortest"},
        {listed, at_150, listed + "," + at_150, 1, "150 bytes is the longest"},
        {listed, at_151, listed, 0, "151 bytes is too long"},
        {listed, "https://crm.example/app", listed, 0, "a path is no origin"},
        {listed, "https://crm_test.example", listed, 0, "'_' is refused"},
        {listed, "https://b\xC3\xBC" "cher.example", listed, 0, "non-ASCII is refused"},
        {listed, "https://crm.example:8443", listed, 0, "already listed"},
        {listed, "https://crm.example", listed + ",https://crm.example", 1,
         "regression: an origin that only begins a listed one is another origin"},
        {"http://127.0.0.1:3000 , https://x.example", "https://x.example",
         "http://127.0.0.1:3000 , https://x.example", 0, "entries are read without their spaces"},
        {"", "https://a.example", "https://a.example", 1, "no comma before the first"},
        {listed, " ,, https://a.example  https://b.example,,https://a.example, ",
         listed + ",https://a.example,https://b.example", 2,
         "runs of commas and spaces separate; a token added is then listed"},
        {listed, "", listed, 0, "nothing to merge"},
    };
    // The list is copied into a CRM_ORIGINS_BYTES buffer because the merge edits it in place. The
    // return value is the number of origins appended.
    for (const auto& row : rows) {
        char list[CRM_ORIGINS_BYTES];
        snprintf(list, sizeof list, "%s", row.list.c_str());
        EXPECT_EQ(row.added, crm_origins_merge(list, sizeof list, row.extra.c_str())) << row.why;
        EXPECT_EQ(row.expect, list) << row.why;
    }
}

TEST(CrmOrigins, TheFirstOriginThatWouldPassEightHundredNinetyNineBytesEndsTheMerge)
{
    // 820 bytes listed: 820 + 40 + 2 fits 899, then 862 + 40 + 2 does not, and the short
    // one after it is dropped as well.
    const std::string base = "https://" + repeat('l', 812);
    // Each of these two origins is 8 + 32 = 40 bytes.
    const std::string first = "https://" + repeat('f', 32);
    const std::string second = "https://" + repeat('s', 32);
    const std::string extra = first + "," + second + ",https://z.example";
    char list[CRM_ORIGINS_BYTES];
    snprintf(list, sizeof list, "%s", base.c_str());
    // Only first is counted, since the merge stops at second. The short z.example is not tried,
    // although it would still fit.
    EXPECT_EQ(1, crm_origins_merge(list, sizeof list, extra.c_str()));
    EXPECT_EQ(base + "," + first, list);
    EXPECT_LE(strlen(list), 899u);
}

// HKEY_LOCAL_MACHINE of the test's Wine prefix, removed again at the end.
class CrmExtraOriginsValue : public ::testing::Test {
protected:
    // SetUp opens the key, creating it if it is missing. TearDown removes only the ExtraOrigins
    // value and closes the key.
    HKEY key = NULL;
    void SetUp() override
    {
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Halvoro\\Nuv Phone",
                                                 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL));
    }
    void TearDown() override
    {
        RegDeleteValueW(key, L"ExtraOrigins");
        RegCloseKey(key);
    }
    void set(DWORD type, const std::wstring& text)
    {
        // The byte count includes the terminator, so n wide units are written as (n + 1) * 2
        // bytes.
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, L"ExtraOrigins", 0, type, (const BYTE*)text.c_str(),
                                                (DWORD)((text.size() + 1) * sizeof(wchar_t))));
    }
    std::string read()
    {
        // The buffer is prefilled with 'x' so the returned text comes only from what
        // crm_extra_origins_read writes, terminator included.
        char out[CRM_EXTRA_BYTES];
        memset(out, 'x', sizeof out);
        crm_extra_origins_read(out, sizeof out);
        return out;
    }
};

TEST_F(CrmExtraOriginsValue, OnlyAStringThatFitsCounts)
{
    // With the value absent, the read yields an empty string.
    EXPECT_EQ("", read()) << "no value";
    set(REG_SZ, L"https://a.example, https://b\u00fc.example");
    // A REG_SZ value is converted to UTF-8, so the one non-ASCII wide unit comes back as two
    // bytes.
    EXPECT_EQ("https://a.example, https://b\xC3\xBC.example", read());
    set(REG_EXPAND_SZ, L"https://a.example");
    // Only REG_SZ is read; the expand and multi-string types give an empty result.
    EXPECT_EQ("", read()) << "another type";
    set(REG_MULTI_SZ, L"https://a.example");
    EXPECT_EQ("", read()) << "another type";
    // 598 units and the terminator are 1198 bytes; one more does not fit the buffer.
    set(REG_SZ, std::wstring(598, L'a'));
    // A 598-unit ASCII string reads back as 598 bytes.
    EXPECT_EQ(598u, read().size());
    set(REG_SZ, std::wstring(599, L'a'));
    // One unit too many gives an empty result rather than a cut string.
    EXPECT_EQ("", read()) << "longer than the buffer";
}

TEST(CrmIncomingRef, TimeAndCallId)
{
    char ref[CRM_REF_BYTES];
    // The reference is "in-", the time, "-", then the call id.
    format_incoming_crm_ref(1765000000, 3, ref, sizeof ref);
    EXPECT_STREQ("in-1765000000-3", ref);
    // A 6-byte buffer holds the five characters "in--1" plus the terminator, so the text after
    // them is dropped.
    format_incoming_crm_ref(-1, 7, ref, 6);
    EXPECT_STREQ("in--1", ref) << "cut to the buffer";
}

// ---- Commands over recording operations

struct recorder {
    // state lets op_dial change the call like the engine would, and log collects one word per
    // operation called. ops lets op_dial run a nested command.
    call_flow_state* state;
    std::vector<std::string> log;
    // page and credentials are what op_page and op_credentials return.
    int32_t page;
    int32_t credentials;
    int32_t dial_places;   // DIAL_*: what call_dial does
    // Returning 0 counts as accepted; the mute test below shows -1 leaves state.muted unchanged.
    int32_t engine_result; // what mute and hold return
    const crm_command_ops* ops;
} rec;

// These are the values of recorder::dial_places.
enum {
    DIAL_REFUSED = 0,  // no call placed
    DIAL_PLACES = 1,   // a call on the screen (id 0)
    // Refused, but the page's next command ran before the refusal came back (as in a box's
    // loop) and placed its own call, "inner" to 201.
    DIAL_REFUSED_AFTER_ANOTHER = 2
};

// The 256-byte buffer is enough for the short numbers and digits logged here.
std::string utf8_of(const wchar_t* text)
{
    char out[256];
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, NULL, NULL);
    return out;
}

void op_front(void) { rec.log.push_back("front"); }
int32_t op_page(void) { return rec.page; }
void op_page_switch(int32_t page)
{
    rec.log.push_back("page:" + std::to_string(page));
    rec.page = page;
}
int32_t op_credentials(void) { return rec.credentials; }
crm_command command_of(const char* cmd, const char* number, const char* ref, const char* digits,
                       int32_t on);

// For DIAL_REFUSED_AFTER_ANOTHER, the mode switches to DIAL_PLACES first, so the nested dial of
// 201 succeeds. Then the whole nested command runs, and only after it does the outer dial return
// -1. The log then holds both dials, and the nested call's reference is the one left in the
// context.
int32_t op_dial(const wchar_t* number)
{
    rec.log.push_back("dial:" + utf8_of(number));
    if (rec.dial_places == DIAL_REFUSED_AFTER_ANOTHER) {
        rec.dial_places = DIAL_PLACES;
        const crm_command inner = command_of("dial", "201", "inner", "", 0);
        crm_command_run(rec.state, &inner, rec.ops);
        return -1;
    }
    if (rec.dial_places != DIAL_PLACES)
        return -1;
    // A placed call becomes active call id 0, as a successful engine dial would make it.
    rec.state->active_call = 0;
    rec.state->call_state = CALL_ACTIVE;
    return 0;
}
void op_answer(void) { rec.log.push_back("answer"); }
// The real call flow decides between declining and hanging up. Only its engine answers are logged
// with their code, such as 603 for a ringing call.
void op_decline(void)
{
    rec.log.push_back("decline-or-hangup");
    call_actions actions;
    call_flow_decline_or_hangup(rec.state, &actions);
    for (int32_t i = 0; i < actions.count; i++)
        if (actions.list[i].what == DO_ENGINE_ANSWER)
            rec.log.push_back("engine-answer:" + std::to_string(actions.list[i].code));
}
// Each character is logged as it arrives, so filtering is left to the operation.
void op_dtmf(wchar_t digit) { rec.log.push_back("dtmf:" + utf8_of(std::wstring(1, digit).c_str())); }
int32_t op_mute(int32_t id, int32_t on)
{
    rec.log.push_back("mute:" + std::to_string(id) + ":" + std::to_string(on));
    return rec.engine_result;
}
int32_t op_hold(int32_t id, int32_t on)
{
    rec.log.push_back("hold:" + std::to_string(id) + ":" + std::to_string(on));
    return rec.engine_result;
}
void op_repaint(void) { rec.log.push_back("repaint"); }
void op_registration(void) { rec.log.push_back("registration"); }
// All eight fields are joined by '|', so an empty field shows as two adjacent bars, as in "c-1|030
// 12ab||out".
void op_push(const crm_push_event* e)
{
    rec.log.push_back(std::string("push:") + e->event + "|" + e->crm_ref + "|" + e->number + "|"
                      + e->name + "|" + e->direction + "|" + std::to_string(e->duration) + "|"
                      + std::to_string(e->sip_code) + "|" + e->status);
}

// The initializer is positional, so this order has to match the order of crm_command_ops's
// members.
const crm_command_ops recording_ops = {op_front, op_page,  op_page_switch, op_credentials,
                                       op_dial,  op_answer, op_decline,    op_dtmf,
                                       op_mute,  op_hold,  op_repaint,     op_registration,
                                       op_push};

std::string joined(const std::vector<std::string>& log)
{
    std::string line;
    for (const std::string& s : log)
        line += (line.empty() ? "" : " ") + s;
    return line;
}

crm_command command_of(const char* cmd, const char* number, const char* ref, const char* digits,
                       int32_t on)
{
    // Zeroing first leaves no stray bytes. snprintf then cuts each text to its field and always
    // terminates it.
    crm_command c;
    memset(&c, 0, sizeof c);
    snprintf(c.cmd, sizeof c.cmd, "%s", cmd);
    snprintf(c.number, sizeof c.number, "%s", number);
    snprintf(c.crm_ref, sizeof c.crm_ref, "%s", ref);
    snprintf(c.digits, sizeof c.digits, "%s", digits);
    c.on = on;
    return c;
}

enum { SETUP_IDLE, SETUP_RINGING, SETUP_ACTIVE };

TEST(CrmCommands, EachCommandAsATable)
{
    // Each row gives the setup, the bridge flag, the page, whether credentials exist, the dial
    // behaviour and the engine result, then the command. It also gives the expected log and the
    // crm_call_ref afterwards. For example, "+49 (30) 123-45" is pushed as "+493012345", and a
    // number with letters is pushed as received with 400 bad-number. Dialling without credentials
    // switches to page 6, and dialling from the sign-in page switches to page 0.
    const struct {
        int setup;
        int running, page, credentials, dial_places, engine_result;
        const char *cmd, *number, *ref, *digits;
        int on;
        const char* expect;
        const char* context_ref;  // crm_call_ref afterwards
        const char* why;
    } rows[] = {
        {SETUP_IDLE, 1, PAGE_DIAL, 1, 1, 0, "dial", "030 12ab", "c-1", "", 0,
         "front push:ended|c-1|030 12ab||out|0|400|bad-number", "", "letters: the number as received"},
        {SETUP_ACTIVE, 1, PAGE_DIAL, 1, 1, 0, "dial", "+49 (30) 123-45", "c-2", "", 0,
         "front push:ended|c-2|+493012345||out|0|486|busy", "active-ref",
         "during a call: the call and its context untouched"},
        {SETUP_RINGING, 1, PAGE_DIAL, 1, 1, 0, "dial", "200", "c-3", "", 0,
         "front push:ended|c-3|200||out|0|486|busy", "", "while a call rings"},
        {SETUP_IDLE, 1, PAGE_ADVANCED, 0, 0, 0, "dial", "200", "c-4", "", 0,
         "front page:6 dial:200 push:ended|c-4|200||out|0|0|failed", "",
         "without credentials: the sign-in page, then failed"},
        {SETUP_IDLE, 1, PAGE_SIGN_IN, 1, 1, 0, "dial", "+49 (30) 123-45", "c-5", "", 0,
         "front page:0 dial:+493012345 push:started|c-5|+493012345||out|0|0|calling", "c-5",
         "a valid number from the sign-in page: the dial page, started"},
        {SETUP_IDLE, 1, PAGE_HISTORY, 1, 1, 0, "dial", "200", "c-6", "", 0,
         "front dial:200 push:started|c-6|200||out|0|0|calling", "c-6", "the page stays"},
        {SETUP_IDLE, 0, PAGE_DIAL, 1, 1, 0, "dial", "200", "c-7", "", 0, "front dial:200", "c-7",
         "no bridge: nothing pushed, the context kept all the same"},
        {SETUP_IDLE, 1, PAGE_DIAL, 1, 0, 0, "dial", "200", "c-9", "", 0,
         "front dial:200 push:ended|c-9|200||out|0|0|failed", "", "the engine refused the call"},
        {SETUP_IDLE, 1, PAGE_DIAL, 1, DIAL_REFUSED_AFTER_ANOTHER, 0, "dial", "200", "c-10", "", 0,
         "front dial:200 front dial:201 push:started|inner|201||out|0|0|calling "
         "push:ended|c-10|200||out|0|0|failed",
         "inner", "regression: a refused dial reports itself failed under its own reference and "
         "leaves the call that another command placed meanwhile, with its reference"},
        {SETUP_RINGING, 1, PAGE_DIAL, 1, 1, 0, "answer", "", "in-9-1", "", 0,
         "push:error|in-9-1|||in|0|0|no-ringing-call", "", "a wrong reference: the call rings on"},
        {SETUP_RINGING, 1, PAGE_DIAL, 1, 1, 0, "decline", "", "", "", 0,
         "push:error||||in|0|0|no-ringing-call", "", "an empty reference never matches"},
        {SETUP_RINGING, 1, PAGE_DIAL, 1, 1, 0, "answer", "", "in-5-1", "", 0, "answer front", "",
         "the ringing call's reference"},
        {SETUP_RINGING, 1, PAGE_DIAL, 1, 1, 0, "decline", "", "in-5-1", "", 0,
         "decline-or-hangup engine-answer:603", "", "declined with 603"},
        {SETUP_IDLE, 1, PAGE_DIAL, 1, 1, 0, "answer", "", "in-5-1", "", 0,
         "push:error|in-5-1|||in|0|0|no-ringing-call", "", "nothing rings"},
        {SETUP_RINGING, 1, PAGE_DIAL, 1, 1, 0, "hangup", "", "", "", 0,
         "front decline-or-hangup engine-answer:603", "", "hang up while ringing declines"},
        {SETUP_ACTIVE, 1, PAGE_DIAL, 1, 1, 0, "dtmf", "", "", "1#x\xC3\xA9" "9", 0,
         "dtmf:1 dtmf:# dtmf:x dtmf:\xC3\xA9 dtmf:9", "active-ref",
         "every character goes to dtmf_send, which filters"},
        {SETUP_ACTIVE, 1, PAGE_DIAL, 1, 1, 0, "mute", "", "", "", 1, "mute:2:1 repaint", "active-ref", ""},
        {SETUP_IDLE, 1, PAGE_DIAL, 1, 1, 0, "mute", "", "", "", 1, "repaint", "", "no call to mute"},
        {SETUP_ACTIVE, 1, PAGE_DIAL, 1, 1, 0, "hold", "", "", "", 1, "hold:2:1", "active-ref", ""},
        {SETUP_IDLE, 1, PAGE_DIAL, 1, 1, 0, "hold", "", "", "", 1, "", "", "no call to hold"},
        {SETUP_IDLE, 1, PAGE_DIAL, 1, 1, 0, "status", "", "", "", 0, "registration", "", ""},
        {SETUP_IDLE, 0, PAGE_DIAL, 1, 1, 0, "status", "", "", "", 0, "", "", "no bridge"},
        {SETUP_RINGING, 1, PAGE_DIAL, 1, 1, 0, "DIAL", "200", "c-8", "", 0, "", "",
         "words are compared exactly"},
        {SETUP_ACTIVE, 1, PAGE_DIAL, 1, 1, 0, "transfer", "200", "", "", 0, "", "active-ref",
         "unknown words are ignored"},
    };
    for (const auto& row : rows) {
        call_flow_state state;
        call_flow_init(&state);
        state.crm_running = row.running;
        // The ringing setup is call 1 with reference "in-5-1". The active setup is call 2 with
        // reference "active-ref", which is why mute and hold log id 2.
        if (row.setup == SETUP_RINGING) {
            call_record_open(&state, 1, 0, L"555", L"Zo\u00eb", 5);
            state.call_state = CALL_RINGING;
            state.ringing_call = 1;
            snprintf(state.crm_ringing_ref, CRM_REF_BYTES, "in-5-1");
        } else if (row.setup == SETUP_ACTIVE) {
            call_record_open(&state, 2, 1, L"600", nullptr, 5);
            call_actions ignored;
            call_flow_enter_in_call(&state, 2, &ignored);
            snprintf(state.crm_call_ref, CRM_REF_BYTES, "active-ref");
        }
        // Resetting rec clears the log and value-initializes the fields before the row's values
        // are set.
        rec = recorder();
        rec.state = &state;
        rec.page = row.page;
        rec.credentials = row.credentials;
        rec.dial_places = row.dial_places;
        rec.engine_result = row.engine_result;
        rec.ops = &recording_ops;
        const crm_command c = command_of(row.cmd, row.number, row.ref, row.digits, row.on);
        crm_command_run(&state, &c, &recording_ops);
        EXPECT_EQ(std::string(row.expect), joined(rec.log)) << row.why;
        EXPECT_STREQ(row.context_ref, state.crm_call_ref) << row.why;
        // No command in the table may clear the ringing call or its reference.
        if (row.setup == SETUP_RINGING) {
            EXPECT_EQ(1, state.ringing_call) << row.why << ": the ringing call stays until its end";
            EXPECT_STREQ("in-5-1", state.crm_ringing_ref) << row.why;
        }
    }
}

TEST(CrmCommands, MuteFollowsTheEngineAndAStartedDialIsTheContextsOutgoingCall)
{
    call_flow_state state;
    call_flow_init(&state);
    state.crm_running = 1;
    call_record_open(&state, 2, 1, L"600", nullptr, 5);
    call_actions ignored;
    call_flow_enter_in_call(&state, 2, &ignored);
    // engine_result is 0 after the reset, so the first mute is accepted and sets state.muted.
    rec = recorder();
    rec.state = &state;
    crm_command c = command_of("mute", "", "", "", 1);
    crm_command_run(&state, &c, &recording_ops);
    EXPECT_EQ(1, state.muted);
    rec.engine_result = -1;
    c = command_of("mute", "", "", "", 0);
    crm_command_run(&state, &c, &recording_ops);
    EXPECT_EQ(1, state.muted) << "a refused unmute keeps the flag";

    // A context of an earlier incoming call gives way to the dialled call's.
    call_flow_init(&state);
    // Old name and "in" direction stand for the context left by an earlier incoming call.
    state.crm_running = 1;
    snprintf(state.crm_call_name, sizeof state.crm_call_name, "Old");
    snprintf(state.crm_call_direction, sizeof state.crm_call_direction, "in");
    rec = recorder();
    rec.state = &state;
    // This is DIAL_PLACES, so the dial succeeds.
    rec.dial_places = 1;
    c = command_of("dial", "201", "crm-9", "", 0);
    crm_command_run(&state, &c, &recording_ops);
    EXPECT_EQ("front dial:201 push:started|crm-9|201||out|0|0|calling", joined(rec.log));
    // The started dial resets the context's direction to "out" and clears the old name.
    EXPECT_STREQ("out", state.crm_call_direction);
    EXPECT_STREQ("", state.crm_call_name);
}

// ---- The call flow's pushes, each with its fields

std::string pushes(const call_actions& actions)
{
    // Only registration actions, as the word "registration", and CRM pushes with all eight fields
    // are collected. Every other action is skipped.
    std::string line;
    for (int32_t i = 0; i < actions.count; i++) {
        const call_action& a = actions.list[i];
        if (a.what == DO_CRM_REGISTRATION)
            line += (line.empty() ? "" : " ") + std::string("registration");
        if (a.what != DO_CRM_PUSH)
            continue;
        line += (line.empty() ? "" : " ") + std::string(a.crm_event) + "|" + a.crm_ref + "|"
                + a.crm_number + "|" + a.crm_name + "|" + a.crm_direction + "|"
                + std::to_string(a.duration) + "|" + std::to_string(a.code) + "|" + a.crm_status;
    }
    return line;
}

engine_event event_of(int32_t kind, int32_t id, int32_t value, int32_t code, const char* number,
                      const char* name, int32_t outgoing)
{
    // Zero-initialized, so fields not set here are 0 or empty; number and name are cut to their
    // buffers.
    engine_event ev = {};
    ev.kind = kind;
    ev.call_id = id;
    ev.value = value;
    ev.code = code;
    ev.outgoing = outgoing;
    snprintf(ev.number, sizeof ev.number, "%s", number);
    snprintf(ev.name, sizeof ev.name, "%s", name);
    return ev;
}

// These are used as the value of EV_CALL_STATE events below.
enum { EARLY = 3, CONFIRMED = 5, DISCONNECTED = 6 };

TEST(CrmCallFlowPushes, AnAnsweredIncomingCallCarriesItsReferenceNameAndDirectionToItsEnd)
{
    call_flow_state state;
    call_flow_init(&state);
    state.crm_running = 1;
    call_actions actions;
    // The time 1000 and call id 1 give the reference "in-1000-1".
    engine_event ev = event_of(EV_INCOMING_CALL, 1, 0, 0, "555 01", "Zo\xC3\xAB", 0);
    call_flow_on_event(&state, &ev, 1000, &actions);
    EXPECT_EQ("incoming|in-1000-1|555 01|Zo\xC3\xAB|in|0|0|ringing", pushes(actions));

    // The id returned by answer_begin is the one passed to call_flow_answered.
    const int32_t id = call_flow_answer_begin(&state, &actions);
    call_flow_answered(&state, id, 0, &actions);
    EXPECT_STREQ("in-1000-1", state.crm_call_ref);
    EXPECT_STREQ("Zo\xC3\xAB", state.crm_call_name);
    EXPECT_STREQ("in", state.crm_call_direction);

    ev = event_of(EV_CALL_STATE, 1, CONFIRMED, 0, "555 01", "", 0);
    call_flow_on_event(&state, &ev, 1002, &actions);
    EXPECT_EQ("answered|in-1000-1|555 01|Zo\xC3\xAB|in|0|200|answered", pushes(actions))
        << "code 0 is reported as 200";
    // A second CONFIRMED for the same call pushes nothing.
    ev = event_of(EV_CALL_STATE, 1, CONFIRMED, 200, "555 01", "", 0);
    call_flow_on_event(&state, &ev, 1003, &actions);
    EXPECT_EQ("", pushes(actions)) << "answered at most once";

    ev = event_of(EV_CALL_STATE, 1, DISCONNECTED, 200, "555 01", "", 0);
    call_flow_on_event(&state, &ev, 1012, &actions);
    EXPECT_EQ("ended|in-1000-1|555 01|Zo\xC3\xAB|in|9|200|ended", pushes(actions))
        << "the context's fields as they were, though it is reset by the same event";
    // The reset after the end leaves an empty reference and the direction "out".
    EXPECT_STREQ("", state.crm_call_ref);
    EXPECT_STREQ("out", state.crm_call_direction);

    ev = event_of(EV_REGISTRATION, 0, 1, 200, "", "", 0);
    call_flow_on_event(&state, &ev, 1013, &actions);
    EXPECT_EQ("registration", pushes(actions));
}

TEST(CrmCallFlowPushes, TheRowsOfOtherCalls)
{
    // Each row gives do-not-disturb, its mode, auto answer and whether a call is already active.
    // Busy ends with 486 busy. Do-not-disturb in mode 1 ends with 480 dnd, and in mode 0 with 486
    // dnd.
    const struct {
        int dnd, dnd_mode, auto_answer, busy;
        const char* expect;
    } incoming_rows[] = {
        {0, 0, 0, 1,
         "incoming|in-50-2|777|Ann|in|0|0|ringing ended|in-50-2|777|Ann|in|0|486|busy"},
        {1, 1, 0, 0,
         "incoming|in-50-2|777|Ann|in|0|0|ringing ended|in-50-2|777|Ann|in|0|480|dnd"},
        {1, 0, 0, 1,
         "incoming|in-50-2|777|Ann|in|0|0|ringing ended|in-50-2|777|Ann|in|0|486|dnd"},
    };
    for (const auto& row : incoming_rows) {
        call_flow_state state;
        call_flow_init(&state);
        state.crm_running = 1;
        state.dnd_enabled = row.dnd;
        state.dnd_mode = row.dnd_mode;
        if (row.busy)
            state.call_state = CALL_ACTIVE;
        call_actions actions;
        engine_event ev = event_of(EV_INCOMING_CALL, 2, 0, 0, "777", "Ann", 0);
        call_flow_on_event(&state, &ev, 50, &actions);
        EXPECT_EQ(row.expect, pushes(actions));
    }

    // Auto answer: "auto-answer", then the call is the context's.
    call_flow_state state;
    // An incoming call with auto answer on, at time 60 with call id 0, so the reference is
    // in-60-0.
    call_flow_init(&state);
    state.crm_running = 1;
    state.auto_answer = 1;
    call_actions actions;
    engine_event ev = event_of(EV_INCOMING_CALL, 0, 1, 0, "778", "Bo", 0);
    call_flow_on_event(&state, &ev, 60, &actions);
    ASSERT_EQ(DO_AUTO_ANSWER, actions.list[0].what);
    // The action is copied before the call, because the same actions list is passed as its output.
    const call_action auto_answer = actions.list[0];
    call_flow_auto_answered(&state, &auto_answer, 0, &actions);
    EXPECT_EQ("incoming|in-60-0|778|Bo|in|0|0|auto-answer", pushes(actions));
    EXPECT_STREQ("Bo", state.crm_call_name);

    // An unanswered ringing call: "missed"; a declined one: "declined" with the record's name.
    for (int declined = 0; declined < 2; declined++) {
        // In the first pass the call simply ends with 487 and is reported missed. In the second it
        // is declined first and ends with 603.
        call_flow_init(&state);
        state.crm_running = 1;
        ev = event_of(EV_INCOMING_CALL, 3, 0, 0, "779", "Cy", 0);
        call_flow_on_event(&state, &ev, 70, &actions);
        if (declined)
            call_flow_decline_or_hangup(&state, &actions);
        ev = event_of(EV_CALL_STATE, 3, DISCONNECTED, declined ? 603 : 487, "779", "", 0);
        call_flow_on_event(&state, &ev, 75, &actions);
        EXPECT_EQ(declined ? "ended|in-70-3|779|Cy|in|0|603|declined"
                           : "ended|in-70-3|779|Cy|in|0|487|missed",
                  pushes(actions));
    }

    // The CRM's outgoing call: "ringing" once with the context's empty name and "out".
    call_flow_init(&state);
    // Setting crm_call_ref before entering the call makes it the CRM's outgoing call.
    state.crm_running = 1;
    call_record_open(&state, 0, 1, L"201", nullptr, 80);
    snprintf(state.crm_call_ref, CRM_REF_BYTES, "crm-1");
    call_flow_enter_in_call(&state, 0, &actions);
    ev = event_of(EV_CALL_STATE, 0, EARLY, 180, "201", "Dee", 1);
    call_flow_on_event(&state, &ev, 81, &actions);
    // The engine's name "Dee" is not used; the push carries the context's empty name.
    EXPECT_EQ("ringing|crm-1|201||out|0|180|ringing", pushes(actions));
    ev = event_of(EV_CALL_STATE, 0, EARLY, 183, "201", "Dee", 1);
    call_flow_on_event(&state, &ev, 81, &actions);
    EXPECT_EQ("", pushes(actions)) << "ringing at most once";

    // A call the user placed has no reference and no events.
    call_flow_init(&state);
    // No crm_call_ref is set here, so neither the early state nor the disconnect pushes anything.
    state.crm_running = 1;
    call_record_open(&state, 0, 1, L"202", nullptr, 90);
    call_flow_enter_in_call(&state, 0, &actions);
    ev = event_of(EV_CALL_STATE, 0, EARLY, 180, "202", "", 1);
    call_flow_on_event(&state, &ev, 91, &actions);
    EXPECT_EQ("", pushes(actions));
    ev = event_of(EV_CALL_STATE, 0, DISCONNECTED, 200, "202", "", 1);
    call_flow_on_event(&state, &ev, 95, &actions);
    EXPECT_EQ("", pushes(actions));
}

// ---- The pairing pop-up's buttons

TEST(CrmPairButtons, HitTestAtTwoDpis)
{
    // At 96 dpi, Connect spans x 16..163 and y 206..245, and Not now spans x 176..323. The gap at
    // 164..175 belongs to neither. At 144 dpi the edges scale by about 1.5, for example 16 → 24,
    // 206 → 309 and 176 → 264.
    const struct {
        int dpi, x, y, button;
    } rows[] = {
        {96, 16, 206, PAIR_BUTTON_CONNECT},   {96, 163, 245, PAIR_BUTTON_CONNECT},
        {96, 164, 220, PAIR_BUTTON_NONE},     {96, 175, 220, PAIR_BUTTON_NONE},
        {96, 176, 220, PAIR_BUTTON_NOT_NOW},  {96, 323, 245, PAIR_BUTTON_NOT_NOW},
        {96, 100, 246, PAIR_BUTTON_NONE},     {96, 100, 205, PAIR_BUTTON_NONE},
        {96, 170, 110, PAIR_BUTTON_NONE},     {96, -5, 220, PAIR_BUTTON_NONE},
        {144, 24, 309, PAIR_BUTTON_CONNECT},  {144, 245, 368, PAIR_BUTTON_CONNECT},
        {144, 246, 330, PAIR_BUTTON_NONE},    {144, 264, 330, PAIR_BUTTON_NOT_NOW},
        {144, 264, 369, PAIR_BUTTON_NONE},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.button, pair_button_at(row.dpi, row.x, row.y))
            << row.dpi << " dpi at " << row.x << "," << row.y;
}

TEST(CrmPairButtons, OnlyAPressAndAReleaseOnTheSameButtonAnswer)
{
    // An answer comes only when press and release land on the same button, and that button is not
    // PAIR_BUTTON_NONE; every other pair stays pending.
    const struct {
        int pressed, released, answer;
        const char* why;
    } rows[] = {
        {PAIR_BUTTON_CONNECT, PAIR_BUTTON_CONNECT, PAIR_ANSWER_ACCEPTED, "a click on Connect"},
        {PAIR_BUTTON_NOT_NOW, PAIR_BUTTON_NOT_NOW, PAIR_ANSWER_DECLINED, "a click on Not now"},
        {PAIR_BUTTON_NONE, PAIR_BUTTON_CONNECT, PAIR_ANSWER_PENDING,
         "regression: a button held before the pop-up appeared and let go over Connect"},
        {PAIR_BUTTON_NOT_NOW, PAIR_BUTTON_CONNECT, PAIR_ANSWER_PENDING,
         "regression: pressed on Not now, released on Connect"},
        {PAIR_BUTTON_CONNECT, PAIR_BUTTON_NONE, PAIR_ANSWER_PENDING, "released on the code box"},
        {PAIR_BUTTON_CONNECT, PAIR_BUTTON_NOT_NOW, PAIR_ANSWER_PENDING, "slid off to Not now"},
        {PAIR_BUTTON_NONE, PAIR_BUTTON_NONE, PAIR_ANSWER_PENDING, "outside the buttons"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.answer, pair_click_answer(row.pressed, row.released)) << row.why;
}

}  // namespace
