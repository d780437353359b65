// Cursors on the offscreen platform: the wait and hidden-pointer overrides by their counts (the
// hidden pointer winning, the layer keeping one balanced entry on Qt's override stack), the
// cursor set over the capture window or the window the pointer is over, system cursor numbers,
// and a cursor resource with its hot spot and its picture drawn as ImageMagick composes it.
#include "host/ui/HostCursor.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostApplication.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"
#include "host/uicore/HostResourceLibrary.h"
#include "testing/OrvShell.h"

namespace {

class HostCursorTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        HostCursor::ResetForTesting();
    }
    void TearDown() override {
        HostCursor::ResetForTesting();
        HostUiTest::TearDown();
    }
    // The shape Qt's override stack shows on top; -1 for none.
    static int Override() {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c != nullptr ? static_cast<int>(c->shape()) : -1;
    }
    HostTestDriver driver;
};

TEST_F(HostCursorTest, WaitAndHiddenPointerFollowTheirCounts) {
    constexpr int kNone = -1;
    constexpr int kWait = Qt::WaitCursor;
    constexpr int kBlank = Qt::BlankCursor;
    struct Step {
        const char* what;
        std::function<void()> act;
        int shape;
        int showCount;
    } const steps[] = {
        {"wait", [] { HostCursor::BeginWait(); }, kWait, 0},
        {"hide", [] { HostCursor::ShowCursor(false); }, kBlank, -1},
        {"a nested wait", [] { HostCursor::BeginWait(); }, kBlank, -1},
        {"one wait ends", [] { HostCursor::EndWait(); }, kBlank, -1},
        {"shown again: still waiting", [] { HostCursor::ShowCursor(true); }, kWait, 0},
        {"the last wait ends", [] { HostCursor::EndWait(); }, kNone, 0},
        {"an end too many", [] { HostCursor::EndWait(); }, kNone, 0},
        {"shown twice", [] { HostCursor::ShowCursor(true); }, kNone, 1},
        {"one hide", [] { HostCursor::ShowCursor(false); }, kNone, 0},
        {"two hides", [] { HostCursor::ShowCursor(false); }, kBlank, -1},
        {"a scoped wait under it",
         [] {
             HostWaitCursor wait;
             EXPECT_TRUE(HostCursor::IsWaiting());
         },
         kBlank, -1},
        {"shown", [] { HostCursor::ShowCursor(true); }, kNone, 0},
    };
    // Someone else's override stays below the layer's and survives it.
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(Override(), s.shape == kNone ? static_cast<int>(Qt::CrossCursor) : s.shape)
            << s.what;
        EXPECT_EQ(HostCursor::ShowCount(), s.showCount) << s.what;
    }
    EXPECT_FALSE(HostCursor::IsWaiting());
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(Override(), kNone);
}

TEST_F(HostCursorTest, SetShowsOverTheCaptureWindowElseTheOneUnderThePointer) {
    uitest::RecordingWindow frame;
    uitest::RecordingWindow left;
    uitest::RecordingWindow right;
    ASSERT_TRUE(frame.CreateTop({100, 100, 500, 400}));
    ASSERT_TRUE(left.CreateChild(frame, {0, 0, 200, 300}, 1));
    ASSERT_TRUE(right.CreateChild(frame, {200, 0, 400, 300}, 2));
    driver.Show(frame);
    auto shapeOf = [](HostWindow& w) { return w.ClientWidget()->cursor().shape(); };

    driver.Move(right, {50, 50});
    EXPECT_EQ(HostCursor::Set(HostCursor(HostCursorShape::Hand)), HostCursor());
    EXPECT_EQ(shapeOf(right), Qt::PointingHandCursor);
    EXPECT_EQ(shapeOf(left), Qt::ArrowCursor);
    EXPECT_EQ(HostCursor::Current(), HostCursor(HostCursorShape::Hand));

    left.SetCapture();
    HostCursor::Set(HostCursor(HostCursorShape::SizeWE));
    EXPECT_EQ(shapeOf(left), Qt::SizeHorCursor);
    EXPECT_EQ(shapeOf(right), Qt::PointingHandCursor);
    HostWindow::ReleaseCapture();

    // The null cursor hides the pointer over the window.
    HostCursor::Set(HostCursor::Null());
    EXPECT_EQ(shapeOf(right), Qt::BlankCursor);
}

