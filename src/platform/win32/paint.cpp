/*
 * Puts pictures on windows, through an off-screen buffer between BeginPaint and EndPaint and
 * directly otherwise. BeginPaint stores a buffer under the window's handle, DrawingDc finds it
 * there for whatever draws meanwhile, and EndPaint copies it to the window in one step and frees
 * it. If no buffer could be made, the same drawing calls reach the window itself, so painting
 * still works, only unbuffered.
 */
#include "platform/win32/win32_state.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace zendrel {

namespace {

// Rows of 24-bit pixels, each padded to four bytes.
void SetDibRows(HDC dc, int x, int y, int width, int height, const void* pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down: row 0 first, as ours
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                    static_cast<UINT>(height), pixels, &info, DIB_RGB_COLORS);
}

}  // namespace

// The members are initialized in the order the class declares them: the DC and the bitmap must
// come before old_bitmap_, whose initializer selects one into the other.
win32::BackBuffer::BackBuffer(UniqueDc dc, UniqueBitmap bitmap, int width, int height)
    : dc_(std::move(dc)),
      bitmap_(std::move(bitmap)),
      old_bitmap_(SelectObject(dc_.get(), bitmap_.get())),
      width_(width),
      height_(height) {}

// Runs before the members are destroyed: GDI does not delete a bitmap that is still selected into
// a DC.
win32::BackBuffer::~BackBuffer() { SelectObject(dc_.get(), old_bitmap_); }

win32::DrawingDc::DrawingDc(HWND window) : window_(window) {
  if (const DisplayState* display = Display()) {
    const auto buffer = display->paint.buffers.find(window);
    if (buffer != display->paint.buffers.end()) {
      // The buffer owns this DC, so release_ stays false and the destructor leaves it alone.
      dc_ = buffer->second.dc();
      return;
    }
  }
  dc_ = GetDC(window);
  release_ = dc_ != nullptr;
}

win32::DrawingDc::~DrawingDc() {
  if (release_) ReleaseDC(window_, dc_);
}

void win32::DiscardPaint(DisplayState& display, HWND window) {
  display.paint.buffers.erase(window);
}

void platform::BeginPaint(WindowHandle handle) {
  win32::DisplayState* display = win32::Display();
  const HWND window = win32::ToHwnd(handle);
  // A second BeginPaint before EndPaint keeps the first buffer and what is drawn on it.
  if (display == nullptr || display->paint.buffers.count(window) || !IsWindow(window)) return;
  RECT client{};
  GetClientRect(window, &client);
  // An empty client area, as of a minimized window, still gets a bitmap of 1 by 1.
  const int width = std::max<int>(client.right - client.left, 1);
  const int height = std::max<int>(client.bottom - client.top, 1);
  const HDC window_dc = GetDC(window);
  if (window_dc == nullptr) return;
  win32::UniqueDc dc(CreateCompatibleDC(window_dc));
  // Made to match the window's DC, not the new one: a fresh memory DC holds a monochrome bitmap,
  // and one made to match it would have no colours.
  win32::UniqueBitmap bitmap(dc ? CreateCompatibleBitmap(window_dc, width, height) : nullptr);
  ReleaseDC(window, window_dc);
  if (!bitmap) return;
  const win32::BackBuffer& buffer =
      display->paint.buffers.try_emplace(window, std::move(dc), std::move(bitmap), width, height)
          .first->second;
  // Nothing of the old picture shows through: the paint starts from the background.
  const RECT all{0, 0, width, height};
  const HBRUSH brush = CreateSolidBrush(win32::BackgroundOf(*display, window));
  FillRect(buffer.dc(), &all, brush);
  DeleteObject(brush);
}

void platform::EndPaint(WindowHandle handle) {
  win32::DisplayState* display = win32::Display();
  if (display == nullptr) return;
  const HWND window = win32::ToHwnd(handle);
  const auto found = display->paint.buffers.find(window);
  if (found == display->paint.buffers.end()) return;
  // Taken out first, freed once shown.
  const auto taken = display->paint.buffers.extract(found);
  const win32::BackBuffer& buffer = taken.mapped();
  // Without a DC the picture is dropped, but the buffer is freed all the same.
  if (const HDC dc = GetDC(window)) {
    BitBlt(dc, 0, 0, buffer.width(), buffer.height(), buffer.dc(), 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
  }
}

void platform::DrawBitmap(WindowHandle handle, int x, int y, const PixelRows& rows) {
  win32::DisplayState* display = win32::Display();
  if (display == nullptr) return;
  if (rows.first_row == nullptr || rows.width <= 0 || rows.height <= 0) return;
  const win32::DrawingDc dc(win32::ToHwnd(handle));
  if (dc.get() == nullptr) return;
  // Three bytes a pixel, rounded up to a multiple of four: width 5 gives 15 + 3 = 18, cut to 16;
  // width 4 stays at 12.
  const std::ptrdiff_t padded =
      (3 * static_cast<std::ptrdiff_t>(rows.width) + 3) & ~std::ptrdiff_t{3};
  const std::uint8_t* bits = rows.first_row;
  if (rows.stride != padded) {
    std::vector<std::uint8_t>& aligned = display->paint.aligned;
    aligned.resize(static_cast<std::size_t>(padded) * rows.height);
    for (int row = 0; row < rows.height; ++row) {
      // Copies the pixels alone; the padding bytes keep whatever they held, as GDI does not draw
      // them.
      std::memcpy(&aligned[static_cast<std::size_t>(row) * padded],
                  rows.first_row + row * rows.stride, 3 * static_cast<std::size_t>(rows.width));
    }
    bits = aligned.data();
  }
  SetDibRows(dc.get(), x, y, rows.width, rows.height, bits);
}

// GDI takes the 24-bit tile as it is: nothing is lent.
platform::LentPixels platform::LendPixels(WindowHandle, int, int, int, int) { return {}; }
void platform::ShowLentPixels(WindowHandle) {}

}  // namespace zendrel
