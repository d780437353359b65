// The date stamp's settings dialog offscreen over an owner window that counts its paints: the
// combos filled from the controller, the place against the owner, each change (corner, form,
// colour) reaching the record and repainting the owner once, Cancel putting the record back and
// OK keeping it, a swatch's click choosing like its radio button, and the swatches as ImageMagick
// reads their grabs: the palette colour inside a black frame, with the highlight ring while the
// radio button of the same entry has the focus.
#include "output/gui/DlgDatePrintSettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostControls.h"
#include "output/DatePrintDateTexts.h"
#include "output/gui/DatePrintColorSwatch.h"
#include "output/gui/tests/DatePrintSwatchPixels.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "ui/tests/UiTestSupport.h"

namespace {

// The print preview's place: a window that counts how often it is painted.
class CountingOwner final : public HostWindow {
  public:
    // Counts from the window's creation on, so its absolute value means little; PaintsOf works
    // with the difference between two readings.
    int paints = 0;

  protected:
    void OnPaint(HostCanvas&) override { ++paints; }
};

// The dialog and DatePrintDateTexts both get this one date, so the list's texts can be compared
// word for word.
const XpDateTime kDate(2024, 2, 29, 7, 45, 0);

// Each test gets a fresh owner window, already shown, before its dialog runs. Run opens the dialog
// over that owner, and inside its callback PaintsOf wraps a single action, often a KeyOnCombo, to
// see what the action does to the owner.
class DlgDatePrintSettingsTest : public uitest::DialogTest {
  protected:
    void SetUp() override {
        uitest::DialogTest::SetUp();
        HostCreateParams p;
        p.rect = {100, 80, 900, 680};
        p.style = HostStyle::kOverlapped;
        p.text = u"Preview";
        ASSERT_TRUE(owner_.Create(p));
        driver_.Show(owner_);
    }
    void TearDown() override {
        // The owner goes before the base class ends its part of the fixture, the reverse of the
        // order in SetUp.
        owner_.Destroy();
        uitest::DialogTest::TearDown();
    }

    // Runs the dialog over the record; `look` sees it open and ends it.
    int32_t Run(FfDatePrintSettings& record, const std::function<void(HostDialog&)>& look) {
        // The dialog works on the caller's record itself, not on a result handed back at the end;
        // that is why the callbacks can check the record while the dialog is still open.
        DlgDatePrintSettings dialog(record, kDate, &owner_);
        driver_.WhenModal(DlgDatePrintSettings::kTemplateId, [&](HostDialog& d) {
            // Lets the paints caused by the opening itself happen first, so that they are not
            // charged to the first change in `look`.
            driver_.Pump();
            look(d);
        });
        return dialog.DoModal();
    }
    // The owner's paints that `change` caused, once everything it asked for is done.
    int PaintsOf(const std::function<void()>& change) {
        // Two pumps frame the change: the first drains paints still waiting from earlier steps,
        // the second delivers those the change asked for. With 5 paints before and 6 after, the
        // result is 1.
        driver_.Pump();
        const int before = owner_.paints;
        change();
        driver_.Pump();
        return owner_.paints - before;
    }
    // A key to the focused combo, as the user presses it on a closed list.
    void KeyOnCombo(HostDialog& d, uint32_t id, HostKey key) {
        HostWindow* combo = d.GetDlgItem(id);
        ASSERT_NE(combo, nullptr);
        // The focus must have arrived before the key is sent, because the key is addressed to the
        // dialog and not to the combo. When called within PaintsOf, the focus change falls into
        // the counted span too, so it must not repaint the owner either.
        combo->SetFocus();
        driver_.Pump();
        driver_.Key(d, key);
    }

