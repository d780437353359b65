// What the exporter tests share: pictures made by ImageMagick and tagged by exiftool, contents
// records for them, a card (a FAT image made by mkfs.vfat, on a loop device where the machine
// allows one, whose folder the test's mount table lists as its vfat mount, so that libblkid
// reads its serial), and a view that records
// the export's notifications and may answer a progress report with the dialog's cancel request.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "framework/XfNotification.h"
#include "framework/XfView.h"
#include "output/gui/FfDCFExporter.h"
#include "platform/XpFileAvailableChecker.h"
#include "platform/tests/XpFakeMachine.h"
#include "testing/OrvShell.h"

namespace dcftest {

inline std::string Q(const std::string& text) {
    return OrvShellQuote(text);
}

// A JPEG of the size; with `exif` tagged with a maker and a shooting date.
inline void MakeJpeg(const std::string& path, int width, int height, bool exif,
                     const std::string& colour = "red") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_EQ(OrvRunTool("/usr/bin/convert -size " + std::to_string(width) + "x" +
                         std::to_string(height) + " gradient:" + colour + "-blue -strip " +
                         Q(path) + " && echo ok"),
              "ok");
    if (exif) {
        ASSERT_EQ(OrvRunTool("exiftool -q -overwrite_original -Make=Kivo "
                             "'-DateTimeOriginal=2024:05:01 10:20:30' " +
                             Q(path) + " && echo ok"),
                  "ok");
    }
}

// The record of a picture file; with `recordMake` the record knows the maker and the size.
inline XpSharedPtr<BbContents> Content(const std::string& path, bool recordMake,
                                       XpFileType type = FfDCFExporter::kFileTypeExportable) {
    XpSharedPtr<BbContents> content(
        XpMakeShared<BbContentsItem>(XpFromUtf8(std::filesystem::path(path).filename().string()),
                                     XpSharedPtr<BbContents>(), XpFromUtf8(path)));
    content->SetFileTypeAt(type, 0);
    if (recordMake) {
        content->SetMake(u"Kivo");
        content->SetFileSize(XpGetFileSize64(XpFromUtf8(path)));
    }
    return content;
}

// IMG_0001.JPG to IMG_0003.JPG of random bytes of the size ("head -c" units), known from their
// records alone (maker and size), so that the exporter never opens them before the copy.
inline std::vector<XpSharedPtr<BbContents>> RecordedFiles(const std::string& dir,
                                                          const std::string& size) {
    std::vector<XpSharedPtr<BbContents>> contents;
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}) {
        const std::string path = dir + "/" + name;
        EXPECT_EQ(OrvRunTool("head -c " + size + " /dev/urandom > " + Q(path) + " && echo ok"),
                  "ok");
        contents.push_back(Content(path, true));
    }
    return contents;
}

// A 32 MiB FAT card: its image and the folder that stands for its mount. As root the image is
// attached to a loop device (losetup -f --show, detached again at the end), which the test's
// mount table names as the vfat mount's source and its sysfs tree as a removable disk;
// otherwise the image itself is the source, beside a loop disk of the sysfs tree alone.
class Card {
  public:
    explicit Card(XpFakeMachine& machine) {
        image_ = machine.Path("card.img");
        EXPECT_EQ(
            OrvRunTool("mkfs.vfat -C -n CARD " + Q(image_) + " 32768 >/dev/null 2>&1; echo $?"),
            "0");
        std::string name = "loop0";
        std::string number = "7:0";
        std::string source = image_;
        const std::string device = OrvRunTool("losetup -f --show " + Q(image_) + " 2>/dev/null");
        if (device.starts_with("/dev/loop")) {
            device_ = device;
            name = device.substr(5);
            number = OrvRunTool("cat /sys/block/" + name + "/dev");
            source = device;
        }
        machine.AddDisk({name, number, true});
        point_ = machine.AddMount({machine.Path("card"), number, source, "vfat"});
    }
    ~Card() {
        if (!device_.empty()) {
            (void)OrvRunTool("losetup -d " + Q(device_));
        }
    }
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;

    const std::string& Image() const { return image_; }
    const std::string& Point() const { return point_; }
    // The loop device the image is attached to; empty when none could be.
    const std::string& Device() const { return device_; }
    std::string Path(const std::string& relative) const { return point_ + "/" + relative; }
    // The volume identity of the card: blkid's serial without its dash, in small letters.
    std::string SerialId() const {
        std::string uuid =
            OrvRunTool("blkid -p -o value -s UUID " + Q(device_.empty() ? image_ : device_));
        std::string id;
        for (char c : uuid) {
            if (c != '-') {
                id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        return id;
    }

  private:
    std::string image_;
    std::string device_;
    std::string point_;
};

// Records the exporter's notifications; with `cancelAtPercent` >= 0 it posts the progress
// dialog's cancel request once a progress report reaches that percent.
class Recorder final : public XfView {
  public:
    struct Entry {
        int32_t kind;
        int32_t id;
        int32_t percent;
        XpStringT message;
    };
    explicit Recorder(int32_t cancelAtPercent = -1)
        : XfView(Registration::kByMaker), cancelAt_(cancelAtPercent) {}

    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        const int32_t id = notification->GetId();
        if (id != FfDCFExporter::kIdProgress && id != FfDCFExporter::kIdEnd &&
            id != FfDCFExporter::kIdCancelRequest) {
            return 0;
        }
        Entry entry{notification->GetKind(), id, -1, XpStringT()};
        if (auto* progress = dynamic_cast<XfNotificationProgress*>(notification.get())) {
            entry.percent = progress->GetPercent();
        }
        if (auto* prompt = dynamic_cast<XfNotificationWithPrompt*>(notification.get())) {
            entry.message = prompt->GetMessage();
        }
        bool cancel = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            entries_.push_back(entry);
            if (cancelAt_ >= 0 && entry.kind == kXfKindProgress && entry.percent >= cancelAt_ &&
                !cancelled_) {
                cancelled_ = true;
                cancel = true;
            }
        }
        if (cancel) {
            XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
                XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), FfDCFExporter::kIdCancelRequest,
                XpSharedPtr<XfObject>(), false, true)));
        }
        return 0;
    }

    std::vector<Entry> Entries() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    std::vector<XpStringT> Errors() const {
        std::vector<XpStringT> errors;
        for (const Entry& e : Entries()) {
            if (e.kind == kXfKindError) {
                errors.push_back(e.message);
            }
        }
        return errors;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    int32_t cancelAt_;
    bool cancelled_ = false;
};

// The names in a folder, sorted; empty files too.
inline std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (std::filesystem::is_directory(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string Sha256(const std::string& path) {
    return OrvRunTool("sha256sum " + Q(path) + " | cut -d' ' -f1");
}

}  // namespace dcftest
