/*
 * Turns the dates of contents, or ready month counts, into a tree of year rows with month rows
 * beneath, then keeps counts, folds and selection current. BuildTree reduces its input to sorted
 * month keys and makes the nodes from them; the buttons also go into layer 4, so a row leaving the
 * tree must leave that layer too. Each button's command parameter carries its period, which
 * SelectYearMonth and RemoveContents read back. Methods that touch the tree call one another with
 * the style's lock held, so the lock has to admit its holder again. Folding only changes flags;
 * PostArrange asks for new positions.
 */
#include "browser/view/BbUIStyleTimeNavigator.h"

#include <algorithm>
#include <map>
#include <vector>

#include "browser/core/BbUrl.h"
#include "browser/view/BbBadgeManager.h"
#include "browser/view/BbUIView.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "platform/XpSingleLock.h"

namespace {

constexpr int32_t kFirstYear = 1900;
constexpr int32_t kLastYear = 2100;
constexpr int32_t kMinimumMaxMonthCount = 500;

// Packs a period so that integer order is date order: the year from bit 16 up, the month in bits 8
// to 15, and 1 in the low byte. May 2024 gives (2024 << 16) + (5 << 8) + 1 = 132646145.
int32_t MonthKey(int32_t year, int32_t month) {
    return (year << 16) | (month << 8) | 1;
}

// Serves both kinds of row, since MakeYearButton and MakeMonthButton put the year in the same
// bits.
int32_t YearOf(const BbUIObject& button) {
    return button.GetCommandParam() >> 16;
}

// A year button decodes to month 1, the same as January of that year, so callers tell the two
// kinds apart by their level in the tree and not by this value.
int32_t MonthOf(const BbUIObject& button) {
    return (button.GetCommandParam() >> 8) & 0xFF;
}

// The cast is unchecked. It holds for the root and the year nodes, whose children come from
// MakeNode. The index must be below the child count, and the returned pointer is borrowed from the
// composite.
BbUIObjectTreeNode* NodeAt(const BbUIObjectComposite& composite, uint32_t index) {
    return static_cast<BbUIObjectTreeNode*>(composite.GetChildVector()[index].get());
}

// The count of a year or month button.
int32_t CountOf(const BbUIObject& button) {
    if (const auto* year = dynamic_cast<const BbUIObjectButtonYear*>(&button)) {
        return year->GetCount();
    }
    if (const auto* month = dynamic_cast<const BbUIObjectButtonMonth*>(&button)) {
        return month->GetCount();
    }
    return 0;
}

void SetCountOf(BbUIObject& button, int32_t count) {
    if (auto* year = dynamic_cast<BbUIObjectButtonYear*>(&button)) {
        year->SetCount(count);
    } else if (auto* month = dynamic_cast<BbUIObjectButtonMonth*>(&button)) {
        month->SetCount(count);
    }
}

// The text of "Strings/YearString", looked up once.
const XpStringT& YearFormat() {
    static const XpStringT format = XfGetString(XpStringT(u"Strings/YearString"));
    return format;
}

}  // namespace

BbUIStyleTimeNavigator::BbUIStyleTimeNavigator(Clock clock) : arranger_(this) {
    SetArranger(&arranger_);
    const XpDateTime now = clock != nullptr ? clock() : XpDateTime::GetCurrentTime();
    int year = 0;
    int month = 0;
    // When the time cannot be split into parts, both members keep their initial 0.
    if (now.GetParts(&year, &month, nullptr, nullptr, nullptr, nullptr)) {
        currentYear_ = year;
        currentMonth_ = month;
    }
}

BbUIStyleTimeNavigator::~BbUIStyleTimeNavigator() = default;

XpSharedPtr<XpPixmapBase> BbUIStyleTimeNavigator::Badge(uint32_t index) const {
    BbBadgeManager* badges = GetDrawResources().badges;
    return badges != nullptr ? badges->GetBadge(index) : XpSharedPtr<XpPixmapBase>();
}

