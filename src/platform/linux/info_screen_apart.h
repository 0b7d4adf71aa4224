#pragma once

namespace zendrel::linux_os {

// When this process was started by platform::ShowInfoScreenApart, notes its request for
// platform::InfoScreenApartRequest; otherwise nothing.
void NoteInfoScreenRequest(int argc, char** argv);

}  // namespace zendrel::linux_os
