// The external-program launcher with stub programs (shell scripts writing their arguments NUL-
// separated to a file, read back by Python): names with double quotes and blanks arrive as one
// argument each, an Option's quotes group, an XML-receiving program gets "/input" and a document
// in ExportData that xmllint accepts and file names in its encoding; the selection rules as one
// table with the warnings a DlgMessage shows; a registered program whose file is gone is removed
// on Yes, its document too (ls); the export document is made in a 0700 folder of the user and a
// link planted at the old predictable name is left alone; a modal program leaves the frame
// enabled and marked again once it has ended.
#include "app/ExtProgramLauncher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ExtProgramArgs.h"
#include "browser/core/BbContents.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/SfSuiteEnvironment.h"
#include "framework/XfApplication.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostFrameWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "platform/XpFileTypeCodes.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "testing/OrvWaitUntil.h"
#include "ui/DlgMessage.h"
#include "ui/tests/UiPromptWindow.h"
#include "ui/tests/UiTestSupport.h"

namespace {

// Turns the launcher's own strings into UTF-8 so that gtest can compare the words with plain
// literals and print them when they differ.
std::vector<std::string> LauncherWords(const std::vector<XpStringT>& words) {
    std::vector<std::string> out;
    for (const XpStringT& w : words) {
        out.push_back(XpToUtf8(w));
    }
    return out;
}

// The table fixes the splitting rules. Quotes only switch blank-splitting off and on and are
// dropped themselves, so a"b c"d stays one word, "ab cd", and an empty pair of quotes still yields
// an empty word. Nothing is expanded as a shell would: $HOME, *.jpg and the backslash come through
// as typed.
TEST(ExtProgramArgsTest, OptionWordsSplitAtBlanksAndQuotesGroupThem) {
    const struct {
        const char* option;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"  -a   -b ", {"-a", "-b"}},
        {"-q \"640 480\"", {"-q", "640 480"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"$HOME *.jpg \\n", {"$HOME", "*.jpg", "\\n"}},
        {"\t-t\tx", {"-t", "x"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LauncherWords(ExtProgramSplitOption(XpFromUtf8(c.option))), c.words) << c.option;
    }
    // The program path comes first, then the split option words, then the file names. Only the
    // option is split: the name "a b" keeps its blank and stays one argument.
    EXPECT_EQ(LauncherWords(ExtProgramArgs(u"/bin/p", u"-v", {XpStringT(u"a b")})),
              (std::vector<std::string>{"/bin/p", "-v", "a b"}));
    // The window number follows its switch as a separate word, in hexadecimal padded with zeros to
    // 16 digits, and 0 is written out in the same width instead of being left out.
    EXPECT_EQ(LauncherWords(ExtProgramParentWindowArgs(0x1234)),
              (std::vector<std::string>{"/parentwindow", "0000000000001234"}));
    EXPECT_EQ(LauncherWords(ExtProgramParentWindowArgs(0)),
              (std::vector<std::string>{"/parentwindow", "0000000000000000"}));
}

// Gives each test an empty program list, a TMPDIR of its own and a window that receives the
// application's prompts. The tests change the list the launcher itself uses, so whatever they put
// in programs_ is what LaunchByCommand looks through.
class ExtProgramLauncherTest : public uitest::DialogTest {
  protected:
    void SetUp() override {
        // Set before the base class starts the application, so that code reading TMPDIR during
        // start-up already sees the test's folder. The export document test also relies on folder_
        // being the temporary folder when it plants its link there.
        tmp_ = std::make_unique<ScopedEnv>("TMPDIR", folder_.Path().c_str());
        uitest::DialogTest::SetUp();
        ASSERT_TRUE(window_.CreateTop({0, 0, 400, 300}, u"prompts"));
        XfGetApplication()->SetCallbacks(&uitest::PromptWindow::Notify, nullptr, &window_);
        programs_ = ExtProgramLauncher::Programs();
        ASSERT_NE(programs_, nullptr);
        // The list belongs to the launcher, not to the fixture, so all four parts are emptied
        // here. Tests that count entries or compare command numbers need to start from nothing.
        programs_->GetEntries().clear();
        programs_->GetSecondList().clear();
        programs_->GetThirdList().clear();
        programs_->GetFourthList().clear();
        // The numbers asserted further down depend on these bases: with 41031 as the second one,
        // the first entry of the second list must get 41032.
        programs_->SetCommandIdBases(41000, 41031, 41060, 41051, 41090, 41095);
    }
    void TearDown() override {
        // The application was given a pointer to window_, so the callback is withdrawn before the
        // window is destroyed. TMPDIR is restored last, after the base class has finished its own
        // teardown.
        XfGetApplication()->SetCallbacks(nullptr, nullptr, nullptr);
        window_.Destroy();
        uitest::DialogTest::TearDown();
        tmp_.reset();
    }

    // A stub that writes its arguments, NUL-separated, to `out` (then sleeps `seconds`).
    std::string Stub(const std::string& name, const std::string& out, int seconds = 0) {
        // The script writes to a ".part" file and renames it when it is complete. Received() only
        // waits for the final name to exist, so without the rename it could read a half-written
        // list. The optional sleep comes after the rename, which lets a test read the arguments
        // while the program is still running.
        const std::string path = folder_.Path(name);
        // The stream is a temporary, so the file is closed at the end of this statement. That
        // matters because Linux refuses to execute a file that is still open for writing.
        std::ofstream(path, std::ios::binary)
            << "#!/bin/sh\nprintf '%s\\0' \"$@\" > " << OrvShellQuote(out + ".part") << "\nmv "
            << OrvShellQuote(out + ".part") << " " << OrvShellQuote(out) << "\n"
            << (seconds > 0 ? "sleep " + std::to_string(seconds) + "\n" : "");
        ::chmod(path.c_str(), 0755);
        return path;
    }
    // The arguments the stub received, as Python splits its file.
    std::vector<std::string> Received(const std::string& out) {
        // The launched program runs as a separate process, so its file may not be there yet when
        // the test asks for it.
        EXPECT_TRUE(OrvWaitUntil([&] { return ::access(out.c_str(), F_OK) == 0; }, out));
        // Each argument ends in a NUL, so the split leaves an empty piece after the last one,
        // which [:-1] drops. The words come back one to a line, so an argument that itself held a
        // line break would look like two.
        const std::string lines = OrvRunForOutput(
            "python3 -c 'import sys; d = open(sys.argv[1], \"rb\").read().split(b\"\\0\")[:-1];"
            " print(\"\\n\".join(x.decode() for x in d))' " +
            OrvShellQuote(out));
        std::vector<std::string> words;
        size_t start = 0;
        // Cuts the output at its line breaks. For "-q", "640 480" and a final break the finds stop
        // at 2 and 10, start moves to 3 and then 11, which is the length, so the last break adds
        // no empty word. If the final break is absent, find returns npos and the rest is taken
        // whole.
        while (start < lines.size()) {
            const size_t end = lines.find('\n', start);
            words.push_back(lines.substr(start, end - start));
            start = end == std::string::npos ? lines.size() : end + 1;
        }
        return words;
    }
    // Builds a selected item from a path and a type alone. No file is created there, so the type
    // comes from the argument and not from the content of a picture.
    static XpSharedPtr<BbContents> Content(const std::string& path, XpFileType type) {
        auto c = XpMakeShared<BbContentsItem>(XpFromUtf8(path), XpSharedPtr<BbContents>(),
                                              XpFromUtf8(path));
        c->SetFileTypeAt(type, 0);
        return c;
    }
    // Answers the next message box with the button and keeps its text.
    void AnswerMessage(std::u16string* said, uint32_t button = HostDialogId::kOk) {
        // Has to be called before the code that opens the box, because a modal box does not return
        // to the test until it is answered. The text is read before the click, since the click
        // ends the dialog. The string behind `said` must live until then, as only its pointer is
        // captured.
        driver_.WhenModal(DlgMessage::kTemplateId, [this, said, button](HostDialog& m) {
            *said = m.GetItemText(DlgMessage::kIdMessage);
            driver_.Click(*m.GetDlgItem(button));
        });
    }

    // Declared first and therefore destroyed last, so the folder outlasts the TMPDIR setting that
    // points to it and the stubs stored in it.
    OrvTempFolder folder_;
    std::unique_ptr<ScopedEnv> tmp_;
    uitest::PromptWindow window_;
    // Borrowed from the launcher in SetUp and not freed here.
    SfExtProgramList* programs_ = nullptr;
};

TEST_F(ExtProgramLauncherTest, PathsAndOptionWordsArriveAsSeparateArguments) {
    const std::string out = folder_.Path("args");
    SfExtProgramEntry entry;
    entry.ProgramPath = XpFromUtf8(Stub("stub", out));
    entry.Option = u"-q \"640 480\"";
    // If the arguments were joined into one command line with simple quotes around each name, the
    // quotes inside this name would close them early and --x would arrive as an option of its own.
    const std::string odd = folder_.Path("a\" --x \"b.jpg");
    BbContentsVector contents{Content(odd, kXpFileTypeJpegPicture),
                              Content(folder_.Path("two words.jpg"), kXpFileTypeJpegPicture)};
    // The extra word "/all" has to land between the option words and the file names.
    ASSERT_TRUE(ExtProgramLauncher::Launch(entry, contents, nullptr, u"/all"));
    EXPECT_EQ(Received(out), (std::vector<std::string>{"-q", "640 480", "/all", odd,
                                                       folder_.Path("two words.jpg")}));
}

TEST_F(ExtProgramLauncherTest, XmlProgramGetsInputDocumentInExportData) {
    const std::string out = folder_.Path("args");
    SfExtProgramEntry entry;
    entry.ProgramPath = XpFromUtf8(Stub("stub", out));
    entry.XMLReceivable = true;
    // The number is set by hand because AssignCommandIds is not called here; LaunchByCommand has
    // to find the entry by it.
    entry.CommandId = 41001;
    programs_->GetEntries().push_back(entry);
    // The name holds a non-ASCII letter and a double quote, so the document is only well-formed if
    // the writer encodes the one and escapes the other where needed.
    BbContentsVector contents{
        Content(folder_.Path("caf\xc3\xa9 \" b.jpg"), kXpFileTypeJpegPicture)};
    ASSERT_TRUE(ExtProgramLauncher::LaunchByCommand(41001, contents, nullptr));
    const std::vector<std::string> args = Received(out);
    // Exactly two arguments: the picture's name is not passed on the command line besides the
    // document.
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "/input");
    const std::string folder = app_.DataFolder() + "/Kivo Corporation/Orvanta/ExportData/";
    // rfind with position 0 can only match at the start, so this checks that the path begins with
    // the folder.
    EXPECT_EQ(args[1].rfind(folder, 0), 0u) << args[1];
    EXPECT_EQ(args[1].substr(args[1].size() - 4), ".xml");
    // Starts at -1 so that a command that never reported a status cannot pass for success.
    int status = -1;
    (void)OrvRunForOutput("xmllint --noout " + OrvShellQuote(args[1]) + " 2>&1", &status);
    EXPECT_EQ(status, 0);
    // The encoding the document declares is the one file finds in it.
    const std::string declared = OrvRunTool(
        "python3 -c 'import re,sys; print(re.search(rb\"encoding=.([A-Za-z0-9-]+)\", "
        "open(sys.argv[1], \"rb\").read(200).replace(b\"\\0\", "
        "b\"\")).group(1).decode().lower())' " +
        OrvShellQuote(args[1]));
    const std::string mime = OrvRunTool("file -b -i " + OrvShellQuote(args[1]));
    // Needed before the next check: with an empty name that one would only look for "charset=" and
    // pass for nearly everything. It searches for a prefix, so a declared "utf-16" also matches
    // file's "utf-16le".
    EXPECT_FALSE(declared.empty());
    EXPECT_NE(mime.find("charset=" + declared), std::string::npos) << mime << " / " << declared;
}

// In this table 0x10000000 stands for photos and 0x20000000 for movies, and an empty list of masks
// sets no limit on the type.
TEST_F(ExtProgramLauncherTest, SelectionRules) {
    const auto photo = [&](const char* n) {
        return Content(folder_.Path(n), kXpFileTypeJpegPicture);
    };
    const auto movie = [&](const char* n) { return Content(folder_.Path(n), kXpFileTypeMpeg2); };
    const auto other = [&](const char* n) { return Content(folder_.Path(n), kXpFileTypeUnknown); };
    // The verdict and the warning are independent. An empty selection is refused without a word,
    // while a photo program with a movie among the photos is accepted and still warns about the
    // movie.
    const struct {
        const char* what;
        bool multiple;
        std::vector<int32_t> masks;
        BbContentsVector contents;
        bool accepted;
        const char16_t* warning;  // null: none
    } cases[] = {
        {"nothing selected", true, {}, {}, false, nullptr},
        {"several for a single-content program",
         false,
         {},
         {photo("1.jpg"), photo("2.jpg")},
         false,
         u"Warnings/LaunchProgram/MultipleContentsAreSelectedForMovie"},
        {"a photo program with a movie besides",
         true,
         {0x10000000},
         {photo("1.jpg"), movie("m.mpg")},
         true,
         u"Warnings/LaunchProgram/ContentsExceptTargetAreSelected"},
        {"movie-only program with photos",
         true,
         {0x20000000},
         {photo("1.jpg")},
         false,
         u"Warnings/LaunchProgram/NothingMovieIsSelected"},
        {"movie-only single program with a movie",
         false,
         {0x20000000},
         {movie("m.mpg")},
         true,
         nullptr},
        {"single program, a photo, movie mask",
         false,
         {0x20000000},
         {photo("1.jpg")},
         false,
         u"Warnings/LaunchProgram/NothingMovieIsSelected"},
        {"empty mask list takes anything",
         true,
         {},
         {photo("1.jpg"), other("x.doc")},
         true,
         nullptr},
    };
    for (const auto& c : cases) {
        SfExtProgramEntry entry;
        entry.Multiple = c.multiple;
        entry.ContentTypeMasks = c.masks;
        std::u16string said;
        // An answer is queued only where a box is expected. If the box does not appear, the text
        // stays empty and the answer stays pending, and the checks below catch both.
        if (c.warning != nullptr) {
            AnswerMessage(&said);
        }
        EXPECT_EQ(ExtProgramLauncher::CheckSelection(entry, c.contents), c.accepted) << c.what;
        EXPECT_EQ(said, c.warning != nullptr ? XfGetString(c.warning).GetView() : u"") << c.what;
        EXPECT_EQ(driver_.PendingModalAnswers(), 0u) << c.what;
    }
}

TEST_F(ExtProgramLauncherTest, MissingRegisteredProgramIsRemovedOnYes) {
    SfExtProgramEntry entry;
    entry.AppName = u"Gone";
    entry.ProgramPath = XpFromUtf8(folder_.Path("no-such-program"));
    // The entry is expected in the second list, and the number it gets there is the one
    // LaunchByCommand is given below.
    programs_->AddEntry(entry);
    programs_->AssignCommandIds();
    ASSERT_EQ(programs_->GetSecondList().size(), 1u);
    const SfExtProgramEntry added = programs_->GetSecondList().front();
    ASSERT_EQ(added.CommandId, 41032);
    ASSERT_TRUE(SfExtProgramList::WriteEntry(programs_->GetSecondList().front()));
    // Taken from the entry in the list after it has been written, so it names the document whose
    // removal is checked at the end.
    const std::string document = XpToUtf8(programs_->GetSecondList().front().XmlPath);
    const std::string tools = XpToUtf8(SfGetExtToolsFolder());
    // ls prints bare names, so the folder and the slash after it are cut off the document's path
    // first. This proves that the document existed, without which the empty listing at the end
    // would mean nothing.
    EXPECT_NE(OrvRunTool("ls " + OrvShellQuote(tools)).find(document.substr(tools.size() + 1)),
              std::string::npos);

    std::u16string said;
    AnswerMessage(&said, HostDialogId::kYes);
    // Answering Yes agrees to the removal and not to a launch, so the call still reports false.
    EXPECT_FALSE(ExtProgramLauncher::LaunchByCommand(41032, {Content("x.jpg", 0)}, nullptr));
    EXPECT_EQ(said, XfGetString(u"Warnings/ExternalProgram/ConfirmRemoveOnNotFound").GetView());
    EXPECT_TRUE(programs_->GetSecondList().empty());
    EXPECT_EQ(OrvRunTool("ls " + OrvShellQuote(tools)), "");
}

TEST_F(ExtProgramLauncherTest, ExportDocumentIsPrivateAndPlantedLinkIsLeftAlone) {
    const std::string planted = folder_.Path("00000001.tmp");
    const std::string target = folder_.Path("victim");
    folder_.WriteFile("victim", "keep");
    ASSERT_EQ(::symlink(target.c_str(), planted.c_str()), 0);
    XpStringT path;
    // The path must name a file that already exists on return, since its mode is read below.
    ASSERT_TRUE(ExtProgramLauncher::MakeExportTempFile(&path));
    const std::string made = XpToUtf8(path);
    EXPECT_NE(made, planted);
    EXPECT_EQ(made.substr(made.size() - 4), ".tmp");
    const std::string dir = made.substr(0, made.rfind('/'));
    // The folder is closed to other users and the file itself can be read and written by its owner
    // alone, so neither mode depends on the other.
    EXPECT_EQ(OrvRunTool("stat -c %a " + OrvShellQuote(dir)), "700");
    EXPECT_EQ(OrvRunTool("stat -c %a " + OrvShellQuote(made)), "600");
    // Two checks, because there are two ways to go wrong: the link could be replaced by a new
    // file, or it could be followed and its target overwritten.
    EXPECT_EQ(OrvRunTool("readlink " + OrvShellQuote(planted)), target);
    EXPECT_EQ(folder_.ReadFile("victim"), "keep");
}

class ModalFrame : public HostFrameWindow {};

TEST_F(ExtProgramLauncherTest, ModalProgramGetsParentWindowAndFrameIsEnabledAfter) {
    ModalFrame frame;
    HostCreateParams top;
    top.rect = {0, 0, 300, 200};
    top.style = HostStyle::kOverlapped;
    ASSERT_TRUE(frame.Create(top));
    driver_.Show(frame);
    const std::string out = folder_.Path("args");
    SfExtProgramEntry entry;
    entry.ProgramPath = XpFromUtf8(Stub("stub", out));
    entry.Modal = true;
    entry.Option = u"-m";
    BbContentsVector contents{Content(folder_.Path("p.jpg"), kXpFileTypeJpegPicture)};
    ASSERT_TRUE(ExtProgramLauncher::Launch(entry, contents, &frame));
    // Checked straight after the call without waiting, so Launch itself has to enable the frame
    // again before it returns.
    EXPECT_TRUE(frame.IsEnabled());
    XpStringT number;
    // The expected text is made from the frame's real number, widened to pointer size so that %p
    // can print it.
    number.Format(u"%p", reinterpret_cast<const void*>(static_cast<uintptr_t>(frame.NativeId())));
    // The parent window pair comes after the file names, unlike the extra word "/all", which goes
    // before them.
    EXPECT_EQ(Received(out), (std::vector<std::string>{"-m", folder_.Path("p.jpg"), "/parentwindow",
                                                       XpToUtf8(number)}));
    frame.UnmarkInstance();
    frame.Destroy();
}

}  // namespace
