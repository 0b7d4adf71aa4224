#include "dialogs/settings.h"

namespace zendrel {

bool SoundOn = false;

void LoadSettings() {}
void SaveSettings() {}

}  // namespace zendrel
