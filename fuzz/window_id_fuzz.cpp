// Any text as a window id: the preview's argument ("/p ID": StrToInt's decimal or "$"
// hexadecimal, its 32 bits the handle) and a screen-saver daemon's ("-window-id ID" or
// $XSCREENSAVER_WINDOW: decimal or "0x" hexadecimal). Each gives the window the rule
// gives, or a conversion error; a window read reads back from its printed forms.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/hosted.h"
#include "app/preview.h"
#include "app/run_mode.h"
#include "platform/platform.h"
#include "reference.h"
#include "ui/exception.h"

namespace {

using zendrel::platform::WindowHandle;
using zendrel::fuzz::Require;

std::optional<WindowHandle> PreviewWindow(const std::string& text) {
  try {
    return zendrel::PreviewWindow(text);
  } catch (const zendrel::EConvertError&) {
    return std::nullopt;
  }
}

std::optional<WindowHandle> DaemonWindow(const std::vector<std::string>& arguments,
                                         const char* environment) {
  try {
    const std::optional<zendrel::HostRequest> request =
        zendrel::FindHostRequest(arguments, environment);
    Require(request && !request->root);
    return request->window;
  } catch (const zendrel::EConvertError&) {
    return std::nullopt;
  }
}

void CheckPreview(const std::string& text) {
  const std::optional<WindowHandle> window = PreviewWindow(text);
  const std::optional<std::int32_t> value = zendrel::fuzz::ModelStrToInt(text);
  Require(window.has_value() == value.has_value());
  if (!window) return;
  Require(*window == static_cast<std::uint32_t>(*value));
  Require(PreviewWindow(zendrel::fuzz::DollarHex(static_cast<std::uint32_t>(*window))) == window);
  if (*window <= INT32_MAX) Require(PreviewWindow(std::to_string(*window)) == window);
}

void CheckDaemon(const std::string& text) {
  const std::optional<WindowHandle> window = DaemonWindow({"-window-id", text}, nullptr);
  const std::optional<std::uint32_t> id = zendrel::fuzz::ModelDaemonWindowId(text);
  Require(window == id);
  // The environment's value takes the same ids (an empty one is none), and the command
  // line's wins over it.
  if (!text.empty() && text.find('\0') == std::string::npos) {
    Require(DaemonWindow({}, text.c_str()) == window);
  }
  Require(DaemonWindow({"-root", "-window-id", text}, "1") == window);
  if (!window) return;
  char hex[24];
  std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(*window));
  Require(DaemonWindow({"-window-id", hex}, nullptr) == window);
  Require(DaemonWindow({"-window-id", std::to_string(*window)}, nullptr) == window);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The preview's argument comes upper-cased; its rule holds for any text.
  CheckPreview(text);
  CheckPreview(zendrel::UpperCase(text));
  CheckDaemon(text);
  return 0;
}