// FindObjectForLocation reads this text back by position: the style type at 0, the year at 2, the
// month at 3. It rejects text without exactly eight values, so the field count and order must
// change in both places together.
XpStringT BbUIStyleTimeNavigator::MakeViewData(int32_t arrangeType, int32_t year, int32_t month) {
    XpStringT text;
    text.Format(u"%d/%d/%d/%d/%d/%d/%d/%d", BbUIStyleType::kCalendar, arrangeType, year, month, 1,
                0, 0, 0);
    return text;
}

XpStringT BbUIStyleTimeNavigator::MakeCalendarLocation(int32_t arrangeType, int32_t year,
                                                       int32_t month) {
    XpStringT location(u"hxdb:///Calendar/");
    BbUrlSetQueryValue(location, XpStringT(u"viewdata"), MakeViewData(arrangeType, year, month));
    return location;
}

XpSharedPtr<BbUIObjectButtonYear> BbUIStyleTimeNavigator::MakeYearButton(int32_t year) const {
    auto button = XpMakeShared<BbUIObjectButtonYear>();
    button->SetLocation(MakeCalendarLocation(BbUIArrangeType::kCalendarYear, year, 1));
    XpStringT label;
    label.Format(YearFormat().GetCStr(), year);
    button->SetLabel(label);
    button->SetFlagsWord(BbUIFlag::kMouseTarget | BbUIFlag::kCommandButton |
                         BbUIFlag::kDoubleClickCommand);
    // 0x101 is month 1 in bits 8 to 15 plus the low 1, so the parameter equals MonthKey(year, 1);
    // for 2024 it is 132645121.
    button->SetCommand(kBbUICommandYear, (year << 16) + 0x101);
    button->SetImage(Badge(BbBadgeManager::kTreeButtonYear));
    return button;
}

XpSharedPtr<BbUIObjectButtonMonth> BbUIStyleTimeNavigator::MakeMonthButton(int32_t year,
                                                                           int32_t month) const {
    auto button = XpMakeShared<BbUIObjectButtonMonth>();
    button->SetLocation(MakeCalendarLocation(BbUIArrangeType::kCalendarMonth, year, month));
    button->SetLabel(XpDateTime::GetMonthName(month, false));
    button->SetFlagsWord(BbUIFlag::kMouseTarget | BbUIFlag::kCommandButton);
    // Reaches the value of MonthKey in two shifts: for May 2024, 2024 * 256 + 5 = 518149, then
    // 518149 * 256 + 1 = 132646145.
    button->SetCommand(kBbUICommandMonth, (((year << 8) + month) << 8) + 1);
    button->SetImage(Badge(BbBadgeManager::kTreeButtonMonth));
    return button;
}

// The button may be null, as it is for the root. Code that walks the rows tests for a button
// before decoding its parameter.
XpSharedPtr<BbUIObjectTreeNode> BbUIStyleTimeNavigator::MakeNode(
    const XpSharedPtr<BbUIObject>& button) const {
    auto node = XpMakeShared<BbUIObjectTreeNode>();
    node->SetButton(button);
    node->SetExpandButton(XpMakeShared<BbUIObjectButtonTreeNodeExpand>(
        node, Badge(BbBadgeManager::kTreeCollapse), Badge(BbBadgeManager::kTreeExpand)));
    return node;
}

