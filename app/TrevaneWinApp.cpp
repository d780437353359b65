#include "app/TrevaneWinApp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "app/CAboutDlg.h"
#include "app/MainFrame.h"
#include "framework/SfContentInfoXML.h"
#include "framework/SfRunningInstance.h"
#include "framework/SfSuiteEnvironment.h"
#include "framework/XfResetList.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostMessageBox.h"
#include "host/ui/HostResourceIds.h"
#include "host/uicore/HostResourceLibrary.h"
#include "platform/XpFileOperations.h"
#include "platform/XpUniqueFd.h"

namespace {

// Whether the file's first bytes can begin an XML document (a byte-order mark, or "<" after
// blanks), so that a picture or a movie given by mistake is refused without being read whole.
bool BeginsLikeXml(const std::string& path) {
    XpUniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Get() < 0) {
        return false;
    }
    unsigned char head[64];
    const ssize_t n = ::read(fd.Get(), head, sizeof head);
    if (n <= 0) {
        return false;
    }
    if ((n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) ||
        (n >= 2 &&
         ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)))) {
        return true;
    }
    for (ssize_t i = 0; i < n; ++i) {
        const unsigned char c = head[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            continue;
        }
        return c == '<';
    }
    return false;
}

}  // namespace

TrevaneWinApp::TrevaneWinApp() : instanceMutex(false) {}

TrevaneWinApp::~TrevaneWinApp() {
    LeaveCommandRoute();
}

void TrevaneWinApp::LeaveCommandRoute() {
    if (HostApplication* application = HostApplication::Instance();
        application != nullptr && application->CommandTarget() == this) {
        application->SetCommandTarget(nullptr);
    }
}

const HostCommandMap<TrevaneWinApp> TrevaneWinApp::kCommands = {
    {kCmdAbout, kCmdAbout, &TrevaneWinApp::OnAppAbout, nullptr, nullptr},
};

const HostCommandMapBase* TrevaneWinApp::Commands() const {
    return &kCommands;
}

void TrevaneWinApp::OnAppAbout() {
    CAboutDlg dialog;
    (void)dialog.DoModal(mainFrame_.get());
}

bool TrevaneWinApp::AcquireNamedMutex(const XpStringT& name, SfNamedHandle* handle) {
    return SfTryCreateMutex(name, handle);
}

void TrevaneWinApp::ShowRefusal(uint32_t stringId) {
    const HostApplication* application = HostApplication::Instance();
    const std::u16string text =
        application != nullptr ? application->Resources().String(stringId) : std::u16string();
    (void)HostMessageBox(text, {}, HostMessageBoxStyle::kOk);
}

bool TrevaneWinApp::InitInstance(const std::vector<std::string>& arguments) {
    XpInitializeProcess();

    if (!AcquireNamedMutex(kSfGlobalViewerMutex, &viewerMutex)) {
        ShowRefusal(kTrevaneStringViewerMutexOwned);
        return false;
    }
    if (!AcquireNamedMutex(kSfSessionViewerMutex, &applicationMutex)) {
        ShowRefusal(kTrevaneStringApplicationMutexOwned);
        return false;
    }

    commandLine_ = HxCommandLine();
    HxParseCommandLine(arguments, commandLine_);

    // The file goes into "ImportData" for the first and for a second instance alike.
    if (commandLine_.importFile || commandLine_.importOnly) {
        (void)HandOverImportFile(commandLine_.path);
    }

    // The window resources were opened with the HostApplication.

    if (!instanceMutex.IsFirstInstance()) {
        (void)ActivateRunningInstance(commandLine_);
        return false;
    }
    if (commandLine_.importOnly) {
        // No window: the file waits in "ImportData" for the next start.
        return true;
    }

    // The profile of the frame's saved placement is the application object's registry key,
    // which the main frame opens with the application object.

    mainFrame_ = std::make_unique<MainFrame>();
    if (!mainFrame_->Created()) {
        mainFrame_.reset();
        return false;
    }
    if (!mainFrame_->OpenContentDatabase() || !mainFrame_->PrepareContentDatabase()) {
        // A database the program cannot use ends it with a status that says so; a refused
        // migration is the user's choice.
        exitCode_ = mainFrame_->DatabaseFailed() ? kTrevaneExitDatabaseUnusable : 0;
        mainFrame_.reset();
        return false;
    }
    if (!mainFrame_->CreateAndShow()) {
        mainFrame_.reset();
        return false;
    }
    if (HostApplication* application = HostApplication::Instance()) {
        application->SetMainWindow(mainFrame_.get());
        application->SetCommandTarget(this);
    }
    SfStartAnnounceProgram(true);
    return true;
}

int TrevaneWinApp::ExitInstance() {
    LeaveCommandRoute();
    mainFrame_.reset();
    applicationMutex.reset();
    viewerMutex.reset();
    return exitCode_;
}

XpStringT TrevaneWinApp::GetNewImportDataFile() {
    return SfCreateImportDataFile();
}

bool TrevaneWinApp::IsImportDataDocument(const XpStringT& path) {
    if (path.IsEmpty()) {
        return false;
    }
    const std::string bytes = XpToUtf8(path);
    struct stat st {};
    if (::lstat(bytes.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !BeginsLikeXml(bytes)) {
        return false;
    }
    try {
        SfContentInfoXML document;
        if (document.LoadFile(path) != kXpOk) {
            return false;
        }
        // The import tasks read a document without a type as import data.
        const XpIniElement* type = document.GetElement(u"XMLFileType");
        if (type == nullptr) {
            return true;
        }
        XpStringT text;
        return type->GetString(&text) == kXpOk && text == XpStringT(u"ContentInfoXML");
    } catch (...) {
        return false;
    }
}

bool TrevaneWinApp::HandOverImportFile(const XpStringT& path) {
    if (!IsImportDataDocument(path)) {
        return false;
    }
    const XpStringT target = GetNewImportDataFile();
    if (target.IsEmpty()) {
        return false;
    }
    // A rename onto the claimed name where both lie on one volume, else a copy and the
    // source's deletion.
    if (XpFileMoveReplace(target, path) != kXpOk) {
        (void)XpFileDelete(target, false);
        return false;
    }
    const XfResetList resetList(kXfResetApplication);
    (void)resetList.AddItem(u"ImportData", u"Delete", target);
    return true;
}

int TrevaneWinApp::ActivateRunningInstance(const HxCommandLine& commandLine) {
    SfInstanceRequest request;
    request.bringForward = commandLine.bringToFront;
    request.notify =
        commandLine.importFile || commandLine.importOnly || commandLine.collectRequested;
    return SfHandOverToRunningInstance(request);
}
