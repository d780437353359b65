// The main frame's hand-off to the content analyzer: the analysis of every content (command
// 34300) and the question after an import (OnConfirmContentAnalysis). The analyzer is the first
// main-list program named "ContentAnalyzer"; it receives the contents its mask accepts through
// the external-program launcher.
#include <list>
#include <vector>

#include "app/ExtProgramLauncher.h"
#include "app/MainFrame.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbFillContentsFromRow.h"
#include "contentdb/AddBbContents.h"
#include "contentdb/DBAccessThread.h"
#include "contentdb/HxDBContentQueries.h"
#include "contentdb/HxDataBaseManager.h"
#include "framework/FfApplication.h"
#include "framework/SfAppMutexChecker.h"
#include "framework/SfExtProgramList.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"
#include "ui/DlgAnalysisConfirm.h"

namespace {

constexpr int32_t kIdAnalysis = 40029;

// The analyzer's mask: the OR of its content types, every bit when that is 0.
uint32_t AnalyzerMask(const SfExtProgramEntry& entry) {
    uint32_t mask = 0;
    for (const int32_t m : entry.ContentTypeMasks) {
        mask |= static_cast<uint32_t>(m);
    }
    return mask == 0 ? ~0u : mask;
}

int32_t ShowAnalysisPrompt(XpSharedPtr<XfNotificationWithPrompt> prompt, const char16_t* key,
                           int32_t buttons) {
    prompt->SetMessage(XfGetString(key));
    prompt->SetButtons(buttons);
    XfPostNotification(XpSharedPtr<XfNotification>(prompt));
    (void)prompt->WaitForAnswer(-1);
    return prompt->GetAnswer();
}

void ShowAnalysisWarning(const char16_t* key) {
    (void)ShowAnalysisPrompt(
        XpMakeShared<XfNotificationWarning>(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                                            kIdAnalysis, XpSharedPtr<XfObject>()),
        key, kXfButtonOk);
}

// The rows of an enumeration, kept in order (filled on the database thread while the UI thread
// waits for the query).
class RowCollector final : public IHxContentsParent {
  public:
    void ReserveChildren(int32_t count) override { rows.reserve(static_cast<size_t>(count)); }
    HxEnumerationStep AppendContent(const HxDBContentData& content) override {
        rows.push_back(content);
        return HxEnumerationStep::kGoOn;
    }
    std::vector<HxDBContentData> rows;
};

// The first main-list program whose install-setting name is "ContentAnalyzer" (the hand-off
// goes by that name; SfFindContentAnalyzerEntry goes by the program's AppName).
bool FindAnalyzer(SfExtProgramEntry* entry) {
    SfExtProgramList* programs = ExtProgramLauncher::Programs();
    if (programs == nullptr) {
        return false;
    }
    for (const SfExtProgramEntry& candidate : programs->GetEntries()) {
        if (candidate.InstallSettingName == XpStringT(u"ContentAnalyzer")) {
            *entry = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace

void MainFrame::OnLaunchContentAnalyzer() {
    XP_DCHECK(HostUiWait::IsUiThread());
    SfExtProgramEntry entry;
    if (!FindAnalyzer(&entry)) {
        ShowAnalysisWarning(u"Warnings/LaunchContentsAnalyzer/NotExistsContentsAnalyzer");
        return;
    }
    const int32_t answer = ShowAnalysisPrompt(
        XpMakeShared<XfNotificationInformation>(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                                                kIdAnalysis, XpSharedPtr<XfObject>()),
        u"Messages/LaunchContentsAnalyzer/StartAnalyzingContents", kXfButtonOk | kXfButtonCancel);
    if (answer != kXfButtonOk) {
        return;
    }
    FfApplication* app = FfGetApplication();
    HxDataBaseManager* db = app != nullptr ? app->GetDataBaseManager() : nullptr;
    if (db == nullptr || db->GetAccessThread() == nullptr) {
        return;
    }
    auto rows = XpMakeShared<RowCollector>();
    HxDBCommandRef<HxDBSqlCommandGetAllContentsEnumerator> command =
        HxDBMakeCommand<HxDBSqlCommandGetAllContentsEnumerator>();
    // A failed or stopped read ends here without a message.
    if (!db->GetAccessThread()->RunManualQuery(
            command.Get(), AddBbContents(XpSharedPtr<IHxContentsParent>(rows)))) {
        return;
    }
    const auto root = XpMakeShared<BbContentsComposite>(XpStringT(), XpSharedPtr<BbContents>());
    BbBuildContentsItemsFromRows(rows->rows, root);
    LaunchContentAnalyzer(root, entry, true);
}

void MainFrame::LaunchContentAnalyzer(const XpSharedPtr<BbContents>& root,
                                      const SfExtProgramEntry& entry, bool all) {
    const uint32_t mask = AnalyzerMask(entry);
    BbContentsVector accepted;
    if (const XpSharedPtr<BbContentsVector> children =
            root ? root->GetChildren() : XpSharedPtr<BbContentsVector>()) {
        for (const XpSharedPtr<BbContents>& child : *children) {
            if (child && (child->GetFileType() & mask) != 0) {
                accepted.push_back(child);
            }
        }
    }
    if (accepted.empty()) {
        ShowAnalysisWarning(u"Warnings/LaunchContentsAnalyzer/CantStartAnalyzingContents");
        return;
    }
    const XpStringT extra = all ? XpStringT(u"/all") : XpStringT();
    if (entry.CommandId != 0) {
        (void)ExtProgramLauncher::LaunchByCommand(entry.CommandId, accepted, this, extra);
    } else {
        (void)ExtProgramLauncher::LaunchBySettingName(entry.InstallSettingName, accepted, this,
                                                      extra);
    }
}

intptr_t MainFrame::OnConfirmContentAnalysis(XpSharedPtr<XfNotification>& notification) {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (!notification) {
        return 0;
    }
    SfExtProgramEntry entry;
    if (!SfIsContentAnalyzerInstalled() || !FindAnalyzer(&entry)) {
        // Nothing is asked; the poster gets the default answer rather than waiting for ever.
        notification->SetAnswer(notification->GetDefaultAnswer());
        return 0;
    }
    const HostWindowHandle focus = HostWindow::GetFocus();
    const XpSharedPtr<XfNotification> share = notification;
    if (auto prompt = XpDynamicPointerCast<XfNotificationWithPrompt>(share)) {
        prompt->SetCheckFlagName(u"AnalysisConfirm");
    }
    int32_t result = 0;
    {
        // The suite's "analysis asked" event exists while the question shows.
        const SfContentAnalyzingEventWrapper asking;
        DlgAnalysisConfirm dialog;
        dialog.SetDocument(share);
        result = dialog.DoModal();
    }
    if (result == kXfButtonOk) {
        const auto root = XpMakeShared<BbContentsComposite>(XpStringT(), XpSharedPtr<BbContents>());
        if (const auto rows =
                XpDynamicPointerCast<XfData<std::list<HxDBContentData>>>(share->GetData())) {
            BbBuildContentsItemsFromRows({rows->value.begin(), rows->value.end()}, root);
        }
        LaunchContentAnalyzer(root, entry, false);
    }
    share->SetAnswer(result);
    if (HostWindow* window = HostWindow::FromHandle(focus)) {
        window->SetFocus();
    }
    return 0;
}