void BbUIStyleTimeNavigator::BuildTree(const XpSharedPtr<BbContentsVector>& contents) {
    XpSingleLock lock(&GetLock());
    if (IsReady()) {
        Reset();
    }
    const FfApplication* app = FfGetApplication();
    const FfConfiguration* configuration = app != nullptr ? app->GetConfiguration() : nullptr;
    // Without an application or configuration the threshold is 0.
    const int32_t threshold =
        configuration != nullptr ? configuration->GetVisibleContentsRanking() : 0;

    auto layer0 = XpMakeShared<BbUIObjectComposite>();
    auto layer1 = XpMakeShared<BbUIObjectComposite>();
    // The root is a row without a button. Its arrow is hidden and it starts expanded, so the years
    // appear as the top level and the user has no arrow to fold them all away.
    root_ = MakeNode(XpSharedPtr<BbUIObject>());
    root_->GetExpandButton()->SetShown(false);
    root_->GetExpandButton()->SetExpanded(true);
    layer0->AddChild(layer1);
    layer0->AddChild(root_);
    auto layer4 = XpMakeShared<BbUIObjectComposite>();

    // Years are counted under the plain year, months under their key (always above 9999).
    std::vector<int32_t> keys;
    std::map<int32_t, int32_t> counts;
    // Ready counts win over the contents passed in, which are then not looked at. The flag is
    // dropped here, so one call of SetFirstPageCounts serves one tree.
    if (fromCounts_) {
        // The counts are of the rows the ranking shows, 1900 to 2100.
        firstPageCounts_.VisitMonths([&](int32_t year, int32_t month, int32_t count) {
            const int32_t key = MonthKey(year, month);
            keys.push_back(key);
            counts[year] += count;
            counts[key] += count;
        });
        fromCounts_ = false;  // the trees after it count their contents
        firstPageCounts_.Clear();
    } else if (contents) {
        keys.reserve(contents->size());
        for (const XpSharedPtr<BbContents>& item : *contents) {
            int year = 0;
            int month = 0;
            // Null items and items whose date cannot be split are left out of both the rows and
            // the counts.
            if (!item || !item->GetOriginalDateTime().GetParts(&year, &month, nullptr, nullptr,
                                                               nullptr, nullptr)) {
                continue;
            }
            // The year range and the ranking are tested before anything is counted, so a year's
            // count is the sum of its months' counts.
            if (year < kFirstYear || year > kLastYear ||
                static_cast<int32_t>(item->GetRanking()) < threshold) {
                continue;
            }
            const int32_t key = MonthKey(year, month);
            keys.push_back(key);
            ++counts[year];
            ++counts[key];
        }
    }
    // With nothing to show, the tree still gets one year and one month row for the current period,
    // both with count 0 because the map yields 0 for a key it has not seen.
    if (keys.empty()) {
        keys.push_back(MonthKey(currentYear_, currentMonth_));
    }
    // Each item added its own key, so three pictures of May 2024 left three equal keys; one
    // remains after this. The order also puts the months of a year side by side, which the loop
    // below needs to make just one node per year.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    // The maximum never falls below 500: a busiest month of 120 gives 500, one of 800 gives 800.
    // Only month counts take part, not the larger year totals.
    maxMonthCount_ = kMinimumMaxMonthCount;
    for (const int32_t key : keys) {
        maxMonthCount_ = std::max(maxMonthCount_, counts[key]);
    }

    XpSharedPtr<BbUIObjectTreeNode> yearNode;
    // No key decodes to year -1, so the first key opens a year node before a month is added to it.
    int32_t previousYear = -1;
    for (const int32_t key : keys) {
        const int32_t year = key >> 16;
        const int32_t month = (key >> 8) & 0xFF;
        if (year != previousYear) {
            auto button = MakeYearButton(year);
            button->SetCount(counts[year]);
            yearNode = MakeNode(button);
            root_->AddChild(yearNode);
            layer4->AddChild(button);
            previousYear = year;
        }
        auto button = MakeMonthButton(year, month);
        button->SetCount(counts[key]);
        yearNode->AddChild(MakeNode(button));
        layer4->AddChild(button);
    }

    // Layer 2 draws on visibleYears_, which starts empty and is filled by UpdateVisible.
    auto layer2 = XpMakeShared<BbUIObjectComposite>();
    auto layer3 = XpMakeShared<BbUIObjectComposite>();
    visibleYears_ = XpMakeShared<BbUIObjectComposite>();
    layer2->AddChild(layer3);
    layer2->AddChild(visibleYears_);
    SetLayer(0, layer0);
    SetLayer(1, layer1);
    SetLayer(2, layer2);
    SetLayer(3, layer3);
    SetLayer(4, layer4);
    // Set last, once all five layers are in place, because callers that ask IsReady go on to use
    // them.
    SetReady(true);
}

