// The About box's two information dialogs: the supported file types in the common strings' words
// (read back with xmllint from the installed table), and the licence page shown from memory in a
// view laid out in the dialog, with no file left behind, and an empty dialog when the page's
// assembler throws; the importer choice with three modules registered in a machine hive written
// by the sqlite3 shell, its remembered choice in the user hive and its picture against
// ImageMagick's flattening.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/SfSuiteEnvironment.h"
#include "framework/XfRegistryKeys.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostListBox.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostKeys.h"
#include "imaging/XpFormatCheckerContent.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvMachineHive.h"
#include "testing/OrvPlist.h"
#include "testing/OrvShell.h"
#include "ui/DlgImportImages.h"
#include "ui/DlgLicenseInfo.h"
#include "ui/DlgPictureInfo.h"
#include "ui/HtmlCtrl.h"
#include "ui/tests/UiTestSupport.h"

namespace {

// Turns the UTF-16 view into UTF-8 through the program's own string class, so that dialog texts
// can be compared with the tools' output and printed when a test fails.
std::string U8(std::u16string_view text) {
    return XpToUtf8(XpStringT(text));
}

// The texts the installed common strings give the codes, in order, each once (xmllint).
std::vector<std::string> InstalledTexts(const std::string& table,
                                        const std::vector<XpFileType>& codes) {
    std::vector<std::string> texts;
    for (const XpFileType code : codes) {
        // The query finds the key of the version dialog, takes the first dict after it, and in
        // that the string following the key whose text is the code in decimal. XPath's string() of
        // no match is empty, so a code without an entry gives an empty text and not an error.
        const std::string text = OrvRunTool(
            "xmllint --xpath \"string(/plist/dict/key[.='FileTypeForVersionDialog']"
            "/following-sibling::dict[1]/key[.='" +
            std::to_string(static_cast<int>(code)) + "']/following-sibling::string[1])\" " +
            OrvShellQuote(table));
        // The linear search keeps the order of first appearance, which a set would lose; the
        // caller compares the order too.
        if (!text.empty() && std::find(texts.begin(), texts.end(), text) == texts.end()) {
            texts.push_back(text);
        }
    }
    return texts;
}

// The application with its string tables, the common one too.
class DlgInformationTest : public uitest::DialogTest {
  protected:
    DlgInformationTest() : DialogTest({"Strings.xml", "CommonStrings.xml"}) {}
};

TEST_F(DlgInformationTest, TheFileTypesAreTheCommonStringsTextsOfTheSupportedTypesEachOnce) {
    // The suite's shared folder holds no movie plug-in here: the still kinds alone.
    std::vector<XpFileType> codes;
    XpFormatCheckerGetSupportedTypes(&codes, SfGetSharedFolder());
    for (const XpFileType code : codes) {
        EXPECT_EQ(code & kXpFileTypeFamilyMovie, 0u) << code;
    }
    const std::vector<std::string> expected =
        InstalledTexts(app_.ProgramFolder() + "/CommonStrings.xml", codes);
    // Guards the test itself: if no text were shared, a dialog that lists every code without
    // merging would pass as well.
    ASSERT_LT(expected.size(), codes.size());  // the JPEG kinds share a text
    DlgPictureInfo dialog;
    std::vector<std::string> listed;
    // The answer is registered before DoModal, because DoModal does not return until the handler
    // has ended the dialog. The handler copies the texts out while the list still exists.
    driver_.WhenModal(DlgPictureInfo::kTemplateId, [&](HostDialog& d) {
        auto* list = dynamic_cast<HostListBox*>(d.GetDlgItem(DlgPictureInfo::kIdList));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->GetCount(); ++i) {
            listed.push_back(U8(list->GetText(i)));
        }
        d.EndDialog(HostDialogId::kOk);
    });
    (void)dialog.DoModal();
    // Comparing whole vectors checks the texts, their order and the absence of repeats at once.
    EXPECT_EQ(listed, expected);
}

