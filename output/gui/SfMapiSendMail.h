// One sending of files by mail: the attachments, and optionally subject, text and recipients,
// handed to the user's mail program through "xdg-email" (found on PATH), which opens its compose
// window. The tool is started with an argument vector (never through a shell) and waited for in
// a modal loop, the parent window disabled, for at most kWaitMs: exit 0 is success, any other
// code failure; a tool still running at the limit (some mail programs keep it for their whole
// session) counts as handed over and is reaped when it ends, never killed. Paths go as UTF-8.
// The files must stay after Send: the mail program may read them later.
//
// Threads: the UI thread (Send runs a nested event loop).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/XpStringT.h"
#include "platform/XpThreadChecker.h"

class HostWindow;

class SfMapiSendMail {
  public:
    static constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);
    static constexpr uint32_t kWaitMs = 10000;
    static constexpr int32_t kOriginator = 0;
    static constexpr int32_t kTo = 1;
    static constexpr int32_t kCc = 2;
    static constexpr int32_t kBcc = 3;

    // `parent` (borrowed, may be null) is held disabled while the tool runs.
    explicit SfMapiSendMail(HostWindow* parent);
    ~SfMapiSendMail();
    SfMapiSendMail(const SfMapiSendMail&) = delete;
    SfMapiSendMail& operator=(const SfMapiSendMail&) = delete;

    // Each: 0, or kFail for an empty text. A relative path is taken from the current folder.
    [[nodiscard]] int32_t AddAttachment(const XpStringT& path);
    [[nodiscard]] int32_t SetSubject(const XpStringT& text);
    [[nodiscard]] int32_t SetNoteText(const XpStringT& text);
    // Kept for the interface's sake: the tool has no originator, so it is not passed on.
    void SetOriginator(const XpStringT& address, const XpStringT& name = {});
    // Class kTo, kCc or kBcc; kFail for an empty address or another class. The tool takes bare
    // addresses, so the name is kept but not passed on.
    [[nodiscard]] int32_t AddRecipient(const XpStringT& address, const XpStringT& name = {},
                                       int32_t recipientClass = kTo);
    // Forgets the originator, the recipients, subject, text and attachments.
    void Clear();

    // 0 when the tool took the mail (exited with 0, or still runs at the limit); kFail without
    // the tool on PATH, when it cannot be started or exits with another code.
    [[nodiscard]] int32_t Send();

    // The tool's arguments for the current contents (tests).
    std::vector<XpStringT> ArgumentsForTesting() const { return Arguments(); }

  private:
    struct Recipient {
        XpStringT address;
        XpStringT name;
        int32_t recipientClass = kTo;
    };

    std::vector<XpStringT> Arguments() const;

    HostWindow* parent_;
    Recipient originator_;
    std::vector<Recipient> recipients_;
    XpStringT subject_;
    XpStringT noteText_;
    std::vector<XpStringT> attachments_;
    XpThreadChecker thread_;
};
