/*
 * Wraps Qt's date and time editor as a picker that reports to its parent window. Style bits choose
 * the default format and whether a calendar drops down, and times cross the boundary through two
 * converters between HostSystemTime and QDateTime. Changes made by the user reach the parent as
 * notifications, while changes made through the setters are silenced by the shared quiet_ flag.
 * Callbacks from Qt find the picker by its handle, so they do nothing once that handle no longer
 * resolves.
 */
#include "host/ui/HostDateTimeCtrl.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>

#include <algorithm>

#include "host/ui/HostQt.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

// Refuses impossible values such as 29 February 2023 or second 60 and then leaves `out` untouched,
// which SetRange relies on for its defaults. The incoming dayOfWeek is ignored, since the date
// determines it.
bool ToQt(const HostSystemTime& t, QDateTime* out) {
    const QDate date(t.year, t.month, t.day);
    const QTime time(t.hour, t.minute, t.second, t.milliseconds);
    if (!date.isValid() || !time.isValid()) {
        return false;
    }
    *out = QDateTime(date, time);
    return true;
}

HostSystemTime FromQt(const QDateTime& dt) {
    HostSystemTime t;
    const QDate d = dt.date();
    const QTime tm = dt.time();
    t.year = static_cast<uint16_t>(d.year());
    t.month = static_cast<uint16_t>(d.month());
    t.day = static_cast<uint16_t>(d.day());
    // Qt counts Monday as 1 to Sunday as 7; the remainder turns Sunday into 0 and leaves Monday to
    // Saturday as 1 to 6.
    t.dayOfWeek = static_cast<uint16_t>(d.dayOfWeek() % 7);
    t.hour = static_cast<uint16_t>(tm.hour());
    t.minute = static_cast<uint16_t>(tm.minute());
    t.second = static_cast<uint16_t>(tm.second());
    t.milliseconds = static_cast<uint16_t>(tm.msec());
    return t;
}

QString DefaultFormat(uint32_t style) {
    // Compares against the whole mask, so a style with only some of the bits of kTimeFormat is
    // still treated as a date.
    if ((style & HostDateTimeCtrl::kTimeFormat) == HostDateTimeCtrl::kTimeFormat) {
        return QStringLiteral("HH:mm:ss");
    }
    return QLocale().dateFormat((style & HostDateTimeCtrl::kLongDate) ? QLocale::LongFormat
                                                                      : QLocale::ShortFormat);
}

// Tells the picker's parent when the calendar pop-up shows and hides.
class CalendarWatch final : public QObject {
  public:
    explicit CalendarWatch(HostWindowHandle picker) : picker_(picker) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            if (HostWindow* w = HostWindow::FromHandle(picker_)) {
                HostNotification n;
                n.code = event->type() == QEvent::Show ? HostDateTimeCtrl::kDropDown
                                                       : HostDateTimeCtrl::kCloseUp;
                w->NotifyParent(n);
            }
        }
        // The event is only observed; returning true would keep it from the pop-up.
        return false;
    }

  private:
    HostWindowHandle picker_;
};

}  // namespace

HostDateTimeCtrl::HostDateTimeCtrl(uint32_t pickerStyle) : pickerStyle_(pickerStyle) {}

HostDateTimeCtrl::~HostDateTimeCtrl() {
    // Done here, while this class's overrides are still in effect; during the base class's
    // destructor virtual calls no longer reach them.
    Destroy();
}

