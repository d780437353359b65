// The program's application in a temporary folder of its own over a content database of 100,000
// camera-like contents written by the sqlite3 shell, with the core's content-database accessor and
// the node of "hxdb:///AllContents/" (not yet enumerated). Shared by the benchmarks that enumerate
// that location and those that show it; each program makes one, on its main thread. A program may
// ask for another number of contents and for more rows (keywords, folders) written by the same
// shell after them, in which %ROOT% stands for the fixture's folder.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "browser/core/BbContents.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbDatabaseAccessorTrevaneDB.h"
#include "browser/core/bench/BbBenchApplicationFolder.h"
#include "contentdb/HxDataBaseManager.h"
#include "framework/FfApplication.h"

// The program's application in a folder of its own over the database, made once.
struct BbContentDbBenchFixture {
    static constexpr int kContents = 100000;

    std::string root;
    std::string database;
    BbDatabaseAccessorTrevaneDB* accessor = nullptr;
    XpSharedPtr<BbContents> node;
    bool ready = false;

    explicit BbContentDbBenchFixture(int contents = kContents, const std::string& moreRows = {}) {
        root = BbBenchApplicationFolder("bbenum");
        if (root.empty()) {
            return;
        }
        database = root + "/hxdb.sd3";
        std::string rows = moreRows;
        for (size_t at = rows.find("%ROOT%"); at != std::string::npos; at = rows.find("%ROOT%")) {
            rows.replace(at, 6, root);
        }
        {
            HxDataBaseManager maker;
            if (!maker.Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(database), nullptr)) {
                return;
            }
        }
        // Camera-like rows with every column filled, written by the sqlite3 shell.
        const std::string script =
            "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(contents) +
            ") INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Date, CreateDate, "
            "UpdateDate, Latitude, Longitude, Ranking, Width, Height, ExposureTimeNumerator, "
            "ExposureTimeDenominator, ISO, Flash, FocalLength, FNumber, Make, Model, Comment) "
            "SELECT i, 268435713, '/home/u/Pictures/2008/IMG_' || i || '.JPG', 3500000 + i, "
            "39500.5 + i / 100.0, 39500.5, 39501.5, 35.5, 139.5, i % 5, 4000, 3000, 1, 125, 200, "
            "16, 6.3, 2.8, 'KIVO', 'K-1', '' FROM n; " +
            rows + " COMMIT;";
        const std::string command = "sqlite3 -batch '" + database + "'";
        FILE* shell = popen(command.c_str(), "w");
        if (shell == nullptr) {
            return;
        }
        fwrite(script.data(), 1, script.size(), shell);
        if (pclose(shell) != 0 || !FfCreateApplication()) {
            return;
        }
        FfApplication* application = FfGetApplication();
        if (!application->GetDataBaseManager()->Open(XpSharedPtr<IHxPathConverter>(),
                                                     XpFromUtf8(database), nullptr)) {
            return;
        }
        BbCore* core = application->GetCore();
        accessor = dynamic_cast<BbDatabaseAccessorTrevaneDB*>(
            core->GetAccessorManager().FindAccessor(u"hxdb:///"));
        node = core->FindContents(u"hxdb:///AllContents/");
        ready = accessor != nullptr && node;
    }
    ~BbContentDbBenchFixture() {
        node = XpSharedPtr<BbContents>();
        if (FfGetApplication() != nullptr) {
            FfDestroyApplication();
        }
        if (!root.empty()) {
            std::filesystem::remove_all(root);
        }
    }
};
