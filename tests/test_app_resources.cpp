// The resources of the built nuvphone.exe (icon 101, the six logos, the manifest, the version
// block), and the fonts and logos the start-up makes from them at this screen's DPI.
#include <windows.h>

#include <gtest/gtest.h>
#include <string>

#include "app/ui/ui_scale.h"
#include "app/app_process.h"

namespace {

class AppResources : public ::testing::Test {
protected:
    static HMODULE module;

    static void SetUpTestSuite()
    {
        module = LoadLibraryExW(app_exe_path().c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
    }

    std::string resource(LPCWSTR type, int id)
    {
        HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
        if (!found)
            return std::string();
        const char* data = (const char*)LockResource(LoadResource(module, found));
        return std::string(data, SizeofResource(module, found));
    }
};
HMODULE AppResources::module = NULL;

#pragma pack(push, 2)
struct icon_group_entry {
    BYTE width, height, colours, reserved;
    WORD planes, bit_count;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

TEST_F(AppResources, IconHasThreeSizesIn32BitColour)
{
    ASSERT_NE(nullptr, module);
    std::string group = resource(RT_GROUP_ICON, 101);
    ASSERT_GE(group.size(), 6u);
    WORD count = *(const WORD*)(group.data() + 4);
    ASSERT_EQ(3, count);
    ASSERT_EQ(6 + 3 * sizeof(icon_group_entry), group.size());
    const icon_group_entry* entries = (const icon_group_entry*)(group.data() + 6);
    const int sides[] = {16, 32, 48};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(sides[i], entries[i].width);
        EXPECT_EQ(sides[i], entries[i].height);
        EXPECT_EQ(32, entries[i].bit_count);
    }
    HICON small_icon = (HICON)LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, 16, 16, 0);
    EXPECT_NE(nullptr, small_icon);
}

TEST_F(AppResources, LogosAre24BitSquaresOfEachStep)
{
    ASSERT_NE(nullptr, module);
    const struct {
        int id, side;
    } logos[] = {{211, 40}, {212, 50}, {213, 80}, {221, 112}, {222, 140}, {223, 224}};
    for (const auto& logo : logos) {
        std::string bytes = resource(RT_BITMAP, logo.id);
        ASSERT_GE(bytes.size(), sizeof(BITMAPINFOHEADER)) << logo.id;
        const BITMAPINFOHEADER* header = (const BITMAPINFOHEADER*)bytes.data();
        EXPECT_EQ(logo.side, header->biWidth) << logo.id;
        EXPECT_EQ(logo.side, abs(header->biHeight)) << logo.id;
        EXPECT_EQ(24, header->biBitCount) << logo.id;
    }
}

TEST_F(AppResources, ManifestAndVersion)
{
    ASSERT_NE(nullptr, module);
    std::string manifest = resource(RT_MANIFEST, 1);
    for (const char* part : {"name=\"Halvoro.NuvPhone\" version=\"1.0.3.0\"",
                             "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                             ">true</dpiAware>", "level=\"asInvoker\""})
        EXPECT_NE(std::string::npos, manifest.find(part)) << part;

    std::wstring path = app_exe_path();
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), NULL);
    ASSERT_GT(size, 0u);
    std::string block(size, 0);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, &block[0]));
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", (void**)&fixed, &length));
    EXPECT_EQ(MAKELONG(2, 1), (LONG)fixed->dwFileVersionMS);
    EXPECT_EQ(0u, fixed->dwFileVersionLS);
    EXPECT_EQ(MAKELONG(2, 1), (LONG)fixed->dwProductVersionMS);
    EXPECT_EQ(0u, fixed->dwProductVersionLS);
    for (const wchar_t* key : {L"\\StringFileInfo\\040904B0\\FileVersion",
                               L"\\StringFileInfo\\040904B0\\ProductVersion"}) {
        wchar_t* text = NULL;
        ASSERT_TRUE(VerQueryValueW(block.data(), key, (void**)&text, &length));
        EXPECT_STREQ(L"1.2.0", text);
    }
}

// What the start-up builds: GDI+, the twelve fonts at this screen's DPI and its two logos.
TEST_F(AppResources, StartUpDrawingResources)
{
    ASSERT_NE(nullptr, module);
    ui_dpi_read();
    gdiplus_start();
    fonts_create();
    logos_load(module);
    const int32_t dpi = ui_dpi();
    EXPECT_GE(dpi, 96);
    EXPECT_EQ(1, gdiplus_ok());
    EXPECT_EQ(MulDiv(340, dpi, 96), ui_scale(340));

    for (int32_t id = 0; id < FONT_COUNT; id++) {
        LOGFONTW font = {};
        ASSERT_EQ((int)sizeof font, GetObjectW(ui_font(id), sizeof font, &font)) << id;
        EXPECT_EQ(ui_font_height_at(id, dpi), font.lfHeight) << ui_font_info_get(id)->name;
        EXPECT_EQ(ui_font_info_get(id)->weight, font.lfWeight) << ui_font_info_get(id)->name;
        EXPECT_STREQ(L"Segoe UI", font.lfFaceName);
        EXPECT_EQ(CLEARTYPE_QUALITY, font.lfQuality);
    }

    int32_t small_id = 0, large_id = 0;
    ui_logo_resources(dpi, &small_id, &large_id);
    const struct {
        HBITMAP bitmap;
        int side;
    } logos[] = {{logo_small(), small_id == 211 ? 40 : small_id == 212 ? 50 : 80},
                 {logo_large(), large_id == 221 ? 112 : large_id == 222 ? 140 : 224}};
    for (const auto& logo : logos) {
        DIBSECTION dib = {};
        ASSERT_EQ((int)sizeof dib, GetObjectW(logo.bitmap, sizeof dib, &dib)) << "a DIB section";
        EXPECT_EQ(logo.side, dib.dsBm.bmWidth);
        EXPECT_EQ(logo.side, dib.dsBm.bmHeight);
        EXPECT_EQ(24, dib.dsBm.bmBitsPixel);
    }
}

}  // namespace