// Translates a date and time picture into Qt's format letters, one quoted literal or one run of
// equal letters at a time. For example, "h:mm tt" becomes "h:mm AP", and "ddd d.M.yyy" becomes
// "ddd d.M.yyyy". Runs longer than Qt knows are cut to its longest form, so "dddddd" becomes
// "dddd".
std::u16string HostDateTimeCtrl::QtFormatOf(std::u16string_view picture) {
    std::u16string out;
    size_t i = 0;
    while (i < picture.size()) {
        const char16_t c = picture[i];
        if (c == u'\'') {
            // A quoted literal, '' inside it standing for a quote: Qt reads it the same way.
            size_t end = i + 1;
            while (end < picture.size()) {
                if (picture[end] == u'\'') {
                    if (end + 1 < picture.size() && picture[end + 1] == u'\'') {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            // `end` is at the closing quote, or at the picture's size when there is none. For
            // "'abc" it is 4, so the copy stops at the end of the text and the missing quote is
            // added below.
            out.append(picture.substr(i, std::min(end + 1, picture.size()) - i));
            if (end >= picture.size()) {
                out.push_back(u'\'');
            }
            i = end + 1;
            continue;
        }
        size_t n = 1;
        while (i + n < picture.size() && picture[i + n] == c) {
            ++n;
        }
        i += n;
        switch (c) {
            case u'd':
            case u'M':
                out.append(std::min<size_t>(n, 4), c);
                break;
            case u'y':
                // Qt has only two-digit and four-digit years, so one or two letters give "yy" and
                // three or more give "yyyy".
                out.append(n >= 3 ? u"yyyy" : u"yy");
                break;
            case u'h':
            case u'H':
            case u'm':
            case u's':
                out.append(std::min<size_t>(n, 2), c);
                break;
            case u't':
                // One "t" or several give the same full marker, which also makes Qt show "h" as a
                // 12-hour value.
                out.append(u"AP");
                break;
            default:
                if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
                    // A letter with no meaning here is shown as it is.
                    for (size_t k = 0; k < n; ++k) {
                        out.push_back(u'\'');
                        out.push_back(c);
                        out.push_back(u'\'');
                    }
                } else {
                    out.append(n, c);
                }
                break;
        }
    }
    return out;
}

QWidget* HostDateTimeCtrl::OnCreateWidget(QWidget* parent) {
    auto* edit = new QDateTimeEdit(parent);
    edit->setDisplayFormat(DefaultFormat(pickerStyle_));
    edit->setCalendarPopup(!(pickerStyle_ & kUpDown) &&
                           (pickerStyle_ & kTimeFormat) != kTimeFormat);
    // Set before the signal is connected, so the starting value is not reported to the parent as a
    // change.
    edit->setDateTime(QDateTime::currentDateTime());
    const HostWindowHandle handle = Handle();
    // Captures the handle instead of `this`, and uses the editor as context so that Qt drops the
    // connection along with it.
    QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, edit, [handle](const QDateTime& value) {
        auto* picker = dynamic_cast<HostDateTimeCtrl*>(HostWindow::FromHandle(handle));
        if (picker == nullptr || picker->quiet_) {
            return;
        }
        HostDateTimeNotification n;
        n.code = kDateTimeChange;
        n.time = FromQt(value);
        picker->NotifyParent(n);
    });
    if (edit->calendarPopup()) {
        // Asking for the calendar makes Qt create its pop-up now, so the filter is in place before
        // the first opening. The watch belongs to the editor and is deleted with it.
        QWidget* popup = edit->calendarWidget()->window();
        auto* watch = new CalendarWatch(handle);
        watch->setParent(edit);
        popup->installEventFilter(watch);
    }
    return edit;
}

void HostDateTimeCtrl::OnSetFocus() {
    HostNotification n;
    n.code = kSetFocus;
    NotifyParent(n);
}

void HostDateTimeCtrl::OnKillFocus() {
    HostNotification n;
    n.code = kKillFocus;
    NotifyParent(n);
}

bool HostDateTimeCtrl::IsDroppedDown() const {
    auto* edit = static_cast<QDateTimeEdit*>(OuterWidget());
    // The calendar can be missing even with the pop-up enabled: Qt gives none while the display
    // format has no date part, which SetFormat can cause.
    if (edit == nullptr || !edit->calendarPopup() || edit->calendarWidget() == nullptr) {
        return false;
    }
    const QWidget* popup = edit->calendarWidget()->window();
    // If the calendar were not in a window of its own, window() would give the editor's top-level
    // window, whose visibility says nothing about the pop-up.
    return popup != edit->window() && popup->isVisible();
}

// The area of the button in the editor's own coordinates, as the current style lays it out: the
// drop-down arrow for a calendar picker, else the smallest rectangle around both spin buttons.
// Empty before the widget exists.
HostRect HostDateTimeCtrl::GetUpDownRect() const {
    auto* edit = static_cast<QDateTimeEdit*>(OuterWidget());
    if (edit == nullptr) {
        return {};
    }
    const QStyle* style = edit->style();
    if (edit->calendarPopup()) {
        // The picker paints as an edit combo with its arrow.
        QStyleOptionComboBox option;
        option.initFrom(edit);
        option.editable = true;
        option.frame = true;
        option.subControls = QStyle::SC_All;
        return HostFromQRect(
            style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, edit));
    }
    QStyleOptionSpinBox option;
    option.initFrom(edit);
    option.frame = true;
    option.buttonSymbols = edit->buttonSymbols();
    option.subControls = QStyle::SC_All;
    const QRect up = style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, edit);
    const QRect down =
        style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, edit);
    return HostFromQRect(up.united(down));
}

