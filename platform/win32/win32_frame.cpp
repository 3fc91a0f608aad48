// The frame, the display's scale and its palette in the Windows backend.
//
// Frames go into a 600 x 400 top-down 32-bit DIB section and reach the
// window with one BitBlt. On a scaled display (the manifest declares the
// program DPI-aware, so the system does not blur it by stretching the
// window's image) the client area is the frame at the display's
// whole-number factor, 2 at 200 %, and every frame pixel a block of factor x
// factor screen pixels by nearest-neighbour stretching; the mouse positions
// are mapped back to frame pixels, so the shell sees a 600 x 400 window at
// any factor. A display between whole factors (150 %) takes the factor below
// it: an uneven stretch would show every other row and column twice.
//
// Test hooks: GLINTVALE_PALETTE_SIZE=<n> makes platform_display_palette_size
// report n instead of what the display says, as in the Qt backend, so the
// 16-colour refusal can be seen on a true-colour display.
// GLINTVALE_DISPLAY_DEVICE=palette:<n> or true-colour:<n> stands in for the
// display device's own two answers (whether it is a palette device, and its
// SIZEPALETTE), which Wine cannot be made to give: it has no 16-colour mode,
// and a true-colour display of Wine's answers 0 either way.
#include "platform/win32/win32_backend.h"

#include <cstdlib>
#include <cstring>

namespace {

// The mouse messages carry the position in the low 32 bits of lParam, x in
// the low and y in the high 16 bits, which is how ours carry it too.
intptr_t point_of(LPARAM lparam) { return static_cast<intptr_t>(static_cast<uint32_t>(lparam)); }

// Capped so that the client area's positions still fit the 16-bit fields of
// the mouse messages.
constexpr int32_t LARGEST_SCALE = 8;

struct PaletteCapabilities {
    int raster_caps;   // RASTERCAPS
    int size_palette;  // SIZEPALETTE
};

bool display_palette_capabilities(PaletteCapabilities* capabilities) {
    if (const char* device = std::getenv("GLINTVALE_DISPLAY_DEVICE")) {
        const char* size = std::strchr(device, ':');
        if (size == nullptr) return false;
        const bool palette = std::strncmp(device, "palette:", 8) == 0;
        *capabilities = {palette ? RC_PALETTE : 0, std::atoi(size + 1)};
        return true;
    }
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    if (display == nullptr) return false;
    *capabilities = {GetDeviceCaps(display, RASTERCAPS), GetDeviceCaps(display, SIZEPALETTE)};
    DeleteDC(display);
    return true;
}

}  // namespace

// The same position in frame pixels: divided by the scale, rounding down,
// so each block of screen pixels is its one frame pixel. Signed, because a
// position left of or above the client area is negative.
intptr_t frame_point_of(const Win32Window* window, LPARAM lparam) {
    if (window->scale == 1) return point_of(lparam);
    const int32_t scale = window->scale;
    const int32_t x = static_cast<int16_t>(static_cast<uint16_t>(lparam & 0xFFFF));
    const int32_t y = static_cast<int16_t>(static_cast<uint16_t>((lparam >> 16) & 0xFFFF));
    const int32_t frame_x = (x >= 0 ? x : x - (scale - 1)) / scale;
    const int32_t frame_y = (y >= 0 ? y : y - (scale - 1)) / scale;
    return pack_point(static_cast<uint16_t>(frame_x), static_cast<uint16_t>(frame_y));
}

// The display's pixels per logical inch over the 96 of an unscaled display,
// rounded down.
int32_t display_scale() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return 1;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    const int32_t scale = dpi / 96;
    if (scale < 1) return 1;
    return scale < LARGEST_SCALE ? scale : LARGEST_SCALE;
}

// Each pixel 0x00RRGGBB in memory order blue, green, red, unused; row 0 at
// the top; one BitBlt from the memory DC shows it.
bool create_frame_surface(Win32Window* window, int32_t width, int32_t height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    window->frame_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (window->frame_bitmap == nullptr || bits == nullptr) return false;
    window->frame_dc = CreateCompatibleDC(nullptr);
    if (window->frame_dc == nullptr) return false;
    window->replaced_bitmap = SelectObject(window->frame_dc, window->frame_bitmap);
    // 32-bit rows are always a whole number of DWORDs: no padding.
    window->target = {static_cast<uint32_t*>(bits), width, height, width};
    return true;
}

void release_frame_surface(Win32Window* window) {
    if (window->frame_dc != nullptr) {
        if (window->replaced_bitmap != nullptr) SelectObject(window->frame_dc, window->replaced_bitmap);
        DeleteDC(window->frame_dc);
    }
    if (window->frame_bitmap != nullptr) DeleteObject(window->frame_bitmap);
    window->frame_dc = nullptr;
    window->frame_bitmap = nullptr;
    window->replaced_bitmap = nullptr;
    window->target = {};
}

int32_t platform_display_palette_size() {
    if (const char* forced = std::getenv("GLINTVALE_PALETTE_SIZE")) return static_cast<int32_t>(std::atoi(forced));
    PaletteCapabilities capabilities = {};
    if (!display_palette_capabilities(&capabilities)) return 0;
    // SIZEPALETTE means something only on a palette device; a true-colour
    // display has no palette.
    if (!(capabilities.raster_caps & RC_PALETTE)) return 0;
    return static_cast<int32_t>(capabilities.size_palette);
}

DrawingTarget* platform_acquire_drawing_target(WindowHandle window) {
    if (window != &g_main || window->destroyed || g_main.target.pixels == nullptr) return nullptr;
    // GDI may still be working on the bitmap from the last blit.
    GdiFlush();
    return &g_main.target;
}

void platform_release_drawing_target(WindowHandle window, DrawingTarget*) {
    if (window != &g_main || window->destroyed || g_main.hwnd == nullptr || g_main.frame_dc == nullptr) return;
    HDC dc = GetDC(g_main.hwnd);
    if (dc == nullptr) return;
    const int32_t width = g_main.target.width;
    const int32_t height = g_main.target.height;
    if (g_main.scale == 1) {
        BitBlt(dc, 0, 0, width, height, g_main.frame_dc, 0, 0, SRCCOPY);
    } else {
        // COLORONCOLOR drops or repeats whole pixels and never blends, so a
        // whole-number factor repeats each one exactly.
        const int previous_mode = SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, 0, 0, width * g_main.scale, height * g_main.scale, g_main.frame_dc, 0, 0, width, height,
                   SRCCOPY);
        if (previous_mode != 0) SetStretchBltMode(dc, previous_mode);
    }
    ReleaseDC(g_main.hwnd, dc);
}
