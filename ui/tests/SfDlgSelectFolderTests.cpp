// The folder picker: its rules as one table over a machine of the tests' making (a SATA disk, a
// USB disk, an NFS mount, a mount point) with the disk-cache page's settings and with the
// defaults; the drive-type list and the length limit; a write probe that runs only for folders
// no earlier rule refuses (the folders' times, read by find, stay as they were) and once per
// folder while the dialog runs, and never on a share whose server does not answer within the
// second; camera memory on a FAT image, mounted from a loop device (by the kernel, else by
// fusefat) when the tests run as root; and the dialog offscreen: the root's branch open, the
// initial folder selected, OK following the rules, the numbered new folders, caption and OK
// text, and the results of OK and Cancel.
#include "ui/SfDlgSelectFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/XfStringsManager.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostDialog.h"
#include "platform/XpFile.h"
#include "platform/XpFileAvailableChecker.h"
#include "platform/XpPath.h"
#include "platform/XpVolume.h"
#include "platform/tests/XpFakeMachine.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "ui/DlgMessage.h"
#include "ui/SfSelectFolderDialog.h"
#include "ui/ShellItem.h"
#include "ui/ShellTree.h"
#include "ui/tests/UiTestSupport.h"

namespace {

// The settings page of the disk cache: almost everything refused, the temporary folder allowed.
void UseDiskCacheSettings(SfDlgSelectFolder& picker) {
    picker.SetAllowNetworkBrowsing(false);
    picker.SetAllowRemovable(false, true);
    picker.SetAllowNetworkPath(false);
    picker.SetAllowDriveRoot(false);
    picker.SetAllowProgramFiles(false);
    picker.SetAllowReadOnly(false);
    picker.SetAllowProfileArea(false);
    picker.SetAllowTemporaryFolder(true);
    picker.SetAllowCameraMedia(false);
}

// An environment variable set while the object lives.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = getenv(name)) {
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

class SfDlgSelectFolderTest : public uitest::DialogTest {
  protected:
    void SetUp() override {
        uitest::DialogTest::SetUp();
        home_ = std::filesystem::weakly_canonical(app_.HomeFolder()).string();
        documents_ = Make(home_ + "/Documents");
    }

    static std::string Make(const std::string& path) {
        std::filesystem::create_directories(path);
        return path;
    }
    static XpStringT W(const std::string& text) { return XpFromUtf8(text); }

    // A SATA disk with the root file system and a second partition mounted on "disk", a USB
    // disk (that calls itself fixed) on "usb", an NFS export on "nas".
    void BuildMachine(XpFakeMachine& machine) {
        const std::string sda = machine.AddDisk({"sda", "8:0"});
        machine.AddPartition(sda, "sda1", "8:1", 1);
        machine.AddPartition(sda, "sda2", "8:2", 2);
        const std::string sdc = machine.AddDisk({"sdc", "8:32", false, true});
        machine.AddPartition(sdc, "sdc1", "8:33", 1);
        machine.AddMount({"/", "8:1", "/dev/sda1", "ext4"});
        disk_ = machine.AddMount({machine.Path("disk"), "8:2", "/dev/sda2", "ext4"});
        usb_ = machine.AddMount({machine.Path("usb"), "8:33", "/dev/sdc1", "ext4"});
        nas_ = machine.AddMount({machine.Path("nas"), "0:51", "server:/export", "nfs"});
    }

