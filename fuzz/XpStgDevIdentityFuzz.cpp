// The USB storage identity: the device walk over a sysfs tree whose descriptor texts (vendor,
// product and device numbers, manufacturer, product and serial strings; the input's parts
// between zero bytes) come from the input, as a device gives them; the text conversions both
// ways and the serial number's reading.
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/support/OrvFuzz.h"
#include "libs/stgdevinfo/XpStgDevIdentity.h"
#include "libs/stgdevinfo/XpStgDevText.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsbHost = "devices/pci0000:00/0000:00:14.0/usb2";
constexpr const char* kDevice = "devices/pci0000:00/0000:00:14.0/usb2/2-1";
const char* const kTexts[] = {"idVendor",     "idProduct", "bcdDevice",
                              "manufacturer", "product",   "serial"};
std::string g_sysfs;
std::string g_volume;

void Write(const std::string& rel, std::string_view bytes) {
    const fs::path file = fs::path(g_sysfs) / rel;
    std::error_code ignored;
    fs::create_directories(file.parent_path(), ignored);
    OrvFuzzSeeds::WriteFile(file.string(), std::string(bytes));
}

// A link of the tree to another of its places, relative as the kernel makes them.
void Link(const std::string& rel, const std::string& target) {
    const fs::path link = fs::path(g_sysfs) / rel;
    std::error_code ignored;
    fs::create_directories(link.parent_path(), ignored);
    fs::create_directories(fs::path(g_sysfs) / target, ignored);
    fs::create_directory_symlink(fs::relative(fs::path(g_sysfs) / target, link.parent_path()), link,
                                 ignored);
}

}  // namespace

// The machine of the library's tests: a root hub, a USB mass-storage device with a disk behind
// its interface, and a volume of that disk in the mount table.
void OrvFuzzSetUp() {
    g_sysfs = OrvFuzzWorkPath("sys");
    g_volume = OrvFuzzWorkPath("media/CARD");
    std::error_code ignored;
    fs::create_directories(fs::path(g_volume) / "DCIM", ignored);
    for (const auto& [name, value] : {std::pair<const char*, const char*>{"idVendor", "1d6b\n"},
                                      {"idProduct", "0003\n"},
                                      {"bcdDevice", "0601\n"},
                                      {"bDeviceClass", "09\n"}}) {
        Write(std::string(kUsbHost) + "/" + name, value);
    }
    const std::string interface = std::string(kDevice) + "/2-1:1.0";
    Write(std::string(kDevice) + "/bDeviceClass", "00\n");
    Write(interface + "/bInterfaceClass", "08\n");
    Write(interface + "/bInterfaceNumber", "00\n");
    Link(interface + "/driver", "bus/usb/drivers/usb-storage");
    const std::string disk = interface + "/host6/target6:0:0/6:0:0:0/block/sdb";
    Write(disk + "/dev", "8:16\n");
    Link("class/block/sdb", disk);
    Link("dev/block/8:16", disk);
    const std::string table = OrvFuzzWorkPath("mountinfo");
    OrvFuzzSeeds::WriteFile(table,
                            "1 0 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                            "2 1 8:16 / " +
                                g_volume + " rw,relatime - vfat /dev/sdb rw\n");
    ::setenv("ORV_SYSFS_ROOT", g_sysfs.c_str(), 1);
    ::setenv("ORV_MOUNTINFO", table.c_str(), 1);
}

int OrvFuzzOne(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    for (const char* name : kTexts) {
        const size_t end = std::min(input.find('\0', at), input.size());
        Write(std::string(kDevice) + "/" + name,
              input.substr(std::min(at, end), end - std::min(at, end)));
        at = end + 1;
    }
    XpStgDevIdentity identity;
    (void)XpStgDevIdentify(g_volume, identity);
    const std::u16string wide = XpStgDevUtf8ToUtf16(input);
    std::string back;
    if (!XpStgDevUtf16ToUtf8(wide, back) || back != input) {
        std::abort();  // the escape of bytes that are not UTF-8 is lossless
    }
    char16_t buffer[13];
    XpStgDevCopyText(wide, buffer, sizeof buffer / sizeof buffer[0]);
    (void)XpStgDevParseSerial(wide);
    (void)XpStgDevParseSerial(std::u16string_view(buffer));
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    // The identities of the library's tests: a card reader's texts, texts that are not numbers,
    // names that are not UTF-8, a serial of twelve digits with a prefix.
    const std::string nul(1, '\0');
    seeds.Add("reader", "0781\n" + nul + "5581\n" + nul + "0100\n" + nul + "SanDisk\n" + nul +
                            "Ultra\n" + nul + "0123456789AB\n");
    seeds.Add("odd", "zzzz" + nul + "12345" + nul + "-781" + nul + "Caf\xe9\xff" + nul +
                         "\xed\xb2\x80 x" + nul + "  0x12345678");
    seeds.Add("empty", nul + nul + nul + nul + nul);
}
