// The painting read back pixel by pixel from memory bitmaps, with GDI+ on and off: the
// rounded shapes, the header, band and status bar fills, the pill's dot, the level meter and
// the tabs. Only solid fills are read, never antialiased edges or text.
#include <gtest/gtest.h>

#include "app/core/app_names.h"
#include "app/ui/button_paint.h"
#include "app/ui/button_style.h"
#include "app/ui/main_paint.h"
#include "data_folder_fixture.h"
#include "test_paint_canvas.h"

namespace {

// Canvas fill colour. A read that still returns it shows the painting left that pixel alone, which
// is how the tests check edges, corners and the area beyond the client rectangle.
const COLORREF background = RGB(10, 200, 10);

class PaintDraw : public ::testing::Test {
protected:
    // Tests choose a renderer with the first index and a DPI with the second. Most loops walk both
    // rows so that the GDI and the GDI+ paths meet the same expectations.
    paint_kit kits[2][2];  // [GDI+ off, on][96, 144 DPI]
    paint_canvas canvas;

    void SetUp() override
    {
        for (int gdiplus = 0; gdiplus < 2; gdiplus++) {
            test_kit_make(&kits[gdiplus][0], 96, gdiplus);
            test_kit_make(&kits[gdiplus][1], 144, gdiplus);
        }
        // Only the 96-DPI GDI+ kit is checked. A failed ASSERT here ends the test before its body,
        // so no GDI+ row runs its expectations with a kit that did not start.
        ASSERT_EQ(1, kits[1][0].gdiplus_ok) << "GDI+ did not start";
        // Every test draws on this one canvas, and clear() remakes it between cases.
        ASSERT_TRUE(canvas_open(&canvas, 600, 900, background));
    }

    void TearDown() override
    {
        // The canvas goes first, then all four kits, each freed whatever its renderer.
        canvas_close(&canvas);
        for (auto& row : kits)
            for (auto& kit : row)
                test_kit_free(&kit);
    }

    // Closing and reopening gives a fresh DC and bitmap, so each case starts from all-background
    // pixels with no colours or objects left selected from the last one. The result of canvas_open
    // is not checked here, unlike in SetUp.
    void clear() { canvas_close(&canvas), canvas_open(&canvas, 600, 900, background); }

    // The main window painted from state at dx, dy; its scaled numbers are at hand through kit.
    void paint_main(const paint_kit* kit, const main_paint_state& state, int dx = 0, int dy = 0)
    {
        clear();
        // The client rectangle keeps the window's 340 x 588 units scaled for the kit's DPI, only
        // moved by dx, dy. This lets tests check that main_paint follows the rectangle's corner
        // rather than the DC origin.
        RECT client = {dx, dy, dx + paint_scale(kit, 340), dy + paint_scale(kit, 588)};
        main_paint(kit, canvas.dc, &client, &state);
    }

