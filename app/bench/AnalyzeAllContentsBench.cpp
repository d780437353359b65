// The analysis of every content (command 34300) over a library of 100,000 contents, as the main
// frame runs it: from the OK answer to its question until the analyzer program has been started
// with "/all" and its document of every content (the synchronous enumeration on the database
// thread, the contents built from the rows, the document written). Beside it, in the same
// iterations, the least the same work needs: the database thread's own run of the enumeration
// into plain rows and the document written from them. The goal is at most 1.5 times the
// reference. The library is written by the sqlite3 shell into the frame's database once; the
// program's folder comes from ORV_PROGRAM_DIR (make bench sets it), the user's folders are
// temporary.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/bench/FirstStartDialogs.h"
#include "browser/core/bench/BbBenchApplicationFolder.h"
#include "contentdb/AddBbContents.h"
#include "contentdb/DBAccessThread.h"
#include "contentdb/HxContentScanner.h"
#include "contentdb/HxDBContentData.h"
#include "contentdb/HxDBContentQueries.h"
#include "contentdb/HxDataBaseManager.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/SfContentInfoXML.h"
#include "framework/SfExtProgramList.h"
#include "host/registry/HostRegistryXpStore.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostDialog.h"
#include "platform/XpFileTypeCodes.h"
#include "testing/OrvShell.h"
#include "ui/DlgMessage.h"

