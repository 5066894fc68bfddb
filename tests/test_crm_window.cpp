// The pairing pop-up in this process: its picture read back from a memory bitmap (the fills
// and the code it shows, compared with the code drawn alone), its mouse and keys on the real
// window, at most one pop-up; the request's loop over a window held disabled by a box; and the
// end of a pairing against a running bridge, where only a token the bridge took is stored.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "app/core/crm_rules.h"
#include "app/core/secrets.h"
#include "app/core/settings.h"
#include "app/startup.h"
#include "app/ui/crm_glue.h"
#include "app/ui/pair_window.h"
#include "app/ui/ui_scale.h"
#include "bridge/agent_client.h"
#include "data_folder_fixture.h"
#include "test_paint_canvas.h"

// The entry file is not linked here (tests/support/entry_stubs.cpp stands for it).
int32_t null_audio(void) { return 0; }

namespace {

// Fill for every canvas around the pop-up; a pixel still of this colour was not touched by
// pair_paint, which the checks outside the painted area rely on.
const COLORREF background = RGB(10, 200, 10);

// Fixture that paints the pop-up into an offscreen canvas through paint() and reads pixels back in
// 96-dpi units; TearDown closes the canvas and frees the kit without checking, so each test leaves
// both made and open when it ends.
class PairPaint : public ::testing::Test {
protected:
    paint_kit kit;
    paint_canvas canvas;
    void TearDown() override
    {
        canvas_close(&canvas);
        test_kit_free(&kit);
    }
    // The pop-up painted at dpi with `code`, at an offset in a larger canvas.
    void paint(int dpi, const wchar_t* code)
    {
        // The kit is made afresh at the given dpi; the area starts at (10, 20) so that anything
        // painted outside it would show on the background around it, and its size is the pop-up's
        // client size scaled to that dpi.
        test_kit_make(&kit, dpi, 1);
        ASSERT_TRUE(canvas_open(&canvas, 600, 500, background));
        RECT area = {10, 20, 10 + paint_scale(&kit, PAIR_CLIENT_WIDTH),
                     20 + paint_scale(&kit, PAIR_CLIENT_HEIGHT)};
        pair_paint_state state = {code};
        pair_paint(&kit, canvas.dc, &area, &state);
    }
    // Maps a point given at 96 dpi into the canvas: each coordinate is scaled with paint_scale at
    // the kit's dpi, then shifted by the (10, 20) offset that paint() placed the pop-up at.
    COLORREF at(int x96, int y96) const
    {
        return canvas_pixel(&canvas, 10 + paint_scale(&kit, x96), 20 + paint_scale(&kit, y96));
    }
    // The code box's pixels that are not its yellow.
    std::vector<int> code_ink(const paint_canvas* c, int dx, int dy) const
    {
        std::vector<int> ink;
        // The box is rebuilt from the 96-dpi constants: paint_rect gives its left, top and height
        // with a zero width, and the right edge is then set to the client width less the left
        // margin, mirroring that margin on the right.
        RECT box = paint_rect(&kit, PAIR_CODE_LEFT_96, PAIR_CODE_TOP_96, 0, PAIR_CODE_HEIGHT_96);
        box.right = paint_scale(&kit, PAIR_CLIENT_WIDTH) - paint_scale(&kit, PAIR_CODE_LEFT_96);
        // One entry per pixel, row by row, 1 for ink and 0 for yellow; two pictures give equal
        // vectors only when the same pixels differ from yellow, and dx, dy shift the read to where
        // the picture sits in its canvas.
        for (int y = box.top; y < box.bottom; y++)
            for (int x = box.left; x < box.right; x++)
                ink.push_back(canvas_pixel(c, dx + x, dy + y) != CLR_YELLOW);
        return ink;
    }
    // The code box's left edge, top and height in 96-dpi units, used both to read the pop-up's box
    // and to place the reference text.
    static const int PAIR_CODE_LEFT_96 = 36, PAIR_CODE_TOP_96 = 86, PAIR_CODE_HEIGHT_96 = 56;
};

// For each dpi the test paints afresh and then closes its canvas and frees its kit at the end of
// the pass, since paint() makes both new on every call.
TEST_F(PairPaint, BandsBoxButtonsAndTheCodeAtTwoDpis)
{
    for (int dpi : {96, 144}) {
        paint(dpi, L"K7QM2X");
        // The points are 96-dpi positions in the pop-up: the top band, the stripe near y 67, the
        // white body, the code box and the white margin to its right, then the row of buttons at y
        // 226.
        EXPECT_EQ(CLR_RED, at(4, 4)) << dpi;
        EXPECT_EQ(CLR_YELLOW, at(4, 67)) << dpi << ": the stripe";
        EXPECT_EQ(CLR_WHITE, at(4, 100)) << dpi;
        EXPECT_EQ(CLR_YELLOW, at(40, 90)) << dpi << ": the code box";
        EXPECT_EQ(CLR_WHITE, at(338, 90)) << dpi;
        EXPECT_EQ(CLR_YELLOW, at(30, 226)) << dpi << ": Connect";
        EXPECT_EQ(CLR_TEXT, at(190, 226)) << dpi << ": Not now";
        EXPECT_EQ(CLR_WHITE, at(170, 226)) << dpi << ": between the buttons";
        // (5, 5) lies left of and above the area's corner at (10, 20), so finding the background
        // there shows nothing was painted outside the area.
        EXPECT_EQ(background, canvas_pixel(&canvas, 5, 5)) << dpi << ": nothing outside";
        // A RECT's right edge is exclusive, so this column is the first one past the pop-up, and y
        // 30 is within its rows.
        const int right = 10 + paint_scale(&kit, PAIR_CLIENT_WIDTH);
        EXPECT_EQ(background, canvas_pixel(&canvas, right, 30)) << dpi;
        // The picture alone, for the paint contact sheet.
        paint_canvas alone;
        // The same picture painted at (0, 0) in a canvas exactly the client size, and saved as
        // pairing.bmp under a folder named after the dpi, such as 96dpi.
        RECT client = {0, 0, paint_scale(&kit, PAIR_CLIENT_WIDTH), paint_scale(&kit, PAIR_CLIENT_HEIGHT)};
        ASSERT_TRUE(canvas_open(&alone, client.right, client.bottom, background));
        pair_paint_state state = {L"K7QM2X"};
        pair_paint(&kit, alone.dc, &client, &state);
        EXPECT_TRUE(canvas_save_bmp(&alone, paint_artifacts_folder(std::to_wstring(dpi) + L"dpi")
                                                + L"\\pairing.bmp"));
        canvas_close(&alone);
        canvas_close(&canvas);
        test_kit_free(&kit);
    }
}

TEST_F(PairPaint, TheCodeShownIsTheCodeGiven)
{
    // An empty code is expected to be drawn as six dashes, and a 15-character code is expected
    // whole, not cut.
    const struct {
        const wchar_t* code;
        const wchar_t* drawn;
    } rows[] = {{L"K7QM2X", L"K7QM2X"}, {L"", L"------"}, {L"ABCDEFGHJKLMNPQ", L"ABCDEFGHJKLMNPQ"}};
    for (const auto& row : rows) {
        paint(96, row.code);
        // The same text drawn alone on the box's yellow, as the pop-up centres it.
        paint_canvas alone;
        // The reference canvas is filled with the box's yellow and drawn at (0, 0), while the
        // pop-up sits at (10, 20) in its canvas; the two code_ink calls read with those offsets.
        ASSERT_TRUE(canvas_open(&alone, 600, 500, CLR_YELLOW));
        RECT box = paint_rect(&kit, PAIR_CODE_LEFT_96, PAIR_CODE_TOP_96, 0, PAIR_CODE_HEIGHT_96);
        box.right = paint_scale(&kit, PAIR_CLIENT_WIDTH) - paint_scale(&kit, PAIR_CODE_LEFT_96);
        paint_text(&kit, alone.dc, row.drawn, FONT_LARGE, CLR_TEXT, &box,
                   DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        const std::vector<int> shown = code_ink(&canvas, 10, 20);
        EXPECT_EQ(code_ink(&alone, 0, 0), shown);
        // More than 50 inked pixels rules out both pictures being blank, in which case equal
        // vectors would prove nothing.
        int inked = 0;
        for (int i : shown)
            inked += i;
        EXPECT_GT(inked, 50) << "the code is drawn";
        canvas_close(&alone);
        canvas_close(&canvas);
        test_kit_free(&kit);
    }
    // A different code gives a different picture: the check above sees the text.
    test_kit_make(&kit, 96, 1);
    paint_canvas a, b;
    ASSERT_TRUE(canvas_open(&a, 600, 500, background));
    ASSERT_TRUE(canvas_open(&b, 600, 500, background));
    RECT area = {0, 0, 340, 268};
    // The codes differ only in their last character, so unequal ink shows that the comparison is
    // fine enough to tell such codes apart.
    pair_paint_state one = {L"K7QM2X"}, other = {L"K7QM2Y"};
    pair_paint(&kit, a.dc, &area, &one);
    pair_paint(&kit, b.dc, &area, &other);
    EXPECT_NE(code_ink(&a, 0, 0), code_ink(&b, 0, 0));
    canvas_close(&a);
    canvas_close(&b);
    // The fixture's canvas was closed in the loop; opening a 1x1 one gives TearDown's canvas_close
    // an open canvas, just as it frees the kit made above.
    canvas_open(&canvas, 1, 1, background);
}

// ---- The real window

LPARAM point_of(int32_t button, int dx = 10, int dy = 10)
{
    // Builds a client point dx, dy pixels in from the top-left corner of the button's rectangle
    // from pair_button_rect, packed as a mouse message's lParam.
    RECT r;
    pair_button_rect(button, &r);
    return MAKELPARAM(r.left + dx, r.top + dy);
}

// Fixture that opens and shows a pop-up with the code AB23CD and no owner, after fonts_create;
// TearDown destroys it only when it still exists, since accepting or declining destroys it.
class PairWindow : public ::testing::Test {
protected:
    HWND popup = NULL;
    void SetUp() override
    {
        fonts_create();
        popup = pair_window_open(NULL, L"AB23CD");
        ASSERT_NE(nullptr, popup);
        ShowWindow(popup, SW_SHOW);
    }
    void TearDown() override
    {
        if (IsWindow(popup))
            DestroyWindow(popup);
    }
    void send(UINT message, WPARAM wparam, LPARAM lparam)
    {
        // SendMessageW runs the window procedure before it returns, so the answer can be read
        // right after each send.
        SendMessageW(popup, message, wparam, lparam);
    }
};

TEST_F(PairWindow, ConnectAcceptsOnlyAPressAndAReleaseBothOnIt)
{
    // The title and class name are fixed; while one pop-up is open, a second open returns null and
    // leaves the shown code as it was.
    wchar_t title[64] = L"";
    GetWindowTextW(popup, title, 64);
    EXPECT_STREQ(L"Connect to CRM?", title);
    wchar_t class_name[32] = L"";
    GetClassNameW(popup, class_name, 32);
    EXPECT_STREQ(L"NuvPairWnd", class_name);
    EXPECT_EQ(nullptr, pair_window_open(NULL, L"ZZZZZZ")) << "one pop-up at most";
    EXPECT_STREQ(L"AB23CD", pair_window_code());

    // Regression: a mouse button held when the pop-up appeared and let go over Connect.
    send(WM_LBUTTONUP, 0, point_of(PAIR_BUTTON_CONNECT));
    // A release with no press before it leaves the answer pending.
    EXPECT_EQ(PAIR_ANSWER_PENDING, pair_window_answer());
    // Press and release must both fall on Connect; pressing on Not now and releasing on Connect
    // neither accepts nor declines, so a press on Not now alone does not decline either.
    send(WM_LBUTTONDOWN, MK_LBUTTON, point_of(PAIR_BUTTON_NOT_NOW));
    send(WM_LBUTTONUP, 0, point_of(PAIR_BUTTON_CONNECT));
    EXPECT_EQ(PAIR_ANSWER_PENDING, pair_window_answer()) << "pressed on Not now";
    send(WM_LBUTTONDOWN, MK_LBUTTON, point_of(PAIR_BUTTON_CONNECT));
    // (170, 110) is a client point taken as inside the code box, outside both buttons.
    send(WM_LBUTTONUP, 0, MAKELPARAM(170, 110));
    EXPECT_EQ(PAIR_ANSWER_PENDING, pair_window_answer()) << "released on the code box";
    // Keys do not accept: Enter leaves the answer pending and the pop-up open.
    send(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(PAIR_ANSWER_PENDING, pair_window_answer()) << "Enter does nothing";
    ASSERT_TRUE(IsWindow(popup));

    // With an empty code the pop-up reports six dashes, the text PairPaint expects to see drawn,
    // and Connect still accepts.
    pair_window_code_set(L"");
    EXPECT_STREQ(L"------", pair_window_code());
    // Press and release at different points, (2, 2) and (140, 30) from the button's corner, both
    // inside Connect; accepting destroys the pop-up and pair_window() then returns null.
    send(WM_LBUTTONDOWN, MK_LBUTTON, point_of(PAIR_BUTTON_CONNECT, 2, 2));
    send(WM_LBUTTONUP, 0, point_of(PAIR_BUTTON_CONNECT, 140, 30));
    EXPECT_EQ(PAIR_ANSWER_ACCEPTED, pair_window_answer());
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(nullptr, pair_window());
}

// Each row ends a pop-up a different way and expects a decline and a destroyed window; from the
// second row on a fresh pop-up is opened first, and its answer must start pending again.
TEST_F(PairWindow, EveryOtherWayOutDeclines)
{
    const struct {
        UINT message;
        WPARAM wparam;
        const char* why;
    } rows[] = {
        {WM_KEYDOWN, VK_ESCAPE, "Esc"},
        {WM_CLOSE, 0, "the close button"},
        {WM_SYSCOMMAND, SC_CLOSE, "Alt+F4"},
        {WM_LBUTTONDOWN, 0, "Not now"},
        {0, 0, "destroyed from outside"},
    };
    for (const auto& row : rows) {
        if (!IsWindow(popup)) {
            popup = pair_window_open(NULL, L"AB23CD");
            ASSERT_NE(nullptr, popup);
        }
        ASSERT_EQ(PAIR_ANSWER_PENDING, pair_window_answer());
        // The Not now row sends a whole click, press and release on the button; its wparam is not
        // used.
        if (row.message == WM_LBUTTONDOWN) {
            send(WM_LBUTTONDOWN, MK_LBUTTON, point_of(PAIR_BUTTON_NOT_NOW));
            send(WM_LBUTTONUP, 0, point_of(PAIR_BUTTON_NOT_NOW));
        } else if (row.message) {
            send(row.message, row.wparam, 0);
        } else {
            // A pop-up destroyed by other code is also answered as declined.
            DestroyWindow(popup);
        }
        EXPECT_EQ(PAIR_ANSWER_DECLINED, pair_window_answer()) << row.why;
        EXPECT_FALSE(IsWindow(popup)) << row.why;
    }
}

// A press on Connect belongs to the code shown when it happened: a code set between press and
// release leaves the answer pending, and only a whole click made while the newer code shows
// accepts.
TEST_F(PairWindow, APressOnConnectDoesNotAcceptTheNewerCodeThatReplacedTheOneShown)
{
    send(WM_LBUTTONDOWN, MK_LBUTTON, point_of(PAIR_BUTTON_CONNECT));
    pair_window_code_set(L"EF45GH");
    send(WM_LBUTTONUP, 0, point_of(PAIR_BUTTON_CONNECT));
    EXPECT_EQ(PAIR_ANSWER_PENDING, pair_window_answer()) << "pressed while the older code showed";
    send(WM_LBUTTONDOWN, MK_LBUTTON, point_of(PAIR_BUTTON_CONNECT));
    send(WM_LBUTTONUP, 0, point_of(PAIR_BUTTON_CONNECT));
    EXPECT_EQ(PAIR_ANSWER_ACCEPTED, pair_window_answer()) << "a click on the newer code";
}

// ---- The pairing request's loop over a stand-in main window

// Closes the pop-up once the pairing loop dispatches the message posted to it.
LRESULT CALLBACK closer_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The pairing loop runs until the pop-up has an answer; this window closes the pop-up when the
    // loop dispatches the WM_APP posted before the call, so the loop ends with a decline and no
    // click.
    if (message == WM_APP && pair_window())
        PostMessageW(pair_window(), WM_CLOSE, 0, 0);
    return DefWindowProcW(window, message, wparam, lparam);
}

// Runs the request twice, once with the main window disabled under an active owned box and once
// with it enabled and active; afterwards the enabled state and the active window must be as they
// were before.
TEST(PairRequest, TheWindowIsLeftEnabledOrNotAsItWasAndTheActivationGoesBack)
{
    fonts_create();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = closer_proc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = L"NuvTestPairCloser";
    RegisterClassW(&wc);
    // HWND_MESSAGE makes closer a message-only window: it receives posted messages but is never
    // shown or activated, so it cannot take the activation being checked.
    HWND closer = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                                  wc.hInstance, NULL);
    ASSERT_NE(nullptr, closer);
    for (int box_open : {1, 0}) {
        HWND main = CreateWindowExW(0, L"STATIC", L"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50,
                                    50, 500, 400, NULL, NULL, wc.hInstance, NULL);
        ASSERT_NE(nullptr, main);
        // A box of the program: owned by the window, which it holds disabled, and active.
        HWND box = NULL;
        if (box_open) {
            // With WS_POPUP the parent argument makes main the owner, not a parent, so the box
            // stays a top-level window that can be active on its own.
            box = CreateWindowExW(WS_EX_DLGMODALFRAME, L"STATIC", L"box",
                                  WS_POPUP | WS_CAPTION | WS_VISIBLE, 150, 150, 200, 120, main,
                                  NULL, wc.hInstance, NULL);
            ASSERT_NE(nullptr, box);
            EnableWindow(main, FALSE);
        }
        HWND had = box ? box : main;
        SetForegroundWindow(had);
        SetActiveWindow(had);
        ASSERT_EQ(had, GetActiveWindow()) << box_open;

        PostMessageW(closer, WM_APP, 0, 0);
        // The code is handed over as the LPARAM, a heap copy of its six characters and their NUL.
        char* code = (char*)malloc(7);
        ASSERT_NE(nullptr, code);
        memcpy(code, "AB23CD", 7);
        // The call returns only once its loop has ended, which here is when closer_proc closes the
        // pop-up.
        crm_on_pair_request(main, (LPARAM)code);
        EXPECT_EQ(nullptr, pair_window()) << box_open;

        // With the box open, main must stay disabled as the box held it; without one, main must be
        // enabled.
        EXPECT_EQ(!box_open, IsWindowEnabled(main) != 0)
            << (box_open ? "regression: the window took clicks under the open box"
                         : "the window is enabled again");
        EXPECT_EQ(had, GetActiveWindow()) << box_open;
        if (box)
            DestroyWindow(box);
        DestroyWindow(main);
    }
    DestroyWindow(closer);
}

// ---- The end of a pairing against the bridge

std::vector<std::string> pair_codes;
int32_t pair_sink(const char* code, const char*)
{
    pair_codes.push_back(code);
    return 0;
}
// Commands are not part of these tests and are dropped.
void command_sink(const crm_command*) {}

// The one origin the bridge is started with; every request sends it, so the routes are not
// answered as forbidden.
const char origin[] = "http://127.0.0.1:3000";

// One HTTP request to the bridge from the listed origin; the reply's body.
std::string bridge_request(int port, const std::string& line)
{
    // The request line is followed by Host, Origin and an empty body's Content-Length, ending in
    // the blank line that closes the header block.
    const std::string request = line + " HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: " + origin
                                + "\r\nContent-Length: 0\r\n\r\n";
    // The limit only ends a wait for a bridge that never answers.
    const int reply_ms = 20000;
    // The reply is parsed and only its body is returned; the status line and headers go unchecked.
    return http_parse(http_loopback_request(port, request, reply_ms)).body;
}

std::string pair_status(int port, const std::string& code)
{
    // GET /pair with the code in the query gives the bridge's JSON status for that code.
    return bridge_request(port, "GET /pair?code=" + code);
}

class PairFinish : public DataFolderTest {
protected:
    int port = 0;
    // Sockets are started before anything uses them, the bridge listens on a free port with the
    // test origin, and pair_codes is cleared after the start so each test sees only the codes of
    // its own POST /pair requests.
    void SetUp() override
    {
        DataFolderTest::SetUp();
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        port = test_free_port();
        ASSERT_EQ(0, crm_bridge_start(port, origin, "", command_sink, pair_sink));
        pair_codes.clear();
    }
    void TearDown() override
    {
        crm_bridge_stop();
        DataFolderTest::TearDown();
    }
    std::string stored_token()
    {
        // Reads the token back through secret_load, which gives wide text, and converts it to
        // UTF-8 so it can be compared with the bridge's reply.
        wchar_t token[CRM_TOKEN_UNITS] = L"";
        secret_load(L"CRM", L"Token", secret_description_token, token, CRM_TOKEN_UNITS);
        char utf8[CRM_TOKEN_BYTES];
        WideCharToMultiByte(CP_UTF8, 0, token, -1, utf8, sizeof utf8, NULL, NULL);
        return utf8;
    }
    std::wstring stored_value()
    {
        // Reads the setting's raw text as written, without unprotecting it; an empty result means
        // nothing was stored.
        wchar_t value[SECRET_VALUE_UNITS] = L"";
        ini_read_text(L"CRM", L"Token", L"", value, SECRET_VALUE_UNITS);
        return value;
    }
};

TEST_F(PairFinish, AConnectForACodeNoLongerPendingStoresNothingAndTheNewerOnePairs)
{
    // Two POST /pair requests leave two codes, the second replacing the first as the pending one.
    bridge_request(port, "POST /pair");
    bridge_request(port, "POST /pair");
    ASSERT_EQ(2u, pair_codes.size());
    const std::string older = pair_codes[0], newer = pair_codes[1];

    // Regression: the older code's Connect stored a token the bridge never took.
    crm_pair_finish(older.c_str(), PAIR_ANSWER_ACCEPTED);
    // Accepting the older code stores nothing, and the newer code stays pending at the bridge.
    EXPECT_EQ(L"", stored_value());
    EXPECT_EQ(0, crm_has_token());
    EXPECT_EQ("{\"status\":\"pending\"}", pair_status(port, newer));

    // Accepting the pending code stores a 32-character token, kept in the setting with a dpapi:
    // prefix, and the bridge then answers the newer code as paired with that same token.
    crm_pair_finish(newer.c_str(), PAIR_ANSWER_ACCEPTED);
    EXPECT_EQ(1, crm_has_token());
    EXPECT_EQ(0u, stored_value().rfind(L"dpapi:", 0)) << "stored protected";
    const std::string token = stored_token();
    EXPECT_EQ(32u, token.size());
    EXPECT_EQ("{\"status\":\"paired\",\"token\":\"" + token + "\"}", pair_status(port, newer));
    // The older code is answered like any code the bridge does not hold, as pending.
    EXPECT_EQ("{\"status\":\"pending\"}", pair_status(port, older));
}

TEST_F(PairFinish, ADeclineDeniesAndStoresNothing)
{
    bridge_request(port, "POST /pair");
    ASSERT_EQ(1u, pair_codes.size());
    // Declining the pending code makes the bridge answer denied for it, and nothing is stored.
    crm_pair_finish(pair_codes[0].c_str(), PAIR_ANSWER_DECLINED);
    EXPECT_EQ("{\"status\":\"denied\"}", pair_status(port, pair_codes[0]));
    EXPECT_EQ(L"", stored_value());
}

}  // namespace