TEST_F(DlgInformationTest, TheLicencePageIsShownFromMemoryLaidOutAndLeavesNoFile) {
    const std::string license = app_.ProgramFolder() + "/license";
    std::filesystem::create_directories(license);
    std::ofstream(license + "/license.html") << "<html><body>Installed page</body></html>";
    // The stamp is written after the installed page, so the search by modification time at the end
    // leaves that page out and finds just what the dialogs might have written.
    const std::string stamp = app_.Root() + "/stamp";
    std::ofstream(stamp) << "";
    // A temporary folder of this test's own, so that no other test's files are counted.
    const std::string temporary = app_.Root() + "/tmp";
    std::filesystem::create_directories(temporary);
    // The value is copied into a string at once, since the setenv that follows may invalidate the
    // pointer getenv returned.
    const std::string sharedTemporary =
        std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", temporary.c_str(), 1);
    // With true the assembled page must appear; with false the installed one must, even though the
    // assembler has filled in its page.
    const struct {
        bool assembled;
        const char* shown;
    } cases[] = {{true, "Notice of the JPEG library"}, {false, "Installed page"}};
    for (const auto& c : cases) {
        // The page is written in both rounds, so the returned value is the one difference between
        // them. A dialog that looked at the page's text instead would fail the second round.
        DlgLicenseInfo dialog(nullptr, [&](XpStringT* page) {
            *page = XpStringT(
                u"<html><body><table><tr><td>Notice of the JPEG "
                u"library</td></tr></table></body></html>");
            return c.assembled;
        });
        std::string text;
        // Filled in while the dialog is open and checked after DoModal, when its windows can no
        // longer be asked.
        HostRect client, view, ok, grip;
        HostMinMaxInfo limits;
        driver_.WhenModal(DlgLicenseInfo::kTemplateId, [&](HostDialog& d) {
            // The dialog gets a new rectangle and the queue is pumped before anything is measured,
            // so the rectangles below describe the layout after the move.
            d.Move({100, 100, 700, 560});
            driver_.Pump();
            ASSERT_NE(dialog.GetView(), nullptr);
            text = U8(dialog.GetView()->GetDocumentText());
            client = d.GetClientRect();
            // Window rectangles are in screen coordinates and the client rectangle is not. The
            // corner is converted and the size added back: a window of 570 by 380 whose corner
            // maps to (15, 20) becomes {15, 20, 585, 400}.
            const auto inClient = [&](HostWindow* w) {
                const HostRect r = w->GetWindowRect();
                const HostPoint p = d.ScreenToClient({r.left, r.top});
                return HostRect{p.x, p.y, p.x + r.Width(), p.y + r.Height()};
            };
            view = inClient(dialog.GetView());
            ok = inClient(d.GetDlgItem(HostDialogId::kOk));
            grip = inClient(d.GetDlgItem(DlgLicenseInfo::kIdGrip));
            d.EndDialog(HostDialogId::kOk);
        });
        (void)dialog.DoModal();
        EXPECT_NE(text.find(c.shown), std::string::npos);
        EXPECT_EQ(ok.bottom, client.bottom - 10);
        // One pixel is allowed for integer halves: a button 75 wide in a client area of 600 may
        // lie from 262 to 337, whose middle is 299 against 300.
        EXPECT_LE(std::abs((ok.left + ok.right) / 2 - client.Width() / 2), 1);
        EXPECT_EQ(view.left, 15);
        EXPECT_EQ(view.right, client.right - 15);
        EXPECT_EQ(view.top, 20);
        // The view's lower edge hangs on the button, not on the dialog, so the view takes the
        // height left between the top margin and the gap above OK.
        EXPECT_EQ(view.bottom, ok.top - 20);
        EXPECT_EQ(grip.right, client.right);
        EXPECT_EQ(grip.bottom, client.bottom);
    }
    // No page was written: nothing in the temporary folder, no HTML file beside the program.
    EXPECT_EQ(OrvRunTool("find " + OrvShellQuote(temporary) + " -type f"), "");
    // The pattern takes .htm as well as .html. Files older than the stamp do not count.
    EXPECT_EQ(OrvRunTool("find " + OrvShellQuote(app_.Root()) + " -type f -name '*.htm*' -newer " +
                         OrvShellQuote(stamp)),
              "");
    ::setenv("TMPDIR", sharedTemporary.c_str(), 1);
}

