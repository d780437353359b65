// The property-list reader: the input is a document file; what loads is written as text, which
// must load again and write the same text. The same file read as a camcorder metadata document
// (".modd") with every accessor.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "fuzz/support/OrvFuzz.h"
#include "fuzz/support/OrvFuzzRecipes.h"
#include "imaging/SfModdXML.h"
#include "platform/XpIniDict.h"
#include "platform/XpMemoryFile.h"

namespace {

// Every accessor result is dropped, so nothing here compares values; a document that does not load
// ends the walk before any accessor runs.
void ReadModd(const XpStringT& path) {
    SfModdXML document;
    if (document.Load(path) != kXpOk) {
        return;
    }
    XpDateTime date;
    (void)document.GetDateTimeOriginal(&date);
    (void)document.GetDuration();
    XpStringT code;
    (void)document.GetCheckCode(&code);
    (void)document.GetFileSize();
    (void)document.IsEdited();
    // The count comes from the loaded document, so the cap bounds the work for one input: a count
    // of 1000 gives indexes 0 to 15, and zero or a negative count gives no pass at all.
    const int scenes = std::min(document.GetSceneCount(), 16);
    for (int i = 0; i < scenes; ++i) {
        SfModdScene scene;
        (void)document.GetScene(i, &scene);
    }
    const int files = std::min(document.GetGroupFileCount(), 16);
    for (int i = 0; i < files; ++i) {
        XpStringT file, check;
        int64_t size = 0;
        (void)document.GetGroupFile(i, &file, &check, &size);
    }
    const int divisions = std::min(document.GetDivisionCount(), 16);
    for (int i = 0; i < divisions; ++i) {
        // Declared inside the loop so that each division starts with its own empty target and a
        // size of 0, whatever the call before it did.
        XpMemoryFile target;
        int64_t size = 0;
        (void)document.GetDivisionInfo(i, &size, target);
    }
}

}  // namespace

int OrvFuzzOne(const uint8_t* data, size_t size) {
    // Both readers below open this one file, so it has to be written before either of them runs.
    const XpStringT path = XpFromUtf8(OrvFuzzWriteWorkFile("document.modd", data, size));
    XpIniDict dictionary;
    // Input that does not load, or loads but cannot be written as text, is no failure; the round
    // trip is demanded only once a first text exists.
    if (dictionary.LoadFile(path) == kXpOk) {
        XpStringT text;
        if (dictionary.SaveToText(&text) == kXpOk) {
            XpIniDict again;
            XpStringT second;
            // The two written texts are compared, not the text with the input, whose layout may
            // differ from what the writer produces. The order matters: the second save runs only
            // after a successful load, so a failed load leaves the second text empty in the
            // message below.
            if (again.LoadFromText(text.GetCStr()) != kXpOk || again.SaveToText(&second) != kXpOk ||
                second != text) {
                std::fprintf(stderr, "a written document does not read back to itself:\n%s\n%s\n",
                             XpToUtf8(text).c_str(), XpToUtf8(second).c_str());
                std::abort();
            }
        }
    }
    // Runs even when the dictionary refused the file, since this reader does its own load.
    ReadModd(path);
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    using orv_fuzz::Plist;
    // The property-list tests' document of every kind, and the camcorder documents of the
    // metadata tests, made by plistlib.
    seeds.Add("kinds",
              Plist(seeds,
                    "{'Name': 'Zo\\u00eb \\u65e5\\u672c & <x>', 'Count': -17, 'Big': 2**62,"
                    " 'Ratio': 0.1, 'Tiny': 1e-20, 'On': True, 'Off': False,"
                    " 'When': datetime.datetime(2008, 5, 17, 13, 45, 0),"
                    " 'List': [1, 'two', {'Deep': 3.5}], 'Empty': {}, 'Blob': b'\\x01\\x02'}"));
    // The first metadata entry carries the scene and division lists and a file size beyond 32
    // bits, the second only a group file list; the scene strings have six and three fields.
    seeds.Add("modd",
              Plist(seeds,
                    "{'XMLFileType': 'ModdXML', 'MetaDataList': [{'Duration': 12.5, "
                    "'FileSize': 123456789012, 'IsEdited': True, 'GroupType': 7, "
                    "'DateTimeOriginal': 39569.5, 'CheckCode': '0000ABCD', "
                    "'VTList': ['1:2:0.5000000000000000:1.2500000000000000:2.0000000000000000:3', "
                    "'4:5:6'], "
                    "'AVCHDDivisionInfoList': [{'FileSize': 77, 'ClipInformationFile': "
                    "b'\\x01CLPI\\x00'}]}, {'GroupFileList': [{'FilePath': 'A.MTS', "
                    "'CheckCode': '00000001', 'FileSize': 9}]}]}",
                    true));
}