    static main_paint_state idle_state(int page)
    {
        // main_paint_state_init gives the defaults, and only the page is chosen, so each test
        // changes just the fields it is about.
        main_paint_state state;
        main_paint_state_init(&state);
        state.page = page;
        return state;
    }
};

TEST_F(PaintDraw, RoundRectInteriorAndCorners)
{
    // Each row pairs a shape with two probe pixels. The radii are at or above the shape's height
    // or width, and the shape must still come out rounded with a solid inside.
    const struct {
        int left, top, width, height, radius;
        COLORREF fill, border;
        int corner_x, corner_y;  // a pixel the rounding leaves out
        int inner_x, inner_y;    // a pixel well inside the fill
    } rows[] = {
        {20, 20, 80, 30, 50, CLR_YELLOW, CLR_DARK_YELLOW, 21, 21, 60, 35},  // pill
        {20, 20, 40, 40, 40, CLR_RED, CLR_RED, 23, 23, 40, 40},             // disc
        {20, 20, 10, 40, 20, CLR_CREAM, CLR_RULE, 20, 20, 25, 40},          // narrow: width rules
        {20, 20, 100, 40, 12, CLR_WHITE, CLR_RED, 20, 20, 24, 24},
    };
    // Only the 96-DPI kit is used, because these shapes are given in device pixels and no scaling
    // is involved.
    for (int gdiplus = 0; gdiplus < 2; gdiplus++) {
        for (const auto& row : rows) {
            clear();
            fill_round_rect(&kits[gdiplus][0], canvas.dc, row.left, row.top, row.width,
                            row.height, row.radius, row.fill, row.border);
            EXPECT_EQ(row.fill, canvas_pixel(&canvas, row.inner_x, row.inner_y))
                << "GDI+ " << gdiplus << " width " << row.width;
            EXPECT_EQ(background, canvas_pixel(&canvas, row.corner_x, row.corner_y))
                << "GDI+ " << gdiplus << " width " << row.width;
        }
        // Radius 0: a plain rectangle, filled to its corners.
        clear();
        // The square covers x and y from 20 through 49. Pixel 48 is inside, 51 is outside, and the
        // edge pixel 50 is not read.
        fill_round_rect(&kits[gdiplus][0], canvas.dc, 20, 20, 30, 30, 0, CLR_RED, CLR_RED);
        EXPECT_EQ(CLR_RED, canvas_pixel(&canvas, 21, 21)) << "GDI+ " << gdiplus;
        EXPECT_EQ(CLR_RED, canvas_pixel(&canvas, 48, 48)) << "GDI+ " << gdiplus;
        EXPECT_EQ(background, canvas_pixel(&canvas, 51, 51)) << "GDI+ " << gdiplus;
        // A round dot as wide as its disc (the status pill's): nothing left of its rectangle.
        clear();
        // A 10 x 10 box with radius 5 is a full disc.
        fill_round_rect(&kits[gdiplus][0], canvas.dc, 20, 20, 10, 10, 5, CLR_WHITE, CLR_WHITE);
        EXPECT_EQ(CLR_WHITE, canvas_pixel(&canvas, 24, 24)) << "GDI+ " << gdiplus;
        // Column 19 is just left of the box. Rows 18 to 31 run two pixels past its top and bottom,
        // so any border or edge spill to the left is caught.
        for (int y = 18; y < 32; y++)
            EXPECT_EQ(background, canvas_pixel(&canvas, 19, y)) << "GDI+ " << gdiplus << " row " << y;
    }
}

// Every row of a bordered shape meets its border on the left: a border colour must show
// beside the fill all the way round the arc, however the renderer rounds the discs.
TEST_F(PaintDraw, RoundRectBorderIsWholeRoundTheArc)
{
    const struct {
        int width, height;
    } shapes[] = {{138, 39}, {87, 87}, {168, 33}, {30, 20}};
    for (int gdiplus = 0; gdiplus < 2; gdiplus++) {
        for (const auto& shape : shapes) {
            clear();
            RECT all = {0, 0, 600, 900};
            // White under a white fill lets any red in a row come only from the border.
            fill_solid(canvas.dc, &all, CLR_WHITE);
            fill_round_rect(&kits[gdiplus][0], canvas.dc, 10, 10, shape.width, shape.height,
                            shape.height, CLR_WHITE, CLR_RED);
            int missing = 0;
            // Rows run from the second to the next-to-last of the shape, skipping the flat top and
            // bottom edges.
            for (int y = 11; y < 10 + shape.height - 1; y++) {
                int reddish = 0;
                // Only the left half-height columns are scanned, which is the arc of a shape whose
                // radius equals its height. For 30 x 20 that is x 10 to 19 on rows 11 to 28. The
                // scan stops at the first reddish pixel.
                for (int x = 10; x < 10 + shape.height / 2 && !reddish; x++) {
                    COLORREF c = canvas_pixel(&canvas, x, y);
                    // Red minus green above 60 tells a red-tinted border pixel from white, even
                    // when it is blended with white by antialiasing.
                    reddish = GetRValue(c) - GetGValue(c) > 60;
                }
                missing += !reddish;
            }
            EXPECT_EQ(0, missing) << "rows without border, GDI+ " << gdiplus << ", "
                                  << shape.width << "x" << shape.height;
        }
    }
}

TEST_F(PaintDraw, HeaderBandViewAndStatusBarFills)
{
    for (int gdiplus = 0; gdiplus < 2; gdiplus++) {
        for (const paint_kit& kit : kits[gdiplus]) {
            const paint_kit* k = &kit;
            // The idle dial page at each DPI and renderer. Reads are at fixed unit places, scaled
            // through the kit.
            paint_main(k, idle_state(PAGE_DIAL));
            int s = kit.dpi;
            EXPECT_EQ(RGB(211, 35, 35), canvas_pixel(&canvas, 2, 2)) << s;
            // Last row of the 56-unit header.
            EXPECT_EQ(CLR_DARK_RED, canvas_pixel(&canvas, 2, paint_scale(k, 56) - 1)) << s;
            // A point in the band below the header, near the right edge.
            EXPECT_EQ(RGB(255, 199, 44), canvas_pixel(&canvas, paint_scale(k, 300),
                                                      paint_scale(k, 70))) << s;
            // A point at 200 units, inside the white view area.
            EXPECT_EQ(CLR_WHITE, canvas_pixel(&canvas, 2, paint_scale(k, 200))) << s;
            // Nothing is painted beyond the scaled client area.
            EXPECT_EQ(background, canvas_pixel(&canvas, paint_scale(k, 340), 2)) << s;
            EXPECT_EQ(background, canvas_pixel(&canvas, 2, paint_scale(k, 588))) << s;
        }
    }

    // The status text and the call state pick the bar colour. Any text gives yellow even during a
    // call, a ringing or active call without text gives dark red, and an idle window without text
    // gives the light footer.
    const struct {
        const wchar_t* status;
        int call_state;
        COLORREF bar;
    } bars[] = {
        {L"", CALL_IDLE, RGB(250, 250, 250)},
        {L"", CALL_ACTIVE, CLR_DARK_RED},
        {L"", CALL_RINGING, CLR_DARK_RED},
        {L"Call ended", CALL_ACTIVE, CLR_YELLOW},
        {L"Saved", CALL_IDLE, CLR_YELLOW},
    };
    for (const auto& row : bars) {
        main_paint_state state = idle_state(PAGE_HISTORY);
        state.call_state = row.call_state;
        // wcscpy into the state's fixed buffers. The row texts are short enough for them.
        wcscpy(state.status_text, row.status);
        // Only the 144-DPI GDI+ kit is used here.
        const paint_kit* k = &kits[1][1];
        paint_main(k, state);
        // The bar's top-left and bottom-right corners are both read, so the whole 10-unit strip
        // from 578 must be filled.
        EXPECT_EQ(row.bar, canvas_pixel(&canvas, 2, paint_scale(k, 578))) << row.call_state;
        EXPECT_EQ(row.bar, canvas_pixel(&canvas, paint_scale(k, 338), paint_scale(k, 587)));
    }
}

// A long account line ends before the status pill, so its ellipsis shows: the columns just
// left of the pill stay header red.
TEST_F(PaintDraw, LongAccountLineEndsBeforeThePill)
{
    // GDI+ kits only, at both DPIs.
    for (const paint_kit& kit : kits[1]) {
        const paint_kit* k = &kit;
        main_paint_state state = idle_state(PAGE_DIAL);
        // A name far longer than the space before the pill, so the line must be cut short.
        wcscpy(state.display_name, L"Margaret Montgomery-Smithson of the Accounts Department");
        wcscpy(state.username, L"margaret");
        paint_main(k, state);
        // The pill starts 148 units in from the right edge of the client area.
        int pill_x = paint_scale(k, 340) - paint_scale(k, 148);
        int text_pixels = 0;
        // The four columns just left of the pill, over rows 28 to 43 where the account line is
        // drawn. Any pixel that is not CLR_RED counts as text that ran too far.
        for (int x = pill_x - paint_scale(k, 4); x < pill_x; x++)
            for (int y = paint_scale(k, 28); y < paint_scale(k, 44); y++)
                text_pixels += canvas_pixel(&canvas, x, y) != CLR_RED;
        EXPECT_EQ(0, text_pixels) << kit.dpi;
    }
}

TEST_F(PaintDraw, PillDotByRegistrationState)
{
    const struct {
        int reg_state;
        COLORREF dot;
    } rows[] = {{REG_ONLINE, CLR_YELLOW}, {REG_CONNECTING, CLR_WHITE},
                {REG_ERROR, RGB(255, 180, 176)}, {REG_OFFLINE, RGB(232, 232, 232)}};
    for (int gdiplus = 0; gdiplus < 2; gdiplus++) {
        for (const paint_kit& kit : kits[gdiplus]) {
            const paint_kit* k = &kit;
            // The dot's centre is built from separately scaled terms: the pill's left, 9 units of
            // inset, then 5 units of dot radius, and likewise downward from y 15. Each term is
            // rounded on its own at 144 DPI.
            int pill_x = paint_scale(k, 340) - paint_scale(k, 148);
            int dot_x = pill_x + paint_scale(k, 9) + paint_scale(k, 5);
            int dot_y = paint_scale(k, 15) + paint_scale(k, 7) + paint_scale(k, 5);
            for (const auto& row : rows) {
                main_paint_state state = idle_state(PAGE_DIAL);
                state.reg_state = row.reg_state;
                // Painted at the DC's origin, and moved by the rectangle's corner.
                for (int shift : {0, 40}) {
                    paint_main(k, state, shift, shift / 2);
                    EXPECT_EQ(row.dot, canvas_pixel(&canvas, dot_x + shift, dot_y + shift / 2))
                        << row.reg_state << " at " << kit.dpi << " GDI+ " << gdiplus;
                    // The pill around it.
                    EXPECT_EQ(CLR_DARK_RED, canvas_pixel(&canvas, dot_x + shift,
                                                         paint_scale(k, 17) + shift / 2));
                }
            }
        }
    }
}

TEST_F(PaintDraw, LevelMeterLightsYellowThenRedSegments)
{
    // Twenty segments light in proportion to the level. The top segments light red and the rest
    // yellow. At level 50, segments 0 to 9 are lit and 10 is the unlit grey. When no test is
    // running, nothing is lit.
    const struct {
        int running, level, segment;
        COLORREF colour;
    } rows[] = {
        {1, 100, 17, CLR_RED},  {1, 100, 19, CLR_RED},   {1, 100, 15, CLR_YELLOW},
        {1, 100, 0, CLR_YELLOW}, {1, 50, 9, CLR_YELLOW}, {1, 50, 10, RGB(241, 241, 241)},
        {0, 100, 0, RGB(241, 241, 241)},
    };
    for (const paint_kit& kit : kits[1]) {
        const paint_kit* k = &kit;
        // The meter box of the settings page, in units, scaled by the kit.
        RECT box = paint_rect(k, 142, 278, 186, 14);
        // Width left for segments after 4 units of padding on each side.
        int inner = box.right - box.left - paint_scale(k, 8);
        for (const auto& row : rows) {
            main_paint_state state = idle_state(PAGE_SETTINGS);
            state.mic_test_running = row.running;
            state.mic_level = row.level;
            paint_main(k, state);
            // Segment n starts inner * n / 20 past the padding, so segment 10 begins halfway
            // along. One pixel in, and one row below the 3-unit top padding, keeps the read off
            // any edge.
            int x = box.left + paint_scale(k, 4) + inner * row.segment / 20 + 1;
            int y = box.top + paint_scale(k, 3) + 1;
            EXPECT_EQ(row.colour, canvas_pixel(&canvas, x, y))
                << "level " << row.level << " segment " << row.segment << " at " << kit.dpi;
        }
    }
}

TEST_F(PaintDraw, ActiveTabIsUnderlinedInRed)
{
    for (int gdiplus = 0; gdiplus < 2; gdiplus++) {
        for (const paint_kit& kit : kits[gdiplus]) {
            const paint_kit* k = &kit;
            for (int page : {PAGE_HISTORY, PAGE_DIAL}) {
                button_app_state app;
                button_app_state_init(&app);
                app.page = page;
                // Header placement of the History tab: 68 x 34 units at 68, 86. It is painted
                // alone, not through main_paint.
                RECT r = paint_rect(k, 68, 86, 68, 34);
                button_input in = {};
                // ID_TABS plus the page number picks the tab for that page.
                in.id = ID_TABS + PAGE_HISTORY;
                in.style = STYLE_TAB;
                in.width = r.right - r.left;
                in.height = r.bottom - r.top;
                in.top = r.top;
                in.dpi = kit.dpi;
                in.caption = L"History";
                in.app = &app;
                button_record look;
                button_look(&in, &look);
                clear();
                button_paint(k, canvas.dc, &r, &look);
                // The row two above the bottom holds the underline for the current page, and the
                // tab fill otherwise. The bottom row is the grey rule under every tab.
                int x = r.left + in.width / 2, y = r.bottom - 2;
                EXPECT_EQ(page == PAGE_HISTORY ? CLR_RED : RGB(246, 246, 246),
                          canvas_pixel(&canvas, x, y)) << page << " at " << kit.dpi;
                EXPECT_EQ(CLR_RULE, canvas_pixel(&canvas, x, r.bottom - 1));
                EXPECT_EQ(page == PAGE_HISTORY ? CLR_WHITE : RGB(246, 246, 246),
                          canvas_pixel(&canvas, r.left + 2, r.top + 2));
                // The pixel just past the rectangle's bottom-right corner must stay untouched.
                EXPECT_EQ(background, canvas_pixel(&canvas, r.right, r.bottom));
            }
        }
    }
}

TEST_F(PaintDraw, StaticControlsGetTheWhiteBrushAndBodyText)
{
    // Colours the call must replace, so that a call which left the DC alone would fail.
    SetBkColor(canvas.dc, CLR_RED);
    SetTextColor(canvas.dc, CLR_YELLOW);
    HBRUSH brush = main_paint_static_colours(canvas.dc);
    EXPECT_EQ(CLR_WHITE, GetBkColor(canvas.dc));
    EXPECT_EQ(CLR_TEXT, GetTextColor(canvas.dc));
    LOGBRUSH info = {};
    // GetObjectW returns the bytes it filled, which equal sizeof LOGBRUSH only for a valid brush
    // handle.
    ASSERT_EQ((int)sizeof info, GetObjectW(brush, sizeof info, &info));
    EXPECT_EQ((UINT)BS_SOLID, info.lbStyle);
    EXPECT_EQ(CLR_WHITE, info.lbColor);
    // A second call returns the same handle, so the brush is made once and kept.
    EXPECT_EQ(brush, main_paint_static_colours(canvas.dc)) << "one brush, kept";
}

// DataFolderTest supplies the settings folder that ini_write_text writes to and main_paint_gather
// reads.
class PaintGather : public DataFolderTest {};

// The account line follows the settings file at every paint: nothing is kept between two.
TEST_F(PaintGather, ReadsTheAccountKeysAtEachPaint)
{
    main_paint_state state;
    main_paint_state_init(&state);
    // With nothing written, the username is empty and the domain falls back to default_sip_domain.
    main_paint_gather(&state);
    EXPECT_EQ(std::wstring(L""), state.username);
    EXPECT_EQ(std::wstring(default_sip_domain), state.domain);

    ini_write_text(L"Account", L"DisplayName", L"Anna Berg");
    ini_write_text(L"Account", L"Username", L"anna");
    ini_write_text(L"Account", L"Extension", L"101");
    ini_write_text(L"Account", L"Domain", L"pbx.example");
    main_paint_gather(&state);
    EXPECT_EQ(std::wstring(L"Anna Berg"), state.display_name);
    EXPECT_EQ(std::wstring(L"anna"), state.username);
    EXPECT_EQ(std::wstring(L"101"), state.extension);
    EXPECT_EQ(std::wstring(L"pbx.example"), state.domain);

    // Writing an empty extension clears it on the next gather. The earlier value of 101 is not
    // kept.
    ini_write_text(L"Account", L"Extension", L"");
    main_paint_gather(&state);
    EXPECT_EQ(std::wstring(L""), state.extension);
}

}  // namespace
