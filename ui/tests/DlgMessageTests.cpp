// The message dialog on the offscreen platform: which buttons end it and how Esc and the close
// item behave for each button set, the default button, the width of a full row, the answers
// given without a window once the box was ticked (the pressed button, not the first one), the
// wrapping of long messages against the advances that HarfBuzz's hb-shape reports for the same
// font, and a worker's question answered through the bus.
#include "ui/DlgMessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/FfApplication.h"
#include "framework/XfApplication.h"
#include "host/qtdraw/HostFont.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostControls.h"
#include "host/uicore/HostMessageQueue.h"
#include "testing/OrvShell.h"
#include "ui/tests/UiPromptWindow.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using uitest::PromptWindow;
using uitest::Warning;

class DlgMessageTest : public uitest::DialogTest {};

HostWindow& Item(const HostDialog& d, uint32_t id) {
    HostWindow* w = d.GetDlgItem(id);
    EXPECT_NE(w, nullptr) << id;
    return *w;
}

TEST_F(DlgMessageTest, EscAndTheCloseItemFollowTheButtonSet) {
    struct Case {
        int32_t style;
        bool closeEnabled;
        int32_t escAnswer;  // 0: Esc leaves the dialog open
    } const cases[] = {
        {kXfButtonOk, true, kXfButtonOk},
        {kXfButtonOk | kXfButtonCancel, true, kXfButtonCancel},
        {kXfButtonYes | kXfButtonNo, false, 0},
        {kXfButtonYes | kXfButtonNo | kXfButtonExtra1 | kXfButtonExtra2, false, 0},
        {kXfButtonCancel | kXfButtonYes | kXfButtonNo | kXfButtonExtra1, true, kXfButtonCancel},
    };
    for (const Case& c : cases) {
        bool shown = false;
        driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& d) {
            shown = true;
            EXPECT_EQ(d.IsCloseEnabled(), c.closeEnabled) << c.style;
            EXPECT_EQ(d.GetText(), u"Orvanta Browser");
            driver_.Key(d, HostKey::Escape);
            if (c.escAnswer == 0) {
                EXPECT_TRUE(d.IsModal()) << c.style;
                d.EndDialog(-5);
            }
        });
        DlgMessage dialog;
        dialog.SetNotification(Warning(c.style, u"Delete the picture?"));
        EXPECT_EQ(dialog.DoModal(), c.escAnswer != 0 ? c.escAnswer : -5) << c.style;
        EXPECT_TRUE(shown);
    }
}

TEST_F(DlgMessageTest, AButtonEndsWithItsValueOnlyWhenTheStyleOffersIt) {
    struct Case {
        int32_t style;
        uint32_t button;
        int32_t answer;  // 0: nothing happens
    } const cases[] = {
        {0x7F, HostDialogId::kOk, kXfButtonOk},
        {0x7F, HostDialogId::kYes, kXfButtonYes},
        {0x7F, DlgMessage::kIdExtra1, kXfButtonExtra1},
        {0x7F, HostDialogId::kNo, kXfButtonNo},
        {0x7F, DlgMessage::kIdExtra2, kXfButtonExtra2},
        {0x7F, HostDialogId::kAbort, kXfButtonExtra3},
        {0x7F, HostDialogId::kCancel, kXfButtonCancel},
        {kXfButtonYes | kXfButtonNo, HostDialogId::kOk, 0},
        {kXfButtonYes | kXfButtonNo, HostDialogId::kAbort, 0},
    };
    for (const Case& c : cases) {
        driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& d) {
            HostWindow& b = Item(d, c.button);
            EXPECT_EQ(b.IsVisible(), c.answer != 0) << c.button;
            // A hidden button cannot be clicked; its command comes as a posted one would.
            HostMessageQueue::Instance().Post(d.Handle(), HostMsg::kCommand, c.button);
            driver_.Pump();
            if (c.answer == 0) {
                EXPECT_TRUE(d.IsModal());
                d.EndDialog(-5);
            }
        });
        DlgMessage dialog;
        dialog.SetNotification(Warning(c.style, u"Replace the file?"));
        EXPECT_EQ(dialog.DoModal(), c.answer != 0 ? c.answer : -5) << c.button;
    }
}

