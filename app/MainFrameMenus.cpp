// The main frame's menus completed at run time: the movie-interval items and the importer
// modules' settings items added once to the menu bar's menu, and every popup the frame opens
// adjusted as it is about to show: items of programs that are not installed removed, the
// section headers made owner-drawn, the external programs of the lists inserted again (once:
// the previous copies go first).
#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ExtProgramLauncher.h"
#include "app/MainFrame.h"
#include "app/TrevaneToolBarPullDownButton.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/SfExtProgramList.h"
#include "framework/SfImporterModule.h"
#include "framework/SfImporterModuleManager.h"
#include "framework/SfMenuUtilities.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostFont.h"
#include "host/qtdraw/HostTextLayout.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostIcon.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/HostResourceIds.h"
#include "host/uicore/HostResourceLibrary.h"

namespace {

// These three strings are format patterns that IntervalText fills with a single integer.
constexpr uint32_t kStringSeconds = 10033;
constexpr uint32_t kStringMinutes = 10034;
constexpr uint32_t kStringParts = 10035;
// Importer settings items count upwards from this id, one for each module.
constexpr uint32_t kFirstImporterSettings = 42001;
// Compared with bits 16 to 23 of an interval value; IntervalText words every other kind as a
// number of parts.
constexpr uint32_t kKindSeconds = 2;
// The first and last command of the program lists' run-time items.
constexpr auto kFirstProgram = static_cast<uint32_t>(ExtProgramLauncher::kFirstMainCommand);
// Both ends of the range are inclusive. OnInitMenuPopup removes the commands in it before
// inserting the lists again, and IsProgramItem picks the owner-drawn items by it.
constexpr auto kLastProgram = static_cast<uint32_t>(ExtProgramLauncher::kLastFourthCommand);

// Without an application object the result is empty, so callers need no null check of their own.
std::u16string ResourceString(uint32_t id) {
    const HostApplication* application = HostApplication::Instance();
    return application != nullptr ? application->Resources().String(id) : std::u16string();
}

// Any position may be passed, also -1 or one past the end: the range test comes before At() and
// such a position counts as no separator.
bool IsSeparator(const HostMenu& menu, int position) {
    return position >= 0 && position < menu.Count() &&
           menu.At(position).kind == HostMenuItemKind::Separator;
}

}  // namespace

// The value packs the kind in bits 16 to 23 and the number in the low 16 bits. 0x2001E is kind 2
// with 30, worded as 30 seconds; 0x2012C is kind 2 with 300, worded as 5 minutes; 0x40005 has
// another kind and is worded as 5 parts.
std::u16string MainFrame::IntervalText(uint32_t value) {
    const uint32_t kind = (value >> 16) & 0xFF;
    const auto number = static_cast<int32_t>(value & 0xFFFF);
    XpStringT text;
    if (kind == kKindSeconds) {
        // The division drops the remainder, so a value such as 90 seconds would read as 1 minute;
        // the table in BuildIntervalMenu holds only whole minutes from 60 on.
        const bool minutes = number >= 60;
        text.Format(XpStringT(ResourceString(minutes ? kStringMinutes : kStringSeconds)).GetCStr(),
                    minutes ? number / 60 : number);
    } else {
        text.Format(XpStringT(ResourceString(kStringParts)).GetCStr(), number);
    }
    return std::u16string(text.GetView());
}

// Appends without looking for items added earlier, so a second call on the same menu would double
// them. A menu without the by-scene command is left as it is.
void MainFrame::BuildIntervalMenu(HostMenu& menu) {
    static constexpr std::pair<uint32_t, uint32_t> kIntervals[] = {
        {kCmdMoviesEvery5Seconds, 0x20005},  {kCmdMoviesEvery10Seconds, 0x2000A},
        {kCmdMoviesEvery30Seconds, 0x2001E}, {kCmdMoviesEveryMinute, 0x2003C},
        {kCmdMoviesEvery5Minutes, 0x2012C},  {kCmdMoviesIn5Parts, 0x40005},
        {kCmdMoviesIn10Parts, 0x4000A},      {kCmdMoviesIn20Parts, 0x40014},
    };
    HostMenu* movies = SfGetMenuContainingId(menu, kCmdMoviesByScene, true);
    if (movies == nullptr) {
        return;
    }
    for (const auto& [id, value] : kIntervals) {
        HostMenuItem item = HostMenuItem::Command(id, IntervalText(value));
        item.radio = true;
        movies->Append(std::move(item));
    }
}

