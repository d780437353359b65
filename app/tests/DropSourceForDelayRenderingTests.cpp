// The files a drag or a copy offers: the name maps of colliding names (a table of cases over
// real files, the wide map read back by Python's UTF-16 decoder), the contents-info document
// built only when asked, anew each time and well formed for xmllint, and a share that does not
// answer asked once per filling rather than once per file.
#include "app/DropSourceForDelayRendering.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/tests/BaseViewTestSupport.h"
#include "browser/core/BbContents.h"
#include "framework/SfContentInfoXML.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostRegisteredNames.h"
#include "platform/XpFileTypeCodes.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace dropsourcetest {

constexpr XpFileType kJpeg = kXpFileTypeJpegPicture;
constexpr XpFileType kThm = kXpFileTypeThm;

// Render takes type strings, so the format name is registered first and its id turned into the
// type under which the source offers it.
std::string MapType(const char16_t* name) {
    return HostRegisteredNames::GetMimeType(HostRegisteredNames::RegisterClipboardFormat(name).id);
}

// The names of a map as Python decodes its bytes: empty names at the end dropped.
std::vector<std::string> Decoded(const std::vector<uint8_t>& bytes, const char* codec) {
    OrvTempFolder folder("map");
    folder.WriteFile("map.bin", std::string(bytes.begin(), bytes.end()));
    // Python splits at each NUL and prints the pieces one per line: the bytes of "A", NUL, "B",
    // NUL, NUL give A and B. Empty pieces are dropped wherever they stand, so the terminators have
    // to be checked on the raw bytes.
    const std::string names = OrvRunTool(
        std::string("python3 -c \"import sys; n = open(sys.argv[1], 'rb').read().decode('") +
        codec + "').split('\\0'); print('\\n'.join(x for x in n if x))\" " +
        OrvShellQuote(folder.Path("map.bin")));
    std::vector<std::string> out;
    size_t start = 0;
    // Cuts the output into lines. With "A\nB\n" the second round sets start to 4, the size, and
    // the loop ends without adding an empty name; a last line lacking its newline is taken whole
    // and ends the loop.
    while (start < names.size()) {
        const size_t end = names.find('\n', start);
        out.push_back(names.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return out;
}

// The main file makes the content, further files are its side files.
XpSharedPtr<BbContents> Add(XpSharedPtr<BbContents> content, const XpStringT& path,
                            XpFileType type) {
    // A null content means this is the first file, so a caller starts with null and passes the
    // result back in for each further file.
    if (!content) {
        content = XpMakeShared<BbContentsItem>(u"c", XpSharedPtr<BbContents>(), path);
        content->SetFileTypeAt(type, 0);
    } else {
        content->AddFile(path, type);
    }
    return content;
}

// Gives each test its own temporary folder for the offered files and a window around a recording
// view, whose FillDataSource is the call under test.
class DropSourceTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        window_ =
            std::make_unique<baseviewtest::Window>(XfMakeSharedView<baseviewtest::RecordingView>());
    }
    void TearDown() override {
        // The window is destroyed while the UI environment still stands.
        window_.reset();
        HostUiTest::TearDown();
    }
    // A content of the files (relative to the folder; made unless `missing`), each "name:type".
    XpSharedPtr<BbContents> Content(const std::vector<std::pair<std::string, XpFileType>>& files,
                                    bool make = true) {
        XpSharedPtr<BbContents> content;
        for (const auto& [name, type] : files) {
            const std::string path = folder_.Path(name);
            // With make false the content still names the path but nothing is written there, which
            // is how a test gets a content whose file is missing.
            if (make) {
                // Names such as "a/IMG_0001.JPG" lie in a subfolder that has to exist before the
                // file can be written.
                std::filesystem::create_directories(std::filesystem::path(path).parent_path());
                folder_.WriteFile(name, "x");
            }
            content = Add(content, XpFromUtf8(path), type);
        }
        return content;
    }

    OrvTempFolder folder_{"drag"};
    std::unique_ptr<baseviewtest::Window> window_;
};