    std::string home_;
    std::string documents_;
    std::string disk_;
    std::string usb_;
    std::string nas_;
};

TEST_F(SfDlgSelectFolderTest, TheRulesOverAMachineWithTheDiskCacheSettingsAndTheDefaults) {
    XpFakeMachine machine;
    BuildMachine(machine);
    // The temporary folder inside the profiles area, as the system's own is.
    const std::string temporary = Make(app_.Root() + "/temp");
    const ScopedVariable tmpdir("TMPDIR", temporary);
    struct Case {
        std::string path;
        bool diskCache;  // accepted with the disk-cache settings
    } const cases[] = {
        {Make(usb_ + "/pictures"), false},          // removable: a USB disk
        {Make(nas_ + "/share"), false},             // a network path
        {disk_, false},                             // a mount point
        {"/usr/share", false},                      // the installed programs
        {"/proc", false},                           // no file can be created
        {Make(home_ + "/.local/share/x"), false},   // the profiles area
        {Make(app_.Root() + "/elsewhere"), false},  // the profiles area too
        {Make(disk_ + "/cache"), true},             // a plain folder on a fixed disk
        {temporary, true},                          // the temporary folder
        {Make(temporary + "/work"), true},          // inside it
        {documents_, true},                         // the user's documents
        {Make(documents_ + "/Cache"), true},        // inside them
    };
    for (const Case& c : cases) {
        SfDlgSelectFolder cache;
        UseDiskCacheSettings(cache);
        EXPECT_EQ(cache.IsValidFolder(W(c.path)), c.diskCache) << c.path;
        SfDlgSelectFolder defaults;
        EXPECT_TRUE(defaults.IsValidFolder(W(c.path))) << c.path;
        // The conversion dialog's settings: everything but camera media.
        SfDlgSelectFolder conversion;
        conversion.SetAllowCameraMedia(false);
        EXPECT_TRUE(conversion.IsValidFolder(W(c.path))) << c.path;
    }
    // The temporary folder is refused once it is not allowed, and so is anything else in the
    // profiles area outside the user's folders.
    SfDlgSelectFolder noTemporary;
    noTemporary.SetAllowTemporaryFolder(false);
    EXPECT_FALSE(noTemporary.IsValidFolder(W(temporary)));
    EXPECT_FALSE(noTemporary.IsValidFolder(W(home_ + "/.local/share/x")));
    EXPECT_TRUE(noTemporary.IsValidFolder(W(documents_)));
    // A folder that does not exist, or a file, is refused by every setting.
    SfDlgSelectFolder defaults;
    EXPECT_FALSE(defaults.IsValidFolder(W(home_ + "/missing")));
    EXPECT_FALSE(defaults.IsValidFolder(W("relative/folder")));
    EXPECT_FALSE(defaults.IsValidFolder(XpStringT()));
    // Owning the folder (or being root) stands for being allowed to change its permissions.
    SfDlgSelectFolder owner;
    owner.SetAllowNoAclWrite(false);
    EXPECT_TRUE(owner.IsValidFolder(W(documents_)));
    struct stat usr {};
    ASSERT_EQ(stat("/usr/share", &usr), 0);
    EXPECT_EQ(owner.IsValidFolder(W("/usr/share")), geteuid() == 0 || usr.st_uid == geteuid());
    // Hidden folders only when asked.
    SfDlgSelectFolder noHidden;
    noHidden.SetAllowHidden(false);
    EXPECT_FALSE(noHidden.IsValidFolder(W(home_ + "/.local/share/x")));
    EXPECT_TRUE(noHidden.IsValidFolder(W(documents_)));
    // The operating system's folders only when asked.
    SfDlgSelectFolder noSystem;
    noSystem.SetAllowWindowsFolder(false);
    EXPECT_FALSE(noSystem.IsValidFolder(W("/etc")));
    EXPECT_TRUE(noSystem.IsValidFolder(W("/usr/share")));
    // The removable rule without the device check still sees the USB disk's kind.
    SfDlgSelectFolder noRemovable;
    noRemovable.SetAllowRemovable(false, false);
    EXPECT_FALSE(noRemovable.IsValidFolder(W(usb_ + "/pictures")));
    EXPECT_TRUE(noRemovable.IsValidFolder(W(disk_ + "/cache")));
    EXPECT_EQ(XpVolume(W(usb_)).GetDriveType(), kXpDriveRemovable);
}

TEST_F(SfDlgSelectFolderTest, TheDriveTypeListTheLengthLimitAndTheExcludedFolders) {
    XpFakeMachine machine;
    BuildMachine(machine);
    const std::string onUsb = Make(usb_ + "/pictures");
    const std::string onNas = Make(nas_ + "/share");
    const std::string onDisk = Make(disk_ + "/cache");

    const int32_t eleven[11] = {kXpDriveRemote, kXpDriveRemote, kXpDriveRemote, kXpDriveRemote,
                                kXpDriveRemote, kXpDriveRemote, kXpDriveRemote, kXpDriveRemote,
                                kXpDriveRemote, kXpDriveRemote, kXpDriveRemote};
    SfDlgSelectFolder ignored;
    ignored.SetDriveTypes(eleven, 11);
    EXPECT_EQ(ignored.GetDriveTypeCount(), 0);
    EXPECT_TRUE(ignored.IsValidFolder(W(onDisk)));

    const int32_t fixed[] = {kXpDriveFixed};
    SfDlgSelectFolder fixedOnly;
    fixedOnly.SetDriveTypes(fixed, 1);
    EXPECT_TRUE(fixedOnly.IsValidFolder(W(onDisk)));
    EXPECT_FALSE(fixedOnly.IsValidFolder(W(onNas)));
    EXPECT_FALSE(fixedOnly.IsValidFolder(W(onUsb)));
    // A list that is ignored keeps the one set before.
    fixedOnly.SetDriveTypes(eleven, 11);
    EXPECT_EQ(fixedOnly.GetDriveTypeCount(), 1);
    EXPECT_FALSE(fixedOnly.IsValidFolder(W(onNas)));

    // "/usr/include" has 12 code units, "/usr/share" 10.
    SfDlgSelectFolder limited;
    limited.SetMaxPathLength(10);
    EXPECT_FALSE(limited.IsValidFolder(W("/usr/include")));
    EXPECT_TRUE(limited.IsValidFolder(W("/usr/share")));

    // A folder that is or holds an excluded one is refused.
    SfDlgSelectFolder excluding;
    excluding.SetExcludedFolders({W(onDisk + "/inner"), W(onNas)});
    EXPECT_FALSE(excluding.IsValidFolder(W(onDisk)));
    EXPECT_FALSE(excluding.IsValidFolder(W(onNas)));
    EXPECT_TRUE(excluding.IsValidFolder(W(onUsb)));
}

TEST_F(SfDlgSelectFolderTest, RefusedFoldersAreNeverProbedAndAValidOneOnceWhileTheDialogRuns) {
    XpFakeMachine machine;
    BuildMachine(machine);
    std::vector<std::string> refused;
    for (int i = 0; i < 5; ++i) {
        refused.push_back(Make(usb_ + "/r" + std::to_string(i)));  // removable
        refused.push_back(Make(nas_ + "/r" + std::to_string(i)));  // network
    }
    const std::string valid = Make(disk_ + "/valid");
    const std::string other = Make(disk_ + "/other");
    std::string folders;
    for (const std::string& folder : refused) {
        folders += " " + OrvShellQuote(folder);
    }
    const std::string stamp = machine.Path("stamp");
    OrvRunTool("touch -d '2020-01-01 00:00' " + folders + " " + OrvShellQuote(valid) +
               " && touch " + OrvShellQuote(stamp));

    SfDlgSelectFolder picker;
    UseDiskCacheSettings(picker);
    picker.SetInitialFolder(W(refused.front()));
    int32_t probesAfterRefused = -1;
    driver_.WhenModal(SfSelectFolderDialog::kTemplateId, [&](HostDialog& dialog) {
        auto& window = static_cast<SfSelectFolderDialog&>(dialog);
        ShellTree* tree = window.GetTree();
        ASSERT_NE(tree, nullptr);
        for (const std::string& folder : refused) {
            // The ones the tree does not show are judged the same way.
            (void)tree->SelectPath(W(folder));
            EXPECT_FALSE(picker.IsValidFolder(W(folder))) << folder;
        }
        probesAfterRefused = picker.GetWriteProbeCountForTesting();
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(picker.IsValidFolder(W(valid)));
            EXPECT_TRUE(picker.IsValidFolder(W(other)));
        }
        EXPECT_EQ(picker.GetWriteProbeCountForTesting(), 2);
        dialog.EndDialog(HostDialogId::kCancel);
    });
    EXPECT_EQ(picker.DoModal(), HostDialogId::kCancel);
    EXPECT_EQ(probesAfterRefused, 0);
    EXPECT_EQ(OrvRunForOutput("find" + folders + " -newer " + OrvShellQuote(stamp)), "");
    // The probe did write in the valid folder: find sees its changed time.
    EXPECT_EQ(OrvRunForOutput("find " + OrvShellQuote(valid) + " -newer " + OrvShellQuote(stamp)),
              valid + "\n");
}

