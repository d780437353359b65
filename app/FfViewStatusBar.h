// The controller of the main frame's status bar: it follows the main browser's selection (30017
// on the bus) and the changes of the one selected content (the browser core's contents
// notifications), and builds the bar's texts lazily, when the bar asks for them: the number of
// contents shown, how many of them are selected or the details of the one selected content,
// and the matching total file size. The third pane stays empty. No Qt.
//
// Threads: OnNotify on the bus's dispatcher threads, OnContentsNotification on the browser
// core's contents-notification sender thread, GetPaneText (which rebuilds) on the UI thread.
// The lock guards pending, the counts, the single content and the texts; a rebuild takes it
// before the view's lock, and reads the sizes in the view's walk (contents locks come after the
// view's and its style's).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "browser/core/BbContents.h"
#include "browser/core/BbContentsNotification.h"
#include "framework/XfView.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbBrowser;

class FfViewStatusBar final : public BbContentsObserver, public XfView {
  public:
    static constexpr unsigned kPaneCount = 3;

    // Pending set; registers as contents observer. Made through XfMakeSharedView.
    FfViewStatusBar();
    // Unregisters when registered.
    ~FfViewStatusBar() override;
    FfViewStatusBar(const FfViewStatusBar&) = delete;
    FfViewStatusBar& operator=(const FfViewStatusBar&) = delete;

    // The pane's text, rebuilt first when a change was reported; empty above pane 2.
    XpStringT GetPaneText(unsigned pane);
    // Counts and sizes 0, no single content, the texts empty.
    void Reset();
    // The texts of the browser's selection and shown contents, from one walk of the shown
    // contents under the view's lock (BbUIView::VisitShownContents), no list copied.
    void Compute(const BbBrowser& browser);
    static XpStringT FormatFileSize(uint64_t bytes);

    void RegisterContentsObserver();
    void UnregisterContentsObserver();
    bool IsRegistered() const { return registered_; }

    // 30017 of the main browser: pending, and on to the bar.
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;
    // Rotated, dated, ranked or saved single content: pending, and the controller's own 30017
    // to the bar.
    void OnContentsNotification(const BbContentsNotification* notification) override;

    // How many times the texts were rebuilt (a test's count of the walks).
    int GetRebuildCountForTesting() const;

  private:
    mutable XpCriticalSection lock_;
    // Guarded by lock_.
    bool pending_ = true;
    int shownCount_ = 0;
    uint64_t shownSize_ = 0;
    int selectedCount_ = 0;
    uint64_t selectedSize_ = 0;
    XpWeakPtr<BbContents> single_;
    std::array<XpStringT, kPaneCount> texts_;
    int rebuilds_ = 0;

    std::atomic<bool> registered_{false};
};
