// The export dialog offscreen on a machine of the test's making (a device tree and a mount
// table): which volumes it lists and which it chooses (a card with the memory-card indicator,
// else the last removable volume, else the last volume; never a network mount, a built-in
// memory or a read-only CD), a volume added or removed while it is open (the watch-dog's post),
// the size texts, the disk use against df, the resize options growing and shrinking the dialog,
// and OK refused when the free space is not larger than the export.
#include "output/gui/DlgExportDCF.h"

#include <sys/mount.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "framework/XfStringsManager.h"
#include "host/qtdraw/HostFont.h"
#include "host/ui/HostControls.h"
#include "output/gui/FfDCFExporter.h"
#include "output/gui/tests/FfDCFExporterTestSupport.h"
#include "platform/XpFormat.h"
#include "platform/XpVolume.h"
#include "testing/OrvShell.h"
#include "ui/tests/UiTestSupport.h"

namespace {

// An exporter whose count and total the test sets.
class FixedExporter final : public FfDCFExporter {
  public:
    // Answers from the field at each call, so a test can change the total while the dialog is
    // open, as the free space test does between two presses of OK.
    uint64_t GetTotalSize() const override { return total; }
    int GetCount() const override { return count; }
    uint64_t total = 0;
    int count = 3;
};

// The machine's disks are set up for every test, but nothing is mounted: each test mounts what it
// needs, and the order of its Mount calls matters, as "last volume" and "last removable" refer to
// it. The dialog must be made after those calls unless the change itself is under test.
class DlgExportDCFTest : public uitest::DialogTest {
  protected:
    void SetUp() override {
        uitest::DialogTest::SetUp();
        machine_.AddDiskAndStick(2);  // sda fixed; sdb a removable stick
        // The numbers here fix those the tests mount: the partition of disk 8:32 becomes 8:33 and
        // that of 8:48 becomes 8:49.
        AddRemovable("sdc", "8:32");
        AddRemovable("sdd", "8:48");
        machine_.AddDisk({"sr0", "11:0", true, false, true});
    }
    void AddRemovable(const std::string& name, const std::string& number) {
        const std::string disk = machine_.AddDisk({name, number, true, true});
        // The partition's number is the disk's with the minor part raised by one. For "8:32" the
        // text up to and including the colon is "8:", and 32 + 1 gives "8:33". The number must
        // therefore contain a colon followed by digits.
        const std::string minor =
            number.substr(0, number.find(':') + 1) +
            std::to_string(std::stoi(number.substr(number.find(':') + 1)) + 1);
        machine_.AddPartition(disk, name + "1", minor, 1);
    }
    // Returns the mount point without a slash at its end; Root adds the slash for comparisons with
    // the paths the dialog reports.
    std::string Mount(const std::string& name, const std::string& number, const std::string& source,
                      const std::string& type) {
        return machine_.AddMount({machine_.Path(name), number, source, type});
    }
    // The stream is a temporary, so the file is written and closed by the end of the statement,
    // before a dialog can look for it.
    static void Touch(const std::string& path) { std::ofstream(path) << "x"; }

    // Runs the dialog; `look` sees it open, then it is cancelled.
    void Run(DlgExportDCF& dialog, const std::function<void(HostDialog&)>& look) {
        driver_.WhenModal(DlgExportDCF::kTemplateId, [&](HostDialog& d) {
            // The dialog object outlives its window here, so callers can still ask it for the
            // selected volume after this returns.
            look(d);
            d.EndDialog(HostDialogId::kCancel);
        });
        (void)dialog.DoModal();
    }
    static std::string Root(const std::string& point) { return point + "/"; }