namespace {

namespace fs = std::filesystem;

constexpr int kContents = 100000;

std::string g_root;
std::string g_analyzer;

std::string FrameDatabase() {
    return g_root + "/data/Kivo Corporation/Orvanta/hxdb.sd3";
}

// The rows of an enumeration, as the database thread hands them over.
class Rows final : public IHxContentsParent {
  public:
    void ReserveChildren(int32_t count) override { rows.reserve(static_cast<size_t>(count)); }
    HxEnumerationStep AppendContent(const HxDBContentData& content) override {
        rows.push_back(content);
        return HxEnumerationStep::kGoOn;
    }
    std::vector<HxDBContentData> rows;
};

// The document's record of a row, with the fields the analyzer's document carries.
SfContentInfoRecord RecordOf(const HxDBContentData& row) {
    SfContentInfoRecord record;
    record.Files.push_back({row.FullPath, static_cast<uint32_t>(row.ContentType)});
    record.ContentType = row.ContentType;
    record.Created = row.CreateDate;
    record.Modified = row.UpdateDate;
    record.Original = row.Date;
    record.Ranking = row.Ranking;
    record.Width = row.Width;
    record.Height = row.Height;
    record.IsoSpeed = row.ISO;
    record.Flash = row.Flash;
    record.FocalLength = row.FocalLength;
    record.FNumber = row.FNumber;
    record.Make = row.Make;
    record.Model = row.Model;
    record.Duration = row.Duration;
    return record;
}

// The reference: the enumeration on the database thread and the document of its rows.
bool Reference() {
    HxDataBaseManager* db = FfGetApplication()->GetDataBaseManager();
    auto rows = XpMakeShared<Rows>();
    HxDBCommandRef<HxDBSqlCommandGetAllContentsEnumerator> command =
        HxDBMakeCommand<HxDBSqlCommandGetAllContentsEnumerator>();
    if (db == nullptr || db->GetAccessThread() == nullptr ||
        !db->GetAccessThread()->RunManualQuery(
            command.Get(), AddBbContents(XpSharedPtr<IHxContentsParent>(rows)))) {
        return false;
    }
    std::vector<SfContentInfoRecord> records;
    records.reserve(rows->rows.size());
    for (const HxDBContentData& row : rows->rows) {
        records.push_back(RecordOf(row));
    }
    SfContentInfoWriter writer;
    const bool written =
        writer.WriteFile(records, {}, false, XpFromUtf8(g_root + "/reference.xml"));
    return written && records.size() == static_cast<size_t>(kContents);
}

// The library: 100,000 camera pictures in 1,000 folders, written by the sqlite3 shell.
bool FillLibrary() {
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
        std::to_string(kContents) +
        ") INSERT INTO Content (ContentType, FullPath, FileSize, Date, CreateDate, UpdateDate,"
        " Width, Height, ISO, Make, Model) SELECT " +
        std::to_string(kXpFileTypeJpegPicture) +
        ", printf('/home/user/Pictures/%04d/"
        "IMG_%06d.JPG', i / 100, i), 4600000 + i, 39000.5 + i / 100.0, 39000.5, 39000.5, 4000,"
        " 3000, 200, 'Kivo', 'Snapvex 100' FROM n;";
    return OrvSqliteShell(FrameDatabase(), sql).empty() &&
           OrvSqliteShell(FrameDatabase(), "SELECT count(*) FROM Content;") ==
               std::to_string(kContents) + "\n";
}

// The analyzer: a program that notes each start, registered as the main list's content analyzer
// that takes the document.
bool AddAnalyzer() {
    g_analyzer = g_root + "/analyzer";
    std::ofstream(g_analyzer) << "#!/bin/sh\necho \"$1\" >> \"$0.runs\"\n";
    if (::chmod(g_analyzer.c_str(), 0755) != 0) {
        return false;
    }
    SfExtProgramEntry entry;
    entry.InstallSettingName = u"ContentAnalyzer";
    entry.ProgramPath = XpFromUtf8(g_analyzer);
    entry.XMLReceivable = true;
    entry.CommandId = 41001;
    FfGetApplication()->GetConfiguration()->GetExtProgramList().GetEntries().push_back(entry);
    return true;
}

// The frame's command and the reference, in turns first, so that the machine's load falls on
// both alike; the benchmark's time is the frame's from the OK answer on.
void BM_AnalyzeAllBesideTheEnumeration(benchmark::State& state) {
    MainFrame frame;
    bool unexpected = false;
    AnswerFirstStartDialogs(unexpected);
    const auto prepared = [&frame] {
        if (!frame.PrepareContentDatabase()) {
            return false;
        }
        WaitForFirstRegistration(frame);
        return true;
    };
    if (!frame.Created() || !HxContentScanner::SaveRegisteredFolders({}) ||
        !frame.OpenContentDatabase() || !prepared() || !FillLibrary() || !AddAnalyzer()) {
        state.SkipWithError("the library or the analyzer could not be made");
        return;
    }
    // The question is answered OK; the time runs from there.
    std::chrono::steady_clock::time_point answered;
    HostDialog::SetModalObserverForTesting([&](HostDialog& dialog) {
        if (dialog.TemplateId() == DlgMessage::kTemplateId) {
            answered = std::chrono::steady_clock::now();
            dialog.EndDialog(HostDialogId::kOk);
        } else {
            unexpected = true;
            dialog.EndDialog(HostDialogId::kCancel);
        }
    });
    using Duration = std::chrono::duration<double>;
    std::vector<double> ratios;
    bool frameFirst = true;
    for (auto _ : state) {
        Duration command{};
        Duration reference{};
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == frameFirst) {
                frame.OnLaunchContentAnalyzer();
                command = std::chrono::steady_clock::now() - answered;
            } else {
                const auto start = std::chrono::steady_clock::now();
                if (!Reference()) {
                    state.SkipWithError("the reference enumeration failed");
                    break;
                }
                reference = std::chrono::steady_clock::now() - start;
            }
        }
        frameFirst = !frameFirst;
        state.SetIterationTime(command.count());
        if (reference.count() > 0.0) {
            ratios.push_back(command.count() / reference.count());
        }
    }
    HostDialog::SetModalObserverForTesting({});
    frame.Destroy();
    if (unexpected) {
        state.SkipWithError("a dialog other than the analysis question came up");
        return;
    }
    // Every command started the analyzer (its starts are noted as they come; the last may
    // still be on its way).
    const auto started = [&] {
        return OrvRunForOutput("cat " + OrvShellQuote(g_analyzer + ".runs") +
                               " 2>/dev/null | wc -l");
    };
    for (int i = 0; i < 500 && started() != std::to_string(state.iterations()) + "\n"; ++i) {
        ::usleep(10000);
    }
    if (started() != std::to_string(state.iterations()) + "\n") {
        state.SkipWithError("the analyzer was not started at every command");
        return;
    }
    if (ratios.empty()) {
        return;
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    state.counters["per_enumeration"] = median;
    std::printf(
        "Command 34300 over %d contents / the enumeration and its document, median = %.2f"
        " (goal: at most 1.50)\n",
        kContents, median);
}
BENCHMARK(BM_AnalyzeAllBesideTheEnumeration)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    g_root = BbBenchApplicationFolder("analysis", BbBenchProgramFolder::kInherited);
    if (g_root.empty()) {
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    HostApplication application(argc, argv);
    HostRegistryXpStore::Install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(g_root, ignored);
    return 0;
}
