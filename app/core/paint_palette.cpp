// The palette's rules: blending, the call gradient and avatar initials.
#include "app/core/paint_palette.h"

#include <wctype.h>

#include "app/core/ui_metrics.h"

// Unscaled row of the header's bottom edge; header_gradient_colour scales it to dpi and starts the
// gradient there.
enum { HEADER_BOTTOM = 56 };

static int32_t channel_blend(int32_t a, int32_t b, double t)
{
    // The cast truncates toward zero, and the mask keeps the value in 0 to 255. For example, a
    // 211, b 166, t 0.5 gives 211 - 22.5 = 188.5, which becomes 188.
    return (int32_t)(a + (b - a) * t) & 0xFF;
}

COLORREF colour_blend(COLORREF a, COLORREF b, double t)
{
    int32_t red = channel_blend(GetRValue(a), GetRValue(b), t);
    int32_t green = channel_blend(GetGValue(a), GetGValue(b), t);
    int32_t blue = channel_blend(GetBValue(a), GetBValue(b), t);
    return RGB(red, green, blue);
}

COLORREF header_gradient_colour(int32_t y, int32_t dpi)
{
    int32_t top = ui_scale_at(HEADER_BOTTOM, dpi);
    int32_t bottom = ui_scale_at(UI_CLIENT_HEIGHT, dpi);
    // t is the row's fraction of the way from the scaled header bottom to the scaled client
    // bottom. With a top of 56 and a bottom of 656, row 356 gives t 0.5.
    double t = (double)(y - top) / (double)(bottom - top);
    if (t < 0)
        return CLR_RED;
    if (t > 1)
        t = 1;
    // The 45 and 8 are the channel differences between CLR_RED (211, 35, 35) and CLR_DARK_RED
    // (166, 27, 27). So t 0 gives the first and t 1 the second, and t 0.5 gives 188, 31, 31.
    int32_t red = (int32_t)(211 - 45 * t) & 0xFF;
    int32_t green_blue = (int32_t)(35 - 8 * t) & 0xFF;
    return RGB(red, green_blue, green_blue);
}

static int32_t is_word_char(wchar_t c)
{
    return iswctype(c, _ALPHA | _DIGIT) != 0;
}

// The runtime's towupper changes only a to z in the C locale; the system's invariant
// upper-casing knows every script.
static wchar_t upper_of(wchar_t c)
{
    wchar_t upper = c;
    // LCMapStringEx returns the number of units written. Any result other than one unit falls back
    // to towupper.
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, &c, 1, &upper, 1, NULL, NULL, 0) != 1)
        return (wchar_t)towupper(c);
    return upper;
}

void make_initials(const wchar_t* name, wchar_t* out)
{
    int32_t n = 0;
    const wchar_t* p = name;
    // At most two initials are taken, so out needs INITIALS_UNITS: two units and the NUL written
    // below.
    while (n < 2) {
        while (*p && !is_word_char(*p))
            p++;
        if (!*p)
            break;
        out[n++] = upper_of(*p);
        while (*p && is_word_char(*p))
            p++;
    }
    out[n] = 0;
    // "ann lee" gives "AL". "3rd floor" starts with a digit and gives "#". "--" has no word
    // character, so n is 0 and it also gives "#".
    if (n == 0 || iswctype(out[0], _DIGIT)) {
        out[0] = L'#';
        out[1] = 0;
    }
}