    XpFakeMachine machine_;
    FixedExporter exporter_;
};

TEST_F(DlgExportDCFTest, TheCardIsChosenElseTheLastRemovableElseTheLastVolume) {
    // The mounting order is part of the test: the stick on sdb1 comes after the card on sdc1, so
    // "last removable" is the stick by its place in the mount table, although its device name
    // sorts first.
    const std::string fixed = Mount("fixed", "8:1", "/dev/sda1", "ext4");
    const std::string card = Mount("card", "8:33", "/dev/sdc1", "vfat");
    const std::string stick = Mount("stick", "8:17", "/dev/sdb1", "vfat");
    const std::string builtIn = Mount("phone", "8:49", "/dev/sdd1", "vfat");
    // This indicator file marks the volume as built-in memory. Its disk is removable and mounted
    // after the stick, so without the exclusion it would be the last removable volume and win the
    // second case.
    Touch(builtIn + "/BLTINMEM.IND");
    Mount("nas", "0:50", "server:/share", "nfs");
    // A read-only CD: its folder is a read-only tmpfs, which only root can mount.
    std::filesystem::create_directories(machine_.Path("cd"));
    // The outcome is kept for two uses: the unmount below must run only if this succeeded, and a
    // failure message can say that the folder was writable.
    const bool readOnlyCd =
        ::mount("tmpfs", machine_.Path("cd").c_str(), "tmpfs", MS_RDONLY, nullptr) == 0;
    Mount("cd", "11:0", "/dev/sr0", "iso9660");

    const struct {
        const char* what;
        bool indicator;
        std::string chosen;
    } cases[] = {
        {"the card's indicator", true, card},
        {"no indicator: the last removable", false, stick},
    };
    // The mounts stay the same in both rounds and only the indicator file comes and goes, so a
    // different choice can come from nothing else. Each round makes a new dialog, as the choice is
    // made afresh for it.
    for (const auto& c : cases) {
        if (c.indicator) {
            Touch(card + "/MEMVAULT.IND");
        } else {
            std::filesystem::remove(card + "/MEMVAULT.IND");
        }
        DlgExportDCF dialog(&exporter_);
        Run(dialog, [&](HostDialog&) {
            // The expected list is the same with and without the indicator: it affects the choice,
            // not what is listed. The phone, the network share and the CD are absent from it.
            EXPECT_EQ(dialog.VolumePathsForTesting(),
                      (std::vector<XpStringT>{XpFromUtf8(Root(fixed)), XpFromUtf8(Root(card)),
                                              XpFromUtf8(Root(stick))}))
                << c.what << (readOnlyCd ? "" : " (the CD is writable here)");
        });
        EXPECT_EQ(XpToUtf8(dialog.GetSelectedVolumePath()), Root(c.chosen)) << c.what;
    }
    if (readOnlyCd) {
        ::umount(machine_.Path("cd").c_str());
    }
    machine_.RemoveMount(machine_.Path("cd"));

    // Without removable volumes the last one.
    machine_.RemoveMount(card);
    // The phone remains mounted on its removable disk. Were it counted as removable, it would be
    // chosen here instead of the last fixed volume.
    machine_.RemoveMount(stick);
    const std::string second = Mount("second", "8:2", "/dev/sda2", "ext4");
    DlgExportDCF dialog(&exporter_);
    Run(dialog, [](HostDialog&) {});
    EXPECT_EQ(XpToUtf8(dialog.GetSelectedVolumePath()), Root(second));
}

TEST_F(DlgExportDCFTest, AVolumeAddedKeepsTheChoiceAndTheChosenOneRemovedSelectsTheLast) {
    Mount("fixed", "8:1", "/dev/sda1", "ext4");
    const std::string card = Mount("card", "8:33", "/dev/sdc1", "vfat");
    // Makes the card the first choice although the stick, mounted later, would win as the last
    // removable volume.
    Touch(card + "/MEMVAULT.IND");
    const std::string stick = Mount("stick", "8:17", "/dev/sdb1", "vfat");
    DlgExportDCF dialog(&exporter_);
    Run(dialog, [&](HostDialog&) {
        ASSERT_EQ(XpToUtf8(dialog.GetSelectedVolumePath()), Root(card));
        // The watch-dog's callbacks, as its thread calls them once the table changed (the
        // mount-table watch-dog itself is the platform's, which reads the system's table).
        const std::string second = Mount("second", "8:49", "/dev/sdd1", "vfat");
        // The thread is joined at once, which blocks the dialog's thread, so the callback has to
        // return without waiting for the dialog. The list follows only when PumpUntil lets the
        // posted message through: three volumes become four.
        std::thread([&] { dialog.OnVolumeArrived(XpFromUtf8(Root(second))); }).join();
        EXPECT_TRUE(driver_.PumpUntil([&] { return dialog.VolumePathsForTesting().size() == 4; }));
        // The new volume is now the last removable one, yet an arrival must not take the user's
        // choice away.
        EXPECT_EQ(XpToUtf8(dialog.GetSelectedVolumePath()), Root(card));
        // The table changes before the callback is made, so a dialog that reads the table again on
        // the message finds the card gone.
        machine_.RemoveMount(card);
        std::thread([&] { dialog.OnVolumeRemoved(XpFromUtf8(Root(card))); }).join();
        EXPECT_TRUE(driver_.PumpUntil([&] { return dialog.VolumePathsForTesting().size() == 3; }));
        // With the card gone, the fixed disk, the stick and the new volume are left; the selection
        // goes to the last of them.
        EXPECT_EQ(XpToUtf8(dialog.GetSelectedVolumePath()), Root(second));
        (void)stick;
    });
}

TEST_F(DlgExportDCFTest, SizesReadInMegabytesAndTheDiskUseFollowsDf) {
    // The card is a tmpfs of its own holding 3 MiB, so that df's figures hold still.
    const std::string card = Mount("card", "8:33", "/dev/sdc1", "vfat");
    // This is a real mount over the folder the fake table names, because df and the dialog's
    // figures both need a file system that nothing else writes to.
    if (::mount("tmpfs", card.c_str(), "tmpfs", 0, "size=64m") != 0) {
        GTEST_SKIP() << "a tmpfs (for a disk use that holds still) is mounted only as root";
    }
    ASSERT_EQ(
        OrvRunTool("head -c 3M /dev/zero > " + dcftest::Q(card + "/DSC00001.JPG") + " && echo ok"),
        "ok");
    // The texts have three digits and are cut off, not rounded: 1234567 / 1048576 is 1.177 and
    // reads 1.17, 24 MiB reads 24.0 and 200 MiB reads 200. They end in a blank because the unit
    // from the string table is appended.
    const struct {
        bool exporter;
        uint64_t total;
        const char16_t* text;
    } cases[] = {{true, 1234567, u"1.17 "},
                 {true, 25165824, u"24.0 "},
                 {true, 209715200, u"200 "},
                 {false, 0, nullptr}};  // without an exporter nothing is to be written
    const std::u16string megabyte = XfGetString(u"Strings/MegaByte").GetView().data();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        exporter_.total = c.total;
        DlgExportDCF dialog(c.exporter ? &exporter_ : nullptr);
        Run(dialog, [&](HostDialog& d) {
            if (c.exporter) {
                EXPECT_EQ(d.GetItemText(DlgExportDCF::kIdSize), std::u16string(c.text) + megabyte);
                EXPECT_EQ(d.GetItemText(DlgExportDCF::kIdCount), u"3");
            }
            // Read while the dialog is open, in bytes and without df's heading line, so that both
            // sides describe the same state of the card.
            std::istringstream df(
                OrvRunTool("df -B1 --output=used,size " + dcftest::Q(card) + " | tail -1"));
            double used = 0;
            double size = 0;
            df >> used >> size;
            ASSERT_FALSE(df.fail());
            // Shows that the 3 MiB file counts in df's figure before that figure serves as the
            // reference.
            EXPECT_GE(used, 3.0 * 1048576.0);
            // "<used> / <total> MB": what df gives put through the formula, the use (whole
            // tenths of a megabyte, the export's bytes and 102399 added) to its last digit.
            const std::string shown =
                XpToUtf8(XpStringT(d.GetItemText(DlgExportDCF::kIdDiskUsage).c_str()));
            double shownUsed = 0;
            int shownTotal = 0;
            char slash = 0;
            std::istringstream text(shown);
            text >> shownUsed >> slash >> shownTotal;
            EXPECT_EQ(slash, '/') << shown;
            // The total is cut to whole megabytes, so a file system of 64 MiB shows 64.
            EXPECT_EQ(shownTotal, static_cast<int>(std::floor(size / 1048576.0))) << shown;
            // Adding 102399, just under a tenth of a megabyte, before cutting to tenths pushes
            // most remainders up. With 3145728 bytes used and 1234567 to export, the sum is
            // 4482694, or 4.275 MB, and 4.2 is shown; without the addition 4.177 would give 4.1.
            const double expectedUsed =
                std::floor((used + static_cast<double>(c.total) + 102399.0) / 1048576.0 * 10.0) *
                0.1;
            // The tolerance only absorbs the inexact binary form of a tenth; a last digit off by
            // one still fails.
            EXPECT_NEAR(shownUsed, expectedUsed, 1e-9) << shown;
            EXPECT_EQ(shown.substr(shown.size() - XpToUtf8(XpStringT(megabyte.c_str())).size()),
                      XpToUtf8(XpStringT(megabyte.c_str())))
                << shown;
        });
    }
    ::umount(card.c_str());
}

