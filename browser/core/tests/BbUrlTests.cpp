/*
 * Checks the functions that split, query, edit and convert location strings, mostly through tables
 * of inputs and expected results. The inputs are UTF-8 literals, widened before a call and
 * narrowed again for comparison, so a failure prints readable text. Only the conversion from file
 * path to location depends on the disk: an existing folder gains a closing slash, so one test
 * makes a real folder first. The cases share no state, but the test that sets query values edits
 * one string step by step, so its order matters.
 */
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "browser/core/BbUrl.h"
#include "testing/OrvTempFolder.h"

namespace {

XpStringT W(const char* utf8) {
    return XpStringA(utf8).ToWide();
}

std::string U(const XpStringT& text) {
    // The std::string copies the characters before the temporary multibyte string is destroyed at
    // the end of the statement.
    return text.ToMultiByte().GetCStr();
}

// The test's temporary folder, with folders made in it.
struct TempDir : OrvTempFolder {
    TempDir() : OrvTempFolder("bburl"), path(Path()) {}
    // The folder has to exist on disk, since a path that names no folder is converted without a
    // closing slash.
    std::string Make(const std::string& name) {
        mkdir(Path(name).c_str(), 0700);
        return Path(name);
    }
    std::string path;
};

}  // namespace

TEST(BbUrlTest, TakesLocationsApart) {
    const struct {
        const char* location;
        const char* scheme;
        const char* withoutQuery;
        const char* parent;
        const char* path;
    } cases[] = {
        {"hxdb:///", "hxdb", "hxdb:///", "", "hxdb:///"},
        {"HXDB:///", "HXDB", "HXDB:///", "", "HXDB:///"},
        {"hxdb:///Tag/", "hxdb", "hxdb:///Tag/", "hxdb:///", "Tag/"},
        {"hxdb:///Tag/12/", "hxdb", "hxdb:///Tag/12/", "hxdb:///Tag/", "12/"},
        {"hxdb:///Tag/12/345", "hxdb", "hxdb:///Tag/12/345", "hxdb:///Tag/12/", "345"},
        {"hxdb:///Calendar/?viewdata=2/3/2007/1/1/0/0/0", "hxdb", "hxdb:///Calendar/", "",
         "Calendar/"},
        {"file:///home/u/Pics/", "file", "file:///home/u/Pics/", "file:///home/u/", "Pics/"},
        {"file:///", "file", "file:///", "file://", "/"},
        {"file://", "file", "file://", "", "file://"},
        {"/home/u/Pics", "", "/home/u/Pics", "/home/u/", "Pics"},
        {"", "", "", "", ""},
        {"x", "", "x", "", "x"},
        {"hxdb:", "", "hxdb:", "", "hxdb:"},
        {"a?b?c", "", "a", "", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        const XpStringT location = W(c.location);
        EXPECT_EQ(U(BbUrlGetScheme(location)), c.scheme);
        EXPECT_EQ(U(BbUrlRemoveQuery(location)), c.withoutQuery);
        // The parent is compared only for locations without a query, so the empty parent in the
        // rows with "?" is a filler and not an expected result.
        if (std::string(c.location).find('?') == std::string::npos) {
            EXPECT_EQ(U(BbUrlGetParent(location)), c.parent);
        }
        EXPECT_EQ(U(BbUrlGetPath(location)), c.path);
    }
}

TEST(BbUrlTest, RootsAndSlashes) {
    EXPECT_TRUE(BbUrlIsRoot(u"HXDB:///"));
    EXPECT_TRUE(BbUrlIsRoot(u"File://"));
    EXPECT_FALSE(BbUrlIsRoot(u"hxdb:///Tag/"));
    EXPECT_FALSE(BbUrlIsRoot(u"file:///"));
    EXPECT_FALSE(BbUrlEndsWithSlash(u""));
    EXPECT_TRUE(BbUrlEndsWithSlash(u"hxdb:///Tag/"));
    XpStringT tag(u"hxdb:///Tag/");
    // The slash is added even when one is there, so callers test with BbUrlEndsWithSlash first if
    // they want just one.
    BbUrlAppendSlash(tag);
    EXPECT_EQ(tag, XpStringT(u"hxdb:///Tag//"));
}

TEST(BbUrlTest, ReadsQueryValues) {
    const XpStringT calendar(u"hxdb:///Calendar/?viewdata=2/3/2007/1/1/0/0/0&selectedId=17");
    const struct {
        const char16_t* location;
        const char16_t* key;
        const char16_t* value;
    } cases[] = {
        {calendar.GetCStr(), u"selectedId", u"17"},
        {calendar.GetCStr(), u"viewdata", u"2/3/2007/1/1/0/0/0"},
        {calendar.GetCStr(), u"viewId", u""},
        {u"hxdb:///Calendar/", u"viewdata", u""},
        {u"hxdb:///Tag/12/?userRefresh=true", u"userRefresh", u"true"},
        {u"hxdb:///Tag/12/?userRefresh", u"userRefresh", u""},  // no "="
        {u"hxdb:///viewId/?viewId=AllViews", u"viewId", u""},   // the key also before "?"
        {u"hxdb:///Tag/?selectedId=", u"selectedId", u""},
        {u"hxdb:///Tag/?a=1", u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U(c.location) + " " + U(c.key));
        // An absent key, a key without "=", and an empty value all read as an empty string, so a
        // caller can't tell them apart.
        EXPECT_EQ(BbUrlGetQueryValue(c.location, c.key), XpStringT(c.value));
    }
}

TEST(BbUrlTest, SetsQueryValuesKeepingTheOtherPairs) {
    XpStringT location(u"hxdb:///Tag/12/");
    // The first pair brings the "?", the next one an "&". Setting a key again replaces its value
    // in place, whether the new one is shorter (ContentsView to FolderView) or longer (5 to 123),
    // and keeps the order of the pairs.
    BbUrlSetQueryValue(location, u"viewId", u"ContentsView");
    EXPECT_EQ(location, XpStringT(u"hxdb:///Tag/12/?viewId=ContentsView"));
    BbUrlSetQueryValue(location, u"selectedId", u"5");
    EXPECT_EQ(location, XpStringT(u"hxdb:///Tag/12/?viewId=ContentsView&selectedId=5"));
    BbUrlSetQueryValue(location, u"viewId", u"FolderView");
    EXPECT_EQ(location, XpStringT(u"hxdb:///Tag/12/?viewId=FolderView&selectedId=5"));
    BbUrlSetQueryValue(location, u"selectedId", u"123");
    EXPECT_EQ(location, XpStringT(u"hxdb:///Tag/12/?viewId=FolderView&selectedId=123"));
    EXPECT_EQ(BbUrlGetQueryValue(location, u"selectedId"), XpStringT(u"123"));
    EXPECT_EQ(BbUrlGetQueryValue(location, u"viewId"), XpStringT(u"FolderView"));
}

// Paths go into locations and come back unchanged: "%" sequences, also broken ones, and
// characters outside ASCII (surrogate pairs too) are never decoded or split.
TEST(BbUrlTest, FilePathsRoundTripUnchanged) {
    // Must outlive the conversions below, which look for the folder on disk.
    TempDir dir;
    const std::string folder = dir.Make("Fotos Ärger 東京 😀 %20 %zz %");
    const char* files[] = {
        "/home/u/Pics/a.jpg",          "/home/u/Pics/100%25 done.jpg", "/home/u/Pics/trunc%2",
        "/home/u/Pics/Été/東京/😀.jpg", "/home/u/Pics/back\\slash.jpg", "/home/u/Pics/q?x=1&y=2.jpg",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const XpStringT location = BbFilePathToUrl(W(file));
        EXPECT_EQ(U(location), std::string("file://") + file);  // not a folder: no slash
        // A "?" in a file name is part of the path here and does not start a query, so
        // "q?x=1&y=2.jpg" comes back whole.
        EXPECT_EQ(U(BbUrlToFilePath(location)), file);
    }
    const XpStringT folderLocation = BbFilePathToUrl(W(folder.c_str()));
    EXPECT_EQ(U(folderLocation), "file://" + folder + "/");
    // The slash added for the folder is taken off again on the way back.
    EXPECT_EQ(U(BbUrlToFilePath(folderLocation)), folder);
    EXPECT_EQ(U(BbUrlGetPath(folderLocation)), "Fotos Ärger 東京 😀 %20 %zz %/");
    XpStringT inPlace = W(folder.c_str());
    BbFilePathToUrlInPlace(inPlace);
    BbUrlToFilePathInPlace(inPlace);
    EXPECT_EQ(U(inPlace), folder);
}

TEST(BbUrlTest, FileLocationEdges) {
    const struct {
        const char* location;
        const char* path;
    } toPath[] = {
        {"file:///", "/"},
        {"file:///home/", "/home"},
        {"file:///home//", "/home/"},
        {"file://srv/share/", ""},  // a host names no local path
        {"file://", ""},
        {"hxdb:///Tag/", ""},
        {"FILE:///home/", ""},
        {"", ""},
    };
    for (const auto& c : toPath) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(U(BbUrlToFilePath(W(c.location))), c.path);
    }
    EXPECT_EQ(U(BbFilePathToUrl(u"/")), "file:///");
    // A path that does not start with "/" has no location, so the result is empty.
    EXPECT_EQ(U(BbFilePathToUrl(u"Pictures")), "");
    EXPECT_EQ(U(BbFilePathToUrl(u"")), "");
    EXPECT_EQ(U(BbFilePathToUrl(u"/no/such/folder/here")), "file:///no/such/folder/here");
}
