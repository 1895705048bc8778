/*
 * Hands out the SDL window device as a Device the caller owns.
 */
#include "platform/device/WindowDevice.h"

#include "platform/device/SdlDevice.h"

namespace velkoda {

std::unique_ptr<Device> CreateWindowDevice(const WindowOptions& options) {
    return gfx::SdlDevice::Create(options);
}

} // namespace velkoda
