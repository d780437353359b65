// The exports of StgDevInfo.so, loaded from the program folder as the browser
// loads it, against fake device trees and mount tables laid out like the
// kernel's, and against this machine's own.

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libs/stgdevinfo/StgDevInfo.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

namespace fs = std::filesystem;

using VenIdAndProdIdFn = decltype(&XpStgDevGetVenIdAndProdId);
using SerialFn = decltype(&XpStgDeviceGetUSBSerial);
using SerialAndBcdFn = decltype(&XpStgDeviceGetUSBSerialAndBcdDevice);

std::string LibraryPath() {
    const char* dir = std::getenv("ORV_PROGRAM_DIR");
    return std::string(dir && *dir ? dir : STGDEVINFO_BUILD_DIR) + "/StgDevInfo.so";
}

// UTF-8 to UTF-16 for the test's own paths and texts (valid UTF-8 only).
std::u16string U16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        char32_t cp;
        int n;
        if (c < 0x80) {
            cp = c, n = 1;
        } else if (c < 0xE0) {
            cp = c & 0x1F, n = 2;
        } else if (c < 0xF0) {
            cp = c & 0x0F, n = 3;
        } else {
            cp = c & 0x07, n = 4;
        }
        for (int k = 1; k < n; ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        i += n;
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// A machine of our own making: a sysfs tree, a mount table and the folders
// it mounts, in a temporary folder, with ORV_SYSFS_ROOT and ORV_MOUNTINFO
// pointing at them while it lives.
class FakeMachine {
  public:
    // The PCI path of the USB host controller and of a SATA port.
    static constexpr const char* kUsbHost = "devices/pci0000:00/0000:00:14.0/usb2";
    static constexpr const char* kSataHost =
        "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";

    FakeMachine() {
        root_ = fs::canonical(folder_.Path());
        sysfs_ = root_ / "sys";
        fs::create_directories(sysfs_);
        mountTable_ = root_ / "mountinfo";
        ::setenv("ORV_SYSFS_ROOT", sysfs_.c_str(), 1);
        ::setenv("ORV_MOUNTINFO", mountTable_.c_str(), 1);
        // The root file system on a SATA disk, as on most machines.
        AddRootHub();
        AddBlockDevice(std::string(kSataHost) + "/block/sda", "8:0");
        AddBlockDevice(std::string(kSataHost) + "/block/sda/sda1", "8:1");
        AddMountLine("/", "8:1", "/dev/sda1", "ext4");
    }
    ~FakeMachine() {
        ::unsetenv("ORV_SYSFS_ROOT");
        ::unsetenv("ORV_MOUNTINFO");
    }

    const fs::path& Sysfs() const { return sysfs_; }
    const fs::path& MountTable() const { return mountTable_; }
    const fs::path& Root() const { return root_; }

    // A file of the sysfs tree (folders made as needed).
    void Write(const std::string& rel, const std::string& content) {
        const fs::path file = sysfs_ / rel;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    void Remove(const std::string& rel) { fs::remove_all(sysfs_ / rel); }
    std::string Read(const std::string& rel) const {
        std::ifstream in(sysfs_ / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A link of the sysfs tree to another of its places, relative as the kernel makes them.
    void Link(const std::string& rel, const std::string& target) {
        const fs::path link = sysfs_ / rel;
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(fs::relative(sysfs_ / target, link.parent_path()), link);
    }

    // A block device folder with its class/block and dev/block links.
    void AddBlockDevice(const std::string& folder, const std::string& number) {
        Write(folder + "/dev", number + "\n");
        const std::string name = fs::path(folder).filename().string();
        Link("class/block/" + name, folder);
        Link("dev/block/" + number, folder);
    }

    // A USB device on port `port` of the root hub, with one interface whose
    // class and driver are given, and a SCSI disk behind it.
    struct UsbDisk {
        std::string port = "2-1";
        std::string disk = "sdb";
        std::string number = "8:16";
        std::string interfaceClass = "08";
        std::string driver = "usb-storage";
        std::string idVendor = "0781";
        std::string idProduct = "5581";
        std::string bcdDevice = "0100";
        std::string manufacturer = "SanDisk";
        std::string product = "Ultra";
        std::string serial = "0123456789AB";
    };
    // Returns the folders of the USB device and of the disk.
    std::pair<std::string, std::string> AddUsbDisk(const UsbDisk& d) {
        const std::string device = std::string(kUsbHost) + "/" + d.port;
        const std::string interface = device + "/" + d.port + ":1.0";
        WriteUsbDevice(device, d.idVendor, d.idProduct, d.bcdDevice);
        Write(device + "/manufacturer", d.manufacturer + "\n");
        Write(device + "/product", d.product + "\n");
        Write(device + "/serial", d.serial + "\n");
        Write(interface + "/bInterfaceClass", d.interfaceClass + "\n");
        Write(interface + "/bInterfaceNumber", "00\n");
        if (!d.driver.empty()) {
            Link(interface + "/driver", "bus/usb/drivers/" + d.driver);
        }
        const std::string disk = interface + "/host6/target6:0:0/6:0:0:0/block/" + d.disk;
        AddBlockDevice(disk, d.number);
        return {device, disk};
    }

    // The kernel's record of one mount, with its fields escaped as in the real table.
    void AddMountLine(const std::string& mountPoint, const std::string& number,
                      const std::string& source, const std::string& type) {
        std::ofstream(mountTable_, std::ios::app)
            << ++mountId_ << " 1 " << number << " / " << Escape(mountPoint)
            << " rw,relatime shared:1 - " << type << " " << Escape(source) << " rw\n";
    }
    // A folder of the machine mounted from `source`; returns its path.
    std::string Mount(const std::string& name, const std::string& number, const std::string& source,
                      const std::string& type = "vfat") {
        const fs::path point = root_ / "media" / name;
        fs::create_directories(point / "DCIM");
        AddMountLine(point.string(), number, source, type);
        return point.string();
    }

  private:
    OrvTempFolder folder_{"stgdevinfo"};
    void AddRootHub() { WriteUsbDevice(kUsbHost, "1d6b", "0003", "0601"); }
    void WriteUsbDevice(const std::string& folder, const std::string& vendor,
                        const std::string& product, const std::string& bcd) {
        Write(folder + "/idVendor", vendor + "\n");
        Write(folder + "/idProduct", product + "\n");
        Write(folder + "/bcdDevice", bcd + "\n");
        Write(folder + "/bDeviceClass", "00\n");
    }
    static std::string Escape(const std::string& s) {
        std::string out;
        for (const char c : s) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
                char octal[8];
                std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
                out += octal;
            } else {
                out += c;
            }
        }
        return out;
    }

    fs::path root_;
    fs::path sysfs_;
    fs::path mountTable_;
    int mountId_ = 20;
};

// The library as the browser holds it: loaded for the test, freed after it.
class StgDevInfoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        library_ = ::dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << ::dlerror();
        venIdAndProdId_ =
            reinterpret_cast<VenIdAndProdIdFn>(::dlsym(library_, "XpStgDevGetVenIdAndProdId"));
        serial_ = reinterpret_cast<SerialFn>(::dlsym(library_, "XpStgDeviceGetUSBSerial"));
        serialAndBcd_ = reinterpret_cast<SerialAndBcdFn>(
            ::dlsym(library_, "XpStgDeviceGetUSBSerialAndBcdDevice"));
        ASSERT_TRUE(venIdAndProdId_ && serial_ && serialAndBcd_);
    }
    void TearDown() override {
        if (library_) {
            ::dlclose(library_);
        }
    }

    // Every output of the three exports for one path, the outputs starting
    // from marks that show what was not written.
    struct Answer {
        XpResult result = -1;
        int busKind = -7;
        int vendorId = -7;
        int productId = -7;
        std::u16string manufacturer;
        std::u16string product;
        XpResult serialResult = -1;
        uint64_t serial = 99;
        XpResult serialAndBcdResult = -1;
        uint64_t serial2 = 99;
        uint16_t bcdDevice = 99;
    };
    static constexpr const char16_t* kUntouched = u"untouched";

    Answer Ask(const std::u16string& path) {
        Answer a;
        // Exactly the documented buffer size, so that ASan sees any overrun.
        auto manufacturer = std::make_unique<char16_t[]>(kXpStgDevTextUnits);
        auto product = std::make_unique<char16_t[]>(kXpStgDevTextUnits);
        std::u16string_view(kUntouched).copy(manufacturer.get(), 9);
        std::u16string_view(kUntouched).copy(product.get(), 9);
        manufacturer[9] = product[9] = u'\0';
        a.result = venIdAndProdId_(path.c_str(), &a.busKind, &a.vendorId, &a.productId,
                                   manufacturer.get(), product.get());
        a.manufacturer = manufacturer.get();
        a.product = product.get();
        a.serialResult = serial_(path.c_str(), &a.serial);
        a.serialAndBcdResult = serialAndBcd_(path.c_str(), &a.serial2, &a.bcdDevice);
        return a;
    }
    Answer Ask(const std::string& path) { return Ask(U16(path)); }

    // The answer for a volume that is not on a USB mass-storage device.
    static void ExpectNotUsb(const Answer& a) {
        EXPECT_EQ(a.result, kXpErrNotSupported);
        EXPECT_EQ(a.busKind, 0);
        EXPECT_EQ(a.vendorId, -7);
        EXPECT_EQ(a.manufacturer, kUntouched);
        EXPECT_EQ(a.serialResult, kXpErrMarkerNotFound);
        EXPECT_EQ(a.serial, 0u);
        EXPECT_EQ(a.serialAndBcdResult, kXpErrMarkerNotFound);
        EXPECT_EQ(a.serial2, 0u);
        EXPECT_EQ(a.bcdDevice, 0u);
    }

    FakeMachine machine_;
    void* library_ = nullptr;
    VenIdAndProdIdFn venIdAndProdId_ = nullptr;
    SerialFn serial_ = nullptr;
    SerialAndBcdFn serialAndBcd_ = nullptr;
};