TEST_F(SfDlgSelectFolderTest, AFolderOnAShareWhoseServerNeverAnswersIsRefusedWithoutAProbe) {
    XpFakeMachine machine;
    machine.AddMount({"/", "8:1", "/dev/sda1", "ext4"});
    const std::string share =
        machine.AddMount({machine.Path("share"), "0:52", "server:/export", "nfs4"});
    const std::string folder = Make(share + "/photos");
    ASSERT_TRUE(XpPathIsNetworkPath(W(folder)));
    const std::string stamp = machine.Path("stamp");
    OrvRunTool("touch -d '2020-01-01 00:00' " + OrvShellQuote(folder) + " && touch " +
               OrvShellQuote(stamp));
    struct Row {
        const char* what;
        bool stalled;
        bool accepted;
        int32_t probes;
    } const rows[] = {
        {"a server that never answers", true, false, 0},
        {"a server that answers", false, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Network folders allowed; the write probe asked for.
        SfDlgSelectFolder picker;
        picker.SetAllowReadOnly(false);
        auto checker = std::make_unique<XpFileAvailableChecker>(false);
        uitest::StalledServer::Stall(row.stalled);
        checker->SetTestsForTesting(XpPathIsNetworkPath, uitest::StalledServer::DirectoryTest,
                                    XpFileExists);
        picker.SetAvailabilityForTesting(std::move(checker));
        // The stalled test returns only after this, so an answer here did not wait for it.
        const bool accepted = picker.IsValidFolder(W(folder));
        uitest::StalledServer::Stall(false);
        EXPECT_EQ(accepted, row.accepted);
        EXPECT_EQ(picker.GetWriteProbeCountForTesting(), row.probes);
        // The probe's file came and went in the folder only where it ran.
        EXPECT_EQ(
            OrvRunForOutput("find " + OrvShellQuote(folder) + " -newer " + OrvShellQuote(stamp)),
            row.probes > 0 ? folder + "\n" : "");
    }
}

TEST_F(SfDlgSelectFolderTest, TheDialogShowsTheInitialFolderAndFollowsTheRulesWithItsOkButton) {
    XpFakeMachine machine;
    BuildMachine(machine);
    const std::string work = Make(disk_ + "/work");
    const std::string onUsb = Make(usb_ + "/pictures");

    struct Case {
        std::string initial;
        bool newFolderButton;
        bool pressOk;
    } const cases[] = {
        {work, true, true},
        {onUsb, false, false},
        {home_ + "/missing", false, false},
    };
    for (const Case& c : cases) {
        SfDlgSelectFolder picker;
        UseDiskCacheSettings(picker);
        picker.SetInitialFolder(W(c.initial));
        picker.SetNewFolderButton(c.newFolderButton);
        picker.SetCaption(W("Cache folder"));
        picker.SetOkText(W("Use"));
        const bool initialValid = picker.IsValidFolder(W(c.initial));
        driver_.WhenModal(SfSelectFolderDialog::kTemplateId, [&](HostDialog& dialog) {
            auto& window = static_cast<SfSelectFolderDialog&>(dialog);
            ShellTree* tree = window.GetTree();
            ASSERT_NE(tree, nullptr);
            HostWindow* ok = dialog.GetDlgItem(HostDialogId::kOk);
            ASSERT_NE(ok, nullptr);
            EXPECT_EQ(dialog.GetText(), u"Cache folder");
            EXPECT_EQ(dialog.GetItemText(HostDialogId::kOk), u"Use");
            EXPECT_EQ(dialog.GetItemText(SfSelectFolderDialog::kIdPrompt), u"Select a folder.");
            EXPECT_EQ(dialog.GetDlgItem(SfSelectFolderDialog::kIdNewFolder)->IsVisible(),
                      c.newFolderButton);
            // The root's branch is open.
            bool rootOpen = false;
            for (const HostTreeItem drive : tree->GetDriveItems()) {
                if (tree->GetShellItem(drive)->GetPath() == u"/") {
                    rootOpen = tree->IsExpanded(drive);
                }
            }
            EXPECT_TRUE(rootOpen);
            EXPECT_EQ(ok->IsEnabled(), initialValid) << c.initial;
            if (initialValid) {
                EXPECT_EQ(window.GetSelectedPath(), W(c.initial));
            }
            // Another folder moves OK with it.
            ASSERT_TRUE(tree->SelectPath(W(onUsb)));
            EXPECT_FALSE(ok->IsEnabled());
            ASSERT_TRUE(tree->SelectPath(W(work)));
            EXPECT_TRUE(ok->IsEnabled());
            if (c.newFolderButton) {
                XpStringT made;
                ASSERT_EQ(window.MakeNewFolder(&made), kXpOk);
                EXPECT_EQ(made, W(work + "/New Folder"));
                ASSERT_TRUE(tree->SelectPath(W(work)));
                driver_.Click(*dialog.GetDlgItem(SfSelectFolderDialog::kIdNewFolder));
                EXPECT_EQ(window.GetSelectedPath(), W(work + "/New Folder (2)"));
                EXPECT_TRUE(std::filesystem::is_directory(work + "/New Folder (2)"));
                EXPECT_TRUE(ok->IsEnabled());
            }
            if (c.pressOk) {
                driver_.Click(*ok);
            } else {
                dialog.EndDialog(HostDialogId::kCancel);
            }
        });
        const int32_t answer = picker.DoModal();
        if (c.pressOk) {
            EXPECT_EQ(answer, HostDialogId::kOk);
            EXPECT_EQ(picker.GetFolder(), W(work + "/New Folder (2)"));
        } else {
            EXPECT_EQ(answer, HostDialogId::kCancel);
            EXPECT_TRUE(picker.GetFolder().IsEmpty());
        }
    }
}

TEST_F(SfDlgSelectFolderTest, ANewFolderThatCannotBeMadeShowsItsErrorText) {
    XpFakeMachine machine;
    BuildMachine(machine);
    SfDlgSelectFolder picker;
    picker.SetNewFolderButton(true);
    picker.SetInitialFolder(u"/proc");
    std::u16string shown;
    driver_.WhenModal(SfSelectFolderDialog::kTemplateId, [&](HostDialog& dialog) {
        auto& window = static_cast<SfSelectFolderDialog&>(dialog);
        ASSERT_EQ(window.GetSelectedPath(), u"/proc");
        driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& message) {
            shown = message.GetItemText(DlgMessage::kIdMessage);
            message.EndDialog(HostDialogId::kOk);
        });
        driver_.Click(*dialog.GetDlgItem(SfSelectFolderDialog::kIdNewFolder));
        EXPECT_EQ(window.GetSelectedPath(), u"/proc");
        dialog.EndDialog(HostDialogId::kCancel);
    });
    EXPECT_EQ(picker.DoModal(), HostDialogId::kCancel);
    EXPECT_FALSE(std::filesystem::exists("/proc/New Folder"));
    // The error text of the failed creation, however the dialog wrapped it.
    const auto bare = [](std::u16string text) {
        std::erase_if(text, [](char16_t c) { return c == u' ' || c == u'\n'; });
        return text;
    };
    // The same creation asked directly fails the same way.
    const XpResult failure = XpDirectoryCreateOne(u"/proc/New Folder");
    ASSERT_NE(failure, kXpOk);
    const XpStringT expected = XfGetErrorStringWithPath(failure, XpStringT(u"/proc/New Folder"));
    ASSERT_FALSE(expected.IsEmpty());
    EXPECT_EQ(bare(shown), bare(std::u16string(expected.GetView())));
}