TEST_F(DlgExportDCFTest, ResizeShowsItsOptionsAndGrowsTheDialogByTheirArea) {
    Mount("card", "8:33", "/dev/sdc1", "vfat");
    DlgExportDCF dialog(&exporter_);
    Run(dialog, [&](HostDialog& d) {
        auto* resize = dynamic_cast<HostButton*>(d.GetDlgItem(DlgExportDCF::kIdResize));
        ASSERT_NE(resize, nullptr);
        const int32_t height = d.GetClientRect().bottom;
        EXPECT_FALSE(d.GetDlgItem(DlgExportDCF::kIdSizeList)->IsVisible());
        resize->Click();
        driver_.Pump();
        // The template's options area lies between 136 and 190, so ticking the box adds 54 to the
        // client height.
        EXPECT_EQ(d.GetClientRect().bottom, height + (190 - 136));
        EXPECT_TRUE(d.GetDlgItem(DlgExportDCF::kIdSizeList)->IsVisible());
        EXPECT_TRUE(d.GetDlgItem(DlgExportDCF::kIdCrop)->IsEnabled());
        resize->Click();
        driver_.Pump();
        // Must be exactly the starting height, otherwise ticking and unticking repeatedly would
        // make the dialog drift.
        EXPECT_EQ(d.GetClientRect().bottom, height);
        EXPECT_FALSE(d.GetDlgItem(DlgExportDCF::kIdCrop)->IsVisible());
    });
}

