#pragma once

#include <string_view>

// The password check process: the program started again under another name, so that
// PAM and its modules run apart from the saver. A crash in there ends only that process,
// and the saver stays locked. It reads the password on its standard input up to its end
// and writes records on its standard output: a kind, a text, a NUL. The last one is the
// verdict: its kind, the PasswordVerdict's digit, then why a kError came.
namespace zendrel::linux_os {

// The check process's name (argv[0]), which the program itself never has.
inline constexpr std::string_view kPasswordCheckName = "zendrel-saver-password-check";

inline constexpr char kRecordInfo = 'i';   // PAM's information for the user
inline constexpr char kRecordError = 'e';  // PAM's error message for the user
inline constexpr char kRecordVerdict = 'v';

// Checks the password on standard input through PAM; the exit code.
int RunPasswordCheck();

}  // namespace zendrel::linux_os