TEST(StgDevInfoLibrary, ExportsExactlyTheThreeFunctions) {
    int status = -1;
    const std::string listing =
        OrvRunForOutput("nm -D --defined-only " + OrvShellQuote(LibraryPath()), &status);
    ASSERT_EQ(status, 0);
    std::set<std::string> names;
    std::istringstream lines(listing);
    for (std::string text; std::getline(lines, text);) {
        names.insert(text.substr(text.rfind(' ') + 1));
    }
    EXPECT_EQ(names, (std::set<std::string>{"XpStgDevGetVenIdAndProdId", "XpStgDeviceGetUSBSerial",
                                            "XpStgDeviceGetUSBSerialAndBcdDevice"}));
}

TEST_F(StgDevInfoTest, UsbStickPartitionGivesTheDeviceIdentity) {
    const auto [device, disk] = machine_.AddUsbDisk({});
    machine_.AddBlockDevice(disk + "/sdb1", "8:17");
    const std::string mount = machine_.Mount("STICK", "8:17", "/dev/sdb1");

    for (const std::string& path : {mount, mount + "/", mount + "/DCIM"}) {
        SCOPED_TRACE(path);
        const Answer a = Ask(path);
        EXPECT_EQ(a.result, kXpOk);
        EXPECT_EQ(a.busKind, 3);
        EXPECT_EQ(a.vendorId, 0x0781);
        EXPECT_EQ(a.productId, 0x5581);
        EXPECT_EQ(a.manufacturer, u"SanDisk");
        EXPECT_EQ(a.product, u"Ultra");
        EXPECT_EQ(a.serialResult, kXpOk);
        EXPECT_EQ(a.serial, 0x0123456789ABu);
        EXPECT_EQ(a.serialAndBcdResult, kXpOk);
        EXPECT_EQ(a.serial2, 0x0123456789ABu);
        EXPECT_EQ(a.bcdDevice, 0x0100);
    }
}

