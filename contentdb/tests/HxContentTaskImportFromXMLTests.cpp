/*
 * Checks how property-list documents change the content database, the registered folder list and
 * the files on disk. The tests take one of two paths: HxImportDataList::Collect picks up documents
 * lying in the import folder, while a command object is given one document by path and executed
 * directly. Results are read back as SQL output from Shell, the Counts summary, the stored folder
 * list and the refusals kept by the task. Pictures are created before the document runs, because
 * expected sizes, and dates the document does not give, come from the files themselves.
 */
#include "contentdb/HxContentTaskImportFromXML.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "contentdb/HxContentCmd.h"
#include "contentdb/HxContentTaskDBConsistency.h"
#include "contentdb/HxDBContentUpdates.h"
#include "contentdb/HxImportDataList.h"
#include "contentdb/tests/ContentTaskTestSupport.h"

namespace contentdb_test {
namespace {

// Writes a property list with Python's plistlib from a JSON text (numbers with a point become
// reals, others integers).
void WritePlist(const std::string& path, const std::string& json) {
    // The program is started from an argument list, so the JSON needs no shell quoting; after
    // "-c", sys.argv[1] is the path and sys.argv[2] the JSON. Callers splice paths into the JSON
    // as they are, so a path holding a quote or backslash would break it.
    const ProcessResult result =
        RunProgram({"python3", "-c",
                    "import json,plistlib,sys\nplistlib.dump(json.loads(sys.argv[2]), "
                    "open(sys.argv[1],'wb'))",
                    path, json});
    // A fatal assertion in a helper returns from the helper only; the calling test is marked
    // failed but runs on without its document.
    ASSERT_EQ(result.status, 0) << json;
}

class ImportTest : public TaskTest {
  protected:
    std::string ImportFolder() const { return XpToUtf8(HxImportDataList::GetFolder()); }
    // Keeps the stored order, so comparisons against a vector check the sequence as well as the
    // entries.
    std::vector<std::string> Registered() {
        std::vector<XpStringT> folders;
        HxContentScanner::LoadRegisteredFolders(folders);
        std::vector<std::string> out;
        for (const XpStringT& folder : folders) {
            out.push_back(XpToUtf8(folder));
        }
        return out;
    }
    // Runs an import command at once (as the pickup does for kind 5).
    XpSharedPtr<HxContentTaskImportFromXMLFirst> Import(const std::string& document) {
        HxContentCmdImportFromXML command(Wide(document));
        command.kind = HxContentCmdKind::kImportDataAtOnce;
        command.askAnalysis = false;
        command.Execute();
        // The shared pointer outlives the local command, which lets a test read the refusals after
        // the import has finished.
        return command.GetTask();
    }
};

TEST_F(ImportTest, ImportDataDocumentIsStoredUnderItsFolderAndRemoved) {
    MakeDirs(Tree("Cam"));
    MakeJpeg(Tree("Cam/A.JPG"));
    MakeJpeg(Tree("Cam/A.THM"));
    // The fixed length of 300 bytes reappears as FileSize in the query below, which shows the size
    // is taken from this file.
    WriteFileBytes(Tree("Cam/A.KXR"), std::string(300, 'r'));
    const std::string folder = ImportFolder();
    ASSERT_FALSE(folder.empty());
    // Masking with perms::all drops the set-id and sticky bits, so only the nine access bits must
    // equal owner-only access.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    const std::string document = folder + "/1.xml";
    // ImportDirPath ends in a slash here, yet the folder is expected to be registered without it.
    // All three files belong to one object, so its Make and date have to reach every content made
    // from it.
    WritePlist(document, R"({"SourceApp": "Importer", "ImportDirPath": ")" + Tree("Cam") +
                             R"(/", "ImportedDCFObjects": [{"ContentType": 268435713,
                 "DateTimeOriginal": 39569.5, "Make": "Kivo", "Files": [")" +
                             Tree("Cam/A.JPG") + R"(", ")" + Tree("Cam/A.THM") + R"(", ")" +
                             Tree("Cam/A.KXR") + R"("]}]})");

    HxImportDataList pickup;
    // Starts at a value unlikely to be a real id; if Collect left it untouched, the comparison
    // with RegisteredFolders would fail.
    int32_t keywordId = -7;
    ASSERT_TRUE(pickup.Collect(false, &keywordId));

    EXPECT_FALSE(std::filesystem::exists(document));
    EXPECT_EQ(Registered(), (std::vector<std::string>{Tree("Cam")}));
    EXPECT_EQ(Shell("SELECT KeywordID FROM RegisteredFolders;"), std::to_string(keywordId) + "\n");
    // The raw file is a content of its own, stored first; the JPEG keeps its side file.
    EXPECT_EQ(Shell("SELECT FullPath, ContentType, SubFilePath1, Make, datetime(Date + 2415018.5), "
                    "FileSize FROM Content ORDER BY ContentID;"),
              Tree("Cam/A.KXR") + "|268502017||Kivo|2008-05-01 12:00:00|300\n" + Tree("Cam/A.JPG") +
                  "|268435713|" + Tree("Cam/A.THM") + "|Kivo|2008-05-01 12:00:00|" +
                  std::to_string(FileSize(Tree("Cam/A.JPG"))) + "\n");
    EXPECT_EQ(Counts(), "2|2|1|1|0\n");
}