TEST_F(DlgInformationTest, AnAssemblerThatThrowsLeavesTheLicenceDialogEmpty) {
    // The installed page is there, but a failed filling does not fall back to it.
    const std::string license = app_.ProgramFolder() + "/license";
    std::filesystem::create_directories(license);
    std::ofstream(license + "/license.html") << "<html><body>Installed page</body></html>";
    // The two exceptions have no common base below std::exception, so a handler for just one of
    // them would let the other out of the dialog.
    const std::function<void()> throws[] = {
        [] { throw std::bad_alloc(); },
        [] { throw std::runtime_error("no notices"); },
    };
    for (const std::function<void()>& thrower : throws) {
        // The page is half written when the exception comes, so the test also shows that the
        // partial text is not displayed. The return is never reached; it gives the lambda its bool
        // result.
        DlgLicenseInfo dialog(nullptr, [&](XpStringT* page) {
            *page = XpStringT(u"<p>half a page</p>");
            thrower();
            return true;
        });
        // Tells a dialog that opened without a view from one that never opened, which would leave
        // both flags false.
        bool opened = false;
        bool empty = false;
        driver_.WhenModal(DlgLicenseInfo::kTemplateId, [&](HostDialog& d) {
            opened = true;
            empty = dialog.GetView() == nullptr;
            d.EndDialog(HostDialogId::kOk);
        });
        // The value passed to EndDialog comes back, so the exception neither left DoModal nor kept
        // the dialog from running.
        EXPECT_EQ(dialog.DoModal(), static_cast<intptr_t>(HostDialogId::kOk));
        EXPECT_TRUE(opened);
        EXPECT_TRUE(empty);
    }
}

// Three importers, one without a picture; the picture of the first a PNG with alpha written as
// a 32-bit bitmap by ImageMagick.
class DlgImportImagesTest : public HostUiTest {
  protected:
    // The string table, the importers' files and their registry entries are all written before
    // Create, so the application starts with them in place.
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        OrvMachineHive hive(app_.MachineHive());
        Module(hive, "Alpha", "Camera import", "From cameras", true);
        Module(hive, "Beta", "Card import", "From memory cards", false);
        Module(hive, "Gamma", "Disc import", "From discs", false);
        ASSERT_NE(app_.Create(), nullptr);
    }
    void TearDown() override {
        app_.Destroy();
        HostUiTest::TearDown();
    }
    // Builds one importer as the dialog finds it: a folder with an executable and a string table,
    // and the registry entries that lead there. In the table 301 is the name listed, 302 the
    // comment and 400 the picture's file name.
    void Module(OrvMachineHive& hive, const std::string& key, const std::string& name,
                const std::string& comment, bool picture) {
        const std::string folder = app_.Root() + "/importers/" + key;
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/" + key) << "#!/bin/sh\n";
        chmod((folder + "/" + key).c_str(), 0755);
        // For Beta this ends as {'301': 'Card import', '302': 'From memory cards'}. The brace is
        // closed last so that the picture entry can be added, and the texts are not escaped, so
        // they must hold no single quote.
        std::string literal = "{'301': '" + name + "', '302': '" + comment + "'";
        if (picture) {
            // A half-transparent circle of radius 12 around (20, 15) on a clear ground gives
            // pixels that are clear and pixels that are mixed. The bmp4 format keeps the alpha
            // channel, and the word ok is printed only if both conversions succeeded.
            ASSERT_EQ(
                OrvRunTool("convert -size 40x30 xc:none -fill 'rgba(220,40,40,0.5)' -draw "
                           "'circle 20,15 20,3' " +
                           OrvShellQuote(folder + "/pic.png") + " && convert " +
                           OrvShellQuote(folder + "/pic.png") + " -define bmp:format=bmp4 BMP:" +
                           OrvShellQuote(folder + "/pic.bmp") + " && echo ok"),
                "ok");
            // The PNG is kept as the reference for the expected pixels, while the module's table
            // names the bitmap.
            picture_ = folder + "/pic.png";
            literal += ", '400': 'pic.bmp'";
        }
        literal += "}";
        ASSERT_TRUE(OrvWritePlist(folder + "/" + key + "Loc.xml", literal));
        // The registry leads there in two steps: CurrentVersion under the module's key names the
        // subkey, here 1.0, that holds the folder and the executable's name.
        const std::string base = "Software\\Kivo Corporation\\Orvanta\\Importer\\" + key;
        hive.String(base, "CurrentVersion", "1.0");
        hive.String(base + "\\1.0", "InstalledLocation", folder);
        hive.String(base + "\\1.0", "ExeName", key);
    }
    void Remember(const std::string& key) {
        const XfRegistryKeyPtr settings{XfOpenRegistryKeyForWrite(u"Settings")};
        ASSERT_TRUE(settings);
        ASSERT_EQ(settings->SetString(DlgImportImages::kLastSelected, XpFromUtf8(key)), kXpOk);
    }
    // A missing value and a missing key give different texts, neither of them a module's key, so a
    // failed comparison tells which of the two was absent.
    std::string Remembered() {
        const XfRegistryKeyPtr settings{XfOpenRegistryKeyForRead(u"Settings")};
        return settings ? XpToUtf8(settings->GetString(DlgImportImages::kLastSelected,
                                                       XpStringT(u"(none)")))
                        : "(no key)";
    }
    // The dialog's list, selection and comment as `look` leaves them, ended by `button`.
    struct Seen {
        std::vector<std::string> names;
        // Stays -1 if the handler never ran, which no valid list index equals.
        int selected = -1;
        std::string comment;
    };
    // The names and the selection are read before `look` runs and the comment after it. So
    // `selected` is what the dialog opened with, while `comment` follows any change `look` made.
    Seen Run(DlgImportImages& dialog, const std::function<void(HostDialog&)>& look,
             uint32_t button) {
        Seen seen;
        driver_.WhenModal(DlgImportImages::kTemplateId, [&](HostDialog& d) {
            auto* list = dynamic_cast<HostComboBox*>(d.GetDlgItem(DlgImportImages::kIdList));
            for (int i = 0; i < list->GetCount(); ++i) {
                seen.names.push_back(U8(list->GetItemText(i)));
            }
            seen.selected = list->GetCurSel();
            look(d);
            seen.comment = U8(d.GetItemText(DlgImportImages::kIdComment));
            // The button is clicked rather than the dialog ended directly, so that the dialog's
            // own handling of OK or Cancel runs, including the saving of the choice.
            dynamic_cast<HostButton*>(d.GetDlgItem(button))->Click();
        });
        (void)dialog.DoModal();
        return seen;
    }

    FfTestApplication app_;
    HostTestDriver driver_;
    std::string picture_;
};