TEST_F(DropSourceTest, CollidingNamesGetTheFirstFreeNumberAndOnlyThenAMap) {
    // Each inner list of contents is one content, its first entry the main file and the rest its
    // side files. The folder case also gets an ordinary file on disk at "f"; the type alone makes
    // it a folder.
    struct Case {
        const char* what;
        std::vector<std::vector<std::pair<std::string, XpFileType>>> contents;
        std::vector<std::string> files;  // relative paths offered
        std::vector<std::string> map;    // empty: no map offered
    } const cases[] = {
        {"two of one name in two folders",
         {{{"a/IMG_0001.JPG", kJpeg}}, {{"b/IMG_0001.JPG", kJpeg}}},
         {"a/IMG_0001.JPG", "b/IMG_0001.JPG"},
         {"IMG_0001.JPG", "IMG_0001 (1).JPG"}},
        {"a third takes (2)",
         {{{"a/IMG_0001.JPG", kJpeg}}, {{"b/IMG_0001.JPG", kJpeg}}, {{"c/IMG_0001.JPG", kJpeg}}},
         {"a/IMG_0001.JPG", "b/IMG_0001.JPG", "c/IMG_0001.JPG"},
         {"IMG_0001.JPG", "IMG_0001 (1).JPG", "IMG_0001 (2).JPG"}},
        {"a side file of the same title needs no map",
         {{{"a/IMG_0002.JPG", kJpeg}, {"a/IMG_0002.THM", kThm}}},
         {"a/IMG_0002.JPG", "a/IMG_0002.THM"},
         {}},
        {"names differing in case are equal",
         {{{"a/img_0003.jpg", kJpeg}}, {{"b/IMG_0003.JPG", kJpeg}}},
         {"a/img_0003.jpg", "b/IMG_0003.JPG"},
         {"img_0003.jpg", "IMG_0003 (1).JPG"}},
        {"a content's side files share its new title",
         {{{"a/IMG_0004.JPG", kJpeg}}, {{"b/IMG_0004.JPG", kJpeg}, {"b/IMG_0004.THM", kThm}}},
         {"a/IMG_0004.JPG", "b/IMG_0004.JPG", "b/IMG_0004.THM"},
         {"IMG_0004.JPG", "IMG_0004 (1).JPG", "IMG_0004 (1).THM"}},
        {"folders alone give nothing", {{{"f", kXpFileTypeFolder}}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BbContentsVector contents;
        for (const auto& files : c.contents) {
            contents.push_back(Content(files));
        }
        DropSourceForDelayRendering source;
        // The result tells whether at least one file is offered, so the folder case must return
        // false.
        EXPECT_EQ(window_->FillDataSource(contents, source), !c.files.empty());
        std::vector<XpStringT> expected;
        for (const std::string& f : c.files) {
            expected.push_back(XpFromUtf8(folder_.Path(f)));
        }
        EXPECT_EQ(source.GetFilePaths(), expected);
        EXPECT_EQ(source.FileList(), expected);
        std::vector<uint8_t> wide;
        std::vector<uint8_t> narrow;
        const auto target = HostDataSource::Target::Clipboard;
        // Render returns false for a type that is not offered, so the same call tests both
        // presence and contents. Both maps must come or stay away together.
        const bool hasWide = source.Render(MapType(u"FileNameMapW"), target, &wide);
        const bool hasNarrow = source.Render(MapType(u"FileNameMap"), target, &narrow);
        EXPECT_EQ(hasWide, !c.map.empty());
        EXPECT_EQ(hasNarrow, !c.map.empty());
        if (!c.map.empty()) {
            EXPECT_EQ(Decoded(wide, "utf-16-le"), c.map);
            EXPECT_EQ(Decoded(narrow, "utf-8"), c.map);
            // Each name with its terminator and one more at the end.
            ASSERT_GE(wide.size(), 4u);
            // The OR is 0 only if all four bytes are 0, that is two UTF-16 units: the last name's
            // terminator and the closing one. The narrow map needs two single bytes for the same.
            EXPECT_EQ(wide[wide.size() - 1] | wide[wide.size() - 2] | wide[wide.size() - 3] |
                          wide[wide.size() - 4],
                      0);
            EXPECT_EQ(narrow[narrow.size() - 1] | narrow[narrow.size() - 2], 0);
        }
    }
}

// Three contents share one name, and the middle one has no file on disk. If it were numbered all
// the same, the third would become "IMG_0005 (2).JPG".
TEST_F(DropSourceTest, AMissingFileIsLeftOutOfTheListAndTheMap) {
    BbContentsVector contents{Content({{"a/IMG_0005.JPG", kJpeg}}),
                              Content({{"b/IMG_0005.JPG", kJpeg}}, false),
                              Content({{"c/IMG_0005.JPG", kJpeg}})};
    DropSourceForDelayRendering source;
    ASSERT_TRUE(window_->FillDataSource(contents, source));
    EXPECT_EQ(source.FileList(), (std::vector<XpStringT>{folder_.Wide("a/IMG_0005.JPG"),
                                                         folder_.Wide("c/IMG_0005.JPG")}));
    std::vector<uint8_t> wide;
    ASSERT_TRUE(source.Render(MapType(u"FileNameMapW"), HostDataSource::Target::Drag, &wide));
    // The missing one took no name, so its number is free again.
    EXPECT_EQ(Decoded(wide, "utf-16-le"),
              (std::vector<std::string>{"IMG_0005.JPG", "IMG_0005 (1).JPG"}));
}

TEST_F(DropSourceTest, ANameThatIsNotUtf8TravelsAsItsBytes) {
    // A Latin-1 name from a memory card: the byte 0xE9 is no UTF-8.
    BbContentsVector contents{Content({{"a/caf\xE9.jpg", kJpeg}}),
                              Content({{"b/caf\xE9.jpg", kJpeg}})};
    DropSourceForDelayRendering source;
    ASSERT_TRUE(window_->FillDataSource(contents, source));
    std::vector<uint8_t> uris;
    ASSERT_TRUE(source.Render("text/uri-list", HostDataSource::Target::Drag, &uris));
    const OrvProcessResult decoded =
        OrvRunProgram({"python3", "-c",
                       "import sys, urllib.parse\n"
                       "for line in sys.stdin.buffer.read().split(b'\\r\\n'):\n"
                       "    if line:\n"
                       "        print(urllib.parse.unquote_to_bytes(line[7:]).hex())\n"},
                      std::string(uris.begin(), uris.end()));
    ASSERT_EQ(decoded.status, 0);
    std::string expected;
    for (const char* f : {"a/caf\xE9.jpg", "b/caf\xE9.jpg"}) {
        // The character must be unsigned: 0xE9 then gives the indexes 14 and 9, "e9", where a
        // signed char would be negative and index outside the table.
        for (const unsigned char c : folder_.Path(f)) {
            static constexpr char kHex[] = "0123456789abcdef";
            expected += kHex[c >> 4];
            expected += kHex[c & 0xF];
        }
        expected += "\n";
    }
    EXPECT_EQ(decoded.output, expected);
    // The UTF-8 map carries the name's own bytes, the wide one its escaped units.
    std::vector<uint8_t> narrow;
    ASSERT_TRUE(source.Render(MapType(u"FileNameMap"), HostDataSource::Target::Drag, &narrow));
    // The length is given because the string would otherwise end at the first NUL. It is 8 + 1 for
    // the first name, 12 + 1 for the numbered one and 1 for the closing NUL, 23 in all.
    EXPECT_EQ(std::string(narrow.begin(), narrow.end()),
              std::string("caf\xE9.jpg\0caf\xE9 (1).jpg\0\0", 23));
}

TEST_F(DropSourceTest, TheContentInfoDocumentIsBuiltPerRequestAndNeverBefore) {
    BbContentsVector contents{Content({{"a/IMG_0006.JPG", kJpeg}}),
                              Content({{"b/IMG_0007.JPG", kJpeg}})};
    DropSourceForDelayRendering source;
    ASSERT_TRUE(window_->FillDataSource(contents, source));
    // Filling the source only announces the document; nothing has been built yet.
    EXPECT_EQ(source.GetRenderCount(), 0);
    const std::string type = SfGetContentInfoMimeType();
    EXPECT_TRUE(source.HasMimeType(type, HostDataSource::Target::Clipboard));
    // The count must equal the request number: 1 after the first shows that asking for the type
    // above built nothing, and 2 after the second that the first document was not reused.
    for (int request = 1; request <= 2; ++request) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(source.Render(type, HostDataSource::Target::Clipboard, &bytes));
        EXPECT_EQ(source.GetRenderCount(), request);
        folder_.WriteFile("info.xml", std::string(bytes.begin(), bytes.end()));
        int status = -1;
        // The document is UTF-16, so it is converted first; tee keeps the UTF-8 copy that is
        // searched for the paths below, while xmllint reads the same text. With --noout it prints
        // only its complaints, which go into the failure message.
        const std::string out = OrvRunForOutput(
            "iconv -f UTF-16LE -t UTF-8 " + OrvShellQuote(folder_.Path("info.xml")) + " | tee " +
                OrvShellQuote(folder_.Path("info.utf8")) + " | xmllint --noout - 2>&1",
            &status);
        EXPECT_EQ(status, 0) << out;
        const std::string text = folder_.ReadFile("info.utf8");
        EXPECT_NE(text.find(folder_.Path("a/IMG_0006.JPG")), std::string::npos);
        EXPECT_NE(text.find(folder_.Path("b/IMG_0007.JPG")), std::string::npos);
    }
}

TEST_F(DropSourceTest, WithoutContentsTheDocumentFailsAndNothingIsRendered) {
    DropSourceForDelayRendering source;
    // The source was never filled, so the delayed rendering is asked for with no contents behind
    // it and must end in a failed Render, not in an empty document.
    source.DelayRenderContentInfo();
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(source.Render(SfGetContentInfoMimeType(), HostDataSource::Target::Drag, &bytes));
}

// A share under /net/dead/ that never answers until the test lets its checks go.
std::atomic<int> g_deadChecks{0};
// Guards g_deadReleased, which the checks wait for and the test sets at its end.
std::mutex g_deadMutex;
std::condition_variable g_deadWake;
bool g_deadReleased = false;

// Searching backwards from position 0 can match only at the start, so this tests for a prefix.
bool IsNetworkPath(const XpStringT& path) {
    return XpToUtf8(path).rfind("/net/", 0) == 0;
}
bool DeadShareFileTest(const XpStringT&) {
    // Counted before the wait, so a check that is still stuck is already in the count.
    g_deadChecks.fetch_add(1);
    std::unique_lock<std::mutex> lock(g_deadMutex);
    // The condition is tested before each sleep, so a check that starts after the release passes
    // straight through, and a spurious wake-up does not let one go early.
    g_deadWake.wait(lock, [] { return g_deadReleased; });
    return true;
}
bool NoDirectory(const XpStringT&) {
    return false;
}

TEST_F(DropSourceTest, AShareThatDoesNotAnswerIsAskedOncePerFilling) {
    // These are globals that outlive a test, so a repeated run in the same process has to start
    // from zero and unreleased.
    g_deadChecks = 0;
    g_deadReleased = false;
    // The replacements must be in place before the first filling, or the paths would be checked
    // against the real file system.
    window_->FileAvailableChecker().SetTestsForTesting(&IsNetworkPath, &NoDirectory,
                                                       &DeadShareFileTest);
    BbContentsVector contents;
    for (const char* name : {"/net/dead/a.jpg", "/net/dead/b.jpg", "/net/dead/c.jpg"}) {
        // Built with Add directly, since Content would place the names in the temporary folder and
        // write files there.
        contents.push_back(Add(XpSharedPtr<BbContents>(), XpFromUtf8(name), kJpeg));
    }
    DropSourceForDelayRendering source;
    // This returns while the check is still blocked, as the release comes only at the end of the
    // test; a filling that waited for the answer would hang here.
    EXPECT_FALSE(window_->FillDataSource(contents, source));
    EXPECT_TRUE(source.FileList().empty());
    // Three files on the one share cost a single check: once it fails to answer, the other two are
    // given up without asking.
    EXPECT_EQ(g_deadChecks.load(), 1);
    // The next filling asks again.
    DropSourceForDelayRendering again;
    // That the share was silent is remembered for one filling only, so a new one adds exactly one
    // check.
    EXPECT_FALSE(window_->FillDataSource(contents, again));
    EXPECT_EQ(g_deadChecks.load(), 2);
    {
        // The flag changes under the mutex so that a check between testing it and going to sleep
        // cannot miss the wake-up. The block ends before the notify, so the woken checks find the
        // mutex free.
        std::lock_guard<std::mutex> lock(g_deadMutex);
        g_deadReleased = true;
    }
    // Both fillings left a check waiting, so all waiters are woken and no thread stays stuck after
    // the test.
    g_deadWake.notify_all();
}

}  // namespace dropsourcetest