// Needs the menu bar and the importer manager to exist already; otherwise it does nothing. Like
// BuildIntervalMenu it only appends, so it has to run once per menu.
void MainFrame::BuildImporterSettingsMenu() {
    FfApplication* app = FfGetApplication();
    if (menuBar == nullptr || app == nullptr || app->GetImporterModuleManager() == nullptr) {
        return;
    }
    HostMenu* holder = SfGetMenuContainingId(menuBar->GetMenu(), kCmdImportDestination, true);
    if (holder == nullptr) {
        return;
    }
    // The id carries nothing but the module's place in GetModulesWithSettings(): the first gets
    // 42001, the third 42003. Changing that order changes which module an id means.
    uint32_t id = kFirstImporterSettings;
    for (const SfImporterModulePtr& module :
         app->GetImporterModuleManager()->GetModulesWithSettings()) {
        holder->Append(HostMenuItem::Command(id++, module->GetSettingsMenuText().GetView()));
    }
}

// The order matters: unavailable items go first, then the program copies of the last opening, then
// the current programs are inserted, and the base class sees the finished menu. Since the same
// menu can open many times, each step must also give the right result on a menu it has already
// changed.
void MainFrame::OnInitMenuPopup(HostMenu& menu, int index, bool systemMenu) {
    // The tool bars' drop-down menus (data bit 0) are shown as they were made.
    if (systemMenu || (menu.Data() & 1) != 0) {
        HostFrameWindow::OnInitMenuPopup(menu, index, systemMenu);
        return;
    }
    FfApplication* app = FfGetApplication();
    FfConfiguration* configuration = app != nullptr ? app->GetConfiguration() : nullptr;
    if (announcerPath.IsEmpty()) {
        (void)SfRemoveMenuItemById(menu, kCmdAnnouncements);
    }
    // The text is copied before the item becomes owner-drawn, because OnMeasureMenuItem and
    // OnDrawMenuItem take it from menuTexts by id. At most 255 characters are kept.
    for (const uint32_t header : {kCmdCalendarYears, kCmdCalendarMonths}) {
        if (HostMenuItem* item = menu.Find(header)) {
            menuTexts[header] = item->text.substr(0, 255);
            item->ownerDraw = true;
        }
    }
    // A missing application counts as a missing analyzer. The separators are tidied only when the
    // analysis item really was in this popup, so other popups keep theirs.
    if (app == nullptr || !app->IsContentAnalyzerInstalled()) {
        (void)SfRemovePopupContainingId(menu, kCmdMoviesByScene);
        if (SfRemoveMenuItemById(menu, kCmdAnalyseContents)) {
            SfRemoveRedundantSeparators(menu, false);
        }
    }
    // With no configuration these items stay; only an explicit setting to hide the browser
    // controller removes them.
    if (configuration != nullptr && !configuration->IsShowBrowserController()) {
        (void)SfRemoveMenuItemById(menu, kCmdSelectGroups);
        (void)SfRemoveMenuItemById(menu, kCmdInvertInGroups);
        (void)SfRemovePopupContainingId(menu, kCmdGroupByDay);
        (void)SfRemovePopupContainingId(menu, kCmdFolderGroupByName);
    }
    (void)SfRemoveMenuItemById(menu, kCmdExportWithExporter);
    if (app == nullptr || app->GetImporterModuleManager() == nullptr ||
        !app->GetImporterModuleManager()->IsHddAccessorInstalled()) {
        (void)SfRemoveMenuItemById(menu, kCmdExportToDevice);
    }
    // The conditions run left to right: the tool bar popup is removed first, and only then is
    // position 0 tested. A separator is dropped only when that removal happened and a separator
    // now heads the menu.
    if (configuration != nullptr && !configuration->IsEnableEditToolbars() &&
        SfRemovePopupContainingId(menu, kCmdLockToolBars) && IsSeparator(menu, 0)) {
        menu.Remove(0);
    }

    // The previous copies of the programs go, with the separators above the registration item.
    bool registerSeen = false;
    // Walking from the end keeps the positions still to be visited valid after a removal, and it
    // meets the registration item before what stands above it. For example A, separator, program,
    // separator, registration, separator, B becomes A, registration, separator, B: the last
    // separator was passed before registerSeen was set and stays.
    for (int i = menu.Count() - 1; i >= 0; --i) {
        const HostMenuItem& item = menu.At(i);
        if (item.kind == HostMenuItemKind::Command && item.id >= kFirstProgram &&
            item.id <= kLastProgram) {
            menu.Remove(i);
        } else if (item.kind == HostMenuItemKind::Command && item.id == kCmdRegisterProgram) {
            registerSeen = true;
        } else if (registerSeen && item.kind == HostMenuItemKind::Separator) {
            menu.Remove(i);
        }
    }

    SfExtProgramList* programs = ExtProgramLauncher::Programs();
    if (programs != nullptr && !programs->GetEntries().empty()) {
        // A popup with the export command gets every main-list program. One that has only the
        // pane's export command gets just the entries marked Multiple.
        int anchor = menu.PositionOf(kCmdExportToCameraMedia);
        const bool multipleOnly = anchor < 0;
        if (multipleOnly) {
            anchor = menu.PositionOf(kCmdExportPaneToCameraMedia);
        }
        if (anchor >= 0) {
            // The programs go behind the first separator after the anchor, so items directly below
            // the anchor stay grouped with it.
            int separator = -1;
            for (int i = anchor + 1; i < menu.Count(); ++i) {
                if (IsSeparator(menu, i)) {
                    separator = i;
                    break;
                }
            }
            // The programs need a separator on each side when other items follow. From export,
            // separator, X the second one is added and the programs go between the two. At the
            // next opening their removal leaves the two separators side by side, which the test
            // recognises, so no third one is added.
            if (separator < 0) {
                menu.Append(HostMenuItem::Separator());
                separator = menu.Count() - 1;
            } else if (separator + 1 < menu.Count() && !IsSeparator(menu, separator + 1)) {
                menu.Insert(separator + 1, HostMenuItem::Separator());
            }
            // The position advances with each insertion, which keeps the programs in list order.
            int at = separator + 1;
            for (const SfExtProgramEntry& entry : programs->GetEntries()) {
                if (!multipleOnly || entry.Multiple) {
                    menu.Insert(at++, HostMenuItem::Command(static_cast<uint32_t>(entry.CommandId),
                                                            entry.Description.GetView()));
                }
            }
        }
    }
    if (programs != nullptr && registerSeen) {
        // The position is looked up only now, since the main-list insertion above may have moved
        // the registration item. It exists, because registerSeen was set when the loop met it.
        int at = menu.PositionOf(kCmdRegisterProgram);
        for (const SfExtProgramEntry& entry : programs->GetSecondList()) {
            HostMenuItem item = HostMenuItem::Command(static_cast<uint32_t>(entry.CommandId),
                                                      entry.Description.GetView());
            // These items show only an icon: OnDrawMenuItem looks the id up in this same second
            // list and draws no text.
            item.ownerDraw = true;
            menu.Insert(at++, std::move(item));
        }
        // After the loop the position is again that of the registration item, so the separator
        // lands directly above it, even when the second list is empty. The removal loop takes it
        // away at the next opening.
        menu.Insert(at, HostMenuItem::Separator());
    }
    if (HostMenu* holder = SfGetMenuContainingId(menu, kCmdExportToCameraMedia, true);
        holder != nullptr && programs != nullptr) {
        for (const SfExtProgramEntry& entry : programs->GetFifthList()) {
            const auto id = static_cast<uint32_t>(entry.CommandId);
            // These entries are guarded by a lookup instead of being removed and inserted again:
            // an id the menu already finds is skipped.
            if (menu.Find(id) == nullptr) {
                holder->Append(HostMenuItem::Command(id, entry.Description.GetView()));
            }
        }
    }
    // Called last so that the base class works on the final set of items.
    HostFrameWindow::OnInitMenuPopup(menu, index, systemMenu);
}

