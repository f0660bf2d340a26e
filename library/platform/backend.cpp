#include "platform/backend.h"

#include <cstdlib>
#include <mutex>

namespace ostra {

namespace {

std::unique_ptr<Backend> &slot()
{
    static std::unique_ptr<Backend> instance;
    return instance;
}

std::mutex &slotMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

std::unique_ptr<Backend> makeDefaultBackend()
{
    const char *lab = std::getenv("TARNWELL_LAB");
    if (lab != nullptr && lab[0] != '\0') {
        return makeLabBackend(lab);
    }
    return makeNativeBackend();
}

Backend &backend()
{
    std::lock_guard<std::mutex> lock(slotMutex());
    auto &instance = slot();
    if (!instance) {
        instance = makeDefaultBackend();
    }
    return *instance;
}

void setBackendForTesting(std::unique_ptr<Backend> replacement)
{
    std::lock_guard<std::mutex> lock(slotMutex());
    slot() = std::move(replacement);
}

} // namespace ostra
