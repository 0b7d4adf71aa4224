// Looks for a password in the memory of a running program, through /proc/PID/mem: any
// piece of 12 of its characters as typed, as UTF-16 and as UTF-32 text (a block that was
// freed keeps all but its start), and the message queue's records of its keys (WM_CHAR
// with one of its characters, WM_KEYDOWN and WM_KEYUP with the key of one of its letters
// or digits).
//
//   zendrel-memory-search PID            searches now
//   zendrel-memory-search --at-exit PID  prints "watching", waits until the program is
//                                        about to end, searches then and lets it end
//
// The password, printable ASCII, comes as the one line of standard input. Exit code 0
// when it is nowhere, 1 when it was found (each place is printed), 2 when the search
// could not be made.
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace {

using zendrel::platform::Message;

// A sanitizer's shadow memory is this large or larger; nothing of the program's is.
constexpr std::uint64_t kShadowSize = std::uint64_t{64} << 30;
constexpr std::size_t kChunk = std::size_t{1} << 20;
constexpr std::size_t kPiece = 12;

[[noreturn]] void Fail(const std::string& why) {
  std::cerr << "memory-search: " << why << "\n";
  std::exit(2);
}

struct Form {
  std::string name;
  std::string bytes;
};

// Little-endian text of wider units.
std::string Widened(const std::string& text, std::size_t width) {
  std::string wide;
  for (char c : text) {
    wide += c;
    wide.append(width - 1, '\0');
  }
  return wide;
}

struct Needles {
  std::vector<Form> texts;
  std::vector<std::uintptr_t> characters;  // WM_CHAR's wParam
  std::vector<std::uintptr_t> keys;        // the virtual keys of WM_KEYDOWN and WM_KEYUP
};

Needles NeedlesFor(const std::string& password) {
  Needles needles;
  const std::size_t piece = std::min(kPiece, password.size());
  for (std::size_t at = 0; at + piece <= password.size(); ++at) {
    const std::string text = password.substr(at, piece);
    const std::string where = " of the text from its character " + std::to_string(at + 1);
    needles.texts.push_back({"a piece" + where, text});
    needles.texts.push_back({"a UTF-16 piece" + where, Widened(text, 2)});
    needles.texts.push_back({"a UTF-32 piece" + where, Widened(text, 4)});
  }
  for (unsigned char c : password) {
    needles.characters.push_back(c);
    if (std::isalnum(c)) needles.keys.push_back(static_cast<std::uintptr_t>(std::toupper(c)));
  }
  return needles;
}

bool Contains(const std::vector<std::uintptr_t>& values, std::uintptr_t value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// The name of the record's kind when the bytes are a queued record of one of the keys.
const char* KeyRecord(const unsigned char* bytes, const Needles& needles) {
  Message record;
  std::memcpy(&record, bytes, sizeof record);
  if (record.window == 0) return nullptr;
  using namespace zendrel::platform;
  if (record.message == WM_CHAR && record.lparam == 1 &&
      Contains(needles.characters, record.wparam)) {
    return "a WM_CHAR record of one of its characters";
  }
  if (record.message == WM_KEYDOWN && record.lparam == 1 && Contains(needles.keys, record.wparam)) {
    return "a WM_KEYDOWN record of one of its keys";
  }
  if (record.message == WM_KEYUP && record.lparam == static_cast<std::intptr_t>(0xC0000001u) &&
      Contains(needles.keys, record.wparam)) {
    return "a WM_KEYUP record of one of its keys";
  }
  return nullptr;
}

struct Region {
  std::uint64_t start, end;
  std::string name;
};

std::vector<Region> ReadableRegions(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  if (!maps) Fail("cannot read the maps of " + std::to_string(pid));
  std::vector<Region> regions;
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, permissions, offset, device, inode, name;
    fields >> range >> permissions >> offset >> device >> inode;
    std::getline(fields >> std::ws, name);
    Region region{};
    region.start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
    region.end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
    region.name = name.empty() ? "anonymous" : name;
    if (permissions[0] != 'r' || region.end - region.start >= kShadowSize) continue;
    regions.push_back(region);
  }
  return regions;
}

// Every place of the needles in the program's readable memory, printed; their number.
int Search(pid_t pid, const Needles& needles) {
  const int memory = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
  if (memory < 0)
    Fail("cannot open the memory of " + std::to_string(pid) + ": " + std::strerror(errno));
  std::size_t overlap = sizeof(Message);
  for (const Form& form : needles.texts) overlap = std::max(overlap, form.bytes.size());
  std::vector<unsigned char> buffer(kChunk + overlap);
  int found = 0;
  std::uint64_t searched = 0;
  for (const Region& region : ReadableRegions(pid)) {
    for (std::uint64_t at = region.start; at < region.end; at += kChunk) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(kChunk + overlap, region.end - at));
      const ssize_t got = pread(memory, buffer.data(), want, static_cast<off_t>(at));
      if (got <= 0) continue;  // pages that cannot be read, as the kernel's own
      const auto size = static_cast<std::size_t>(got);
      searched += std::min(size, kChunk);
      const std::string_view bytes(reinterpret_cast<const char*>(buffer.data()), size);
      for (const Form& form : needles.texts) {
        for (std::size_t i = bytes.find(form.bytes); i != std::string_view::npos && i < kChunk;
             i = bytes.find(form.bytes, i + 1)) {
          std::printf("found %s at 0x%llx (%s)\n", form.name.c_str(),
                      static_cast<unsigned long long>(at + i), region.name.c_str());
          ++found;
        }
      }
      for (std::size_t i = 0; i + sizeof(Message) <= size && i < kChunk; i += alignof(Message)) {
        if (const char* record = KeyRecord(buffer.data() + i, needles)) {
          Message found_record;
          std::memcpy(&found_record, buffer.data() + i, sizeof found_record);
          std::printf("found %s ('%c') at 0x%llx (%s)\n", record,
                      static_cast<char>(found_record.wparam),
                      static_cast<unsigned long long>(at + i), region.name.c_str());
          ++found;
        }
      }
    }
  }
  close(memory);
  if (searched == 0) Fail("nothing of the memory of " + std::to_string(pid) + " could be read");
  std::fprintf(stderr, "memory-search: %llu bytes searched\n",
               static_cast<unsigned long long>(searched));
  return found;
}

