/*
 * Keeps the sound flag in an ini file, under one key, as the word "on" or "off".
 */
#include "dialogs/settings.h"

#include <string>

#include "platform/platform.h"
#include "ui/exception.h"

namespace zendrel {

bool SoundOn = false;

namespace {

constexpr const char* kFile = "control.ini";
constexpr const char* kSection = "Zendrel_Saver";
constexpr const char* kKey = "sound";
constexpr const char* kOn = "on";
constexpr const char* kOff = "off";
constexpr const char* kWriteFailure = "Unable to write to %s";

}  // namespace

void LoadSettings() { SoundOn = platform::GetProfileString(kFile, kSection, kKey, kOff) == kOn; }

void SaveSettings() {
  if (platform::WriteProfileString(kFile, kSection, kKey, SoundOn ? kOn : kOff)) return;
  std::string message = kWriteFailure;
  // The template must keep its "%s": without it find gives npos and replace throws
  // std::out_of_range instead.
  message.replace(message.find("%s"), 2, kFile);
  throw Exception(message);
}

}  // namespace zendrel
