// Drags and drop targets on the offscreen platform: the drag image keeps BGRA alpha and clears
// the transparent colour's pixels; a drag where the platform has none ends at once with no
// effect and renders nothing; a registered drop target refuses every drag that enters.
#include "host/ui/HostDrag.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QWidget>

#include <algorithm>
#include <iterator>
#include <memory>

#include "host/ui/HostDataSource.h"
#include "host/ui/HostDragPrivate.h"
#include "host/ui/HostDropTarget.h"
#include "host/ui/HostMimeDataPrivate.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"
#include "host/uicore/HostRegisteredNames.h"
#include "imaging/XpPixmap.h"

namespace {

using uitest::RecordingWindow;

class HostDragTest : public HostUiTest {
  protected:
    HostTestDriver driver;
};

TEST_F(HostDragTest, TheImageKeepsAlphaAndClearsTheTransparentColour) {
    XpPixmapBgr24 bgr;
    ASSERT_EQ(bgr.Create(2, 1), kXpOk);
    uint8_t* row = bgr.GetPlane(0)->Row(0);
    const uint8_t bgrPixels[] = {0xFF, 0x00, 0xFF, 0x10, 0x20, 0x30};  // magenta, (r30 g20 b10)
    std::copy(std::begin(bgrPixels), std::end(bgrPixels), row);
    XpPixmapBgra32 bgra;
    ASSERT_EQ(bgra.Create(2, 1), kXpOk);
    const uint8_t bgraPixels[] = {0x00, 0x00, 0xFF, 0x80, 0xFF, 0x00, 0xFF, 0xFF};
    std::copy(std::begin(bgraPixels), std::end(bgraPixels), bgra.GetPlane(0)->Row(0));

    struct Case {
        const char* what;
        HostDragImage image;
        QRgb left, right;  // unpremultiplied
    } const cases[] = {
        {"BGR with magenta as the key", {&bgr, {1, 0}, 0xFF00FF}, 0x00000000, 0xFF302010},
        {"BGR without a key", {&bgr, {0, 0}, std::nullopt}, 0xFFFF00FF, 0xFF302010},
        {"BGRA keeps its alpha, the key still applies",
         {&bgra, {0, 0}, 0xFF00FF},
         0x80FF0000,
         0x00000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = HostDragImageToQImage(c.image).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(2, 1));
        EXPECT_EQ(image.pixel(0, 0), c.left);
        EXPECT_EQ(image.pixel(1, 0), c.right);
    }
    EXPECT_TRUE(HostDragImageToQImage({}).isNull());
}

TEST_F(HostDragTest, ADragWithoutAPlatformDragEndsWithNoEffectAndRendersNothing) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateTop({0, 0, 200, 100}));
    driver.Show(window);
    const uint32_t xml = HostRegisteredNames::RegisterClipboardFormat(u"ContentInfoXML").id;
    int renders = 0;
    auto source = std::make_shared<HostDataSource>();
    source->SetFileList({XpStringT(u"/tmp/a.jpg")});
    ASSERT_TRUE(source->SetDelayed(xml, [&](std::vector<uint8_t>*) { return ++renders > 0; }));
    EXPECT_EQ(HostDrag::Run(window, source), HostDropEffect::None);
    EXPECT_EQ(HostDrag::Run(window, std::make_shared<HostDataSource>()), HostDropEffect::None);
    EXPECT_EQ(renders, 0);
    window.Destroy();
}

// Sends the entering of a drag to the widget as the platform would: whether it was accepted,
// and the action it ended with. A refused entering is all a drag gets: no move or drop follows.
struct DragOutcome {
    bool accepted;
    Qt::DropAction action;
};
DragOutcome SendDragEnter(QWidget& widget, const QMimeData& data) {
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    return {enter.isAccepted(), enter.dropAction()};
}

TEST_F(HostDragTest, ADropTargetRefusesWhatEntersMovesAndDrops) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateTop({0, 0, 200, 100}, HostStyle::kOverlapped | HostStyle::kVScroll));
    driver.Show(window);
    auto source = std::make_shared<HostDataSource>();
    source->SetFileList({XpStringT(u"/tmp/a.jpg")});
    const HostMimeData data(source, HostDataSource::Target::Drag);
    QWidget& client = *window.ClientWidget();
    // Without the registration the window takes no part: the proposed action stays.
    EXPECT_EQ(SendDragEnter(client, data).action, Qt::CopyAction);

    HostDropTarget target;
    ASSERT_TRUE(target.Register(window));
    // The client area and the frame around it (its scroll bar) both refuse.
    for (QWidget* widget : {&client, window.OuterWidget()}) {
        const DragOutcome outcome = SendDragEnter(*widget, data);
        EXPECT_FALSE(outcome.accepted);
        EXPECT_EQ(outcome.action, Qt::IgnoreAction);
    }
    target.Revoke();
    EXPECT_EQ(SendDragEnter(client, data).action, Qt::CopyAction);
    HostDropTarget unmade;
    RecordingWindow notCreated;
    EXPECT_FALSE(unmade.Register(notCreated));
    window.Destroy();
}

}  // namespace
