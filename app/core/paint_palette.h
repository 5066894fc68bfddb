// The colours of every window and the pure colour and text rules behind the drawing: blending,
// the call gradient and avatar initials. No window, no device context; any thread.
#pragma once

#include <windows.h>
#include <stdint.h>

// The palette, as COLORREF (0x00BBGGRR).
inline constexpr COLORREF CLR_RED = 0x2323D3;          // 211, 35, 35
inline constexpr COLORREF CLR_DARK_RED = 0x1B1BA6;     // 166, 27, 27
inline constexpr COLORREF CLR_YELLOW = 0x2CC7FF;       // 255, 199, 44
inline constexpr COLORREF CLR_DARK_YELLOW = 0x00A8E0;  // 224, 168, 0
inline constexpr COLORREF CLR_TEXT = 0x1A1A1A;         // 26, 26, 26
inline constexpr COLORREF CLR_GREY = 0x6B6B6B;         // 107, 107, 107
inline constexpr COLORREF CLR_RULE = 0xE4E4E4;         // 228, 228, 228
inline constexpr COLORREF CLR_WHITE = 0xFFFFFF;        // 255, 255, 255
inline constexpr COLORREF CLR_CREAM = 0xD8F6FF;        // 255, 246, 216

enum { INITIALS_UNITS = 3 };  // two letters and the terminating NUL

// The colour the fraction t (0 to 1) of the way from a to b, per channel, truncated.
COLORREF colour_blend(COLORREF a, COLORREF b, double t);

// The vertical call gradient at pixel row y of the main window's client area at dpi: CLR_RED
// above the header's bottom edge, running to CLR_DARK_RED at the window's bottom and below.
COLORREF header_gradient_colour(int32_t y, int32_t dpi);

// The avatar initials of name into out (INITIALS_UNITS): the first letters of the first two
// words (letters or digits of any script; anything else separates words), upper-cased; "#"
// for a name without a word character or one that starts with a digit.
void make_initials(const wchar_t* name, wchar_t* out);
