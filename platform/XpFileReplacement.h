// Replacing a file without a moment in which neither the old nor the new version is complete:
// the new version is written to a temporary file beside the target, flushed to the medium and
// renamed over the target. On any failure, and when the object goes without Commit, the
// temporary file is removed and the target is left as it was. The one way the system replaces a
// file. One object is used by one thread.
//
// By default the temporary file is named ".NAME.xprep-PID-XXXXXXXX.tmp" (NAME the target's name,
// shortened when the whole would not fit a file name, PID the writing process, X a random
// hexadecimal digit), so that the copy a killed process left behind can be told from anything
// else: the next replacement in that folder, and the scan of that folder, remove it. A file format
// that fixes the temporary names of its own writes gives a naming policy instead.
#pragma once

#include "platform/XpFile.h"
#include "platform/XpThreadChecker.h"

// How the temporary file of a replacement is named: a sequence of candidate paths beside the
// target, each claimed by creating it exclusively; a taken name is the only reason to try the
// next. A plain value; safe from any thread.
class XpReplacementNaming {
  public:
    // The routine's own names (above), 100 tries; a replacement first removes the leftovers of
    // killed replacements in the folder.
    static XpReplacementNaming Default();
    // Names fixed by a format: the target's folder and title (its name without the extension)
    // with the extension `first`, then with `counted` formatted with 0, 1, 2, ... below `limit`
    // (for example ".mofb", then ".mof%d"). Nothing is removed before.
    static XpReplacementNaming Counted(const XpStringT& first, const XpStringT& counted, int limit);

    // The candidate of try `attempt` (from 0) for `target`; empty when no candidate is left.
    XpStringT Candidate(const XpStringT& target, int attempt) const;
    bool RemovesLeftovers() const { return first_.IsEmpty(); }

    // Creates the first free candidate for `target`, empty, and returns its path; an empty path
    // with the failure in `result` when none could be created (kXpErrAlreadyExists when every
    // candidate was taken).
    XpStringT Claim(const XpStringT& target, XpResult* result) const;

  private:
    XpStringT first_;    // empty: the default names
    XpStringT counted_;  // a format with one %d
    int limit_ = 100;
};

class XpFileReplacement {
  public:
    explicit XpFileReplacement(const XpStringT& target,
                               XpReplacementNaming naming = XpReplacementNaming::Default());
    ~XpFileReplacement();
    XpFileReplacement(const XpFileReplacement&) = delete;
    XpFileReplacement& operator=(const XpFileReplacement&) = delete;

    // Creates the temporary file exclusively in the target's folder (with the target's
    // permissions when it exists) and opens it for reading and writing, so that a writer may
    // go back and rewrite what it wrote.
    [[nodiscard]] XpResult Begin();
    // The temporary file, open after Begin; it may be closed and filled by path instead.
    XpFile& GetFile() {
        XP_DCHECK_ON_THREAD(threadChecker_);
        return file_;
    }
    const XpStringT& GetTemporaryPath() const {
        XP_DCHECK_ON_THREAD(threadChecker_);
        return temporary_;
    }
    // Flushes the temporary file to the medium, closes it and renames it over the target.
    [[nodiscard]] XpResult Commit();
    // Closes the temporary file and renames it over the target without waiting for the medium:
    // readers and a killed process still see the old or the whole new version, and the system
    // writes the data back in its own time (for copies, as any copy into a folder).
    [[nodiscard]] XpResult CommitWithoutFlush();
    // Removes the temporary file; the target stays as it was.
    void Abandon();

  private:
    XpResult Finish(bool flush);

    XpStringT target_;
    XpReplacementNaming naming_;
    XpStringT temporary_;
    XpFile file_;
    XpThreadChecker threadChecker_;
};

// Removes from `folder` the temporary files that replacements of processes no longer running left
// behind: regular files of the calling user whose name is exactly of the routine's form and
// whose writing process is gone (or, its process number taken again, started only after the file
// was last written). Temporary files of running replacements, and every other file, stay.
// Returns how many were removed; a folder that cannot be read removes nothing. Safe from any
// thread.
int XpFileReplacementRemoveLeftovers(const XpStringT& folder);

// Whether `name` (a file name without folder) has the form of the routine's temporary files; the
// writing process's number in `pid` when it does.
bool XpFileReplacementIsTemporaryName(const char* name, long* pid);

// Replaces the file at `target` with `size` bytes by way of XpFileReplacement.
[[nodiscard]] XpResult XpFileReplaceAtomically(const XpStringT& target, const void* bytes,
                                               int64_t size);