namespace {

// The main-list programs with one of the install-setting names, in the order of the names.
std::vector<const SfExtProgramEntry*> ProgramsNamed(std::initializer_list<const char16_t*> names) {
    // The result holds addresses of the list's own entries, not copies. Use them at once and do
    // not keep them across a change of the program list.
    std::vector<const SfExtProgramEntry*> found;
    SfExtProgramList* programs = ExtProgramLauncher::Programs();
    if (programs == nullptr) {
        return found;
    }
    // The names form the outer loop, so their order decides the result, not the order of the
    // program list. Several programs with the same name are all taken.
    for (const char16_t* name : names) {
        for (const SfExtProgramEntry& entry : programs->GetEntries()) {
            if (entry.InstallSettingName == XpStringT(name)) {
                found.push_back(&entry);
            }
        }
    }
    return found;
}

}  // namespace

// Takes over a menu that may already hold leading items and appends the programs behind them. The
// button is attached even when there are no programs; the result only tells whether there were
// some.
bool MainFrame::AttachProgramsPullDown(TrevaneToolBar& bar, uint32_t command,
                                       std::unique_ptr<HostMenu> menu,
                                       const std::vector<const SfExtProgramEntry*>& entries) {
    for (const SfExtProgramEntry* entry : entries) {
        menu->Append(HostMenuItem::Command(static_cast<uint32_t>(entry->CommandId),
                                           entry->Description.GetView()));
    }
    auto button = std::make_unique<TrevaneToolBarPullDownButton>(this);
    button->SetMenu(std::move(menu), false);
    // The button's image: its square of the main tool bar's strip at its visible place.
    const int index = std::max(bar.GetVisibleButtonIndex(command), 0);
    button->SetImageFromResource(kBitmapMainToolBar, XpRect{32 * index, 0, 32 * index + 32, 32},
                                 true);
    bar.AttachPullDownButton(command, std::move(button));
    return !entries.empty();
}