// The dialog with another text for the crop box, as a translated template would give it.
class LabelledDlgExportDCF final : public DlgExportDCF {
  public:
    LabelledDlgExportDCF(FfDCFExporter* exporter, std::u16string label)
        : DlgExportDCF(exporter), label_(std::move(label)) {}

  protected:
    // The text has to be replaced before the base class measures it; set afterwards, the box would
    // keep the height fitted to the template's text. An empty label leaves the template's text
    // alone.
    void FitCropCheckHeight() override {
        if (!label_.empty()) {
            SetItemText(kIdCrop, label_);
        }
        DlgExportDCF::FitCropCheckHeight();
    }

  private:
    std::u16string label_;
};

// The lines a text takes at the width, filled word by word with the font's advances.
int32_t LinesOf(const HostFont& font, std::u16string_view text, int32_t width) {
    // The ampersand marks the access key and is not drawn as a character, so "&Cut" is measured as
    // "Cut".
    std::u16string plain(text);
    std::erase(plain, u'&');
    int32_t lines = 1;
    std::u16string current;
    // Running up to and including the size handles an empty text, which counts as one line. After
    // the last word, find gives npos, min turns that into the size, and the step past it ends the
    // loop.
    for (size_t start = 0; start <= plain.size();) {
        const size_t end = std::min(plain.find(u' ', start), plain.size());
        const std::u16string word = plain.substr(start, end - start);
        const std::u16string longer = current.empty() ? word : current + u" " + word;
        // A word goes to a new line only if the current one already has something, so a single
        // word wider than the width still takes one line. If "aa bb" fits and "aa bb cc" does not,
        // the count rises to 2 and "cc" starts the next line.
        if (!current.empty() && font.TextWidth(longer) > width) {
            ++lines;
            current = word;
        } else {
            current = longer;
        }
        start = end + 1;
    }
    return lines;
}