void BbUIStyleTimeNavigator::SetFirstPageCounts(const BbUICalendarCounts* counts) {
    XpSingleLock lock(&GetLock());
    // The counts are copied, so the caller's object need not outlive the call. Null both empties
    // the copy and turns the next build back to the contents.
    firstPageCounts_ = counts != nullptr ? *counts : BbUICalendarCounts();
    fromCounts_ = counts != nullptr;
}

void BbUIStyleTimeNavigator::Reset() {
    XpSingleLock lock(&GetLock());
    root_ = XpSharedPtr<BbUIObjectTreeNode>();
    visibleYears_ = XpSharedPtr<BbUIObjectComposite>();
    BbUIStyle::Reset();
}

// The type is ignored, as this style has a single arrangement. Returning false makes
// BbUIView::SetArrangeType stop before it rewrites the browser's location with this style's empty
// view state.
bool BbUIStyleTimeNavigator::SetArrangeType(int32_t) {
    XpSingleLock lock(&GetLock());
    arrangeRequested_.store(false);
    arranger_.Prepare(false);
    return false;
}

XpSharedPtr<BbUIObjectTreeNode> BbUIStyleTimeNavigator::GetRootNode() const {
    XpSingleLock lock(&GetLock());
    return root_;
}

XpSharedPtr<BbUIObjectComposite> BbUIStyleTimeNavigator::GetVisibleYears() const {
    XpSingleLock lock(&GetLock());
    return visibleYears_;
}

void BbUIStyleTimeNavigator::UpdateVisible() {
    XpSingleLock lock(&GetLock());
    const XpRect view = GetViewRect();
    // The area starts at 0, 0 and takes only its size from the view rectangle, so rows are tested
    // in coordinates relative to the view.
    const XpRect area(0, 0, view.GetWidth(), view.GetHeight());
    CollectVisible(area);
    if (!visibleYears_ || !root_) {
        return;
    }
    visibleYears_->RemoveAll();
    for (const XpSharedPtr<BbUIObject>& year : root_->GetChildVector()) {
        XpRect meet;
        // A year counts as visible when it is not fully transparent and its rectangle meets the
        // area. The nodes are shared with the root, not copied.
        if (year->GetOpacity() > 0 && meet.Intersect(year->GetRect(), area)) {
            visibleYears_->AddChild(year);
        }
    }
}

void BbUIStyleTimeNavigator::PostArrange() {
    // Raised before the post, so whoever handles the request already finds it set; SetArrangeType
    // lowers it again.
    arrangeRequested_.store(true);
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        XpSharedPtr<XfDocument>(GetBrowser()), XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)),
        kBbUIRequestArrangeType,
        XpSharedPtr<XfObject>(XpMakeShared<XfData<BbUIUpdateArrangerData>>(
            BbUIUpdateArrangerData{BbUIArrangeType::kTimeNavigator, false})),
        false, true)));
}

bool BbUIStyleTimeNavigator::OnNotification(int32_t id, XpSharedPtr<XfObject> object,
                                            XpSharedPtr<XfObject> data) {
    if (id != kBbUICommandExpand) {
        return false;
    }
    XpSingleLock lock(&GetLock());
    // The year rows, then the months of each year: a depth-first search finds them in that order,
    // since a month's button is never a year's.
    bool isArrow = false;
    const XpSharedPtr<BbUIObjectButtonTreeNodeExpand> found =
        root_ ? BbUIFindExpandButton(*root_, BbUISenderAddress(object), isArrow)
              : XpSharedPtr<BbUIObjectButtonTreeNodeExpand>();
    if (found) {
        const auto value = XpDynamicPointerCast<XfData<bool>>(data);
        // A bool sent with the command sets the state outright. When the arrow itself was the
        // sender, or no bool came along, the state is flipped instead.
        found->SetExpanded(!isArrow && value ? value->value : !found->IsExpanded());
    }
    // Asked for even when no row matched. The false result leaves the command unhandled for
    // BbUIView::OnNotify.
    PostArrange();
    return false;
}