// Documents from outside that try to reach what they should not change nothing and say why.
TEST_F(ImportTest, HostileDocumentsChangeNothingAndSayWhy) {
    MakeDirs(Tree("Outside"));
    MakeJpeg(Tree("Outside/x.jpg"));
    MakeDirs(Tree("Cam"));
    // Each row pairs an import folder with one file and the reason that must be among the
    // refusals. The "dotdot" path starts at the root but still counts as kNotAbsolute because of
    // its ".." part.
    const struct {
        const char* name;
        std::string importDir;
        std::string file;
        HxImportRefusalReason reason;
    } cases[] = {
        {"root", "/", Tree("Outside/x.jpg"), HxImportRefusalReason::kVolumeRoot},
        {"dotdot", Tree("Cam"), Tree("Cam/../Outside/x.jpg"), HxImportRefusalReason::kNotAbsolute},
        {"outside", Tree("Cam"), Tree("Outside/x.jpg"), HxImportRefusalReason::kOutsideFolders},
        {"relative", "", "Outside/x.jpg", HxImportRefusalReason::kNotAbsolute},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string document = dir_.File(std::string(c.name) + ".xml");
        WritePlist(document, R"({"ImportDirPath": ")" + c.importDir +
                                 R"(", "ImportedDCFObjects": [{"ContentType": 268435713,
                     "Files": [")" +
                                 c.file + R"("]}]})");
        const auto task = Import(document);
        ASSERT_TRUE(task);
        // Several refusals may be reported for one document, so it is enough that one of them
        // carries the expected reason.
        bool found = false;
        for (const HxImportRefusal& refusal : task->GetRefusals()) {
            found = found || refusal.reason == c.reason;
        }
        EXPECT_TRUE(found);
        EXPECT_EQ(Counts(), "0|0|0|0|0\n");
        // Refusing a file does not rule out registering the import folder itself, so either no
        // folder or just Cam is accepted.
        const std::vector<std::string> registered = Registered();
        EXPECT_TRUE(registered.empty() ||
                    registered == std::vector<std::string>{Tree("Cam")});  // a real folder
    }

    // An entity bomb is not expanded: the document is refused as unreadable, or its "path" stays
    // the entity text and is refused.
    const std::string bomb = dir_.File("bomb.xml");
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [\n<!ENTITY a \"aaaaaaaaaa\">\n";
    // Defines entities b to j, each as ten references to the one before. With a at 10 characters,
    // b would expand to 100 and j to 10^10.
    for (int i = 1; i < 10; ++i) {
        text += "<!ENTITY " + std::string(1, static_cast<char>('a' + i)) + " \"";
        for (int j = 0; j < 10; ++j) {
            text += "&" + std::string(1, static_cast<char>('a' + i - 1)) + ";";
        }
        text += "\">\n";
    }
    text +=
        "]>\n<plist version=\"1.0\"><dict><key>ImportedDCFObjects</key><array><dict>"
        "<key>ContentType</key><integer>268435713</integer><key>Files</key><array>"
        "<string>&j;</string></array></dict></array></dict></plist>\n";
    WriteFileBytes(bomb, text);
    // A real reader that expands entities stops at the loop.
    EXPECT_NE(RunProgram({"xmllint", "--noout", bomb}).status, 0);
    const auto task = Import(bomb);
    ASSERT_TRUE(task);
    ASSERT_EQ(task->GetRefusals().size(), 1u);
    const HxImportRefusal& refusal = task->GetRefusals()[0];
    // The length limit tells the two outcomes apart: an unexpanded reference is a few characters
    // long, whereas expanding even b would already give 100.
    EXPECT_TRUE(
        refusal.reason == HxImportRefusalReason::kUnreadable ||
        (refusal.reason == HxImportRefusalReason::kNotAbsolute && refusal.path.GetLength() < 100));
    EXPECT_EQ(Counts(), "0|0|0|0|0\n");
}

TEST_F(ImportTest, ContentsInfoReadsShutterSpeedAndTheFilesOwnDate) {
    MakeDirs(Tree("Info"));
    MakeJpeg(Tree("Info/a.jpg"), "2007:03:04 05:06:07");
    MakeJpeg(Tree("Info/b.jpg"), "2007:03:04 05:06:07");
    WritePlist(dir_.File("info.xml"), R"({"XMLFileType": "ContentInfoXML", "ImportDirPath": ")" +
                                          Tree("Info") + R"(", "ContentsGroupList": [
            {"ContentsList": [
                {"ShutterSpeed": "1/250 sec", "Ranking": 2, "Files": [")" +
                                          Tree("Info/a.jpg") + R"("]},
                {"ShutterSpeed": "2.0 sec", "Files": [")" +
                                          Tree("Info/b.jpg") + R"("]}]}]})");
    const auto task = Import(dir_.File("info.xml"));
    ASSERT_TRUE(task);
    EXPECT_TRUE(task->GetRefusals().empty());
    // "1/250 sec" is split into 1 and 250, while "2.0 sec" has no fraction and leaves both columns
    // at -1. A missing Ranking is stored as 0. The document gives no date, so the one written into
    // each JPEG is expected.
    EXPECT_EQ(Shell("SELECT ExposureTimeNumerator, ExposureTimeDenominator, Ranking, "
                    "datetime(Date + 2415018.5) FROM Content ORDER BY FullPath;"),
              "1|250|2|2007-03-04 05:06:07\n-1|-1|0|2007-03-04 05:06:07\n");
}