TEST_F(DlgExportDCFTest, ACropTextOfSeveralLinesGrowsItsBoxAndTheDialogByWholeLines) {
    Mount("card", "8:33", "/dev/sdc1", "vfat");
    // Must be the font the dialog draws the box with, or the expected line count would not match
    // the layout.
    const HostFont font = HostFonts::Stock(HostStockFont::Gui);
    const int32_t line = font.Metrics().height;
    // The crop box is 18 high in the template, and growth is counted from there.
    const int32_t templateBox = 190 - 172;
    const int32_t resizeArea = 190 - 136;
    const struct {
        std::u16string label;  // empty: the template's
        bool wraps;
    } cases[] = {
        {u"&Cut", false},
        {u"", false},
        {u"&Cut the pictures so that they fill the whole of the chosen size, trimming what lies "
         u"beyond it on either side, and keep the middle of each picture",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label.begin(), c.label.end()));
        LabelledDlgExportDCF dialog(&exporter_, c.label);
        Run(dialog, [&](HostDialog& d) {
            auto* crop = dynamic_cast<HostButton*>(d.GetDlgItem(DlgExportDCF::kIdCrop));
            ASSERT_NE(crop, nullptr);
            // Text and width come from the open control, so the empty label measures whatever the
            // template supplies.
            const int32_t lines = LinesOf(font, crop->GetText(), crop->GetTextRect().Width());
            // Guards the cases themselves: if the long label fitted on one line with the font in
            // use, the growth below would not be tested.
            EXPECT_EQ(lines > 1, c.wraps) << lines << " lines";
            int32_t box = templateBox;
            // Adds whole lines until the text fits. With a line height of 16, one line fits the 18
            // already there; three lines need 48, so the box goes 18, 34, 50 and `grow` is 32.
            while (box < lines * line) {
                box += line;
            }
            const int32_t grow = box - templateBox;
            EXPECT_EQ(crop->GetWindowRect().Height(), box);
            // Unticked, the resize options and the growth are out of sight.
            EXPECT_EQ(d.GetClientRect().bottom, 246 - resizeArea);
            // Ticking brings back the 54 of the options area and the growth together, so a `grow`
            // of 32 makes the client height 246 + 32 = 278.
            auto* resize = dynamic_cast<HostButton*>(d.GetDlgItem(DlgExportDCF::kIdResize));
            ASSERT_NE(resize, nullptr);
            resize->Click();
            driver_.Pump();
            EXPECT_EQ(d.GetClientRect().bottom, 246 + grow);
            for (uint32_t id : {HostDialogId::kOk, HostDialogId::kCancel}) {
                // Window rectangles are in screen coordinates, so the corner is converted before
                // it is compared with the template's 210. Both buttons have to move down by the
                // same growth.
                const HostRect button = d.GetDlgItem(id)->GetWindowRect();
                EXPECT_EQ(d.ScreenToClient(HostPoint{button.left, button.top}).y, 210 + grow);
            }
            const HostRect cropRect = crop->GetWindowRect();
            const HostRect okRect = d.GetDlgItem(HostDialogId::kOk)->GetWindowRect();
            // Both rectangles are in screen coordinates, so they compare directly: the grown box
            // must end above the OK button.
            EXPECT_LE(cropRect.bottom, okRect.top);
        });
    }
}

