// SPDX-License-Identifier: GPL-3.0-or-later
// Prints which backend the library would choose for this process ("lab" or "native"), as its
// environment settings decide. Touches no device: the backend is only made, never asked.
#include <cstdio>

#include "platform/backend.h"
#include "platform/linux/linux_backend.h"

int main()
{
    const auto backend = ostra::makeDefaultBackend();
    const bool native = dynamic_cast<ostra::linuxdev::LinuxBackend *>(backend.get()) != nullptr;
    std::printf("%s\n", native ? "native" : "lab");
    return 0;
}
