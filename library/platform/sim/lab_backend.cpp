// Placeholder until the lab's device models land: a lab file selects a backend without drives.
#include "core/log.h"
#include "platform/null_backend.h"

namespace ostra {

std::unique_ptr<Backend> makeLabBackend(const char *labFile)
{
    log_error("lab %s: the lab backend is not built into this library", labFile);
    return std::make_unique<NullBackend>();
}

} // namespace ostra
