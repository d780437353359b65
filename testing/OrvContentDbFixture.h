// The program's real application over a content database that a test fills with the sqlite3
// shell: Create makes the application in folders of its own and the database file with the
// program's schema; the test writes its rows (Shell, or InsertPictures for plain pictures); Open
// lets the application's database thread open the file, so that the core's content-database
// accessor serves "hxdb:///" (OpenAllContents also lists every content). Tests of the accessor
// and of the views over its contents share it. Pictures are copies of fixtures that ffmpeg makes
// once per build tree. Used on the test's main thread.
//
//   OrvContentDbFixture db;
//   ASSERT_TRUE(db.Create());
//   db.Shell("INSERT INTO Content ...");
//   ASSERT_TRUE(db.Open());
//   db.Children(u"hxdb:///AllContents/", &result);
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbDatabaseAccessorTrevaneDB.h"
#include "contentdb/HxDataBaseManager.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "platform/XpFileTypeCodes.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"

// The file type of the JPEG pictures the fixtures hold (268435713).
inline constexpr int32_t kOrvJpegPicture = static_cast<int32_t>(kXpFileTypeJpegPicture);

class OrvContentDbFixture {
  public:
    // The application and an empty database with the program's schema; false on failure.
    bool Create() {
        if (app_.Create() == nullptr) {
            return false;
        }
        HxDataBaseManager maker;
        return maker.Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(File()), nullptr);
    }
    // The application's database opens the file (every ranking visible) and the core's
    // accessor of "hxdb:///" is found; false when either fails.
    bool Open() {
        FfApplication* application = FfGetApplication();
        application->GetConfiguration()->SetVisibleContentsRanking(0);
        if (!application->GetDataBaseManager()->Open(XpSharedPtr<IHxPathConverter>(),
                                                     XpFromUtf8(File()), nullptr)) {
            return false;
        }
        core_ = application->GetCore();
        accessor_ = dynamic_cast<BbDatabaseAccessorTrevaneDB*>(
            core_->GetAccessorManager().FindAccessor(u"hxdb:///"));
        return accessor_ != nullptr;
    }

    std::string File() const { return app_.Root() + "/hxdb.sd3"; }
    FfTestApplication& App() { return app_; }
    BbCore* Core() const { return core_; }
    BbDatabaseAccessorTrevaneDB* Accessor() const { return accessor_; }

    // The sqlite3 shell's rows as one line; it waits while the database thread writes.
    std::string Shell(const std::string& sql) const {
        int status = -1;
        std::string out = OrvSqliteShell(File(), ".timeout 10000\n" + sql, &status);
        EXPECT_EQ(status, 0) << "sqlite3 failed on: " << sql;
        std::replace(out.begin(), out.end(), '\n', ' ');
        while (!out.empty() && out.back() == ' ') {
            out.pop_back();
        }
        return out;
    }

    // A row of InsertPictures: a JPEG picture at the path with its pixel size, file size 1000 and
    // ranking 0.
    static std::string PictureRow(int32_t id, const std::string& path, int32_t width,
                                  int32_t height) {
        return "(" + std::to_string(id) + ", " + std::to_string(kOrvJpegPicture) + ", '" + path +
               "', 1000, 0, " + std::to_string(width) + ", " + std::to_string(height) + ")";
    }
    // Writes the pictures' rows (PictureRow's) into Content.
    void InsertPictures(const std::vector<std::string>& rows) const {
        std::string values;
        for (const std::string& row : rows) {
            values += (values.empty() ? "" : ",") + row;
        }
        (void)Shell(
            "INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Ranking, Width, "
            "Height) VALUES " +
            values + ";");
    }
    // Opens the database (Open) and lists "hxdb:///AllContents/", whose `count` children it gives
    // in `contents`; a failure names the step that failed.
    ::testing::AssertionResult OpenAllContents(size_t count,
                                               XpSharedPtr<BbContentsVector>* contents) {
        if (!Open()) {
            return ::testing::AssertionFailure() << "the database did not open";
        }
        int32_t result = -1;
        (void)Children(u"hxdb:///AllContents/", &result);
        if (result != 0) {
            return ::testing::AssertionFailure() << "listing all contents gave " << result;
        }
        const XpSharedPtr<BbContents> node = core_->FindContents(u"hxdb:///AllContents/");
        if (!node) {
            return ::testing::AssertionFailure() << "no node of all contents";
        }
        *contents = node->GetChildren();
        if ((*contents)->size() != count) {
            return ::testing::AssertionFailure()
                   << "all contents holds " << (*contents)->size() << ", not " << count;
        }
        return ::testing::AssertionSuccess();
    }

    // Enumerates the node of the location on this thread: the names of its children in order,
    // the enumeration's result in `result`.
    std::string Children(const char16_t* location, int32_t* result) {
        XpSharedPtr<BbContents> node = core_->FindContents(location);
        EXPECT_TRUE(node) << XpToUtf8(location);
        if (!node) {
            return {};
        }
        *result = accessor_->EnumerateChildren(node, false);
        std::string names;
        for (const XpSharedPtr<BbContents>& child : *node->GetChildren()) {
            names += (names.empty() ? "" : " ") + XpToUtf8(child->GetName());
        }
        return names;
    }
    // Enumerates the locations in order, so that the nodes below them can be found.
    void List(std::initializer_list<const char16_t*> locations) {
        int32_t result = -1;
        for (const char16_t* location : locations) {
            (void)Children(location, &result);
        }
    }

    // The command that writes a one-frame test picture of the size ("WxH") to the path: a copy
    // of the picture ffmpeg makes once per build tree, in the fixture cache.
    static std::string PictureCommand(const std::string& path, const char* size) {
        const std::string made =
            OrvFixtureFile("picture.jpg", std::string("ffmpeg -loglevel error -f lavfi -i "
                                                      "testsrc=size=") +
                                              size + " -frames:v 1 %OUT%");
        return "test -n '" + made + "' && cp '" + made + "' '" + path + "' && chmod u+w '" + path +
               "'";
    }

    // Real 320 x 240 JPEGs p1.jpg … p<count>.jpg in the folder and their Content rows (ids 1 …
    // count, the date of each given as an OLE date by `date`); false when a file or the rows
    // could not be made.
    template <typename DateOf>
    bool InsertPictures(const std::string& folder, int count, DateOf date) {
        std::string make = "mkdir -p " + OrvShellQuote(folder);
        std::string rows;
        for (int i = 1; i <= count; ++i) {
            const std::string file = folder + "/p" + std::to_string(i) + ".jpg";
            make += " && " + PictureCommand(file, "320x240");
            rows += std::string(rows.empty() ? "" : ",") + "(" + std::to_string(i) + ", " +
                    std::to_string(kOrvJpegPicture) + ", '" + file + "', 1000, " +
                    std::to_string(date(i)) + ", 0, 320, 240)";
        }
        int status = 0;
        (void)OrvRunForOutput(make, &status);
        if (status != 0) {
            return false;
        }
        (void)Shell(
            "INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Date, Ranking, "
            "Width, Height) VALUES " +
            rows + ";");
        return Shell("SELECT count(*) FROM Content WHERE ContentID BETWEEN 1 AND " +
                     std::to_string(count) + ";") == std::to_string(count);
    }

  private:
    FfTestApplication app_;
    BbCore* core_ = nullptr;
    BbDatabaseAccessorTrevaneDB* accessor_ = nullptr;
};
