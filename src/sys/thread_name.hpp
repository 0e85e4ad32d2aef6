// Naming a thread, as debuggers, profilers and the system's thread listings show it.
#pragma once

namespace velandrix {

// One per platform: names the calling thread. Linux keeps 15 bytes of the name.
void nameThisThread(const char* name);

}  // namespace velandrix
