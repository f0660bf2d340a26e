// Links the Windows device layer into a program, so that the cross build also finds what a static
// archive never resolves: a missing or doubled backend factory, or a system library left out.
// Never run.
#include <cstdio>

#include "platform/backend.h"
#include "platform/osdevice.h"

int main()
{
    DEVICE_HANDLE handle = OSTRA_INVALID_HANDLE;
    uint32_t slot = 0;
    if (ostra::os_openhandle("\\\\.\\PHYSICALDRIVE0", &handle, &slot) == ST_OK) {
        ostra::os_closehandle(handle, &slot);
    }
    std::printf("%s\n", ostra::backend().name());
    return 0;
}