    CountingOwner owner_;
    OrvTempFolder folder_{"swatch"};
};

TEST_F(DlgDatePrintSettingsTest, TheListsShowTheControllersTextsAndTheDialogStandsByTheOwner) {
    FfDatePrintSettings record;
    // Only the colour is set: blue is the palette's entry 1, so radio button 1 is the one expected
    // to be checked. Form and corner stay at the record's defaults, which the selections 2 and 3
    // below reflect.
    record.charColor = XpColor(0, 0, 255, 255);
    Run(record, [&](HostDialog& d) {
        auto* forms = dynamic_cast<HostComboBox*>(d.GetDlgItem(DlgDatePrintSettings::kIdDateForm));
        auto* corners = dynamic_cast<HostComboBox*>(d.GetDlgItem(DlgDatePrintSettings::kIdCorner));
        ASSERT_NE(forms, nullptr);
        ASSERT_NE(corners, nullptr);
        std::vector<XpStringT> shown;
        for (int i = 0; i < forms->GetCount(); ++i) {
            shown.emplace_back(forms->GetItemText(i).c_str());
        }
        // Compares the whole list, so a missing, additional or reordered form fails as well as a
        // wrong text.
        EXPECT_EQ(shown, DatePrintDateTexts(kDate));
        EXPECT_EQ(forms->GetCurSel(), 2);
        ASSERT_EQ(corners->GetCount(), 4);
        EXPECT_EQ(corners->GetItemText(0), u"Upper left");
        EXPECT_EQ(corners->GetCurSel(), 3);
        for (uint32_t i = 0; i < 4; ++i) {
            auto* radio = dynamic_cast<HostButton*>(
                d.GetDlgItem(DlgDatePrintSettings::kIdFirstColorRadio + i));
            ASSERT_NE(radio, nullptr);
            EXPECT_EQ(radio->GetCheck(), i == 1 ? 1 : 0) << i;
            EXPECT_FALSE(d.GetDlgItem(DlgDatePrintSettings::kIdFirstColorSwatch + i)->IsEnabled());
        }
        const HostRect owner = owner_.GetWindowRect();
        const HostRect own = d.GetWindowRect();
        // The place is relative to the owner's window: 240 to the right of its left edge and 10
        // above its bottom edge. An owner with left 100 and bottom 680 puts the dialog's left at
        // 340 and its bottom at 670.
        EXPECT_EQ(own.left, owner.left + 240);
        EXPECT_EQ(own.bottom, owner.bottom - 10);
        d.EndDialog(HostDialogId::kCancel);
    });
}

TEST_F(DlgDatePrintSettingsTest, EachChangeRepaintsTheOwnerOnceCancelUndoesAndOkKeeps) {
    // `make` performs the change in the open dialog and `made` looks for it in the record. They
    // are kept apart because `made` is asked twice, right after the change and again after OK.
    struct Change {
        const char* what;
        std::function<void(HostDialog&)> make;
        std::function<bool(const FfDatePrintSettings&)> made;
    };
    // The keys move away from the default selections: Home takes the corner from 3 to 0, End takes
    // the form from 2 to the last entry, 4. A key that left the selection where it was would give
    // no change to observe.
    const std::vector<Change> changes = {
        {"corner 0",
         [&](HostDialog& d) { KeyOnCombo(d, DlgDatePrintSettings::kIdCorner, HostKey::Home); },
         [](const FfDatePrintSettings& r) { return r.arrangement == kFfDatePrintUpperLeft; }},
        {"form 4",
         [&](HostDialog& d) { KeyOnCombo(d, DlgDatePrintSettings::kIdDateForm, HostKey::End); },
         [](const FfDatePrintSettings& r) { return r.formatIndex == 4; }},
        {"colour 2",
         [&](HostDialog& d) {
             driver_.Click(*d.GetDlgItem(DlgDatePrintSettings::kIdFirstColorRadio + 2));
         },
         [](const FfDatePrintSettings& r) {
             // Compares the three colour channels only; alpha is left out.
             return r.charColor.GetRed() == 255 && r.charColor.GetGreen() == 255 &&
                    r.charColor.GetBlue() == 255;
         }},
    };
    for (const uint32_t end : {HostDialogId::kCancel, HostDialogId::kOk}) {
        // A new record for each ending, so that the OK round does not start from values the Cancel
        // round has touched.
        FfDatePrintSettings record;
        // No count can be -1, so this value in a failure shows that the callback did not get as
        // far as closing.
        int closing = -1;
        const int32_t result = Run(record, [&](HostDialog& d) {
            for (const Change& c : changes) {
                EXPECT_EQ(PaintsOf([&] { c.make(d); }), 1) << c.what;
                EXPECT_TRUE(c.made(record)) << c.what << " while open";
            }
            // The closing click is counted from within the callback. Only the Cancel branch checks
            // the count, since undoing the changes has to show in the owner too.
            closing = PaintsOf([&] { driver_.Click(*d.GetDlgItem(end)); });
        });
        EXPECT_EQ(result, static_cast<int32_t>(end));
        const FfDatePrintSettings defaults;
        if (end == HostDialogId::kCancel) {
            EXPECT_EQ(closing, 1) << "Cancel repaints the owner";
            EXPECT_EQ(record.arrangement, defaults.arrangement);
            EXPECT_EQ(record.formatIndex, defaults.formatIndex);
            EXPECT_EQ(record.charColor.ToColorRef(), defaults.charColor.ToColorRef());
        } else {
            for (const Change& c : changes) {
                EXPECT_TRUE(c.made(record)) << c.what << " after OK";
            }
        }
    }
}

TEST_F(DlgDatePrintSettingsTest, AClickOnASwatchChoosesItsColourAndChecksItsRadioButton) {
    FfDatePrintSettings record;
    Run(record, [&](HostDialog& d) {
        auto* swatch =
            dynamic_cast<HostButton*>(d.GetDlgItem(DlgDatePrintSettings::kIdFirstColorSwatch + 3));
        ASSERT_NE(swatch, nullptr);
        // Click() is called on the control directly, because the swatches are disabled windows, as
        // the first test checks.
        EXPECT_EQ(PaintsOf([&] { swatch->Click(); }), 1);
        EXPECT_EQ(record.charColor.ToColorRef(), XpColor(255, 255, 0, 255).ToColorRef());
        // Goes through all four buttons, so a previous choice that stayed checked beside the new
        // one is noticed.
        for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(dynamic_cast<HostButton*>(
                          d.GetDlgItem(DlgDatePrintSettings::kIdFirstColorRadio + i))
                          ->GetCheck(),
                      i == 3 ? 1 : 0)
                << i;
        }
        d.EndDialog(HostDialogId::kOk);
    });
}