bool MainFrame::AttachTrimmingPullDown(TrevaneToolBar& bar) {
    auto menu = std::make_unique<HostMenu>();
    if (menuBar != nullptr) {
        // The open item borrows its text from the menu bar, so the drop-down lacks it while no
        // menu bar exists. It does not count towards the result, which depends on the programs
        // alone.
        if (const HostMenuItem* open = menuBar->GetMenu().Find(kCmdOpen)) {
            menu->Append(HostMenuItem::Command(kCmdOpen, open->text));
        }
    }
    return AttachProgramsPullDown(bar, kCmdTrimmingPullDown, std::move(menu),
                                  ProgramsNamed({u"VideoTrimming"}));
}

bool MainFrame::AttachDiscPullDown(TrevaneToolBar& bar) {
    return AttachProgramsPullDown(bar, kCmdDiscPullDown, std::make_unique<HostMenu>(),
                                  ProgramsNamed({u"AVCHDAuthor", u"DVDAuthor", u"DataDiscMaker"}));
}

// ---- the owner-drawn items ----

namespace {

// 0x00BBGGRR: the header's upper line (red 0x9D, green 0x9D, blue 0xA1) and the greys of the
// section headers.
constexpr XpColorRef kHeaderTopLine = 0xA19D9D;
constexpr XpColorRef kHeaderBottomLine = 0x9F9F9F;
constexpr XpColorRef kHeaderTop = 0xFFFFFF;
constexpr XpColorRef kHeaderBottom = 0xD2D2D2;

bool IsProgramItem(uint32_t id) {
    return id >= kFirstProgram && id <= kLastProgram;
}

bool IsHeader(uint32_t id) {
    return id == kCmdCalendarYears || id == kCmdCalendarMonths;
}

}  // namespace

// The pointer refers to the icon stored in menuIcons. Icons added for other ids leave it valid,
// but the next call for the same id erases it, so use it before asking again.
const HostIcon* MainFrame::GetMenuIcon(const SfExtProgramEntry& entry) {
    const auto id = static_cast<uint32_t>(entry.CommandId);
    // The old icon must go first: emplace keeps an existing element, so the new icon would
    // otherwise be discarded. It also leaves no outdated icon behind when none can be made now.
    menuIcons.erase(id);
    // The entry's own icon beside its program, else the icon the desktop gives the program.
    HostIcon icon = entry.IconPath.IsEmpty() ? HostIcon() : HostIcon::FromFile(entry.IconPath);
    // Reached both when the entry names no icon file and when that file gave no icon.
    if (icon.IsNull()) {
        icon = HostIcon::ForFile(entry.ProgramPath);
    }
    if (icon.IsNull()) {
        return nullptr;
    }
    return &menuIcons.emplace(id, std::move(icon)).first->second;
}

