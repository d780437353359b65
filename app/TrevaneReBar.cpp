/*
 * Gives the bands ids that no two share and carries their order, widths, styles and lock from run
 * to run through a registry subkey. SaveState walks the bands by index; LoadState rebuilds that
 * order by moving each listed band to the next position from the front, so the bands must have
 * been added before it runs. Bands the store does not list end up behind the listed ones. The lock
 * has no value of its own: it lives in the gripper bits of the styles.
 */
#include "app/TrevaneReBar.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "framework/SfMonitorManager.h"
#include "framework/XfRegistryKeys.h"
#include "host/ui/HostToolBarCtrl.h"
#include "platform/XpFormat.h"

namespace {

constexpr uint32_t kGripperBits = HostReBarCtrl::kGripperAlways | HostReBarCtrl::kNoGripper;

XpStringT BandValueName(uint32_t id, const char16_t* what) {
    return XpFormat(u"Band_%u_", id) + XpStringT(what);
}

// The decimal numbers of the text; any run of other characters separates two.
std::vector<uint32_t> NumbersOf(const XpStringT& text) {
    std::vector<uint32_t> numbers;
    uint64_t value = 0;
    bool inNumber = false;
    for (const char16_t c : text.GetView()) {
        if (c >= u'0' && c <= u'9') {
            // The value saturates at UINT32_MAX, so the next value * 10 + 9 still fits in 64 bits
            // and an overlong number cannot wrap round to a small id.
            value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - u'0'), UINT32_MAX);
            inNumber = true;
        } else if (inNumber) {
            numbers.push_back(static_cast<uint32_t>(value));
            value = 0;
            inNumber = false;
        }
    }
    if (inNumber) {
        numbers.push_back(static_cast<uint32_t>(value));
    }
    return numbers;
}

}  // namespace

uint32_t TrevaneReBar::NextFreeBandId(uint32_t start) const {
    uint32_t id = start == 0 ? 1 : start;
    // With ids 1, 2 and 4 taken, a start of 1 gives 3.
    while (IdToIndex(id) >= 0) {
        ++id;
    }
    return id;
}

bool TrevaneReBar::AddBand(HostWindow& child, uint32_t style, uint32_t wantedId) {
    const uint32_t id = NextFreeBandId(wantedId);
    HostReBarBand band;
    band.child = &child;
    band.style = style;
    band.id = id;
    // A tool bar is asked for its row width and preferred height; any other child counts with the
    // size its window has now, so it must be sized before it is added.
    if (auto* bar = dynamic_cast<HostToolBarCtrl*>(&child)) {
        band.minChild = {bar->GetRowWidth(), bar->PreferredHeight(0)};
    } else {
        const HostRect r = child.GetWindowRect();
        band.minChild = {r.Width(), r.Height()};
    }
    return InsertBand(-1, band);
}

bool TrevaneReBar::SaveState(const XpStringT& subkey) {
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(subkey));
    if (!key) {
        return false;
    }
    XpStringT order;
    for (int i = 0; i < GetBandCount(); ++i) {
        const uint32_t id = GetBandId(i);
        const HostRect r = GetBandRect(i);
        (void)key->SetDword(BandValueName(id, u"Width"), static_cast<uint32_t>(r.right - r.left));
        (void)key->SetDword(BandValueName(id, u"Style"), GetBandStyle(i));
        order += XpFormat(u"%u ", id);
    }
    (void)key->SetString(u"BandOrder", order);
    return true;
}

bool TrevaneReBar::LoadState(const XpStringT& subkey) {
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(subkey));
    if (!key) {
        return false;
    }
    SfMonitorManager monitors;
    monitors.Refresh();
    const int widest = std::max(1, monitors.GetLargestMonitorRect().GetWidth());
    std::vector<int> widths;
    bool locked = false;
    // With bands 1, 2, 3 and the order "3 1 3", band 3 moves to the front, band 1 follows, the
    // second 3 is skipped and band 2 stays last.
    for (const uint32_t id : NumbersOf(key->GetString(u"BandOrder", XpStringT()))) {
        const int index = IdToIndex(id);
        // A band placed already (a number written twice) keeps its place.
        if (index < 0 || index < static_cast<int>(widths.size())) {
            continue;
        }
        // A stored value above INT32_MAX turns negative here and is raised to the least width
        // below.
        const auto width = static_cast<int32_t>(key->GetDword(BandValueName(id, u"Width"), 0));
        const uint32_t saved = key->GetDword(BandValueName(id, u"Style"), GetBandStyle(index));
        // The first band placed decides the lock for all that are placed after it, whatever
        // gripper bits their own saved styles have.
        if (widths.empty()) {
            locked = (saved & kNoGripper) != 0;
        }
        const uint32_t style = (saved & ~kGripperBits) | (locked ? kNoGripper : kGripperAlways);
        (void)SetBandStyle(index, style);
        const int position = static_cast<int>(widths.size());
        (void)MoveBand(index, position);
        // Read at the new position, because after the move the old index may name another band.
        HostReBarBand band;
        (void)GetBand(position, &band);
        const int least = band.minChild.cx + (locked ? kHeaderWidth : kGripperWidth);
        // std::clamp needs its upper bound not below the lower one, hence the inner max: a band
        // whose least width exceeds the widest monitor gets that least width.
        widths.push_back(std::clamp(width, least, std::max(least, widest)));
    }
    // widths[i] belongs to the band at position i, as each band was moved to position
    // widths.size() before its width was appended.
    for (size_t i = 0; i < widths.size(); ++i) {
        const int position = static_cast<int>(i);
        (void)SetBandWidth(position, widths[i]);
        if ((GetBandStyle(position) & kHidden) == 0) {
            (void)ShowBand(position, true);
        }
    }
    return true;
}

bool TrevaneReBar::IsLocked() const {
    return GetBandCount() > 0 && (GetBandStyle(0) & kNoGripper) != 0;
}

// The XOR gives a band that has just one of the two gripper bits the other one instead. Redrawing
// is held back until the last band has changed.
void TrevaneReBar::ToggleLock() {
    HostReBarCtrl::SetRedraw(false);
    for (int i = 0; i < GetBandCount(); ++i) {
        (void)SetBandStyle(i, GetBandStyle(i) ^ kGripperBits);
    }
    HostReBarCtrl::SetRedraw(true);
    Invalidate(nullptr, true);
}

bool TrevaneReBar::IsBandVisible(uint32_t id) const {
    const int index = IdToIndex(id);
    return index >= 0 && (GetBandStyle(index) & kHidden) == 0;
}

void TrevaneReBar::ToggleBand(uint32_t id) {
    const int index = IdToIndex(id);
    if (index >= 0) {
        (void)ShowBand(index, (GetBandStyle(index) & kHidden) != 0);
    }
}
