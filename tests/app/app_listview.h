// The program's list views read from a test driver: their texts and rectangles come only by
// pointer, so they pass through a block of memory in the program's own process; and the
// colours a row shows on the screen.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "app_process.h"

// A block of memory in the program's process for the list view messages that take a pointer.
class RemoteBlock {
public:
    enum { SIZE = 4096, TEXT_OFFSET = 512, TEXT_UNITS = 256 };
    explicit RemoteBlock(HANDLE process) : process(process)
    {
        base = (char*)VirtualAllocEx(process, NULL, SIZE, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteBlock()
    {
        if (base)
            VirtualFreeEx(process, base, 0, MEM_RELEASE);
    }
    bool ok() const { return base != NULL; }

    std::wstring text(HWND list, int row, int column)
    {
        LVITEMW item = {};
        item.iSubItem = column;
        item.pszText = (wchar_t*)(base + TEXT_OFFSET);
        item.cchTextMax = TEXT_UNITS;
        WriteProcessMemory(process, base, &item, sizeof item, NULL);
        SendMessageW(list, LVM_GETITEMTEXTW, (WPARAM)row, (LPARAM)base);
        wchar_t text[TEXT_UNITS] = L"";
        ReadProcessMemory(process, base + TEXT_OFFSET, text, sizeof text, NULL);
        text[TEXT_UNITS - 1] = 0;
        return text;
    }

    void select(HWND list, int row)
    {
        LVITEMW item = {};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        WriteProcessMemory(process, base, &item, sizeof item, NULL);
        SendMessageW(list, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)base);
    }

    // The width of a text in the list's font.
    int string_width(HWND list, const wchar_t* text)
    {
        WriteProcessMemory(process, base + TEXT_OFFSET, text, (wcslen(text) + 1) * sizeof(wchar_t),
                           NULL);
        return (int)SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, (LPARAM)(base + TEXT_OFFSET));
    }

    // The row's rectangle in the list's client area.
    RECT row_rect(HWND list, int row)
    {
        RECT r = {LVIR_BOUNDS, 0, 0, 0};
        WriteProcessMemory(process, base, &r, sizeof r, NULL);
        SendMessageW(list, LVM_GETITEMRECT, (WPARAM)row, (LPARAM)base);
        ReadProcessMemory(process, base, &r, sizeof r, NULL);
        return r;
    }

private:
    HANDLE process;
    char* base = NULL;
};

// How many pixels of a row (in the list's client area) have exactly this colour on screen.
inline int row_pixels_of(HWND window, HWND list, RECT row, COLORREF colour)
{
    POINT origin = {0, 0};
    MapWindowPoints(list, window, &origin, 1);
    std::vector<DWORD> pixels = client_capture(window);
    int count = 0;
    for (int y = row.top; y < row.bottom; y++)
        for (int x = row.left; x < row.right; x++)
            if (pixel_at(pixels, window, origin.x + x, origin.y + y) == colour)
                count++;
    return count;
}