// However the mount table names the device: by number, or (for file systems
// with their own device numbers) by the source device's name; with or
// without a partition table on the stick.
TEST_F(StgDevInfoTest, FindsTheBlockDeviceByNumberOrByName) {
    const auto [device, disk] = machine_.AddUsbDisk({});
    machine_.AddBlockDevice(disk + "/sdb1", "8:17");
    const struct {
        const char* number;
        const char* source;
        XpResult expected;
    } cases[] = {
        {"8:17", "/dev/sdb1", kXpOk},  // partition, by number
        {"8:16", "/dev/sdb", kXpOk},   // whole disk without partitions
        {"0:45", "/dev/sdb1", kXpOk},  // btrfs-like anonymous number, by name
        {"8:17", "UUID=1234", kXpOk},  // number alone
        {"0:45", "UUID=1234", kXpErrNotSupported},
        {"0:45", "/dev/..", kXpErrNotSupported},
        {"bad", "/dev/nosuch", kXpErrNotSupported},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.number) + " " + c.source);
        const Answer a = Ask(machine_.Mount("m" + std::to_string(n++), c.number, c.source));
        EXPECT_EQ(a.result, c.expected);
        EXPECT_EQ(a.busKind, c.expected == kXpOk ? 3 : 0);
    }
}

TEST_F(StgDevInfoTest, VolumesNotOnUsbMassStorageGiveNotSupported) {
    // A virtio disk, a loop device and a memory file system.
    machine_.AddBlockDevice("devices/pci0000:00/0000:00:04.0/virtio1/block/vda", "254:0");
    machine_.AddBlockDevice("devices/virtual/block/loop0", "7:0");
    // A card reader on USB that is not a mass-storage device (its own driver).
    FakeMachine::UsbDisk reader;
    reader.port = "2-3";
    reader.interfaceClass = "ff";
    reader.driver = "rtsx_usb";
    reader.disk = "mmcblk0";
    reader.number = "179:0";
    machine_.AddUsbDisk(reader);

    const std::string paths[] = {
        machine_.Root().string(),  // the root file system on the SATA disk
        machine_.Mount("virtio", "254:0", "/dev/vda", "ext4"),
        machine_.Mount("loop", "7:0", "/dev/loop0", "iso9660"),
        machine_.Mount("tmp", "0:30", "tmpfs", "tmpfs"),
        machine_.Mount("reader", "179:0", "/dev/mmcblk0"),
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ExpectNotUsb(Ask(path));
    }
}