XpSharedPtr<BbUIObjectButton> BbUIStyleTimeNavigator::SelectYearMonth(int32_t year, int32_t month) {
    XpSingleLock lock(&GetLock());
    XpSharedPtr<BbUIObjectButton> selected;
    XpSharedPtr<BbUIObjectButton> previous;
    if (!root_) {
        return selected;
    }
    // Applies the wanted state to one row and returns whether it is the match. A row's old state
    // is read before it is overwritten, since that is the only record of the earlier selection.
    const auto take = [&](const XpSharedPtr<BbUIObject>& object, bool select) {
        auto button = XpDynamicPointerCast<BbUIObjectButton>(object);
        if (!button) {
            return false;
        }
        if (button->IsSelected()) {
            previous = button;
        }
        button->SetSelected(select);
        if (select) {
            selected = button;
        }
        return select;
    };
    for (uint32_t y = 0; y < root_->GetChildCount(); ++y) {
        BbUIObjectTreeNode* yearNode = NodeAt(*root_, y);
        const XpSharedPtr<BbUIObject>& yearButton = yearNode->GetButton();
        // Month 0 stands for the year itself: 2024 with 0 selects the year row, 2024 with 5 passes
        // over it and matches the May row below.
        take(yearButton, yearButton && YearOf(*yearButton) == year && month == 0);
        for (uint32_t m = 0; m < yearNode->GetChildCount(); ++m) {
            const XpSharedPtr<BbUIObject>& monthButton = NodeAt(*yearNode, m)->GetButton();
            const bool match =
                monthButton && YearOf(*monthButton) == year && MonthOf(*monthButton) == month;
            if (!take(monthButton, match)) {
                continue;
            }
            const XpSharedPtr<BbUIObjectButtonTreeNodeExpand>& expand = yearNode->GetExpandButton();
            // A match inside a folded year would not be seen, so the year is unfolded. A new
            // arrangement is requested only while the browser's second view is showing a time
            // navigator.
            if (expand && !expand->IsExpanded()) {
                expand->SetExpanded(true);
                const XpSharedPtr<IBbUIBrowser> browser = GetBrowser();
                const XpSharedPtr<BbUIView> second =
                    browser ? browser->GetSecondView() : XpSharedPtr<BbUIView>();
                if (second && second->GetStyleType() == BbUIStyleType::kTimeNavigator) {
                    PostArrange();
                }
            }
        }
    }
    // The walk has cleared all rows by now; without this, a period that has no row would leave the
    // navigator with no selection.
    if (!selected && previous) {
        previous->SetSelected(true);
    }
    return selected;
}

// More than a lookup: the row that is found is also selected and its year unfolded. The returned
// pointer is borrowed from the tree and null when the location is not a calendar's.
BbUIObject* BbUIStyleTimeNavigator::FindObjectForLocation(const XpStringT& location) {
    std::vector<int32_t> values;
    if (!ParseViewState(BbUrlGetQueryValue(location, XpStringT(u"viewdata")), values) ||
        values.size() != 8 || values[0] != BbUIStyleType::kCalendar) {
        return nullptr;
    }
    int32_t month = values[3];
    const XpSharedPtr<IBbUIBrowser> browser = GetBrowser();
    // In the year arrangement the location still carries a month, so it is replaced by 0 to pick
    // the year row.
    if (browser && browser->GetArrangeType() == BbUIArrangeType::kCalendarYear) {
        month = 0;
    }
    return SelectYearMonth(values[2], month).get();
}

