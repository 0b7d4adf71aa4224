// A stand-in PASSWORD.CPL for the Wine tests: VerifyScreenSavePwd notes each call as a
// line in C:\password-questions.txt and gives the answer it was built with (ANSWER).
#include <windows.h>

#include <cstdio>

extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND) {
  if (std::FILE* questions = std::fopen("C:\\password-questions.txt", "a")) {
    std::fputs("asked\n", questions);
    std::fclose(questions);
  }
  return ANSWER;
}
