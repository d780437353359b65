/*
 * Gathers the parts of one mail and hands them to the xdg-email tool as a child process. The
 * setters check and store; Arguments turns the stored state into an argument vector; Send finds
 * the tool, starts it with that vector and waits in a modal loop. Send leaves the contents in
 * place, so a second Send passes the same mail again unless Clear or a setter has changed it. The
 * setters, Clear and Send must run on the object's own thread.
 */
#include "output/gui/SfMapiSendMail.h"

#include <filesystem>
#include <system_error>

#include "host/ui/HostModal.h"
#include "host/ui/HostShell.h"
#include "platform/XpChildProcess.h"

namespace {

XpStringT Absolute(const XpStringT& path) {
    if (path.GetCStr()[0] == u'/') {
        return path;
    }
    // The error_code overload reports a failure instead of throwing, and the path is then kept as
    // given. Resolving happens when the file is attached, so a later change of the current folder
    // has no effect: with /home/u current, "a.jpg" stays /home/u/a.jpg.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(XpToUtf8(path), error);
    return error ? path : XpFromUtf8(absolute.string());
}

}  // namespace

SfMapiSendMail::SfMapiSendMail(HostWindow* parent) : parent_(parent) {}

// Clear checks the thread, so the object must also be destroyed on the thread it belongs to.
SfMapiSendMail::~SfMapiSendMail() {
    Clear();
}

int32_t SfMapiSendMail::AddAttachment(const XpStringT& path) {
    XP_DCHECK_ON_THREAD(thread_);
    if (path.IsEmpty()) {
        return kFail;
    }
    attachments_.push_back(Absolute(path));
    return 0;
}

int32_t SfMapiSendMail::SetSubject(const XpStringT& text) {
    XP_DCHECK_ON_THREAD(thread_);
    // An empty text is refused and leaves the earlier subject standing; Clear is the way to remove
    // it.
    if (text.IsEmpty()) {
        return kFail;
    }
    subject_ = text;
    return 0;
}

int32_t SfMapiSendMail::SetNoteText(const XpStringT& text) {
    XP_DCHECK_ON_THREAD(thread_);
    if (text.IsEmpty()) {
        return kFail;
    }
    noteText_ = text;
    return 0;
}

void SfMapiSendMail::SetOriginator(const XpStringT& address, const XpStringT& name) {
    XP_DCHECK_ON_THREAD(thread_);
    originator_ = {address, name, kOriginator};
}

int32_t SfMapiSendMail::AddRecipient(const XpStringT& address, const XpStringT& name,
                                     int32_t recipientClass) {
    XP_DCHECK_ON_THREAD(thread_);
    // The range 1 to 3 also shuts out kOriginator (0): a sender is stored through SetOriginator
    // and never enters the recipient list.
    if (address.IsEmpty() || recipientClass < kTo || recipientClass > kBcc) {
        return kFail;
    }
    recipients_.push_back({address, name, recipientClass});
    return 0;
}

void SfMapiSendMail::Clear() {
    XP_DCHECK_ON_THREAD(thread_);
    originator_ = {};
    recipients_.clear();
    subject_ = XpStringT();
    noteText_ = XpStringT();
    attachments_.clear();
}

// xdg-email --utf8 [--subject S] [--body B] [--cc A]... [--bcc A]... [--attach F]... [A...]:
// the To addresses last, as the tool takes them.
std::vector<XpStringT> SfMapiSendMail::Arguments() const {
    std::vector<XpStringT> arguments{u"--utf8"};
    if (!subject_.IsEmpty()) {
        arguments.insert(arguments.end(), {u"--subject", subject_});
    }
    if (!noteText_.IsEmpty()) {
        arguments.insert(arguments.end(), {u"--body", noteText_});
    }
    // One pass per class puts the Cc addresses before the Bcc ones, each group in the order it was
    // added. To a, Cc b, Bcc c and attachment f give: --utf8 --cc b --bcc c --attach f a.
    for (const int32_t recipientClass : {kCc, kBcc}) {
        for (const Recipient& recipient : recipients_) {
            if (recipient.recipientClass == recipientClass) {
                arguments.insert(arguments.end(),
                                 {recipientClass == kCc ? u"--cc" : u"--bcc", recipient.address});
            }
        }
    }
    for (const XpStringT& path : attachments_) {
        arguments.insert(arguments.end(), {u"--attach", path});
    }
    for (const Recipient& recipient : recipients_) {
        if (recipient.recipientClass == kTo) {
            arguments.push_back(recipient.address);
        }
    }
    return arguments;
}

int32_t SfMapiSendMail::Send() {
    XP_DCHECK_ON_THREAD(thread_);
    const std::string program = HostShell::FindOnPath("xdg-email");
    if (program.empty()) {
        return kFail;
    }
    XpChildProcess child;
    if (child.Start(XpFromUtf8(program), Arguments()) != kXpOk) {
        return kFail;
    }
    const int code = HostWaitForChildModal(child, parent_, kWaitMs, HostChildTimeout::HandOver);
    if (code == HostModalLoop::kApplicationQuit) {
        // The application is ending with the tool still at work: it has the mail.
        child.Release();
        return 0;
    }
    return code == 0 || code == HostModalLoop::kChildTimedOut ? 0 : kFail;
}