TEST_F(DlgImportImagesTest, TheRememberedModuleIsPreselectedAndOkRemembersTheChoice) {
    const struct {
        const char* remembered;
        // The list follows the order Alpha, Beta, Gamma, so Beta is index 1; a key that matches no
        // module falls back to the first entry.
        int selected;
    } cases[] = {{"Beta", 1}, {"Unknown", 0}};
    for (const auto& c : cases) {
        Remember(c.remembered);
        DlgImportImages dialog;
        const Seen seen = Run(
            dialog, [](HostDialog&) {}, HostDialogId::kCancel);
        EXPECT_EQ(seen.names,
                  (std::vector<std::string>{"Camera import", "Card import", "Disc import"}));
        EXPECT_EQ(seen.selected, c.selected) << c.remembered;
        EXPECT_EQ(Remembered(), c.remembered);  // Cancel wrote nothing
    }
    // A choice made in the list, then OK: the module's key name is kept in the user hive.
    DlgImportImages dialog;
    // The loop left "Unknown" remembered, so this dialog opens on index 0 and two steps down reach
    // index 2, Gamma.
    const Seen seen = Run(
        dialog,
        [&](HostDialog& d) {
            // The user moves down the list to the third module.
            auto* list = dynamic_cast<HostComboBox*>(d.GetDlgItem(DlgImportImages::kIdList));
            driver_.Key(*list, HostKey::Down);
            driver_.Key(*list, HostKey::Down);
        },
        HostDialogId::kOk);
    EXPECT_EQ(seen.comment, "From discs");
    // The chosen importer can still be asked for after the dialog has closed.
    ASSERT_TRUE(dialog.GetSelectedImporter());
    EXPECT_EQ(XpToUtf8(dialog.GetSelectedImporter()->GetKeyName()), "Gamma");
    EXPECT_EQ(Remembered(), "Gamma");
    // Exactly one row shows that saving replaced the earlier value instead of adding another. The
    // name is spelled out here, so a changed constant in the dialog would be noticed.
    EXPECT_EQ(OrvSqliteShell(app_.UserHive(),
                             "SELECT count(*) FROM value WHERE name = "
                             "'SelectImporter_LastSelectedImporter';"),
              "1\n");
}

