// The framework's application object: it owns the notification bus, the string tables, the
// program's open registry key, the converter of stored paths and the manager of thread-priority
// groups, and it is itself the last observer on its bus, handing the notifications that concern
// the user to the main window through its plug. One instance exists, reached through
// XfGetApplication. It is built and destroyed on the UI thread; its getters and OnNotify (on the
// dispatcher threads) are safe from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/IXfNotificationObserver.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfPriorityThreadGroup.h"
#include "framework/XfStringsManager.h"
#include "framework/XfTransactionManager.h"
#include "framework/XfUIPlug.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpResult.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class XpFilePathConverter;
class XpRegistry;

// The suite's key in the user's and the machine's registry.
inline constexpr char16_t kXfSuiteRegistryRoot[] = u"Software/Kivo Corporation/Orvanta";

class XfApplication : public IXfNotificationObserver, public XfUIPlug {
  public:
    // Starts the bus and registers on it; the table list holds one empty table.
    XfApplication();
    // Closes the key, unregisters, then stops the bus last.
    ~XfApplication() override;

    // A notification not suppressed by another observer goes to the window: internal ones and
    // the analysis question always, information, progress, warnings and errors only when no
    // view has handled them. It is marked handled afterwards.
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;

    // Hooks for the program's application class; kXpErrGeneral here.
    [[nodiscard]] virtual XpResult Initialize(const XpStringT& argument);
    [[nodiscard]] virtual XpResult Terminate(const XpStringT& argument);
    // Replaces the table list by one table per path, loaded in order. On the first failure the
    // list holds one empty table and that failure is returned.
    [[nodiscard]] virtual XpResult LoadStringTables(const std::vector<XpStringT>& paths);

    XfNotificationManager* GetNotificationManager() { return notificationManager_.get(); }
    XfTransactionManager* GetTransactionManager() { return &transactionManager_; }
    // A copy of the list of tables in search order.
    std::vector<XpSharedPtr<XfStringsManager>> GetStringTables() const;
    // The first table ("Strings.xml").
    XpSharedPtr<XfStringsManager> GetMainStrings() const;
    // The table of "CommonStrings.xml", which is not searched by the lookup functions.
    XfStringsManager* GetCommonStrings() { return &commonStrings_; }
    XfPriorityThreadGroupManager* GetThreadGroupManager() { return &threadGroupManager_; }
    // The converter between real paths and their stored forms ("<MYDOCUMENTS>", "<%08X%08X>").
    XpSharedPtr<XpFilePathConverter> GetPathConverter() const { return pathConverter_; }

    // Stores root and subkey and opens root/subkey in the user's registry for reading and
    // writing (created when missing): 0, or kXpErrGeneral with no key open.
    [[nodiscard]] XpResult OpenRegistry(const XpStringT& root, const XpStringT& subkey);
    // The open program key, or null. Only read through XpRegistry::OpenSubKey.
    const XpRegistry* GetRegistry() const { return registry_; }
    const XpStringT& GetRegistryRoot() const { return registryRoot_; }
    const XpStringT& GetRegistryAppKey() const { return registryAppKey_; }

  private:
    void CloseRegistry();

    XpStringT registryRoot_;
    XpStringT registryAppKey_;
    std::unique_ptr<XfNotificationManager> notificationManager_;
    XfTransactionManager transactionManager_;
    mutable XpCriticalSection tablesLock_;
    std::vector<XpSharedPtr<XfStringsManager>> stringTables_;
    XfStringsManager commonStrings_;
    XpRegistry* registry_ = nullptr;  // owned; closed with XpRegistry::Close
    XfPriorityThreadGroupManager threadGroupManager_;
    XpSharedPtr<XpFilePathConverter> pathConverter_;
};

// The singleton, null before the program has made it and after it is gone.
XfApplication* XfGetApplication();
// Set by the program right after constructing the application, and to null before deleting it.
void XfSetApplication(XfApplication* application);
// The singleton's bus, null without an application.
XfNotificationManager* XfGetNotificationManager();
// Whether the system is of the NT family at version 5 or later; always true here.
bool XfIsNt5OrLater();