TEST_F(DlgDatePrintSettingsTest, ASwatchShowsItsColourInAFrameAndTheRingWhileItsRadioHasTheFocus) {
    FfDatePrintSettings record;
    Run(record, [&](HostDialog& d) {
        HostWindow* swatch = d.GetDlgItem(DlgDatePrintSettings::kIdFirstColorSwatch + 1);
        HostWindow* other = d.GetDlgItem(DlgDatePrintSettings::kIdFirstColorSwatch + 2);
        HostWindow* radio = d.GetDlgItem(DlgDatePrintSettings::kIdFirstColorRadio + 1);
        // Makes sure the template's control really is the owner-drawn swatch class before its
        // pixels are judged.
        ASSERT_NE(dynamic_cast<DatePrintColorSwatch*>(swatch), nullptr);
        ASSERT_NE(radio, nullptr);
        const HostRect r = swatch->GetClientRect();
        const std::string ring = OrvColorRefHex(HostSysColors::Get(HostSysColor::Highlight));
        // If the system's highlight were this same blue, ring and fill could not be told apart and
        // the checks below would prove nothing.
        ASSERT_NE(ring, "#0000FF");
        struct Look {
            const char* when;
            bool focused;
        } const looks[] = {{"without the focus", false}, {"with the radio's focus", true}};
        for (const Look& look : looks) {
            if (look.focused) {
                radio->SetFocus();
            } else {
                // The focus is moved away explicitly, so the first look does not depend on which
                // control has it when the dialog opens.
                d.GetDlgItem(DlgDatePrintSettings::kIdCorner)->SetFocus();
            }
            // The focus change must have been painted before the grabs are taken.
            driver_.Pump();
            const std::string shot =
                folder_.Path(std::string("swatch-") + (look.focused ? "1" : "0") + ".png");
            const std::string next =
                folder_.Path(std::string("other-") + (look.focused ? "1" : "0") + ".png");
            ASSERT_TRUE(driver_.GrabToFile(*swatch, shot));
            ASSERT_TRUE(driver_.GrabToFile(*other, next));
            // Right and bottom lie just outside the rectangle, so right - 1 and bottom - 1 name
            // the last pixel. Together with the checks below this reads the layers from outside
            // in: pixel 0 is the frame, pixel 1 the ring or the fill, and from pixel 2 on the
            // fill.
            for (const HostPoint corner : {HostPoint{0, 0}, HostPoint{r.right - 1, r.bottom - 1}}) {
                EXPECT_EQ(OrvPictureHexPixel(shot, corner.x, corner.y), "#000000") << look.when;
            }
            EXPECT_EQ(OrvPictureHexPixel(shot, r.right / 2, r.bottom / 2), "#0000FF") << look.when;
            EXPECT_EQ(OrvPictureHexPixel(shot, 2, 2), "#0000FF") << look.when;
            EXPECT_EQ(OrvPictureHexPixel(shot, 1, 1), look.focused ? ring : "#0000FF") << look.when;
            // Looks at the middle of the right side, so that a ring drawn only around the upper
            // left corner would not pass.
            EXPECT_EQ(OrvPictureHexPixel(shot, r.right - 2, r.bottom / 2),
                      look.focused ? ring : "#0000FF")
                << look.when;
            // The neighbour is the white entry; its pixel 1 must stay white in both looks, as the
            // ring belongs only to the swatch whose own radio button has the focus.
            EXPECT_EQ(OrvPictureHexPixel(next, 1, 1), "#FFFFFF")
                << look.when << ": the other swatch";
        }
        d.EndDialog(HostDialogId::kCancel);
    });
}

}  // namespace