TEST_F(ImportTest, UpdateRefreshesKnownFilesOnceAndAddsNewOnes) {
    MakeDirs(Tree("Root/Inner"));
    MakeJpeg(Tree("Root/Inner/known.jpg"));
    ASSERT_TRUE(HxContentScanner::SaveRegisteredFolders({Wide(Tree("Root"))}));
    // Only the add-folders step runs, which stores known.jpg as content 1 before the update
    // document exists.
    HxContentTaskDBConsistency registration(2, db_);
    registration.SetSteps(kHxStepAddFolders);
    ASSERT_TRUE(registration.Run());
    // Nested entries in the registry list: the file lies in both.
    ASSERT_TRUE(
        HxContentScanner::SaveRegisteredFolders({Wide(Tree("Root")), Wide(Tree("Root/Inner"))}));
    ASSERT_EQ(Counts(), "1|1|2|2|0\n");
    // Gives content 1 a ranking that the document does not mention, so the final query can show
    // that a refresh keeps it.
    ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandUpdateContentRanking>(1, 3)));
    MakeJpeg(Tree("Root/Inner/known.jpg"), "", "128x96");  // rewritten: new size
    MakeJpeg(Tree("Root/Inner/new.jpg"));
    const std::string document = dir_.File("update.xml");
    WritePlist(document, R"({"Update": 1, "ContentsGroupList": [{"ContentsList": [
            {"Files": [")" + Tree("Root/Inner/known.jpg") +
                             R"("]}, {"Files": [")" + Tree("Root/Inner/new.jpg") + R"("]}]}]})");

    // Updates use their own command class and kind, so the fixture's Import helper does not fit
    // here.
    HxContentCmdUpdateFromXML command(Wide(document));
    command.kind = HxContentCmdKind::kUpdateFromDocument;
    command.Execute();

    EXPECT_FALSE(std::filesystem::exists(document));
    // Two rows prove that known.jpg was not added again, although two registered folders contain
    // it: it keeps id 1 and ranking 3 and takes the new size, while new.jpg becomes id 2 with
    // ranking 0.
    EXPECT_EQ(Shell("SELECT ContentID, Ranking, FileSize FROM Content ORDER BY ContentID;"),
              "1|3|" + std::to_string(FileSize(Tree("Root/Inner/known.jpg"))) + "\n2|0|" +
                  std::to_string(FileSize(Tree("Root/Inner/new.jpg"))) + "\n");
}

TEST_F(ImportTest, PickupTakesOnlyTheDocumentsOfItsSource) {
    MakeDirs(Tree("V"));
    const std::string folder = ImportFolder();
    const struct {
        const char* name;
        // A null source leaves the key out of the document altogether, which is a different case
        // from an empty value.
        const char* source;  // null: no "SourceApp"
    } documents[] = {{"trim.xml", "VideoTrimming"},
                     {"case.xml", "videotrimming"},
                     {"none.xml", nullptr},
                     {"importer.xml", "Importer"}};
    for (const auto& d : documents) {
        WritePlist(folder + "/" + d.name,
                   std::string("{") +
                       (d.source ? std::string(R"("SourceApp": ")") + d.source + "\", " : "") +
                       R"("ImportDirPath": ")" + Tree("V") + "\"}");
    }
    WriteFileBytes(folder + "/notes.txt", "not a document");

    HxImportDataList trimming;
    trimming.SetSourceApp(u"VideoTrimming");
    // The source must match exactly, including case, so this pass takes trim.xml but leaves
    // case.xml and the document without a source.
    ASSERT_TRUE(trimming.Collect(false, nullptr));
    EXPECT_FALSE(std::filesystem::exists(folder + "/trim.xml"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/case.xml"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/none.xml"));

    HxImportDataList importer;
    importer.SetSourceApp(u"Importer");
    ASSERT_TRUE(importer.Collect(false, nullptr));
    // A document without SourceApp is treated as coming from "Importer", so this second pass
    // removes it along with importer.xml.
    EXPECT_FALSE(std::filesystem::exists(folder + "/none.xml"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/importer.xml"));
    // Neither pass matches the lower-case source, and notes.txt is not a document, so both files
    // must still be in the folder.
    EXPECT_TRUE(std::filesystem::exists(folder + "/case.xml"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/notes.txt"));
}

}  // namespace
}  // namespace contentdb_test
