#pragma once
#include "platform/platform.h"

namespace vorlin {

// The panel from start-up to shutdown; returns the process exit code.
int runPanel(Platform& platform);

}  // namespace vorlin
