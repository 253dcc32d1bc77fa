/*
 * Returns the one process-wide Device, built on first use.
 */
#include "host/app/Device.h"

namespace host {

Device& Device::currentDevice() {
    static Device instance;
    return instance;
}

}  // namespace host
