#pragma once

// The seam's header comes first: windows.h makes macros of names that it declares too
// (WM_PAINT, GetMessage, DrawText, ...). After this, the Win32 macros stand for the
// message numbers, which are the seam's own.
#include "platform/platform.h"

#include <windows.h>
#include <mmsystem.h>

#undef CreateWindow
#undef DrawText
#undef GetMessage
#undef GetProfileString
#undef MessageBox
#undef PostMessage
#undef WriteProfileString