TEST_F(SfDlgSelectFolderTest, CancelKeepsThePreviousFolderAndEnterOnARefusedOneDoesNothing) {
    XpFakeMachine machine;
    BuildMachine(machine);
    const std::string work = Make(disk_ + "/work");
    SfDlgSelectFolder picker;
    UseDiskCacheSettings(picker);
    picker.SetInitialFolder(W(work));
    driver_.WhenModal(SfSelectFolderDialog::kTemplateId,
                      [&](HostDialog& dialog) { driver_.Click(*dialog.GetDlgItem(1)); });
    ASSERT_EQ(picker.DoModal(), HostDialogId::kOk);
    EXPECT_EQ(picker.GetFolder(), W(work));

    picker.SetInitialFolder(W(disk_));  // a mount point: refused
    driver_.WhenModal(SfSelectFolderDialog::kTemplateId, [&](HostDialog& dialog) {
        auto& window = static_cast<SfSelectFolderDialog&>(dialog);
        EXPECT_FALSE(dialog.GetDlgItem(HostDialogId::kOk)->IsEnabled());
        driver_.Key(*window.GetTree(), HostKey::Return);
        driver_.Pump();
        EXPECT_TRUE(dialog.IsVisible());
        EXPECT_TRUE(window.GetChosenFolder().IsEmpty());
        dialog.EndDialog(HostDialogId::kCancel);
    });
    EXPECT_EQ(picker.DoModal(), HostDialogId::kCancel);
    EXPECT_EQ(picker.GetFolder(), W(work));
    // The prompt's default comes from the string table.
    EXPECT_EQ(picker.GetPromptText(), W("Select a folder."));
    picker.SetPrompt(W("Where?"));
    EXPECT_EQ(picker.GetPromptText(), W("Where?"));
}

