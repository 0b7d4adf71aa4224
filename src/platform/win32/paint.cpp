#include "platform/win32/win32_state.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace zendrel {

namespace {

struct BackBuffer {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old_bitmap = nullptr;
  int width = 0, height = 0;
};

std::unordered_map<HWND, BackBuffer> g_buffers;
// DIB rows are padded to four bytes; rows that are not are copied here first.
std::vector<std::uint8_t> g_aligned;

void SetDibRows(HDC dc, int x, int y, int width, int height, int bits, const void* pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down: row 0 first, as ours
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bits);
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                    static_cast<UINT>(height), pixels, &info, DIB_RGB_COLORS);
}

void Free(BackBuffer& buffer) {
  SelectObject(buffer.dc, buffer.old_bitmap);
  DeleteObject(buffer.bitmap);
  DeleteDC(buffer.dc);
}

}  // namespace

win32::DrawingDc::DrawingDc(HWND window) : window_(window) {
  const auto buffer = g_buffers.find(window);
  if (buffer != g_buffers.end()) {
    dc_ = buffer->second.dc;
    return;
  }
  dc_ = GetDC(window);
  release_ = dc_ != nullptr;
}

win32::DrawingDc::~DrawingDc() {
  if (release_) ReleaseDC(window_, dc_);
}

void win32::DiscardPaint(HWND window) {
  const auto buffer = g_buffers.find(window);
  if (buffer == g_buffers.end()) return;
  Free(buffer->second);
  g_buffers.erase(buffer);
}

void win32::ReleasePaint() {
  for (auto& entry : g_buffers) Free(entry.second);
  g_buffers.clear();
  g_aligned = {};
}

void platform::BeginPaint(WindowHandle handle) {
  const HWND window = win32::ToHwnd(handle);
  if (g_buffers.count(window) || !IsWindow(window)) return;
  RECT client{};
  GetClientRect(window, &client);
  BackBuffer buffer;
  buffer.width = std::max<int>(client.right - client.left, 1);
  buffer.height = std::max<int>(client.bottom - client.top, 1);
  const HDC window_dc = GetDC(window);
  if (window_dc == nullptr) return;
  buffer.dc = CreateCompatibleDC(window_dc);
  buffer.bitmap =
      buffer.dc ? CreateCompatibleBitmap(window_dc, buffer.width, buffer.height) : nullptr;
  ReleaseDC(window, window_dc);
  if (buffer.bitmap == nullptr) {
    if (buffer.dc) DeleteDC(buffer.dc);
    return;
  }
  buffer.old_bitmap = SelectObject(buffer.dc, buffer.bitmap);
  // Nothing of the old picture shows through: the paint starts from the background.
  const RECT all{0, 0, buffer.width, buffer.height};
  const HBRUSH brush = CreateSolidBrush(win32::BackgroundOf(window));
  FillRect(buffer.dc, &all, brush);
  DeleteObject(brush);
  g_buffers.emplace(window, buffer);
}

void platform::EndPaint(WindowHandle handle) {
  const HWND window = win32::ToHwnd(handle);
  const auto found = g_buffers.find(window);
  if (found == g_buffers.end()) return;
  const BackBuffer buffer = found->second;
  g_buffers.erase(found);
  if (const HDC dc = GetDC(window)) {
    BitBlt(dc, 0, 0, buffer.width, buffer.height, buffer.dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
  }
  BackBuffer freed = buffer;
  Free(freed);
}

void platform::DrawBitmap(WindowHandle handle, int x, int y, const PixelRows& rows) {
  if (rows.first_row == nullptr || rows.width <= 0 || rows.height <= 0) return;
  const win32::DrawingDc dc(win32::ToHwnd(handle));
  if (dc.get() == nullptr) return;
  const std::ptrdiff_t padded =
      (3 * static_cast<std::ptrdiff_t>(rows.width) + 3) & ~std::ptrdiff_t{3};
  const std::uint8_t* bits = rows.first_row;
  if (rows.stride != padded) {
    g_aligned.resize(static_cast<std::size_t>(padded) * rows.height);
    for (int row = 0; row < rows.height; ++row) {
      std::memcpy(&g_aligned[static_cast<std::size_t>(row) * padded],
                  rows.first_row + row * rows.stride, 3 * static_cast<std::size_t>(rows.width));
    }
    bits = g_aligned.data();
  }
  SetDibRows(dc.get(), x, y, rows.width, rows.height, 24, bits);
}

}  // namespace zendrel