uint32_t HostDateTimeCtrl::WantedKeys() const {
    // The editor needs both: digits are typed into its sections, and arrows step a section or move
    // between sections.
    return HostWantedKeys::kChars | HostWantedKeys::kArrows;
}

bool HostDateTimeCtrl::SetTime(const HostSystemTime& time) {
    XP_DCHECK(HostUiWait::IsUiThread());
    auto* edit = static_cast<QDateTimeEdit*>(OuterWidget());
    QDateTime value;
    if (edit == nullptr || !ToQt(time, &value)) {
        return false;
    }
    // Qt emits dateTimeChanged during the call itself, so the flag needs to cover only this one
    // statement.
    quiet_ = true;
    edit->setDateTime(value);
    quiet_ = false;
    return true;
}

// Gives the editor's whole value, including parts the format does not show; a time-only picker
// still reports a date.
bool HostDateTimeCtrl::GetTime(HostSystemTime* time) const {
    auto* edit = static_cast<QDateTimeEdit*>(OuterWidget());
    if (edit == nullptr || time == nullptr) {
        return false;
    }
    *time = FromQt(edit->dateTime());
    return true;
}

// A null limit leaves that side at the widest range used here, from the year 100 to the end of
// 9999. Both limits are converted and compared before anything is applied, so a refused call keeps
// the old range.
bool HostDateTimeCtrl::SetRange(const HostSystemTime* minimum, const HostSystemTime* maximum) {
    auto* edit = static_cast<QDateTimeEdit*>(OuterWidget());
    if (edit == nullptr) {
        return false;
    }
    QDateTime low = QDateTime(QDate(100, 1, 1), QTime(0, 0));
    QDateTime high = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999));
    if ((minimum != nullptr && !ToQt(*minimum, &low)) ||
        (maximum != nullptr && !ToQt(*maximum, &high)) || high < low) {
        return false;
    }
    // A narrower range can move the current value: with 2024 shown and a maximum in 2020, Qt pulls
    // it back to the maximum. The parent is not notified of that.
    quiet_ = true;
    edit->setDateTimeRange(low, high);
    quiet_ = false;
    return true;
}

// An empty picture returns to the default of the picker's style. Any change the editor makes to
// its value while taking the new format is kept from the parent.
bool HostDateTimeCtrl::SetFormat(std::u16string_view picture) {
    auto* edit = static_cast<QDateTimeEdit*>(OuterWidget());
    if (edit == nullptr) {
        return false;
    }
    quiet_ = true;
    edit->setDisplayFormat(picture.empty() ? DefaultFormat(pickerStyle_)
                                           : HostToQString(QtFormatOf(picture)));
    quiet_ = false;
    return true;
}
