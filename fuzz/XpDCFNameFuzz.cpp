// The names of camera media (DCF): each line of the input asked as a folder and a file name,
// and the lines made into a medium (the first ones folders under "DCIM", the others files in
// them) that the layout's root scans for its numbered folders, objects and next numbers, and in
// which names are looked up without regard to case.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/OrvFuzz.h"
#include "platform/XpDCFName.h"
#include "platform/XpDCFRootDir.h"
#include "platform/XpDir.h"

namespace {

namespace fs = std::filesystem;

// A name that the file system takes as one entry of a folder.
bool IsEntryName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.size() < 200 &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

int OrvFuzzOne(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    for (size_t at = 0; at <= input.size() && lines.size() < 12;) {
        const size_t end = std::min(input.find('\n', at), input.size());
        lines.emplace_back(input.substr(at, end - at));
        at = end + 1;
    }
    const std::string medium = OrvFuzzWorkPath("medium");
    std::error_code ignored;
    fs::remove_all(medium, ignored);
    fs::create_directories(fs::path(medium) / "DCIM", ignored);
    std::vector<std::string> folders;
    for (const std::string& line : lines) {
        const XpStringT name = XpFromUtf8(line);
        (void)XpDCFIsNameChars(name);
        (void)XpDCFGetFolderNumber(name);
        (void)XpDCFGetFileNumber(name);
        (void)XpDCFIsFolderName(name);
        (void)XpDCFIsFileName(name);
        if (!IsEntryName(line)) {
            continue;
        }
        if (folders.size() < 3) {
            fs::create_directory(fs::path(medium) / "DCIM" / line, ignored);
            folders.push_back(line);
        } else {
            const fs::path folder = fs::path(medium) / "DCIM" / folders[lines.size() % 3];
            OrvFuzzSeeds::WriteFile((folder / line).string(), "x");
        }
    }
    const XpStringT root = XpFromUtf8(medium);
    (void)XpDCFHasRoot(root);
    const XpStringT dcim = XpDCFGetRootPath(root, kXpDCFLayoutDcim);
    for (const std::string& line : lines) {
        (void)XpDCFFindNameNoCase(dcim, XpFromUtf8(line));
    }
    XpDCFRootDir layout(XpSharedPtr<XpAbstractDir>(XpMakeShared<XpDir>(dcim)));
    if (layout.ScanFolders() == kXpOk) {
        (void)layout.GetNextFolderNumber();
        const XpStringT freePart(u"KIVO_");
        int folderNumber = 0, fileNumber = 0;
        (void)layout.GetDestinationFolder(&folderNumber, &fileNumber, true, 9999, &freePart);
        (void)layout.FindFolderWithFreeNumbers(&folderNumber, &fileNumber, 3, &freePart);
        while (layout.NextFolder()) {
        }
        if (layout.StartObjects() == kXpOk) {
            for (int i = 0; i < 64 && layout.NextObject(); ++i) {
            }
            (void)layout.EndObjects();
        }
    }
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    // The names of the DCF tests: numbered folders and files, names that are almost numbered,
    // lower case, and characters outside the DCF set.
    seeds.Add("layout",
              "100ABCDE\n101_KIVO\n999ZZZZZ\nDSC00001.JPG\nDSC09999.JPG\nkivo0042.jpg\n"
              "MVI_0001.MOV\n");
    seeds.Add("almost",
              "099ABCDE\n100ABCD\n1000ABCD\n100ab-de\nDSC00000.JPG\nDSC0001.JPG\n"
              "DSC0000A.JPG\n\xc3\xa9t\xc3\xa9\n");
}