// findmnt's lines (TARGET FSTYPE), with its escapes ("\x20") undone.
std::vector<std::pair<std::string, std::string>> FindmntTargets() {
    std::vector<std::pair<std::string, std::string>> targets;
    std::istringstream lines(OrvRunTool("findmnt -rn -o TARGET,FSTYPE"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string target;
        std::string type;
        fields >> target >> type;
        std::string plain;
        for (size_t i = 0; i < target.size(); ++i) {
            if (target.compare(i, 2, "\\x") == 0 && i + 3 < target.size()) {
                plain += static_cast<char>(std::stoi(target.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                plain += target[i];
            }
        }
        targets.emplace_back(plain, type);
    }
    return targets;
}

TEST_F(SfDlgSelectFolderTest, MountPointsAndNetworkPathsAgreeWithFindmnt) {
    const auto targets = FindmntTargets();
    ASSERT_FALSE(targets.empty());
    int judged = 0;
    for (const auto& [target, type] : targets) {
        if (!std::filesystem::is_directory(target)) {
            continue;
        }
        ++judged;
        SfDlgSelectFolder roots;
        roots.SetAllowDriveRoot(false);
        EXPECT_FALSE(roots.IsValidFolder(W(target))) << target << " " << type;
        SfDlgSelectFolder cache;
        UseDiskCacheSettings(cache);
        EXPECT_FALSE(cache.IsValidFolder(W(target))) << target << " " << type;
        SfDlgSelectFolder network;
        network.SetAllowNetworkPath(false);
        const bool remote = type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3";
        if (remote) {
            EXPECT_FALSE(network.IsValidFolder(W(target))) << target << " " << type;
        } else if (type.rfind("fuse", 0) != 0) {
            EXPECT_TRUE(network.IsValidFolder(W(target))) << target << " " << type;
        }
    }
    EXPECT_GT(judged, 0);
    // A folder that is no mount point is no root.
    SfDlgSelectFolder roots;
    roots.SetAllowDriveRoot(false);
    EXPECT_TRUE(roots.IsValidFolder(W(documents_)));
}

TEST_F(SfDlgSelectFolderTest, RemovableDrivesAgreeWithLsblk) {
    // NAME RM TRAN PKNAME MOUNTPOINT; a partition takes its disk's transport.
    struct Device {
        std::string rm, tran, parent, mountPoint;
    };
    std::map<std::string, Device> devices;
    std::istringstream lines(OrvRunTool("lsblk -rn -o NAME,RM,TRAN,PKNAME,MOUNTPOINT"));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t space; (space = line.find(' ', start)) != std::string::npos;
             start = space + 1) {
            fields.push_back(line.substr(start, space - start));
        }
        fields.push_back(line.substr(start));
        if (fields.size() >= 5) {
            devices[fields[0]] = {fields[1], fields[2], fields[3], fields[4]};
        }
    }
    int judged = 0;
    for (const auto& [name, device] : devices) {
        if (device.mountPoint.empty() || device.mountPoint[0] != '/' ||
            !std::filesystem::is_directory(device.mountPoint)) {
            continue;
        }
        bool removable = device.rm == "1" || device.tran == "usb";
        if (const auto parent = devices.find(device.parent); parent != devices.end()) {
            removable = removable || parent->second.rm == "1" || parent->second.tran == "usb";
        }
        ++judged;
        SfDlgSelectFolder picker;
        picker.SetAllowRemovable(false, true);
        EXPECT_EQ(picker.IsValidFolder(W(device.mountPoint)), !removable) << name;
    }
    if (judged == 0) {
        GTEST_SKIP() << "lsblk shows no mounted block device";
    }
}

// A camera card: a FAT image made by mkfs.vfat with the folders and the built-in memory's
// indicator file put there by mtools (and listed by mdir).
std::string MakeCard(const std::string& image, bool builtInMemory) {
    std::string script = "mkfs.vfat -C " + OrvShellQuote(image) + " 8192 >/dev/null && mmd -i " +
                         OrvShellQuote(image) + " ::DCIM ::DCIM/100KIVO";
    if (builtInMemory) {
        const std::string empty = image + ".txt";
        script += " && : > " + OrvShellQuote(empty) + " && mcopy -i " + OrvShellQuote(image) + " " +
                  OrvShellQuote(empty) + " ::BLTINMEM.IND";
    }
    OrvRunTool(script);
    return OrvRunForOutput("mdir -b -i " + OrvShellQuote(image) + " ::");
}

TEST_F(SfDlgSelectFolderTest, CameraMemoryIsRefusedOnlyWhenCameraMediaAreNot) {
    XpFakeMachine machine;
    const std::string sdb = machine.AddDisk({"sdb", "8:16", true, true});
    machine.AddPartition(sdb, "sdb1", "8:17", 1);
    machine.AddMount({"/", "8:1", "/dev/sda1", "ext4"});
    for (const bool builtInMemory : {true, false}) {
        const std::string image = machine.Path(builtInMemory ? "camera.img" : "card.img");
        const std::string listing = MakeCard(image, builtInMemory);
        ASSERT_EQ(listing.find("BLTINMEM.IND") != std::string::npos, builtInMemory) << listing;
        // The card's files as the mount shows them, copied out of the image by mtools.
        const std::string point = machine.AddMount(
            {machine.Path(builtInMemory ? "camera" : "card"), "8:17", image, "vfat"});
        OrvRunTool("mcopy -s -n -i " + OrvShellQuote(image) + " ::* " + OrvShellQuote(point));
        const std::string folder = point + "/DCIM/100KIVO";
        ASSERT_TRUE(std::filesystem::is_directory(folder));
        SfDlgSelectFolder conversion;
        conversion.SetAllowCameraMedia(false);
        EXPECT_EQ(conversion.IsValidFolder(W(folder)), !builtInMemory);
        SfDlgSelectFolder defaults;
        EXPECT_TRUE(defaults.IsValidFolder(W(folder)));
    }
}

// Mounts the FAT image on the folder from a loop device: by the kernel's vfat where it has one,
// else by the FUSE FAT driver on the same loop device. Empty when it could not be mounted, else
// the command that unmounts it and frees the device.
std::string MountFatImage(const std::string& image, const std::string& point) {
    int status = 0;
    OrvRunForOutput("mount -o loop " + OrvShellQuote(image) + " " + OrvShellQuote(point) + " 2>&1",
                    &status);
    if (status == 0) {
        return "umount " + OrvShellQuote(point);
    }
    std::string device = OrvRunForOutput("losetup --find --show " + OrvShellQuote(image), &status);
    while (!device.empty() && device.back() == '\n') {
        device.pop_back();
    }
    if (status != 0 || device.empty()) {
        return "";
    }
    OrvRunForOutput(
        "fusefat -o rw+ " + OrvShellQuote(device) + " " + OrvShellQuote(point) + " >/dev/null 2>&1",
        &status);
    if (status != 0) {
        OrvRunForOutput("losetup -d " + OrvShellQuote(device));
        return "";
    }
    return "umount " + OrvShellQuote(point) + "; losetup -d " + OrvShellQuote(device);
}

TEST_F(SfDlgSelectFolderTest, CameraMemoryOnARealLoopMount) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a FAT image needs root";
    }
    OrvTempFolder temporary("picker-card");
    for (const bool builtInMemory : {true, false}) {
        const std::string image = temporary.Path() + (builtInMemory ? "/camera.img" : "/card.img");
        MakeCard(image, builtInMemory);
        const std::string point = Make(temporary.Path() + (builtInMemory ? "/camera" : "/card"));
        const std::string unmount = MountFatImage(image, point);
        if (unmount.empty()) {
            GTEST_SKIP()
                << "this machine can mount a FAT image neither by the kernel nor by fusefat";
        }
        const std::string folder = point + "/DCIM/100KIVO";
        const std::string fileSystem =
            OrvRunForOutput("findmnt -rn -o FSTYPE --target " + OrvShellQuote(folder));
        SfDlgSelectFolder conversion;
        conversion.SetAllowCameraMedia(false);
        const bool conversionAccepts = conversion.IsValidFolder(W(folder));
        SfDlgSelectFolder defaults;
        const bool defaultsAccept = defaults.IsValidFolder(W(folder));
        OrvRunForOutput(unmount);
        EXPECT_NE(fileSystem.find("fat"), std::string::npos) << fileSystem;
        EXPECT_EQ(conversionAccepts, !builtInMemory);
        EXPECT_TRUE(defaultsAccept);
    }
}

}  // namespace