TEST_F(HostCursorTest, SystemNumbersNameTheirShapes) {
    struct Case {
        uint32_t id;
        HostCursorShape shape;
    } const cases[] = {
        {32512, HostCursorShape::Arrow},  {32513, HostCursorShape::IBeam},
        {32514, HostCursorShape::Wait},   {32644, HostCursorShape::SizeWE},
        {32645, HostCursorShape::SizeNS}, {32648, HostCursorShape::No},
        {32649, HostCursorShape::Hand},   {32650, HostCursorShape::AppStarting},
    };
    for (const Case& c : cases) {
        const HostCursor cursor = HostCursor::FromSystemId(c.id);
        EXPECT_FALSE(cursor.IsNull()) << c.id;
        EXPECT_EQ(cursor.Shape(), c.shape) << c.id;
    }
    EXPECT_TRUE(HostCursor::FromSystemId(1).IsNull());
}

TEST_F(HostCursorTest, AResourceCursorKeepsItsPictureAndHotSpot) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    ASSERT_TRUE(QDir(dir.path()).mkpath("art"));
    ASSERT_TRUE(picture.save(dir.path() + "/art/splitter.png"));
    QFile images(dir.path() + "/images.xml");
    ASSERT_TRUE(images.open(QIODevice::WriteOnly));
    images.write("<images><cursor id=\"211\" file=\"art/splitter.png\" hotspot=\"8,9\"/></images>");
    images.close();
    HostResourceLibrary library;
    ASSERT_TRUE(library.Open(dir.path().toStdString())) << library.Error();

    const HostCursor cursor = HostCursor::FromResource(library, 211);
    ASSERT_FALSE(cursor.IsNull());
    EXPECT_EQ(cursor.Shape(), HostCursorShape::Resource);
    EXPECT_EQ(cursor.ResourceId(), 211u);
    EXPECT_EQ(cursor.HotSpot(), (HostPoint{8, 9}));
    EXPECT_TRUE(HostCursor::FromResource(library, 212).IsNull());
}

TEST_F(HostCursorTest, AResourceCursorDrawsItsPictureOverWhatIsThere) {
    // The program's anchor cursor: a picture with transparent and translucent pixels.
    const HostResourceLibrary& library = HostApplication::Instance()->Resources();
    const HostImageResource* resource = library.Cursor(31011);
    ASSERT_NE(resource, nullptr);
    const std::string file = library.Folder() + "/" + resource->files[0];
    XpPixmapBgr24 pixels;
    ASSERT_EQ(pixels.Create(48, 40), kXpOk);
    {
        std::unique_ptr<HostCanvas> canvas = HostCanvas::ForPixmap(pixels);
        canvas->FillRect(XpRect(0, 0, 48, 40), XpColorRef{0x00FFFFFF});
        HostCursor::FromResource(31011).Draw(*canvas, XpPoint(5, 3));
        HostCursor().Draw(*canvas, XpPoint(0, 0));  // the arrow: no picture
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string drawn = dir.path().toStdString() + "/drawn.png";
    ASSERT_TRUE(QImage(static_cast<const uchar*>(pixels.GetPixelMemory()), 48, 40,
                       static_cast<qsizetype>(pixels.GetPlane(0)->rowBytes), QImage::Format_BGR888)
                    .save(QString::fromStdString(drawn)));
    // ImageMagick's picture of the same: the cursor's file over white at (5, 3); at most a unit
    // of rounding apart in the blended pixels.
    const std::string differing = OrvRunForOutput(
        "convert -size 48x40 xc:white " + OrvShellQuote(file) + " -geometry +5+3 -composite " +
        OrvShellQuote(dir.path().toStdString() + "/expected.png") + " && compare -metric AE " +
        "-fuzz 1% " + OrvShellQuote(drawn) + " " +
        OrvShellQuote(dir.path().toStdString() + "/expected.png") + " null: 2>&1");
    EXPECT_EQ(differing, "0");
    // And the picture is really there: the drawing differs from the white it was drawn on.
    EXPECT_NE(OrvRunForOutput("convert " + OrvShellQuote(drawn) + " -format '%[fx:minima]' info:"),
              "1");
}

}  // namespace