// The interface between the USB device and the disk decides whether it is
// a mass-storage device: its class, or the storage drivers serving it.
TEST_F(StgDevInfoTest, MassStorageIsTheInterfaceClassOrItsDriver) {
    const struct {
        const char* interfaceClass;
        const char* driver;
        XpResult expected;
    } cases[] = {
        {"08", "usb-storage", kXpOk},
        {"08", "uas", kXpOk},
        {"08", "", kXpOk},
        {"ff", "usb-storage", kXpOk},
        {"FF", "uas", kXpOk},
        {"ff", "", kXpErrNotSupported},
        {"03", "usbhid", kXpErrNotSupported},
        {"zz", "", kXpErrNotSupported},
        {"", "", kXpErrNotSupported},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.interfaceClass) + "/" + c.driver);
        FakeMachine::UsbDisk d;
        d.port = "2-" + std::to_string(++n);
        d.disk = "sd" + std::string(1, static_cast<char>('b' + n));
        d.number = "8:" + std::to_string(16 * n);
        d.interfaceClass = c.interfaceClass;
        d.driver = c.driver;
        machine_.AddUsbDisk(d);
        const Answer a = Ask(machine_.Mount(d.disk, d.number, "/dev/" + d.disk));
        EXPECT_EQ(a.result, c.expected);
    }
}

TEST_F(StgDevInfoTest, PathWithoutVolumeGivesOpenFailedAndLeavesBusKind) {
    machine_.AddUsbDisk({});
    const std::string mount = machine_.Mount("STICK", "8:16", "/dev/sdb");

    const std::u16string tooLong(5000, u'a');
    const std::u16string strayHighSurrogate = U16(mount) + u'\xD800';
    for (const std::u16string& path :
         {U16(mount + "/no-such-folder"), std::u16string(), tooLong, strayHighSurrogate}) {
        const Answer a = Ask(path);
        EXPECT_EQ(a.result, kXpErrOpenFailed);
        EXPECT_EQ(a.busKind, -7);
        EXPECT_EQ(a.serialResult, kXpErrMarkerNotFound);
        EXPECT_EQ(a.serial, 0u);
        EXPECT_EQ(a.bcdDevice, 0u);
    }

    // A mount table that covers nothing of the path, and none at all.
    std::ofstream(machine_.MountTable(), std::ios::trunc)
        << "21 1 8:16 / /elsewhere rw - vfat /dev/sdb rw\n";
    EXPECT_EQ(Ask(mount).result, kXpErrOpenFailed);
    fs::remove(machine_.MountTable());
    EXPECT_EQ(Ask(mount).result, kXpErrOpenFailed);
    EXPECT_EQ(Ask(mount).busKind, -7);
}