bool BbUIStyleTimeNavigator::RemoveContents(XpSharedPtr<BbContents> contents) {
    XpSingleLock lock(&GetLock());
    int year = 0;
    int month = 0;
    if (!contents || !root_ ||
        !contents->GetOriginalDateTime().GetParts(&year, &month, nullptr, nullptr, nullptr,
                                                  nullptr)) {
        return false;
    }
    const XpSharedPtr<BbUIObjectComposite> layer4 = GetLayer4();
    // Lowers the count as a side effect, so it stands last in the conditions that use it;
    // otherwise rows of other periods would lose one as well.
    const auto countDown = [](BbUIObject& button) {
        const int32_t count = CountOf(button) - 1;
        SetCountOf(button, count);
        return count <= 0;
    };
    // Empty nodes are collected first and removed after the walk, because removing a child while
    // counting up the index would skip its neighbour. Empty years stay in the root until their
    // months have been handled.
    std::vector<XpSharedPtr<BbUIObject>> emptyYears;
    for (uint32_t y = 0; y < root_->GetChildCount(); ++y) {
        BbUIObjectTreeNode* yearNode = NodeAt(*root_, y);
        const XpSharedPtr<BbUIObject>& yearButton = yearNode->GetButton();
        if (yearButton && YearOf(*yearButton) == year && countDown(*yearButton)) {
            emptyYears.push_back(root_->GetChildVector()[y]);
        }
    }
    bool removed = !emptyYears.empty();
    for (uint32_t y = 0; y < root_->GetChildCount(); ++y) {
        BbUIObjectTreeNode* yearNode = NodeAt(*root_, y);
        std::vector<XpSharedPtr<BbUIObject>> emptyMonths;
        for (uint32_t m = 0; m < yearNode->GetChildCount(); ++m) {
            const XpSharedPtr<BbUIObject>& button = NodeAt(*yearNode, m)->GetButton();
            // Year and month are counted separately: with a year at 3 and its May at 1, removing a
            // May item leaves the year at 2 and takes the May row away.
            if (button && YearOf(*button) == year && MonthOf(*button) == month &&
                countDown(*button)) {
                emptyMonths.push_back(yearNode->GetChildVector()[m]);
            }
        }
        for (const XpSharedPtr<BbUIObject>& node : emptyMonths) {
            if (layer4) {
                layer4->RemoveChild(static_cast<BbUIObjectTreeNode*>(node.get())->GetButton());
            }
            yearNode->RemoveChild(node);
            removed = true;
        }
    }
    for (const XpSharedPtr<BbUIObject>& node : emptyYears) {
        if (layer4) {
            layer4->RemoveChild(static_cast<BbUIObjectTreeNode*>(node.get())->GetButton());
        }
        root_->RemoveChild(node);
    }
    if (removed && (year != currentYear_ || month != currentMonth_)) {
        UpdateVisible();
    }
    // The last year has gone, so a row for the current period takes its place and the tree is not
    // left empty.
    if (root_->GetChildCount() == 0) {
        AddCurrentMonth();
    }
    return removed;
}

// Runs under the lock of RemoveContents and needs root_ to exist. It repeats by hand what
// BuildTree does for a single key, including the entries in layer 4, and then selects the year
// row.
void BbUIStyleTimeNavigator::AddCurrentMonth() {
    auto yearButton = MakeYearButton(currentYear_);
    auto yearNode = MakeNode(yearButton);
    auto monthButton = MakeMonthButton(currentYear_, currentMonth_);
    yearNode->AddChild(MakeNode(monthButton));
    root_->AddChild(yearNode);
    if (const XpSharedPtr<BbUIObjectComposite> layer4 = GetLayer4()) {
        layer4->AddChild(yearButton);
        layer4->AddChild(monthButton);
    }
    (void)SelectYearMonth(currentYear_, 0);
}
