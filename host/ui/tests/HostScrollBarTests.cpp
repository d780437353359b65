// The window's own scroll bars repaint only the thumb's travel (and an arrow at an end of the
// range) when the position, the range or the page changes: what the window shows, read back
// from the offscreen platform's backing store, equals a repaint of the whole bar after every
// change, and a change in the middle of the range repaints only a part of the bar.
#include "host/ui/HostScrollBarPrivate.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>

#include <string>

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"

namespace {

using uitest::RecordingWindow;

// The bounding rectangle of every paint a bar gets.
class PaintRecorder final : public QObject {
  public:
    QRect painted;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted |= static_cast<QPaintEvent*>(event)->rect();
        }
        return false;
    }
};

class HostScrollBarTest : public HostUiTest {
  protected:
    HostTestDriver driver;

    // The bar's pixels as the window shows them (the backing store).
    static QImage Shown(QWidget& bar) {
        QWidget* top = bar.window();
        const QPoint at = bar.mapTo(top, QPoint(0, 0));
        return top->screen()
            ->grabWindow(top->winId(), at.x(), at.y(), bar.width(), bar.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(HostScrollBarTest, AMoveRepaintsTheThumbsTravelAndShowsWhatAWholeRepaintShows) {
    RecordingWindow w;
    ASSERT_TRUE(w.CreateTop({0, 0, 400, 300},
                            HostStyle::kOverlapped | HostStyle::kVScroll | HostStyle::kHScroll));
    driver.Show(w);
    w.ShowScrollBars(true, true);
    for (HostBar which : {HostBar::Horizontal, HostBar::Vertical}) {
        HostScrollInfo info;
        info.mask = HostScrollInfo::kRange | HostScrollInfo::kPage | HostScrollInfo::kPos;
        info.max = 9999;
        info.page = 500;
        w.SetScrollInfo(which, info);
    }
    driver.Pump();

    struct Step {
        const char* what;
        int pos;
        int max;            // the range's new maximum; 0: the range stays
        int page;           // the new page; 0: the page stays
        bool hidden;        // the move is made while the bar is hidden
        bool partOfTheBar;  // the move repaints less than the whole bar
    } const steps[] = {
        {"a page down from the top", 500, 0, 0, false, true},
        {"a page down in the middle", 1000, 0, 0, false, true},
        {"a line up in the middle", 990, 0, 0, false, true},
        {"a page up in the middle", 490, 0, 0, false, true},
        {"to the end", 9500, 0, 0, false, true},
        {"back to the top", 0, 0, 0, false, false},
        {"a longer range", 3000, 29999, 0, false, true},
        {"after the range changed", 3500, 0, 0, false, true},
        {"a shorter page", 3400, 0, 200, false, true},
        {"a shorter range at its end", 9800, 9999, 0, false, true},
        {"a longer range from its end", 9800, 19999, 0, false, true},
        {"a range the page covers", 0, 199, 0, false, false},
        {"a range again", 2000, 9999, 0, false, false},
        {"while hidden", 6000, 0, 0, true, false},
        {"after it was shown again", 6500, 0, 0, false, true},
    };
    for (HostBar which : {HostBar::Horizontal, HostBar::Vertical}) {
        QScrollBar* bar = nullptr;
        for (QScrollBar* b : w.OuterWidget()->findChildren<QScrollBar*>()) {
            if ((b->orientation() == Qt::Vertical) == (which == HostBar::Vertical)) {
                bar = b;
            }
        }
        ASSERT_NE(dynamic_cast<HostScrollBar*>(bar), nullptr);
        PaintRecorder recorder;
        bar->installEventFilter(&recorder);
        for (const Step& s : steps) {
            const std::string what =
                std::string(which == HostBar::Vertical ? "vertical, " : "horizontal, ") + s.what;
            if (s.hidden) {
                w.ShowScrollBar(which, false);
                driver.Pump();
            }
            recorder.painted = QRect();
            if (s.max != 0 || s.page != 0) {
                // As a scrolling window's layout sets them: without a redraw of its own.
                HostScrollInfo info;
                info.mask = HostScrollInfo::kPos;
                info.mask |= s.max != 0 ? HostScrollInfo::kRange : 0u;
                info.mask |= s.page != 0 ? HostScrollInfo::kPage : 0u;
                info.max = s.max;
                info.page = static_cast<uint32_t>(s.page);
                info.pos = s.pos;
                ASSERT_EQ(w.SetScrollInfo(which, info, false), s.pos) << what;
            } else {
                ASSERT_EQ(w.SetScrollPos(which, s.pos), s.pos) << what;
            }
            if (s.hidden) {
                w.ShowScrollBar(which, true);
            }
            driver.Pump();
            ASSERT_FALSE(recorder.painted.isEmpty()) << what;
            EXPECT_EQ(recorder.painted != bar->rect(), s.partOfTheBar) << what;
            const QImage shown = Shown(*bar);
            ASSERT_FALSE(shown.isNull()) << what;
            bar->repaint();
            EXPECT_EQ(shown, Shown(*bar)) << what;
        }
        bar->removeEventFilter(&recorder);
    }
}

}  // namespace