TEST_F(StgDevInfoTest, MissingDeviceTreeGivesOutOfMemoryWithBusKindZero) {
    machine_.AddUsbDisk({});
    const std::string mount = machine_.Mount("STICK", "8:16", "/dev/sdb");
    ::setenv("ORV_SYSFS_ROOT", (machine_.Root() / "no-sys").c_str(), 1);
    const Answer a = Ask(mount);
    EXPECT_EQ(a.result, kXpErrOutOfMemory);
    EXPECT_EQ(a.busKind, 0);
    EXPECT_EQ(a.serialResult, kXpErrMarkerNotFound);
}

// The volume of a path is the mount with the longest mount point that is a
// prefix at a "/" boundary; a later mount on the same point covers an earlier.
TEST_F(StgDevInfoTest, PicksTheVolumeThatHoldsThePath) {
    FakeMachine::UsbDisk a;  // vendor 0781
    FakeMachine::UsbDisk b;
    b.port = "2-2", b.disk = "sdc", b.number = "8:32", b.idVendor = "090c";
    machine_.AddUsbDisk(a);
    machine_.AddUsbDisk(b);

    const std::string usb = machine_.Mount("usb", "8:16", "/dev/sdb");
    const std::string usb2 = machine_.Mount("usb2", "8:32", "/dev/sdc");
    const std::string nested = machine_.Mount("usb/inner", "8:32", "/dev/sdc");
    const std::string spaced = machine_.Mount("my stick", "8:32", "/dev/sdc");
    const std::string covered = machine_.Mount("covered", "8:16", "/dev/sdb");
    machine_.AddMountLine(covered, "8:32", "/dev/sdc", "vfat");
    // A folder name that is not UTF-8 (Latin-1 "café"), named by its escape units.
    const std::string latin1 = machine_.Mount("caf\xE9", "8:32", "/dev/sdc");
    // A folder beside the mount points whose name begins like one of them.
    const fs::path beside = machine_.Root() / "media/usbfolder";
    fs::create_directories(beside);

    const struct {
        std::u16string path;
        int vendorId;  // 0: not on a USB device
    } cases[] = {
        {U16(usb + "/DCIM"), 0x0781},
        {U16(usb2 + "/DCIM"), 0x090C},
        {U16(nested), 0x090C},
        {U16(spaced + "/DCIM"), 0x090C},
        {U16(covered), 0x090C},
        {U16(beside.string()), 0},  // on the root file system (SATA)
        {U16(latin1.substr(0, latin1.size() - 1)) + u'\xDCE9' + u"/DCIM", 0x090C},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        const Answer answer = Ask(c.path);
        EXPECT_EQ(answer.result, c.vendorId ? kXpOk : kXpErrNotSupported);
        EXPECT_EQ(answer.busKind, c.vendorId ? 3 : 0);
        if (c.vendorId) {
            EXPECT_EQ(answer.vendorId, c.vendorId);
        }
    }
}

