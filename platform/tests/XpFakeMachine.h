// A machine of the tests' own making for the volume, drive and watch-dog tests: a device tree
// laid out like the kernel's sysfs (SATA, USB and CD disks with their partitions), a mount
// table file in the kernel's format and the folders it mounts, all in a temporary folder, with
// ORV_SYSFS_ROOT and ORV_MOUNTINFO pointing at them while the object lives. Used on the test's
// main thread; the table file is replaced in one rename, so a watch-dog never reads half of it.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/XpStringT.h"
#include "testing/OrvTempFolder.h"

class XpFakeMachine {
  public:
    struct Disk {
        std::string name;    // "sdb"
        std::string number;  // "8:16"
        bool removable = false;
        bool usb = false;    // behind a USB mass-storage device
        bool cdrom = false;  // a SCSI CD/DVD drive
    };
    struct Mount {
        std::string point;  // absolute
        std::string number;
        std::string source;
        std::string type;
        std::string root = "/";
    };

    XpFakeMachine() {
        root_ = std::filesystem::canonical(folder_.Path()).string();
        sysfs_ = root_ + "/sys";
        table_ = root_ + "/mountinfo";
        std::filesystem::create_directories(sysfs_);
        SaveEnv("ORV_SYSFS_ROOT", &oldSysfs_);
        SaveEnv("ORV_MOUNTINFO", &oldTable_);
        setenv("ORV_SYSFS_ROOT", sysfs_.c_str(), 1);
        setenv("ORV_MOUNTINFO", table_.c_str(), 1);
        WriteTable();
    }
    ~XpFakeMachine() {
        RestoreEnv("ORV_SYSFS_ROOT", oldSysfs_);
        RestoreEnv("ORV_MOUNTINFO", oldTable_);
    }
    XpFakeMachine(const XpFakeMachine&) = delete;
    XpFakeMachine& operator=(const XpFakeMachine&) = delete;

    const std::string& Root() const { return root_; }
    std::string Path(const std::string& name) const { return root_ + "/" + name; }
    XpStringT Wide(const std::string& name) const { return XpFromUtf8(Path(name)); }
    const std::string& Sysfs() const { return sysfs_; }

    // A file of the device tree, folders made as needed.
    void WriteSysfs(const std::string& relative, const std::string& content) const {
        const std::filesystem::path file = sysfs_ + "/" + relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

    // A whole disk; returns its folder in the tree (relative to the sysfs root).
    std::string AddDisk(const Disk& disk) {
        std::string host;
        if (disk.usb) {
            const std::string device =
                "devices/pci0000:00/0000:00:14.0/usb2/2-" + std::to_string(++usbPort_);
            WriteSysfs(device + "/idVendor", "0781\n");
            WriteSysfs(device + "/idProduct", "5581\n");
            WriteSysfs(device + "/bcdDevice", "0100\n");
            WriteSysfs(device + "/manufacturer", "SanDisk\n");
            WriteSysfs(device + "/product", "Ultra\n");
            WriteSysfs(device + "/serial", "0123456789AB\n");
            const std::string interface =
                device + "/" + device.substr(device.rfind('/') + 1) + ":1.0";
            WriteSysfs(interface + "/bInterfaceClass", "08\n");
            host = interface + "/host6/target6:0:0/6:0:0:0";
        } else {
            host = "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:" +
                   std::to_string(ataTarget_++);
        }
        if (disk.cdrom) {
            WriteSysfs(host + "/type", "5\n");
        }
        const std::string folder = host + "/block/" + disk.name;
        WriteSysfs(folder + "/removable", disk.removable ? "1\n" : "0\n");
        WriteSysfs(folder + "/dev", disk.number + "\n");
        if (disk.cdrom) {
            Link(folder + "/device", host);
        }
        Link("dev/block/" + disk.number, folder);
        Link("class/block/" + disk.name, folder);
        return folder;
    }
    // A partition of a disk made by AddDisk.
    void AddPartition(const std::string& diskFolder, const std::string& name,
                      const std::string& number, int partition) {
        const std::string folder = diskFolder + "/" + name;
        WriteSysfs(folder + "/partition", std::to_string(partition) + "\n");
        WriteSysfs(folder + "/dev", number + "\n");
        Link("dev/block/" + number, folder);
        Link("class/block/" + name, folder);
    }

    // The disks most cases start from: a fixed SATA disk sda with `partitions` partitions (sda1
    // 8:1, sda2 8:2, ...) and a removable USB stick sdb with one, sdb1 8:17.
    void AddDiskAndStick(int partitions) {
        const std::string sda = AddDisk({"sda", "8:0"});
        for (int i = 1; i <= partitions; ++i) {
            AddPartition(sda, "sda" + std::to_string(i), "8:" + std::to_string(i), i);
        }
        const std::string sdb = AddDisk({"sdb", "8:16", true, true});
        AddPartition(sdb, "sdb1", "8:17", 1);
    }

    // Mounts (in the table) and makes the mount point's folder; returns the mount point.
    std::string AddMount(const Mount& mount) {
        std::filesystem::create_directories(mount.point);
        mounts_.push_back(mount);
        WriteTable();
        return mount.point;
    }
    void RemoveMount(const std::string& point) {
        std::erase_if(mounts_, [&](const Mount& m) { return m.point == point; });
        WriteTable();
    }
    // Several changes written as one new table.
    void ReplaceMounts(const std::vector<Mount>& mounts) {
        for (const Mount& mount : mounts) {
            std::filesystem::create_directories(mount.point);
        }
        mounts_ = mounts;
        WriteTable();
    }
    const std::vector<Mount>& Mounts() const { return mounts_; }

    // The kernel's line of one mount, fields escaped as in the real table.
    static std::string MountLine(int id, const Mount& m) {
        return std::to_string(id) + " 1 " + m.number + " " + Escape(m.root) + " " +
               Escape(m.point) + " rw,relatime shared:1 - " + m.type + " " + Escape(m.source) +
               " rw\n";
    }

  private:
    OrvTempFolder folder_{"xpmachine"};  // first: it outlives the paths below
    static void SaveEnv(const char* name, std::optional<std::string>* old) {
        if (const char* value = getenv(name)) {
            *old = value;
        }
    }
    static void RestoreEnv(const char* name, const std::optional<std::string>& old) {
        if (old) {
            setenv(name, old->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    void Link(const std::string& relative, const std::string& target) const {
        const std::filesystem::path link = sysfs_ + "/" + relative;
        std::filesystem::create_directories(link.parent_path());
        std::filesystem::create_directory_symlink(
            std::filesystem::relative(sysfs_ + "/" + target, link.parent_path()), link);
    }
    static std::string Escape(const std::string& text) {
        std::string out;
        for (const char c : text) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
                char octal[8];
                snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
                out += octal;
            } else {
                out += c;
            }
        }
        return out;
    }
    void WriteTable() const {
        const std::string temporary = table_ + ".new";
        {
            std::ofstream out(temporary, std::ios::binary);
            int id = 20;
            for (const Mount& mount : mounts_) {
                out << MountLine(++id, mount);
            }
        }
        std::filesystem::rename(temporary, table_);
    }

    std::string root_;
    std::string sysfs_;
    std::string table_;
    std::vector<Mount> mounts_;
    std::optional<std::string> oldSysfs_;
    std::optional<std::string> oldTable_;
    int usbPort_ = 0;
    int ataTarget_ = 0;
};