TEST_F(DlgImportImagesTest, ThePictureIsFlattenedOnTheFaceColourAsImageMagickDoesAndAfterAChange) {
    // Alpha is the one module with a picture, so it must be the entry the dialog opens on.
    Remember("Alpha");
    for (const bool paletteChange : {false, true}) {
        DlgImportImages dialog;
        const XpPixmapBase* shown = nullptr;
        std::string comment;
        XpColorRef face = 0;
        bool noPictureForBeta = false;
        (void)Run(
            dialog,
            [&](HostDialog& d) {
                if (paletteChange) {
                    // The colour is pinned before the broadcast, so that the dialog finds the new
                    // value when it reacts. Red is in the low byte: 0x336699 becomes
                    // rgb(153,102,51) below.
                    HostSysColors::Pin(HostSysColor::ButtonFace, 0x00336699);
                    d.BroadcastSettingChange();
                }
                // Read after the possible change, so the expected picture is made with the colour
                // now in force.
                face = HostSysColors::Get(HostSysColor::ButtonFace);
                shown = dialog.GetShownPicture();
                ASSERT_NE(shown, nullptr);
                const std::string background = "rgb(" + std::to_string(face & 0xFF) + "," +
                                               std::to_string((face >> 8) & 0xFF) + "," +
                                               std::to_string((face >> 16) & 0xFF) + ")";
                // The output is raw red, green and blue bytes printed as decimals without offsets.
                // Without -v, od would replace repeated rows by an asterisk, and the number
                // reading below would stop there.
                const std::string expected =
                    OrvRunTool("convert " + OrvShellQuote(picture_) + " -background '" +
                               background + "' -flatten -depth 8 rgb:- | od -An -v -tu1");
                std::vector<int> bytes;
                std::istringstream in(expected);
                for (int v = 0; in >> v;) {
                    bytes.push_back(v);
                }
                // The loops index this vector without further checks, so its size, 3600 values,
                // must be certain first.
                ASSERT_EQ(bytes.size(), 40u * 30u * 3u);
                int worst = 0;
                for (int y = 0; y < 30; ++y) {
                    const uint8_t* row = shown->GetPlane(0)->Row(y);
                    for (int x = 0; x < 40; ++x) {
                        for (int ch = 0; ch < 3; ++ch) {
                            // The plane's rows hold blue, green, red and the tool's output red,
                            // green, blue, hence 2 - ch. For the second pixel of the first row,
                            // channel 0 compares row[3] with bytes[5].
                            const int want = bytes[(y * 40 + x) * 3 + (2 - ch)];
                            worst = std::max(worst, std::abs(row[3 * x + ch] - want));
                        }
                    }
                }
                // A difference of one allows for rounding in the blend: red 220 at half opacity
                // over 153 is about 186.5, which may end as 186 or 187. The largest difference is
                // checked once instead of every channel.
                EXPECT_LE(worst, 1) << "palette change " << paletteChange;
                // A module without picture shows its comment and none.
                auto* list = dynamic_cast<HostComboBox*>(d.GetDlgItem(DlgImportImages::kIdList));
                driver_.Key(*list, HostKey::Down);
                comment = U8(d.GetItemText(DlgImportImages::kIdComment));
                noPictureForBeta = dialog.GetShownPicture() == nullptr;
            },
            HostDialogId::kCancel);
        EXPECT_TRUE(noPictureForBeta);
        EXPECT_EQ(comment, "From memory cards");
        // The pinned colour is held outside the dialog, so it is released here before it can reach
        // another test.
        HostSysColors::UnpinAll();
    }
}

}  // namespace
