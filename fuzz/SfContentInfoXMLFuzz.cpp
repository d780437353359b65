// The content-info document reader: the input is a document file from another program; its
// header, groups, contents, files, selection and dates, and the check of its paths.
#include <algorithm>

#include "framework/SfContentInfoXML.h"
#include "fuzz/support/OrvFuzz.h"
#include "fuzz/support/OrvFuzzRecipes.h"

// Walks the parsed document from the outside in: a group pointer leads to its contents, a content
// pointer to its files, date and selection. A document that fails to load is dropped before any of
// this.
int OrvFuzzOne(const uint8_t* data, size_t size) {
    const XpStringT path = XpFromUtf8(OrvFuzzWriteWorkFile("1.xml", data, size));
    SfContentInfoXML document;
    if (document.LoadFile(path) != kXpOk) {
        return 0;
    }
    (void)document.GetSourceApp();
    // The caps bound the work for one input, whatever counts the document claims: at most 16 * 64
    // * 16 = 16384 files are asked for. A count of zero or less skips its loop.
    const int32_t groups = std::min(document.GetGroupCount(), 16);
    for (int32_t g = 0; g < groups; ++g) {
        const XpIniElement* group = document.GetGroup(g);
        const int32_t contents = std::min(document.GetContentsCount(group), 64);
        for (int32_t c = 0; c < contents; ++c) {
            const XpIniElement* content = document.GetContents(group, c);
            const int32_t files = std::min(document.GetFileCount(content), 16);
            for (int32_t f = 0; f < files; ++f) {
                // Only a path that GetFile delivered goes on to the path check.
                XpStringT file;
                if (document.GetFile(content, f, &file) == kXpOk) {
                    (void)SfIsContentInfoPathAllowed(file);
                }
            }
            (void)document.IsSelected(content);
            XpDateTime date;
            (void)document.GetDateTimeOriginal(content, &date);
        }
    }
    (void)document.FindGroup(XpStringT(u"g"));
    (void)document.FindFirstSelected();
    (void)document.CheckFiles();
    return 0;
}

// Group 'g' bears the name that OrvFuzzOne looks up; its second content is selected and has '..'
// and '.' in its path. Group 'h' has an empty contents list.
void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    // The documents of the content-info tests, made by plistlib.
    seeds.Add("contents",
              orv_fuzz::Plist(seeds,
                              "{'XMLFileType': 'ContentInfoXML', 'SourceApp': 'Importer', "
                              "'ImportDirPath': '/home/u/Pictures/', 'ContentsGroupList': ["
                              "{'GroupName': 'g', 'ContentsList': [{'Files': ['/home/u/Pictures/"
                              "a.jpg', '/home/u/Pictures/a.thm'], 'DateTimeOriginal': 39569.5, "
                              "'ContentType': 268435713}, {'Files': ['/home/u/../x/./c.jpg'], "
                              "'Selected': True}]}, {'GroupName': 'h', 'ContentsList': []}]}"));
    // The other layout: objects listed directly under 'ImportedDCFObjects', without groups.
    seeds.Add("import", orv_fuzz::Plist(seeds,
                                        "{'SourceApp': 'Importer', 'ImportedDCFObjects': "
                                        "[{'ContentType': 268435713, 'Files': ['a.jpg']}]}"));
}