// Follows the program until it is about to end, with all its memory still there.
void WaitForExit(pid_t pid) {
  if (ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT)) != 0) {
    Fail("cannot follow " + std::to_string(pid) + ": " + std::strerror(errno));
  }
  std::printf("watching\n");
  std::fflush(stdout);
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, __WALL) < 0) Fail(std::string("waitpid: ") + std::strerror(errno));
    if (!WIFSTOPPED(status)) Fail("the program ended before its end could be seen");
    const int event = status >> 16;
    if (event == PTRACE_EVENT_EXIT) return;
    // Its signals go on to it as they came.
    const int signal = event == 0 ? WSTOPSIG(status) : 0;
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<std::intptr_t>(signal)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool at_exit = argc == 3 && std::string(argv[1]) == "--at-exit";
  if (argc != 2 && !at_exit) Fail("usage: zendrel-memory-search [--at-exit] PID < PASSWORD");
  const pid_t pid = static_cast<pid_t>(std::stol(argv[argc - 1]));
  std::string password;
  if (!std::getline(std::cin, password) || password.empty()) Fail("no password on standard input");
  for (unsigned char c : password) {
    if (c < 0x20 || c > 0x7E) Fail("the password is not printable ASCII");
  }
  const Needles needles = NeedlesFor(password);
  if (at_exit) WaitForExit(pid);
  const int found = Search(pid, needles);
  if (at_exit) ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
  return found == 0 ? 0 : 1;
}