TEST_F(DlgMessageTest, TheDefaultNumberCountsThePresentButtonsInDisplayOrder) {
    struct Case {
        int32_t style;
        uint32_t focused;
    } const cases[] = {
        {kXfButtonOk | kXfButtonYes | kXfButtonNo | (3 << 24), HostDialogId::kNo},
        {kXfButtonOk | kXfButtonYes | kXfButtonNo, HostDialogId::kOk},  // 0 counts as 1
        {0x3C | (2 << 24), DlgMessage::kIdExtra1},
        {0x3C | (4 << 24), DlgMessage::kIdExtra2},
        {0x1E | (4 << 24), HostDialogId::kCancel},  // Yes, first extra, No, Cancel
    };
    for (const Case& c : cases) {
        driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& d) {
            driver_.Activate(d);
            EXPECT_EQ(HostWindow::GetFocus(), Item(d, c.focused).Handle()) << c.style;
            EXPECT_EQ(d.GetDefaultId(), c.focused);
            driver_.Key(d, HostKey::Return);
        });
        DlgMessage dialog;
        dialog.SetNotification(Warning(c.style, u"Go on?"));
        const int32_t answer = dialog.DoModal();
        EXPECT_NE(answer, -1) << c.style;
    }
}

TEST_F(DlgMessageTest, TheRowOfSevenButtonsSetsTheWidthAndIsCentred) {
    driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& d) {
        const int32_t width = d.GetClientRect().Width();
        EXPECT_GE(width, 7 * 79 - 4 + 32);
        const uint32_t order[] = {1, 6, 1140, 7, 1246, 3, 2};
        const int32_t first = (width - (7 * 79 - 4)) / 2;
        for (int i = 0; i < 7; ++i) {
            const HostRect r = Item(d, order[i]).GetWindowRect();
            const HostPoint at = d.ScreenToClient({r.left, r.top});
            EXPECT_EQ(at.x, first + 79 * i) << order[i];
            EXPECT_EQ(r.Width(), 75);
        }
        d.EndDialog(0);
    });
    DlgMessage dialog;
    dialog.SetNotification(Warning(0x7F, u"Seven answers."));
    EXPECT_EQ(dialog.DoModal(), 0);
}

TEST_F(DlgMessageTest, ASilencedQuestionAnswersWithoutAWindow) {
    struct Case {
        int32_t style;
        uint32_t stored;
        int32_t answer;
    } const cases[] = {
        // The value 1 that a plain "set" leaves: the first offered of OK, Yes, extras, No, abort.
        {kXfButtonYes | kXfButtonNo, 1, kXfButtonYes},
        {kXfButtonCancel | kXfButtonNo, 1, kXfButtonNo},
        {kXfButtonCancel, 1, kXfButtonCancel},
        // The pressed button, while the question offers it.
        {kXfButtonYes | kXfButtonNo, kXfButtonNo, kXfButtonNo},
        {kXfButtonOk | kXfButtonCancel, kXfButtonCancel, kXfButtonCancel},
        {kXfButtonYes | kXfButtonNo, kXfButtonCancel, kXfButtonYes},
    };
    for (const Case& c : cases) {
        auto prompt = Warning(c.style, u"Print now?");
        prompt->SetCheckFlagName(u"PrintConfirm");
        prompt->SetCheckFlagValue(c.stored);
        DlgMessage dialog;  // the driver fails any dialog that shows
        dialog.SetNotification(prompt);
        EXPECT_EQ(dialog.DoModal(), c.answer) << c.style << " " << c.stored;
        EXPECT_FALSE(dialog.IsCreated());
    }
}

TEST_F(DlgMessageTest, TickingTheBoxRemembersThePressedButton) {
    auto prompt = Warning(kXfButtonYes | kXfButtonNo, u"Delete the picture?");
    prompt->SetCheckFlagName(u"DeleteConfirm");
    prompt->SetCheckText(u"Do not ask again");
    driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& d) {
        auto& check = dynamic_cast<HostButton&>(Item(d, DlgMessage::kIdCheck));
        EXPECT_TRUE(check.IsVisible());
        EXPECT_EQ(check.GetText(), u"Do not ask again");
        driver_.Click(check);
        EXPECT_EQ(check.GetCheck(), 1);
        driver_.Click(Item(d, HostDialogId::kNo));
    });
    DlgMessage first;
    first.SetNotification(prompt);
    EXPECT_EQ(first.DoModal(), kXfButtonNo);
    EXPECT_EQ(prompt->GetCheckFlagValue(), static_cast<uint32_t>(kXfButtonNo));

    // The next question of the name: No again, without a window.
    auto again = Warning(kXfButtonYes | kXfButtonNo, u"Delete the next picture?");
    again->SetCheckFlagName(u"DeleteConfirm");
    DlgMessage second;
    second.SetNotification(again);
    EXPECT_EQ(second.DoModal(), kXfButtonNo);

    // The stored value read from the user hive with the sqlite3 shell.
    const std::string key = OrvRegistryKeyIdSql(uitest::kProgramKey + "/CheckFlags");
    EXPECT_EQ(OrvSqliteShell(app_.UserHive(), "SELECT hex(data) FROM value WHERE key = " + key +
                                                  " AND name = 'DeleteConfirm'"),
              "08000000\n");
}

