// The device identity queries through StgDevInfo.so, loaded from the program folder, on a fake
// device tree and mount table: a USB stick gives the values its sysfs attributes hold, a SATA
// disk is no USB device, and without the library every query fails.
#include "platform/XpStorageDevice.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/tests/XpFakeMachine.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

class XpStorageDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine_.AddDiskAndStick(1);
        disk_ = XpFromUtf8(
            machine_.AddMount({machine_.Path("disk"), "8:1", "/dev/fake-sda1", "ext4"}) + "/");
        stick_ = XpFromUtf8(
            machine_.AddMount({machine_.Path("stick"), "8:17", "/dev/fake-sdb1", "vfat"}) + "/");
    }
    XpFakeMachine machine_;
    XpStringT disk_, stick_;
};

TEST_F(XpStorageDeviceTest, UsbStickGivesItsDescriptorValues) {
    int bus = -1, vendor = -1, product = -1;
    XpStringT manufacturer, productText;
    ASSERT_EQ(XpStorageDeviceGetVendorAndProductId(stick_, &bus, &vendor, &product, &manufacturer,
                                                   &productText, true),
              kXpOk);
    // The fake tree's attributes: idVendor 0781, idProduct 5581, bcdDevice 0100, serial
    // 0123456789AB.
    EXPECT_EQ(bus, kXpBusUsb);
    EXPECT_EQ(vendor, 0x0781);
    EXPECT_EQ(product, 0x5581);
    EXPECT_EQ(manufacturer, u"SanDisk");
    EXPECT_EQ(productText, u"Ultra");
    EXPECT_EQ(XpStorageDeviceGetVendorAndProductId(stick_, &bus, &vendor, &product, nullptr,
                                                   nullptr, false),
              kXpOk);

    uint64_t serial = 0;
    uint16_t bcd = 0;
    ASSERT_EQ(XpStorageDeviceGetUsbSerialAndBcd(stick_, &serial, &bcd, true), kXpOk);
    EXPECT_EQ(serial, 0x0123456789ABull);
    EXPECT_EQ(bcd, 0x0100);
    serial = 0;
    ASSERT_EQ(XpStorageDeviceGetUsbSerial(stick_, &serial, true), kXpOk);
    EXPECT_EQ(serial, 0x0123456789ABull);
}

TEST_F(XpStorageDeviceTest, OtherDisksMissingRootsAndMissingLibrary) {
    int bus = -1, vendor = -1, product = -1;
    EXPECT_EQ(XpStorageDeviceGetVendorAndProductId(disk_, &bus, &vendor, &product, nullptr, nullptr,
                                                   true),
              kXpErrNotSupported);
    EXPECT_EQ(bus, kXpBusUnknown);
    uint64_t serial = 7;
    uint16_t bcd = 7;
    EXPECT_NE(XpStorageDeviceGetUsbSerialAndBcd(disk_, &serial, &bcd, true), kXpOk);
    EXPECT_EQ(serial, 0u);

    const XpStringT gone = machine_.Wide("gone/");
    EXPECT_EQ(
        XpStorageDeviceGetVendorAndProductId(gone, &bus, &vendor, &product, nullptr, nullptr, true),
        kXpErrFileNotFound);
    EXPECT_EQ(XpStorageDeviceGetUsbSerialAndBcd(gone, &serial, &bcd, true), kXpErrFileNotFound);

    OrvTempFolder empty;
    ScopedEnv program("ORV_PROGRAM_DIR", empty.Path().c_str());
    EXPECT_EQ(XpStorageDeviceGetVendorAndProductId(stick_, &bus, &vendor, &product, nullptr,
                                                   nullptr, true),
              kXpErrGeneral);
    EXPECT_EQ(XpStorageDeviceGetUsbSerialAndBcd(stick_, &serial, &bcd, true), kXpErrGeneral);
    EXPECT_EQ(XpStorageDeviceGetUsbSerial(stick_, &serial, false), kXpErrGeneral);
}

TEST(XpStorageDeviceRealMachineTest, TheRootDiskIsNoUsbDevice) {
    // This machine's own root file system: a virtual or SATA disk, never on USB here.
    int bus = -1, vendor = -1, product = -1;
    EXPECT_EQ(
        XpStorageDeviceGetVendorAndProductId(u"/", &bus, &vendor, &product, nullptr, nullptr, true),
        kXpErrNotSupported);
}

}  // namespace
