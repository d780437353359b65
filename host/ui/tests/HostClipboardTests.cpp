// The clipboard on the offscreen platform (which keeps it in the process): a data source put on
// it is what the platform's clipboard reads, with its delayed formats rendered per read on the
// UI thread; bytes set through the platform's interface come back; calls from other threads are
// handed to the UI thread.
#include "host/ui/HostClipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <atomic>
#include <memory>
#include <thread>

#include "host/ui/HostApplication.h"
#include "host/ui/HostDataSource.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostRegisteredNames.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpClipboard.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

class HostClipboardTest : public HostUiTest {
  protected:
    HostTestDriver driver;
    const uint32_t xml = HostRegisteredNames::RegisterClipboardFormat(u"ContentInfoXML").id;
    const uint32_t blob = HostRegisteredNames::RegisterClipboardFormat(u"HostClipboardBlob").id;
};

TEST_F(HostClipboardTest, TheApplicationsClipboardIsThePlatformsClipboard) {
    ASSERT_NE(HostClipboard::Instance(), nullptr);
    EXPECT_EQ(XpGetClipboard(), HostClipboard::Instance());
    EXPECT_EQ(HostClipboard::Instance(), &HostUiTestEnvironment::App().Clipboard());
}

TEST_F(HostClipboardTest, ADataSourceOnTheClipboardRendersItsDelayedFormatPerRead) {
    int renders = 0;
    bool onUiThread = true;
    auto source = std::make_shared<HostDataSource>();
    source->SetFileList({XpStringT(u"/tmp/a b.jpg")});
    ASSERT_TRUE(source->SetDelayed(xml, [&](std::vector<uint8_t>* out) {
        onUiThread = onUiThread && HostUiWait::IsUiThread();
        *out = Bytes("<xml n=\"" + std::to_string(++renders) + "\"/>");
        return true;
    }));
    ASSERT_TRUE(HostClipboard::Instance()->SetDataSource(source));
    EXPECT_EQ(renders, 0);

    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->formats(), (QStringList{"text/uri-list", "x-special/gnome-copied-files",
                                            "application/x-orv-contentinfoxml"}));
    ASSERT_EQ(mime->urls().size(), 1);
    EXPECT_EQ(mime->urls()[0].toLocalFile(), QStringLiteral("/tmp/a b.jpg"));
    EXPECT_EQ(renders, 0);

    std::vector<uint8_t> data;
    ASSERT_EQ(XpGetClipboard()->GetData(xml, &data), kXpOk);
    EXPECT_EQ(data, Bytes("<xml n=\"1\"/>"));
    // From a worker the read is handed to the UI thread, which serves it while it pumps.
    std::atomic<bool> done{false};
    XpResult workerResult = kXpErrGeneral;
    std::vector<uint8_t> workerData;
    std::thread worker([&] {
        workerResult = XpGetClipboard()->GetData(xml, &workerData);
        done = true;
    });
    EXPECT_TRUE(driver.PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(workerResult, kXpOk);
    EXPECT_EQ(workerData, Bytes("<xml n=\"2\"/>"));
    EXPECT_TRUE(onUiThread);
    EXPECT_EQ(XpGetClipboard()->GetData(blob, &data), kXpErrGeneral);
}

TEST_F(HostClipboardTest, BytesSetThroughThePlatformComeBackAndReplaceTheSource) {
    auto source = std::make_shared<HostDataSource>();
    source->SetFileList({XpStringT(u"/tmp/x.jpg")});
    ASSERT_TRUE(HostClipboard::Instance()->SetDataSource(source));
    const std::vector<uint8_t> bytes = {0, 1, 2, 0xFF, 'x', 0};
    std::atomic<bool> done{false};
    XpResult set = kXpErrGeneral;
    std::thread worker([&] {
        set = XpGetClipboard()->SetData(blob, bytes);
        done = true;
    });
    EXPECT_TRUE(driver.PumpUntil([&] { return done.load(); }));
    worker.join();
    ASSERT_EQ(set, kXpOk);
    std::vector<uint8_t> data;
    ASSERT_EQ(XpGetClipboard()->GetData(blob, &data), kXpOk);
    EXPECT_EQ(data, bytes);
    EXPECT_FALSE(HostClipboard::Instance()->HasFormat(xml));
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasUrls());

    // Refused: an unregistered format, an empty source; the clipboard keeps what it had.
    EXPECT_EQ(XpGetClipboard()->SetData(0x1234, bytes), kXpErrGeneral);
    EXPECT_FALSE(HostClipboard::Instance()->SetDataSource(std::make_shared<HostDataSource>()));
    EXPECT_TRUE(HostClipboard::Instance()->HasFormat(blob));
    HostClipboard::Instance()->Clear();
    EXPECT_FALSE(HostClipboard::Instance()->HasFormat(blob));
}

}  // namespace