TEST_F(DlgMessageTest, WithoutCheckTextTheBoxGoesAndTheDialogShrinks) {
    int32_t heightWith = 0;
    int32_t heightWithout = 0;
    for (bool withText : {true, false}) {
        driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& d) {
            (withText ? heightWith : heightWithout) = d.GetClientRect().Height();
            EXPECT_EQ(Item(d, DlgMessage::kIdCheck).IsVisible(), withText);
            d.EndDialog(0);
        });
        auto prompt = Warning(kXfButtonOk, u"");
        if (withText) {
            prompt->SetCheckText(u"Do not show this again");
        }
        DlgMessage dialog;
        dialog.SetNotification(prompt);
        EXPECT_EQ(dialog.DoModal(), 0);
    }
    // The template's box is 16 pixels high.
    EXPECT_EQ(heightWith - heightWithout, 16);
}

// ---- wrapping, against HarfBuzz's advances for the dialog's font

// The advance of each character of an ASCII text in DejaVu Sans at `pixels`, without kerning,
// as hb-shape gives them.
std::vector<int> HbAdvances(const std::string& text, int pixels) {
    const std::string json = OrvRunTool("hb-shape --font-size=" + std::to_string(pixels) +
                                        " --features=-kern --output-format=json --no-glyph-names "
                                        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf " +
                                        OrvShellQuote(text));
    std::vector<int> advances;
    size_t at = 0;
    while ((at = json.find("\"ax\":", at)) != std::string::npos) {
        at += 5;
        advances.push_back(std::stoi(json.substr(at)));
    }
    return advances;
}

// The cut the wrapping rule makes by the outside widths: after the last separator whose prefix
// is wider than half the maximum and narrower than the maximum.
size_t ExpectedCut(const std::string& text, const std::vector<int>& advances, int maxWidth) {
    size_t cut = 0;
    int width = 0;
    for (size_t p = 0; p < text.size(); ++p) {
        if ((text[p] == ' ' || text[p] == '/') && width > maxWidth / 2 && width < maxWidth) {
            cut = p + 1;
        }
        width += advances[p];
    }
    return cut;
}

TEST_F(DlgMessageTest, LongLinesBreakAtTheLastSeparatorPastHalfTheWidth) {
    const HostFont font = HostFonts::Stock(HostStockFont::Gui);
    ASSERT_EQ(font.ResolvedFace(), u"DejaVu Sans");
    const int pixels = font.PixelSize();
    const HostTextMeasure measure = [&](std::u16string_view s) { return font.TextWidth(s); };
    const std::string sentence =
        "The registered folder could not be read because the memory card that holds it was "
        "taken out of the reader while the pictures were being copied to the computer";
    const std::string path =
        "/media/user/CARD/DCIM/100CANON/EVENTS/2026/december/holiday-trip-to-the-mountains/"
        "second-week/raw-and-jpeg/IMG_0001.JPG";
    for (const std::string& text : {sentence, path}) {
        const std::vector<int> advances = HbAdvances(text, pixels);
        ASSERT_EQ(advances.size(), text.size());
        int total = 0;
        for (int a : advances) {
            total += a;
        }
        const std::u16string wide(text.begin(), text.end());
        // The font measures what HarfBuzz does, so the wrapping sees the outside widths.
        EXPECT_EQ(font.TextWidth(wide), total);
        ASSERT_GT(total, DlgMessage::kMaxTextWidth);
        const size_t cut = ExpectedCut(text, advances, DlgMessage::kMaxTextWidth);
        ASSERT_GT(cut, 0u);
        const XpStringT wrapped = DlgMessage::WrapLine(wide, DlgMessage::kMaxTextWidth, measure);
        const std::u16string_view result = wrapped.GetView();
        ASSERT_GT(result.size(), cut);
        EXPECT_EQ(result.substr(0, cut), std::u16string_view(wide).substr(0, cut)) << text;
        EXPECT_EQ(result[cut], u'\n') << text;
        EXPECT_EQ(result.find(u'\n'), cut);
    }
}