TEST_F(DlgExportDCFTest, OkIsRefusedWhenTheFreeSpaceIsNotLargerAndTakesTheOptionsOtherwise) {
    const std::string card = Mount("card", "8:33", "/dev/sdc1", "vfat");
    if (::mount("tmpfs", card.c_str(), "tmpfs", 0, "size=4m") != 0) {
        GTEST_SKIP() << "a tmpfs (for a free space that holds still) is mounted only as root";
    }
    // Set to exactly the free space, the boundary case: equal is not enough and OK has to refuse.
    // The figure must be read after the tmpfs is mounted, as it would otherwise describe the file
    // system underneath.
    exporter_.total =
        static_cast<uint64_t>(XpVolume(XpFromUtf8(Root(card))).GetFreeBytesForCaller());
    // Made before the dialog opens, so that it is there to receive the warning from the first OK.
    auto recorder = XfMakeSharedView<dcftest::Recorder>();
    DlgExportDCF dialog(&exporter_);
    // Run is not used here because it always cancels, while this dialog has to close through its
    // own OK button.
    driver_.WhenModal(DlgExportDCF::kTemplateId, [&](HostDialog& d) {
        auto* ok = dynamic_cast<HostButton*>(d.GetDlgItem(HostDialogId::kOk));
        ok->Click();
        driver_.Pump();
        EXPECT_TRUE(d.IsModal());
        // One byte less makes the free space larger by one, the smallest difference OK accepts. It
        // works only because the dialog asks the exporter for the total again at each press.
        exporter_.total -= 1;
        dynamic_cast<HostButton*>(d.GetDlgItem(DlgExportDCF::kIdResize))->Click();
        dynamic_cast<HostButton*>(d.GetDlgItem(DlgExportDCF::kIdCrop))->SetCheck(1);
        dynamic_cast<HostComboBox*>(d.GetDlgItem(DlgExportDCF::kIdSizeList))->SetCurSel(1);
        ok->Click();
    });
    EXPECT_EQ(dialog.DoModal(), static_cast<int32_t>(HostDialogId::kOk));
    ::umount(card.c_str());
    const std::vector<XpStringT> warnings = recorder->Errors();
    // The refusal is posted as a warning, not as an error, so the list of errors stays empty and
    // the warning is looked for among all entries.
    EXPECT_TRUE(warnings.empty());
    int warned = 0;
    for (const auto& e : recorder->Entries()) {
        if (e.kind == kXfKindWarning) {
            ++warned;
            EXPECT_EQ(e.message, XfGetString(u"Warnings/ExportDCF/NotEnoughDestFreeSpace"));
        }
    }
    // Exactly one: the first press warned and the second, accepted one did not.
    EXPECT_EQ(warned, 1);
    // The options are read after the window has closed, as the export command does, so OK must
    // have stored them in the dialog object.
    EXPECT_TRUE(dialog.IsResizeChecked());
    EXPECT_TRUE(dialog.IsCropChecked());
    EXPECT_EQ(dialog.GetSizeKind(), 1);
    XpSharedPtr<FfDCFExporterWithResizeConfig> config = dialog.CreateResizeConfig();
    // Entry 1 of the size list, chosen above, stands for a width of 1920.
    EXPECT_EQ(config->GetWidth(), 1920);
    EXPECT_TRUE(config->IsCrop());
}

}  // namespace

namespace {

TEST_F(DlgExportDCFTest, OkIsRefusedWhileTheChosenMediumIsGone) {
    const std::string card = Mount("card", "8:33", "/dev/sdc1", "vfat");
    Mount("stick", "8:17", "/dev/sdb1", "vfat");
    auto recorder = XfMakeSharedView<dcftest::Recorder>();
    DlgExportDCF dialog(&exporter_);
    driver_.WhenModal(DlgExportDCF::kTemplateId, [&](HostDialog& d) {
        auto* list = dynamic_cast<HostComboBox*>(d.GetDlgItem(DlgExportDCF::kIdVolumes));
        // With no indicator file the stick, as the last removable volume, is the initial choice;
        // the card is entry 0 and has to be selected. The handler is called by hand, and the
        // assertion after it confirms that the dialog has taken the card over.
        list->SetCurSel(0);
        dialog.OnVolumeSelChange();
        ASSERT_EQ(XpToUtf8(dialog.GetSelectedVolumePath()), Root(card));
        // Only the table changes and no removal callback is made, so the dialog still holds the
        // card as its choice and has to discover the loss when OK is pressed.
        machine_.RemoveMount(card);
        dynamic_cast<HostButton*>(d.GetDlgItem(HostDialogId::kOk))->Click();
        driver_.Pump();
        EXPECT_TRUE(d.IsModal());
        // OK was refused, so the test has to close the dialog itself for DoModal to return.
        d.EndDialog(HostDialogId::kCancel);
    });
    EXPECT_EQ(dialog.DoModal(), static_cast<int32_t>(HostDialogId::kCancel));
    std::vector<XpStringT> warnings;
    for (const auto& e : recorder->Entries()) {
        if (e.kind == kXfKindWarning) {
            warnings.push_back(e.message);
        }
    }
    // Comparing the whole list also rules out a second warning, for instance one about free space
    // on the missing medium.
    EXPECT_EQ(warnings,
              std::vector<XpStringT>{XfGetString(u"Warnings/ExportDCF/DestMediaNotFound")});
}

}  // namespace
