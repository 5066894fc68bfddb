// The incoming-call pop-up's pure decisions as tables: its two buttons at two DPIs, the hit
// test on their edges, what a release does after which press, the number line, and where the
// window stands on the work area.
#include <gtest/gtest.h>

#include "app/core/toast_rules.h"

namespace {

TEST(ToastRules, ButtonRectanglesScaleEachNumberOnItsOwn)
{
    const struct {
        int n, dpi;
        RECT want;
    } rows[] = {
        {1, 96, {10, 76, 144, 108}},
        {2, 96, {154, 76, 288, 108}},
        {7, 96, {154, 76, 288, 108}},   // any other n is Decline
        {1, 144, {15, 114, 216, 162}},
        {2, 144, {231, 114, 432, 162}},
        {1, 120, {13, 95, 13 + 168, 95 + 40}},  // 12.5 rounds up, as MulDiv does
    };
    for (const auto& row : rows) {
        RECT r;
        toast_button_rect_at(row.n, row.dpi, &r);
        EXPECT_EQ(row.want.left, r.left) << row.n << " at " << row.dpi;
        EXPECT_EQ(row.want.top, r.top) << row.n << " at " << row.dpi;
        EXPECT_EQ(row.want.right, r.right) << row.n << " at " << row.dpi;
        EXPECT_EQ(row.want.bottom, r.bottom) << row.n << " at " << row.dpi;
    }
}

TEST(ToastRules, HitTestTakesLeftAndTopEdgesAndLeavesRightAndBottom)
{
    const struct {
        int x, y, dpi, want;
    } rows[] = {
        {10, 76, 96, TOAST_TARGET_ANSWER},
        {143, 107, 96, TOAST_TARGET_ANSWER},
        {144, 90, 96, TOAST_TARGET_WINDOW},   // the gap between the buttons
        {153, 90, 96, TOAST_TARGET_WINDOW},
        {154, 76, 96, TOAST_TARGET_DECLINE},
        {287, 107, 96, TOAST_TARGET_DECLINE},
        {288, 90, 96, TOAST_TARGET_WINDOW},
        {60, 108, 96, TOAST_TARGET_WINDOW},   // just below Answer
        {9, 90, 96, TOAST_TARGET_WINDOW},
        {60, 75, 96, TOAST_TARGET_WINDOW},    // the texts above the buttons
        {-20, -5, 96, TOAST_TARGET_WINDOW},   // under the capture a release may lie outside
        {400, 90, 96, TOAST_TARGET_WINDOW},
        {15, 114, 144, TOAST_TARGET_ANSWER},
        {14, 114, 144, TOAST_TARGET_WINDOW},
        {215, 161, 144, TOAST_TARGET_ANSWER},
        {216, 150, 144, TOAST_TARGET_WINDOW},
        {231, 114, 144, TOAST_TARGET_DECLINE},
        {143, 120, 144, TOAST_TARGET_ANSWER}, // outside Answer at 96 DPI, inside at 144
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.want, toast_hit_test_at(row.x, row.y, row.dpi))
            << row.x << "," << row.y << " at " << row.dpi;
}

TEST(ToastRules, OnlyAReleaseOnThePressedTargetActs)
{
    const struct {
        int pressed, released, want;
    } rows[] = {
        {TOAST_TARGET_ANSWER, TOAST_TARGET_ANSWER, TOAST_DO_ANSWER},
        {TOAST_TARGET_DECLINE, TOAST_TARGET_DECLINE, TOAST_DO_DECLINE},
        {TOAST_TARGET_WINDOW, TOAST_TARGET_WINDOW, TOAST_DO_FRONT},
        {TOAST_TARGET_ANSWER, TOAST_TARGET_DECLINE, TOAST_DO_NOTHING},  // dragged across
        {TOAST_TARGET_DECLINE, TOAST_TARGET_ANSWER, TOAST_DO_NOTHING},
        {TOAST_TARGET_ANSWER, TOAST_TARGET_WINDOW, TOAST_DO_NOTHING},
        {TOAST_TARGET_WINDOW, TOAST_TARGET_ANSWER, TOAST_DO_NOTHING},
        // The capture was lost while held: the later release finds nothing pressed.
        {TOAST_TARGET_NONE, TOAST_TARGET_ANSWER, TOAST_DO_NOTHING},
        {TOAST_TARGET_NONE, TOAST_TARGET_DECLINE, TOAST_DO_NOTHING},
        {TOAST_TARGET_NONE, TOAST_TARGET_WINDOW, TOAST_DO_NOTHING},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.want, toast_release_decide(row.pressed, row.released))
            << row.pressed << " then " << row.released;
}

TEST(ToastRules, TheNumberGetsItsOwnLineOnlyUnderAName)
{
    EXPECT_TRUE(toast_number_line_shown(L"Anna Berg", L"+4930123"));
    EXPECT_FALSE(toast_number_line_shown(L"+4930123", L"+4930123"));  // no name: the number once
    EXPECT_TRUE(toast_number_line_shown(L"anna", L"Anna"));            // an exact comparison
    EXPECT_TRUE(toast_number_line_shown(L"100 ", L"100"));
    EXPECT_FALSE(toast_number_line_shown(L"", L""));
}

TEST(ToastRules, PlacedAtTheWorkAreasBottomRightWithTheMarginScaled)
{
    const struct {
        RECT work;
        int dpi;
        RECT want;
    } rows[] = {
        {{0, 0, 1280, 1024}, 96, {968, 894, 1268, 1012}},
        {{0, 0, 1280, 984}, 144, {812, 789, 1262, 966}},     // a taskbar along the bottom
        {{100, 30, 1280, 1024}, 96, {968, 894, 1268, 1012}}, // one on the left, one on top
        {{-1920, 0, 0, 1080}, 96, {-312, 950, -12, 1068}},   // a screen left of the first
    };
    for (const auto& row : rows) {
        RECT r = toast_place(&row.work, row.dpi);
        EXPECT_EQ(row.want.left, r.left) << row.dpi;
        EXPECT_EQ(row.want.top, r.top) << row.dpi;
        EXPECT_EQ(row.want.right, r.right) << row.dpi;
        EXPECT_EQ(row.want.bottom, r.bottom) << row.dpi;
    }
}

}  // namespace
