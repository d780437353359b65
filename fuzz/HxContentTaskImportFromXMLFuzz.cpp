// The XML import of the documents other programs leave for the browser: the input is a document
// file (import data, contents info or anything else), in which "@ROOT@" stands for the work
// folder; the work folder holds the picture files the documents name (Cam/A.JPG with its
// thumbnail, a raw file, a TIFF). The document is read into content records with every path
// checked; nothing is stored (no database).
#include <filesystem>
#include <list>

#include "contentdb/HxContentTaskImportFromXML.h"
#include "fuzz/support/OrvFuzz.h"
#include "fuzz/support/OrvFuzzRecipes.h"
#include "imaging/XpImageIoJpeg.h"
#include "imaging/tests/RawTestUtil.h"
#include "platform/XpFile.h"

namespace {

constexpr const char kRoot[] = "@ROOT@";

std::string Picture() {
    XpPixmapBgr24NoHandle pixmap;
    if (pixmap.Create(16, 12) != kXpOk) {
        std::abort();
    }
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 48; ++x) {
            pixmap.GetPlane(0)->Row(y)[x] = static_cast<uint8_t>(x * 5 + y * 11);
        }
    }
    const std::string path = OrvFuzzWorkPath("picture.jpg");
    XpFile file(XpFromUtf8(path));
    if (file.Open(kXpFileWrite) != kXpOk || XpImageIoJpegEncode(pixmap, file, 80) != kXpOk) {
        std::abort();
    }
    (void)file.Close();
    return OrvFuzzSeeds::ReadFile(path);
}

}  // namespace

void OrvFuzzSetUp() {
    std::filesystem::create_directories(OrvFuzzWorkPath("Cam/Sub"));
    const std::string jpeg = Picture();
    OrvFuzzSeeds::WriteFile(OrvFuzzWorkPath("Cam/A.JPG"), jpeg);
    OrvFuzzSeeds::WriteFile(OrvFuzzWorkPath("Cam/A.THM"), jpeg);
    OrvFuzzSeeds::WriteFile(OrvFuzzWorkPath("Cam/Sub/B.JPG"), jpeg);
    OrvFuzzSeeds::WriteFile(OrvFuzzWorkPath("Cam/A.KXR"), raw_test::MakeKxr(jpeg, {}));
    OrvFuzzSeeds::WriteFile(OrvFuzzWorkPath("Cam/A.TIF"), std::string(300, 'r'));
}

int OrvFuzzOne(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = text.find(kRoot); at != std::string::npos;
         at = text.find(kRoot, at + OrvFuzzWorkFolder().size())) {
        text.replace(at, sizeof kRoot - 1, OrvFuzzWorkFolder());
    }
    const std::string path = OrvFuzzWriteWorkFile(
        "document.xml", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    HxContentTaskImportFromXML task(XpFromUtf8(path), nullptr);
    std::list<HxDBContentData> records;
    (void)task.LoadDocument(records);
    HxContentTaskUpdateFromXML update(XpFromUtf8(path), nullptr);
    std::list<HxDBContentData> added, known;
    (void)update.ReadUpdateList(added, known);
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    using orv_fuzz::Plist;
    // The import tests' documents: import data with a JPEG, its thumbnail and a raw file,
    // contents info, an update list, and the refused paths (root, "..", outside, relative).
    seeds.Add("import-data",
              Plist(seeds,
                    "{'SourceApp': 'Importer', 'ImportDirPath': '@ROOT@/Cam/', "
                    "'ImportedDCFObjects': [{'ContentType': 268435713, "
                    "'DateTimeOriginal': 39569.5, 'Make': 'Kivo', 'ISOSpeedRatings': 100, "
                    "'Latitude': 35.5, 'Longitude': 139.25, 'Files': ['@ROOT@/Cam/A.JPG', "
                    "'@ROOT@/Cam/A.THM', '@ROOT@/Cam/A.KXR', '@ROOT@/Cam/A.TIF']}, "
                    "{'ContentType': 268435713, 'Files': ['@ROOT@/Cam/Sub/B.JPG']}]}"));
    seeds.Add("contents-info",
              Plist(seeds,
                    "{'XMLFileType': 'ContentInfoXML', 'SourceApp': 'Importer', "
                    "'ImportDirPath': '@ROOT@/Cam', 'ContentsGroupList': [{'GroupName': "
                    "'g', 'ContentsList': [{'Files': ['@ROOT@/Cam/A.JPG', "
                    "'@ROOT@/Cam/A.THM'], 'ShutterSpeed': '1/125', 'Ranking': 3, "
                    "'Comment': 'c', 'DateTimeModefied': 39569.25}]}]}"));
    seeds.Add("update", Plist(seeds,
                              "{'XMLFileType': 'UpdateInfoXML', 'ContentsGroupList': "
                              "[{'ContentsList': [{'Files': ['@ROOT@/Cam/A.JPG']}]}]}"));
    seeds.Add("refused", Plist(seeds,
                               "{'ImportDirPath': '/', 'ImportedDCFObjects': "
                               "[{'ContentType': 268435713, 'Files': "
                               "['@ROOT@/Cam/../Cam/A.JPG', 'Cam/A.JPG', '/etc/passwd']}]}"));
}