// Only a serial number text of exactly 12 characters gives a serial: its
// leading hexadecimal digits after white space, "+" and "0x".
TEST_F(StgDevInfoTest, SerialNumberTexts) {
    const auto [device, disk] = machine_.AddUsbDisk({});
    const std::string mount = machine_.Mount("STICK", "8:16", "/dev/sdb");
    const struct {
        const char* text;  // nullptr: no serial file
        uint64_t serial;
    } cases[] = {
        {"000000000007", 7},
        {"0123456789ab", 0x0123456789AB},
        {"FFFFFFFFFFFF", 0xFFFFFFFFFFFF},
        {"ABC123XYZ789", 0xABC123},  // stops at the first non-hex character
        {"0x00000000FF", 0xFF},
        {"  00000000FF", 0xFF},
        {"+0000000000A", 0xA},
        {"-0000000000A", 0},  // no wrap to 2^64 - 10
        {"0xZZZZZZZZZZ", 0},
        {"4C5300012309", 0x4C5300012309},
        {"0123456789ABCDEF", 0},      // 16 digits: not a 12-character text
        {"4C530001230911116462", 0},  // 20 digits, as many sticks have
        {"00000000007", 0},           // 11 characters
        {"000000000000", 0},
        {"", 0},
        {"XYZXYZXYZXYZ", 0},
        {"00000000000\xC3\xA9", 0},  // 12 characters, the last not a digit
        {"\xFF\xFE\xFD\xFC\xFB\xFA\xF9\xF8\xF7\xF6\xF5\x37", 0},  // bytes that are not UTF-8
        {nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(none)");
        if (c.text) {
            machine_.Write(device + "/serial", std::string(c.text) + "\n");
        } else {
            machine_.Remove(device + "/serial");
        }
        const Answer a = Ask(mount);
        EXPECT_EQ(a.result, kXpOk);
        EXPECT_EQ(a.serial, c.serial);
        EXPECT_EQ(a.serial2, c.serial);
        EXPECT_EQ(a.serialResult, c.serial ? kXpOk : kXpErrMarkerNotFound);
        EXPECT_EQ(a.serialAndBcdResult, c.serial ? kXpOk : kXpErrMarkerNotFound);
        EXPECT_EQ(a.bcdDevice, 0x0100);
    }
}

TEST_F(StgDevInfoTest, TextsFitTheCallersBuffers) {
    const auto [device, disk] = machine_.AddUsbDisk({});
    const std::string mount = machine_.Mount("STICK", "8:16", "/dev/sdb");
    const std::string emoji = "\xF0\x9F\x93\xB7";  // U+1F4F7, two UTF-16 units
    const struct {
        const char* name;
        std::optional<std::string> manufacturer;  // none: no file
        std::optional<std::string> product;
        std::u16string wantManufacturer;
        std::u16string wantProduct;
    } cases[] = {
        {"no texts", std::nullopt, std::nullopt, u"", kUntouched},
        {"empty texts", "", "", u"", u""},
        {"non-ASCII", "K\xC3\xB6nig", "Stick " + emoji, u"K\u00F6nig", u"Stick \U0001F4F7"},
        {"not UTF-8", "Caf\xE9", "A\x80", u"Caf\xDCE9", u"A\xDC80"},
        {"trailing spaces kept", "Generic ", "Flash Disk  ", u"Generic ", u"Flash Disk  "},
        {"NUL ends the text", std::string("Vendor\0junk", 11), "P", u"Vendor", u"P"},
        {"long", std::string(300, 'm'), std::string(255, 'p'), std::u16string(255, u'm'),
         std::u16string(255, u'p')},
        // A pair that would straddle the end is left out whole.
        {"pair at the end", std::string(254, 'm') + emoji, std::string(253, 'p') + emoji,
         std::u16string(254, u'm'), std::u16string(253, u'p') + u"\U0001F4F7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [file, text] :
             {std::pair{"manufacturer", c.manufacturer}, std::pair{"product", c.product}}) {
            if (text) {
                machine_.Write(device + "/" + file, *text + "\n");
            } else {
                machine_.Remove(device + "/" + file);
            }
        }
        const Answer a = Ask(mount);
        EXPECT_EQ(a.result, kXpOk);
        EXPECT_EQ(a.manufacturer, c.wantManufacturer);
        EXPECT_EQ(a.product, c.wantProduct);
    }

    // Null buffers are not written.
    int busKind = 0, vendorId = 0, productId = 0;
    EXPECT_EQ(
        venIdAndProdId_(U16(mount).c_str(), &busKind, &vendorId, &productId, nullptr, nullptr),
        kXpOk);
    EXPECT_EQ(vendorId, 0x0781);
}

// Whatever the device tree holds where a descriptor field should be, the
// answer is "not supported" and nothing hangs or reads past its buffers.
TEST_F(StgDevInfoTest, OddDescriptorContentsGiveNotSupported) {
    const auto [device, disk] = machine_.AddUsbDisk({});
    const std::string mount = machine_.Mount("STICK", "8:16", "/dev/sdb");
    const struct {
        const char* field;
        std::string content;
    } cases[] = {
        {"idVendor", ""},
        {"idVendor", "zzzz"},
        {"idVendor", "12345"},
        {"idVendor", "-781"},
        {"idVendor", "07 81"},
        {"idProduct", "0x55"},
        {"idProduct", "\n"},
        {"bcdDevice", "1.00"},
        {"bcdDevice", std::string(8192, '0')},
        {"idProduct", std::string("\0\0\0\0", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "=" + c.content.substr(0, 8));
        const std::string field = device + "/" + c.field;
        const std::string good = machine_.Read(field);
        machine_.Write(field, c.content);
        ExpectNotUsb(Ask(mount));
        machine_.Write(field, good);
    }
    ASSERT_EQ(Ask(mount).result, kXpOk);

    // A field that is a folder, or a pipe that nobody writes to.
    machine_.Remove(device + "/idProduct");
    fs::create_directories(machine_.Sysfs() / device / "idProduct");
    ExpectNotUsb(Ask(mount));
    machine_.Remove(device + "/idProduct");
    ASSERT_EQ(::mkfifo((machine_.Sysfs() / device / "idProduct").c_str(), 0600), 0);
    ExpectNotUsb(Ask(mount));
    machine_.Remove(device + "/idProduct");
    ExpectNotUsb(Ask(mount));  // missing
}

TEST_F(StgDevInfoTest, OddTreeShapesGiveNotSupported) {
    // The block device link points outside the tree, or into a loop.
    machine_.Mount("outside", "8:99", "/dev/outside");
    fs::create_directory_symlink("/", machine_.Sysfs() / "dev/block/8:99");
    fs::create_directory_symlink("loopy", machine_.Sysfs() / "class/block/loopy");
    const std::string loopy = machine_.Mount("loopy", "0:77", "/dev/loopy");
    // A disk straight under a USB device, with no interface between them.
    machine_.AddBlockDevice(std::string(FakeMachine::kUsbHost) + "/block/sdz", "65:144");
    const std::string bare = machine_.Mount("bare", "65:144", "/dev/sdz");

    for (const std::string& path : {(machine_.Root() / "media/outside").string(), loopy, bare}) {
        SCOPED_TRACE(path);
        ExpectNotUsb(Ask(path));
    }
}

TEST_F(StgDevInfoTest, NullArgumentsAreRefused) {
    const std::u16string path = U16(machine_.Root().string());
    int busKind = -7, id = 0;
    uint64_t serial = 0;
    EXPECT_EQ(venIdAndProdId_(nullptr, &busKind, &id, &id, nullptr, nullptr), kXpErrGeneral);
    EXPECT_EQ(venIdAndProdId_(path.c_str(), nullptr, &id, &id, nullptr, nullptr), kXpErrGeneral);
    EXPECT_EQ(venIdAndProdId_(path.c_str(), &busKind, nullptr, &id, nullptr, nullptr),
              kXpErrGeneral);
    EXPECT_EQ(venIdAndProdId_(path.c_str(), &busKind, &id, nullptr, nullptr, nullptr),
              kXpErrGeneral);
    EXPECT_EQ(busKind, -7);
    EXPECT_EQ(serial_(nullptr, &serial), kXpErrGeneral);
    EXPECT_EQ(serial_(path.c_str(), nullptr), kXpErrGeneral);
    EXPECT_EQ(serialAndBcd_(path.c_str(), nullptr, nullptr), kXpErrGeneral);
}

// This machine's own mount table and device tree: the folder of the tests
// is on some volume, found and examined without a failure of the walk.
TEST(StgDevInfoRealMachine, TheTestFolderIsExamined) {
    ::unsetenv("ORV_SYSFS_ROOT");
    ::unsetenv("ORV_MOUNTINFO");
    void* library = ::dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    const auto query =
        reinterpret_cast<VenIdAndProdIdFn>(::dlsym(library, "XpStgDevGetVenIdAndProdId"));
    ASSERT_NE(query, nullptr);
    const char* tmp = std::getenv("TMPDIR");
    const std::u16string path = U16(tmp ? tmp : "/tmp");
    int busKind = -7, vendorId = 0, productId = 0;
    const XpResult result = query(path.c_str(), &busKind, &vendorId, &productId, nullptr, nullptr);
    ::dlclose(library);
    if (!fs::exists("/sys/bus/usb")) {
        // No USB on this machine (CI's virtual disks): certainly not a USB device.
        EXPECT_EQ(result, kXpErrNotSupported);
        EXPECT_EQ(busKind, 0);
    } else {
        EXPECT_TRUE(result == kXpOk || result == kXpErrNotSupported) << result;
        EXPECT_EQ(busKind, result == kXpOk ? 3 : 0);
    }
}

}  // namespace
