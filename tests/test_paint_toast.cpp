// The incoming-call pop-up painted into memory bitmaps at 96 and 144 DPI, with GDI+ on and
// off: its face and yellow stripe, the Answer face as it is and while held, Decline alike in
// both, and the number's line only under a name. Only solid fills are read back, never text
// or antialiased edges; the row of the number line is read for any pixel off the face. Each
// look is saved under artifacts/paint/<dpi>dpi/ for the contact sheet.
#include <gtest/gtest.h>

#include <string>

#include "app/core/toast_rules.h"
#include "app/ui/toast_paint.h"
#include "test_paint_canvas.h"

namespace {

const COLORREF background = RGB(10, 200, 10);
const COLORREF answer_held = RGB(220, 173, 41);

class PaintToast : public ::testing::Test {
protected:
    paint_kit kits[2][2];  // [GDI+ off, on][96, 144 DPI]
    paint_canvas canvas;
    RECT client = {};

    void SetUp() override
    {
        for (int gdiplus = 0; gdiplus < 2; gdiplus++) {
            test_kit_make(&kits[gdiplus][0], 96, gdiplus);
            test_kit_make(&kits[gdiplus][1], 144, gdiplus);
        }
        ASSERT_EQ(1, kits[1][0].gdiplus_ok) << "GDI+ did not start";
    }

    void TearDown() override
    {
        canvas_close(&canvas);
        for (auto& row : kits)
            for (auto& kit : row)
                test_kit_free(&kit);
    }

    // The pop-up painted at dx, dy of a fresh canvas: the client area of the window, whose
    // one-pixel border takes 2 from each side.
    void paint(const paint_kit* kit, const wchar_t* name, const wchar_t* number, int pressed,
               int dx = 7, int dy = 5)
    {
        client = {dx, dy, dx + paint_scale(kit, TOAST_WIDTH) - 2,
                  dy + paint_scale(kit, TOAST_HEIGHT) - 2};
        canvas_close(&canvas);
        ASSERT_TRUE(canvas_open(&canvas, client.right + 4, client.bottom + 4, background));
        toast_paint_state state = {name, number, pressed};
        toast_paint(kit, canvas.dc, &client, &state);
    }

    COLORREF at(int x, int y) { return canvas_pixel(&canvas, client.left + x, client.top + y); }

    // A point of button n's face clear of its caption and its rounded ends.
    COLORREF button_face(const paint_kit* kit, int n)
    {
        RECT r;
        toast_button_rect_at(n, kit->dpi, &r);
        return at(r.left + paint_scale(kit, 20), (r.top + r.bottom) / 2);
    }

    // Pixels off the face colour in the number's row of the text column.
    int marks_in_number_row(const paint_kit* kit)
    {
        int marks = 0;
        int left = paint_scale(kit, 10) + bitmap_side(kit->logo_small) + paint_scale(kit, 10);
        int right = client.right - client.left - paint_scale(kit, 8);
        for (int y = paint_scale(kit, 54); y < paint_scale(kit, 54) + paint_scale(kit, 16); y++)
            for (int x = left; x < right; x++)
                marks += at(x, y) != CLR_DARK_RED;
        return marks;
    }

    void save(const paint_kit* kit, const wchar_t* name)
    {
        canvas_save_bmp(&canvas, paint_artifacts_folder(std::to_wstring(kit->dpi) + L"dpi") + L"\\" + name + L".bmp");
    }
};

TEST_F(PaintToast, FaceStripeAndButtonsAsTheyAreAndHeld)
{
    for (auto& row : kits)
        for (auto& kit : row) {
            SCOPED_TRACE(testing::Message() << kit.dpi << " DPI, GDI+ " << kit.gdiplus_ok);
            paint(&kit, L"Anna Berg", L"+4930123456", TOAST_TARGET_NONE);
            const int cw = client.right - client.left, ch = client.bottom - client.top;
            const int stripe = paint_scale(&kit, 4);
            EXPECT_EQ(CLR_YELLOW, at(0, 0));
            EXPECT_EQ(CLR_YELLOW, at(cw - 1, stripe - 1));
            EXPECT_EQ(CLR_DARK_RED, at(cw - 1, stripe));
            EXPECT_EQ(CLR_DARK_RED, at(cw / 2, ch - 2)) << "below the buttons";
            EXPECT_EQ(CLR_DARK_RED, at(cw - 1, ch - 1));
            EXPECT_EQ(background, canvas_pixel(&canvas, client.right, client.bottom))
                << "nothing outside the rectangle";
            EXPECT_EQ(CLR_YELLOW, button_face(&kit, TOAST_TARGET_ANSWER));
            EXPECT_EQ(CLR_TEXT, button_face(&kit, TOAST_TARGET_DECLINE));
            if (kit.gdiplus_ok)
                save(&kit, L"toast");

            paint(&kit, L"Anna Berg", L"+4930123456", TOAST_TARGET_ANSWER);
            EXPECT_EQ(answer_held, button_face(&kit, TOAST_TARGET_ANSWER));
            EXPECT_EQ(CLR_TEXT, button_face(&kit, TOAST_TARGET_DECLINE));
            if (kit.gdiplus_ok)
                save(&kit, L"toast-answer-held");

            // Decline held looks as it is; Answer keeps its own face.
            paint(&kit, L"Anna Berg", L"+4930123456", TOAST_TARGET_DECLINE);
            EXPECT_EQ(CLR_YELLOW, button_face(&kit, TOAST_TARGET_ANSWER));
            EXPECT_EQ(CLR_TEXT, button_face(&kit, TOAST_TARGET_DECLINE));
            paint(&kit, L"Anna Berg", L"+4930123456", TOAST_TARGET_WINDOW);
            EXPECT_EQ(CLR_YELLOW, button_face(&kit, TOAST_TARGET_ANSWER));
        }
}

TEST_F(PaintToast, TheNumberLineShowsOnlyUnderAName)
{
    for (auto& row : kits)
        for (auto& kit : row) {
            SCOPED_TRACE(testing::Message() << kit.dpi << " DPI, GDI+ " << kit.gdiplus_ok);
            paint(&kit, L"Anna Berg", L"+4930123456", TOAST_TARGET_NONE, 0, 0);
            EXPECT_GT(marks_in_number_row(&kit), 20) << "a name: the number under it";
            // No name: the call flow puts the number in the name line, and it shows once.
            paint(&kit, L"+4930123456", L"+4930123456", TOAST_TARGET_NONE, 0, 0);
            EXPECT_EQ(0, marks_in_number_row(&kit));
            if (kit.gdiplus_ok)
                save(&kit, L"toast-number-only");
            // A name far too long for the line is cut with an ellipsis inside its rows.
            paint(&kit, L"Margaret Montgomery-Smithson of the Accounts Department",
                  L"100", TOAST_TARGET_NONE, 0, 0);
            EXPECT_GT(marks_in_number_row(&kit), 5);
            EXPECT_EQ(CLR_DARK_RED, at(client.right - 2, paint_scale(&kit, 40)))
                << "the name stops short of the right edge";
        }
}

}  // namespace
