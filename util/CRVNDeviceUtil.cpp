/*
 * Asks the current device on each call; no answer is cached here.
 */
#include "util/CRVNDeviceUtil.h"

#include "platform/foundation/Device.h"

bool isIPadDevice()
{
    return fnd::Device::currentDevice().userInterfaceIdiom() == fnd::UserInterfaceIdiom::Pad;
}