void MainFrame::OnMeasureMenuItem(const HostMenuItem& item, HostSize& size) {
    if (IsProgramItem(item.id)) {
        // No room for text is needed, as only the icon is drawn. A small icon 16 high gives an
        // item 19 high.
        size = {6, HostMetrics::Get(HostMetric::SmallIconHeight) + 3};
        return;
    }
    if (IsHeader(item.id)) {
        const auto text = menuTexts.find(item.id);
        const int width = text != menuTexts.end()
                              ? HostFonts::Stock(HostStockFont::Menu).TextWidth(text->second)
                              : 0;
        // The text width less the check mark column plus 6, but at least 70: a text of 120 with a
        // column of 15 gives 111. The months header is 3 higher than the years header because
        // OnDrawMenuItem gives it an extra line at the top.
        size = {std::max(70, width - HostMetrics::Get(HostMetric::MenuCheckWidth) + 6),
                item.id == kCmdCalendarYears ? 26 : 29};
        return;
    }
    HostFrameWindow::OnMeasureMenuItem(item, size);
}

void MainFrame::OnDrawMenuItem(HostCanvas& canvas, const HostMenuItem& item, const HostRect& rect,
                               uint32_t state) {
    if (IsProgramItem(item.id)) {
        SfExtProgramList* programs = ExtProgramLauncher::Programs();
        if (programs == nullptr) {
            return;
        }
        // Only second-list programs are made owner-drawn by OnInitMenuPopup, so only that list is
        // searched; an id not found there is left undrawn.
        for (const SfExtProgramEntry& entry : programs->GetSecondList()) {
            if (static_cast<uint32_t>(entry.CommandId) != item.id) {
                continue;
            }
            const HostIcon* icon = GetMenuIcon(entry);
            const int w = HostMetrics::Get(HostMetric::SmallIconWidth);
            const int h = HostMetrics::Get(HostMetric::SmallIconHeight);
            XpPixmapBgraHeap pixels;
            // Without an icon, or when it cannot be converted, the item stays blank.
            if (icon != nullptr && icon->ToPixmap(HostSize{w, h}, &pixels)) {
                // Centres the icon, shifted slightly to the right: with a right edge of 40 and an
                // icon 16 wide, x is 13. An item 19 high and an icon 16 high put y 1 below the
                // top.
                const int x = (rect.right - w - 2) / 2 + 2;
                const int y = rect.top + (rect.Height() - h) / 2;
                canvas.DrawPixmap(XpPoint{x, y}, pixels, XpRect{0, 0, w, h}, 255);
            }
            return;
        }
        return;
    }
    if (IsHeader(item.id)) {
        // A working copy that shrinks as the lines are drawn, so that gradient and text fill only
        // what is left. For a months header from 0 to 29 the lines lie at 3 and 24 and the
        // gradient runs from 4 to 24.
        XpRect r{rect.left, rect.top, rect.right, rect.bottom};
        if (item.id == kCmdCalendarMonths) {
            canvas.Line({r.left, r.top + 3}, {r.right, r.top + 3}, kHeaderTopLine);
            r.top += 4;
        }
        canvas.Line({r.left, r.bottom - 5}, {r.right, r.bottom - 5}, kHeaderBottomLine);
        r.bottom -= 5;
        // The gradient has to come before the text, which is drawn with a transparent background
        // over it.
        canvas.FillGradientV(r, kHeaderTop, kHeaderBottom);
        const auto text = menuTexts.find(item.id);
        // A header whose text was never stored still gets its lines and gradient.
        if (text != menuTexts.end()) {
            canvas.SelectFont(HostFonts::Stock(HostStockFont::Menu));
            canvas.SetBackMode(HostBackMode::Transparent);
            // When the state asks for no accelerators, the underline of the prefixed letter is
            // suppressed while the prefix character itself is still not shown.
            const uint32_t hide =
                (state & HostOwnerDraw::kNoAccel) != 0 ? HostTextFlags::kHidePrefix : 0;
            (void)canvas.DrawText(text->second, XpRect{r.left + 3, r.top + 1, r.right, r.bottom},
                                  HostTextFlags::kSingleLine | HostTextFlags::kVCenter | hide);
        }
        return;
    }
    HostFrameWindow::OnDrawMenuItem(canvas, item, rect, state);
}
