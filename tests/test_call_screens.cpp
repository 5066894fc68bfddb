// The ring sounds' bytes and the call screens' texts: the timer, the caller's lines, the
// line under the timer and the record the screens are painted from.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "app/core/app_names.h"
#include "app/core/call_screen_text.h"
#include "app/core/ring_sound.h"

namespace {

uint32_t u32_at(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}
uint16_t u16_at(const unsigned char* p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}
int16_t sample_at(const unsigned char* wav, int32_t i)
{
    return (int16_t)u16_at(wav + RING_WAV_HEADER_BYTES + 2 * i);
}

TEST(RingSound, HeaderCadenceAndPeakOfBothSounds)
{
    struct {
        int32_t two_tone;
        int32_t peak;  // the loudest sample: near (1 + 1) * 0.45 * 32767 * 0.8, or 0.25 * 32767 * 0.8
    } cases[] = {
        {1, 23365},
        {0, 6553},
    };
    for (const auto& c : cases) {
        int32_t size = -1;
        unsigned char* wav = make_ring_wav(c.two_tone, &size);
        ASSERT_NE(nullptr, wav);
        ASSERT_EQ(48044, size);
        EXPECT_EQ(0, memcmp(wav, "RIFF", 4));
        EXPECT_EQ(48036u, u32_at(wav + 4));
        EXPECT_EQ(0, memcmp(wav + 8, "WAVEfmt ", 8));
        EXPECT_EQ(16u, u32_at(wav + 16));
        EXPECT_EQ(1, u16_at(wav + 20));       // PCM
        EXPECT_EQ(1, u16_at(wav + 22));       // mono
        EXPECT_EQ(8000u, u32_at(wav + 24));
        EXPECT_EQ(16000u, u32_at(wav + 28));
        EXPECT_EQ(2, u16_at(wav + 32));
        EXPECT_EQ(16, u16_at(wav + 34));
        EXPECT_EQ(0, memcmp(wav + 36, "data", 4));
        EXPECT_EQ(48000u, u32_at(wav + 40));

        int32_t peak = 0;
        for (int32_t i = 0; i < RING_WAV_SAMPLES; i++)
            peak = abs(sample_at(wav, i)) > peak ? abs(sample_at(wav, i)) : peak;
        EXPECT_EQ(c.peak, peak) << c.two_tone;
        // The gap between the bursts (0.4-0.6 s) and the pause after them are silent; the
        // second burst sounds.
        for (int32_t i : {3200, 4000, 4799, 8000, 12000, 23999})
            EXPECT_EQ(0, sample_at(wav, i)) << i;
        int32_t second = 0;
        for (int32_t i = 4800; i < 8000; i++)
            second = abs(sample_at(wav, i)) > second ? abs(sample_at(wav, i)) : second;
        EXPECT_GT(second, c.peak * 9 / 10);
        // Sample 1 at t = 1/8000 s, truncated toward zero.
        const double t = 1.0 / 8000;
        const double two_pi = 6.283185307179586;
        const double v = c.two_tone ? (sin(two_pi * 400 * t) + sin(two_pi * 450 * t)) * 0.45 * 32767 * 0.8
                                    : sin(two_pi * 400 * t) * 0.25 * 32767 * 0.8;
        EXPECT_EQ((int16_t)v, sample_at(wav, 1));
        free(wav);
    }
}

TEST(CallScreen, TimerText)
{
    struct {
        const char* why;
        int32_t connected;
        int64_t connect_time;
        int64_t now;
        const wchar_t* expected;
    } cases[] = {
        {"just connected", 1, 1000, 1000, L"00:00"},
        {"an hour and more: minutes do not wrap", 1, 1000, 1000 + 3725, L"62:05"},
        {"past 99 minutes", 1, 1000, 1000 + 6000, L"100:00"},
        {"not connected", 0, 0, 1765000000, L"00:00"},
        {"the clock went back", 1, 2000, 1990, L"00:00"},
        {"across the 32-bit wrap of 2038", 1, 0x7fffffffLL - 5, 0x80000000LL + 54, L"01:00"},
    };
    for (const auto& c : cases) {
        wchar_t out[CALL_TIMER_UNITS];
        call_timer_text(c.connected, c.connect_time, c.now, out);
        EXPECT_STREQ(c.expected, out) << c.why;
    }
}

TEST(CallScreen, NameAndNumberLines)
{
    struct {
        const char* why;
        int32_t ringing;
        const wchar_t* name;
        const wchar_t* number;
        const wchar_t* main_line;
        const wchar_t* number_line;  // null: none
    } cases[] = {
        {"in call with a name", 0, L"Alice", L"1002", L"Alice", L"1002"},
        {"in call without a name: the number once", 0, L"", L"1002", L"1002", nullptr},
        {"ringing with a name", 1, L"Alice", L"1002", L"Alice", L"1002"},
        {"ringing without a name: the number twice", 1, L"", L"1002", L"1002", L"1002"},
        {"nothing known", 0, nullptr, nullptr, L"", nullptr},
    };
    for (const auto& c : cases) {
        call_caller_lines lines = call_caller_lines_of(c.ringing, c.name, c.number);
        EXPECT_STREQ(c.main_line, lines.main_line) << c.why;
        EXPECT_STREQ(c.number_line, lines.number_line) << c.why;
    }
}

TEST(CallScreen, KeypadLineReplacesTheMutedLine)
{
    struct {
        const char* why;
        int32_t keypad_open;
        int32_t muted;
        const wchar_t* digits;
        int32_t font;
        const wchar_t* text;
        int32_t height;
    } cases[] = {
        {"nothing to say", 0, 0, L"12", CALL_LINE_NONE, nullptr, 0},
        {"muted", 0, 1, L"", CALL_LINE_SMALL_BOLD, L"Microphone muted", 18},
        {"keypad open while muted, no digits yet", 1, 1, L"", CALL_LINE_SMALL, L"Type or tap digits", 20},
        {"the first digit shows in bold", 1, 1, L"5", CALL_LINE_BOLD, L"5", 20},
        {"keypad open, not muted", 1, 0, L"*70#", CALL_LINE_BOLD, L"*70#", 20},
    };
    for (const auto& c : cases) {
        call_keypad_line line = call_keypad_line_of(c.keypad_open, c.muted, c.digits);
        EXPECT_EQ(c.font, line.font) << c.why;
        EXPECT_STREQ(c.text, line.text) << c.why;
        EXPECT_EQ(c.height, line.height) << c.why;
    }
}

// The screen shows the ringing call's record while it rings and the active call's while it is
// up; an id the flow does not hold (none, or outside the eight slots) shows no caller.
TEST(CallScreen, StateTakesTheRecordOfTheCallOnTheScreen)
{
    call_flow_state flow;
    call_flow_init(&flow);
    call_record_open(&flow, 2, 0, L"1002", L"Ringing Rita", 100);
    call_record_open(&flow, 5, 1, L"2003", L"Active Anna", 100);
    flow.records[5].connected = 1;
    flow.records[5].connect_time = 160;
    flow.ringing_call = 2;
    flow.active_call = 5;
    flow.keypad_open = 1;
    flow.muted = 1;
    wcscpy(flow.dtmf_display, L"12#");
    wcscpy(flow.call_status_text, L"Connected");
    struct {
        const char* why;
        int32_t call_state, ringing_call, active_call;
        const wchar_t* name;  // null: no record
    } cases[] = {
        {"ringing", CALL_RINGING, 2, 5, L"Ringing Rita"},
        {"in call", CALL_ACTIVE, 2, 5, L"Active Anna"},
        {"the call ended, the window not yet idle", CALL_ACTIVE, 2, -1, nullptr},
        {"an id past the slots", CALL_ACTIVE, 2, CALL_SLOTS, nullptr},
        {"a ringing id past the slots", CALL_RINGING, 9, 5, nullptr},
        {"idle", CALL_IDLE, 2, 5, nullptr},
    };
    for (const auto& c : cases) {
        flow.call_state = c.call_state;
        flow.ringing_call = c.ringing_call;
        flow.active_call = c.active_call;
        call_screen_state s;
        call_screen_state_of(&flow, 1, 1234, &s);
        EXPECT_EQ(c.call_state, s.call_state) << c.why;
        EXPECT_EQ(c.name != nullptr, s.has_record != 0) << c.why;
        EXPECT_STREQ(c.name ? c.name : L"", s.name) << c.why;
        EXPECT_EQ(c.name && c.call_state == CALL_ACTIVE, s.connected != 0) << c.why;
        EXPECT_EQ(c.name && c.call_state == CALL_ACTIVE ? 160 : 0, s.connect_time)
            << c.why;
        EXPECT_EQ(1234, s.now);
        EXPECT_EQ(1, s.null_audio);
        EXPECT_EQ(1, s.keypad_open);
        EXPECT_EQ(1, s.muted);
        EXPECT_STREQ(L"12#", s.dtmf_display);
        EXPECT_STREQ(L"Connected", s.call_status_text);
    }
}

}  // namespace