TEST_F(DlgMessageTest, WrappingKeepsLineBreaksAndCutsTextWithoutSeparators) {
    // Ten pixels a character: a line of at most 70 characters.
    const HostTextMeasure tenEach = [](std::u16string_view s) {
        return static_cast<int32_t>(s.size()) * 10;
    };
    const std::u16string solid(100, u'x');
    struct Case {
        std::u16string text;
        std::u16string wrapped;
    } const cases[] = {
        {u"short", u"short"},
        // No separator: cut where the prefix first exceeds the width (71 characters).
        {solid, solid.substr(0, 71) + u"\n" + solid.substr(71)},
        // A separator at 30 characters is not past half the width; one at 40 is.
        {std::u16string(30, u'a') + u" " + std::u16string(9, u'b') + u" " +
             std::u16string(60, u'c'),
         std::u16string(30, u'a') + u" " + std::u16string(9, u'b') + u" \n" +
             std::u16string(60, u'c')},
        // Each line of an explicit break is wrapped on its own.
        {u"first\n" + solid, u"first\n" + solid.substr(0, 71) + u"\n" + solid.substr(71)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            DlgMessage::WrapText(XpStringT(std::u16string_view(c.text)), 700, tenEach).GetView(),
            c.wrapped);
    }
}

TEST_F(DlgMessageTest, TheMessageAreaIsAtLeast200AndAtMost700PixelsWide) {
    const std::u16string longText(400, u'w');
    for (const std::u16string& text : {std::u16string(), longText}) {
        driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& d) {
            const int32_t width = d.GetDlgItem(DlgMessage::kIdMessage)->GetClientRect().Width();
            if (text.empty()) {
                EXPECT_EQ(width, DlgMessage::kMinTextWidth);
            } else {
                EXPECT_LE(width, DlgMessage::kMaxTextWidth + 20);
                EXPECT_GT(width, DlgMessage::kMaxTextWidth / 2);
                EXPECT_NE(d.GetItemText(DlgMessage::kIdMessage).find(u'\n'), std::u16string::npos);
            }
            d.EndDialog(0);
        });
        DlgMessage dialog;
        dialog.SetNotification(Warning(kXfButtonOk, XpStringT(std::u16string_view(text))));
        EXPECT_EQ(dialog.DoModal(), 0);
    }
}

// ---- a worker's question through the bus

TEST_F(DlgMessageTest, AWorkersQuestionIsAnsweredWithThePressedButton) {
    PromptWindow window;
    ASSERT_TRUE(window.CreateTop({0, 0, 400, 300}, u"prompts"));
    XfApplication* app = XfGetApplication();
    app->SetCallbacks(&PromptWindow::Notify, nullptr, &window);

    // From a worker thread, which waits without pumping.
    driver_.WhenModal(DlgMessage::kTemplateId,
                      [&](HostDialog& d) { driver_.Click(Item(d, HostDialogId::kYes)); });
    std::atomic<int32_t> answer{-1};
    std::thread worker([&] {
        auto question = Warning(kXfButtonYes | kXfButtonNo, u"Overwrite the file?");
        XfPostNotification(question);
        if (question->WaitForAnswer(30) == kXpOk) {
            answer = question->GetAnswer();
        }
    });
    const bool answered = driver_.PumpUntil([&] { return answer.load() != -1; }, 30000);
    worker.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answer.load(), kXfButtonYes);

    // From the UI thread, which serves its own question while it waits.
    driver_.WhenModal(DlgMessage::kTemplateId,
                      [&](HostDialog& d) { driver_.Click(Item(d, HostDialogId::kNo)); });
    auto own = Warning(kXfButtonYes | kXfButtonNo, u"Stop the import?");
    XfPostNotification(own);
    EXPECT_EQ(own->WaitForAnswer(-1), kXpOk);
    EXPECT_EQ(own->GetAnswer(), kXfButtonNo);
    EXPECT_EQ(driver_.PendingModalAnswers(), 0u);
    app->SetCallbacks(nullptr, nullptr, nullptr);
}

}  // namespace
