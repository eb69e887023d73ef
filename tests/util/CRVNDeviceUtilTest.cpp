/*
 * Checks that isIPadDevice() follows the shared device's current idiom on each call, with a reset
 * device counting as no tablet; the device is reset afterwards.
 */
#include "util/CRVNDeviceUtil.h"

#include "platform/foundation/Device.h"

#include <gtest/gtest.h>

TEST(CRVNDeviceUtilTest, ATabletIsOnlyTheDeviceWithTheTabletIdiom)
{
    auto& device = fnd::Device::currentDevice();
    device.reset();
    EXPECT_FALSE(isIPadDevice());
    device.setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    EXPECT_TRUE(isIPadDevice());
    device.setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    EXPECT_FALSE(isIPadDevice());
    device.reset();
}
