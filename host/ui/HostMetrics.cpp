/*
 * Answers queries for sizes and input settings from one cache that is filled from Qt's style and
 * style hints on the first query that needs it. An override is looked at first and wins without
 * touching the cache. Refresh fills the cache again and leaves the overrides alone, while
 * ClearOverrides does the reverse. The layout direction and the tip effects are not cached but
 * asked of Qt at each call.
 */
#include "host/ui/HostMetrics.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QStyle>
#include <QStyleHints>

#include <map>
#include <mutex>

#include "host/qtdraw/HostFont.h"
#include "host/qtdraw/HostFontQt.h"

namespace {

// One mutex guards all fields. The overrides sit beside the values read, so clearing them brings
// the real values back without another read.
struct Values {
    std::mutex mutex;
    // True only after a read that found a QApplication; until then each query that has no override
    // tries again.
    bool read = false;
    std::map<HostMetric, int> metrics;
    // This and wheelLines hold defaults that are answered while no QApplication exists.
    uint32_t doubleClickTime = 500;
    uint32_t wheelLines = 3;
    std::map<HostMetric, int> overrides;
    // A flag of its own lets any number, 0 included, serve as an override.
    bool doubleClickOverridden = false;
    uint32_t doubleClickOverride = 0;
    bool wheelOverridden = false;
    uint32_t wheelOverride = 0;
    bool tipEffectsOverridden = false;
    bool tipAnimation = false;
    bool tipFade = false;
};

// A local static is built on first use, and the language makes that safe when several threads come
// at once.
Values& V() {
    static Values values;
    return values;
}

// Reads the style's values; the caller holds the lock.
void ReadLocked(Values& v) {
    v.metrics.clear();
    // The cast also fails for an application object without widgets, which has no widget style to
    // ask. The metrics are then empty, so Get answers 0, while the double-click time and wheel
    // lines keep their last values.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        v.read = false;
        return;
    }
    const QStyle* style = QApplication::style();
    const int bar = style->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int big = style->pixelMetric(QStyle::PM_LargeIconSize);
    const int small = style->pixelMetric(QStyle::PM_SmallIconSize);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight);
    const int check = style->pixelMetric(QStyle::PM_IndicatorWidth);
    const QFontMetrics menu(HostToQFont(HostFonts::Stock(HostStockFont::Menu)));
    const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    // The menu height is the font's height plus 8, so 17 gives 25. Qt's double-click distance
    // counts to one side of the first press, so the rectangle is twice as wide: 5 gives 10.
    v.metrics = {
        {HostMetric::VScrollWidth, bar},
        {HostMetric::HScrollHeight, bar},
        {HostMetric::CaptionHeight, title},
        {HostMetric::BorderWidth, 1},
        {HostMetric::BorderHeight, 1},
        {HostMetric::IconWidth, big},
        {HostMetric::IconHeight, big},
        {HostMetric::MenuHeight, menu.height() + 8},
        {HostMetric::FrameWidth, frame + 2},
        {HostMetric::FrameHeight, frame + 2},
        {HostMetric::DoubleClickWidth, 2 * distance},
        {HostMetric::DoubleClickHeight, 2 * distance},
        {HostMetric::SmallIconWidth, small},
        {HostMetric::SmallIconHeight, small},
        {HostMetric::MenuCheckWidth, check},
        {HostMetric::MouseWheelPresent, 1},
    };
    v.doubleClickTime =
        static_cast<uint32_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    v.wheelLines = static_cast<uint32_t>(QGuiApplication::styleHints()->wheelScrollLines());
    v.read = true;
}

// Call it with the lock held. The first read goes to Qt's widget style, so it belongs on the UI
// thread.
void EnsureRead(Values& v) {
    if (!v.read) {
        ReadLocked(v);
    }
}

}  // namespace

int HostMetrics::Get(HostMetric metric) {
    Values& v = V();
    std::lock_guard<std::mutex> lock(v.mutex);
    // Looking here before EnsureRead lets an override work without an application, and also for a
    // metric that ReadLocked does not fill.
    if (auto it = v.overrides.find(metric); it != v.overrides.end()) {
        return it->second;
    }
    EnsureRead(v);
    auto it = v.metrics.find(metric);
    return it != v.metrics.end() ? it->second : 0;
}

uint32_t HostMetrics::DoubleClickTime() {
    Values& v = V();
    std::lock_guard<std::mutex> lock(v.mutex);
    if (v.doubleClickOverridden) {
        return v.doubleClickOverride;
    }
    EnsureRead(v);
    return v.doubleClickTime;
}

uint32_t HostMetrics::WheelScrollLines() {
    Values& v = V();
    std::lock_guard<std::mutex> lock(v.mutex);
    if (v.wheelOverridden) {
        return v.wheelOverride;
    }
    EnsureRead(v);
    return v.wheelLines;
}

bool HostMetrics::IsRightToLeft() {
    return QGuiApplication::layoutDirection() == Qt::RightToLeft;
}

bool HostMetrics::ToolTipAnimation() {
    Values& v = V();
    std::lock_guard<std::mutex> lock(v.mutex);
    // One flag covers both tip effects: they are overridden together or not at all.
    if (v.tipEffectsOverridden) {
        return v.tipAnimation;
    }
    return QApplication::isEffectEnabled(Qt::UI_AnimateTooltip);
}

bool HostMetrics::ToolTipFade() {
    Values& v = V();
    std::lock_guard<std::mutex> lock(v.mutex);
    if (v.tipEffectsOverridden) {
        return v.tipFade;
    }
    return QApplication::isEffectEnabled(Qt::UI_FadeTooltip);
}

void HostMetrics::OverrideToolTipEffects(bool animation, bool fade) {
    Values& v = V();
    std::lock_guard<std::mutex> lock(v.mutex);
    v.tipEffectsOverridden = true;
    v.tipAnimation = animation;
    v.tipFade = fade;
}

void HostMetrics::Override(HostMetric metric, int value) {
    Values& v = V();
    std::lock_guard<std::mutex> lock(v.mutex);
    // A second override of the same metric replaces the first.
    v.overrides[metric] = value;
}

void HostMetrics::OverrideDoubleClickTime(uint32_t ms) {
    Values& v = V();
    std::lock_guard<std::mutex> lock(v.mutex);
    v.doubleClickOverridden = true;
    v.doubleClickOverride = ms;
}

void HostMetrics::OverrideWheelScrollLines(uint32_t lines) {
    Values& v = V();
    std::lock_guard<std::mutex> lock(v.mutex);
    v.wheelOverridden = true;
    v.wheelOverride = lines;
}

void HostMetrics::ClearOverrides() {
    Values& v = V();
    std::lock_guard<std::mutex> lock(v.mutex);
    // The old override numbers stay stored, but with the flags off nothing reads them.
    v.overrides.clear();
    v.doubleClickOverridden = false;
    v.wheelOverridden = false;
    v.tipEffectsOverridden = false;
}

void HostMetrics::Refresh() {
    Values& v = V();
    std::lock_guard<std::mutex> lock(v.mutex);
    // Reads even when the cache is already filled. With no QApplication the cache is left empty
    // and marked unread, so a later query fills it.
    ReadLocked(v);
}
