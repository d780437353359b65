/*
 * Checks the rules that callers rely on when they test a result code: zero alone succeeds, the
 * second byte gives the category, and no two listed failures share a number. The first tests feed
 * plain numbers to the helpers. The later ones take codes from a failed file open, a timed-out
 * semaphore and the two errno translations, and then compare the named constants with each other.
 */
#include "platform/XpResult.h"

#include <gtest/gtest.h>

#include <errno.h>

#include <climits>
#include <set>

#include "platform/XpFile.h"
#include "platform/XpFileError.h"
#include "platform/XpSemaphore.h"
#include "platform/XpSyncObject.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

// The category is bits 8 to 15 of any number, whatever the other bits hold.
TEST(XpResult, TheCategoryIsTheSecondByteOfAnyNumber) {
    // The category is an unsigned byte. 0x7F8603 shifted right by 8 is 0x7F86, and its low byte is
    // 0x86; -1 gives 0xFF, not -1; INT32_MIN has only its top bit set, so it gives 0.
    const struct {
        int32_t code;
        int32_t category;
    } cases[] = {
        {0, 0},           {0x00FF, 0x00}, {0x8000, 0x80},    {0x81FF, 0x81},     {0x8902, 0x89},
        {0x7F8603, 0x86}, {-1, 0xFF},     {INT32_MIN, 0x00}, {0x12348100, 0x81},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XpResultCategory(c.code), c.category) << std::hex << c.code;
    }
}

TEST(XpResult, OnlyZeroSucceeds) {
    for (const XpResult code : {0, 1, 0x0100, 0x8000, -1, INT32_MIN, INT32_MAX}) {
        // The sign plays no part: 1 and INT32_MAX are failures just as -1 is.
        EXPECT_EQ(XpSucceeded(code), code == 0) << std::hex << code;
        EXPECT_NE(XpSucceeded(code), XpFailed(code)) << std::hex << code;
    }
}

// What callers test is the category of what a failed call gave back: real failures of the file
// and lock calls, and every error number of the two tables, land in the category of their kind.
TEST(XpResult, FailuresOfRealCallsLandInTheCategoryOfTheirKind) {
    OrvTempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    XpFile missing(folder.Wide("missing"));
    const XpResult notFound = missing.Open(kXpFileRead);
    EXPECT_EQ(notFound, kXpErrFileNotFound);
    EXPECT_EQ(XpResultCategory(notFound), kXpCategoryFile);

    // Nothing is available to take, so a wait of 0 must end in a timeout.
    XpSemaphore empty(0, 1);
    const XpResult timedOut = empty.LockWithTimeout(0);
    EXPECT_EQ(timedOut, kXpErrTimeout);
    EXPECT_EQ(XpResultCategory(timedOut), kXpCategoryThread);

    // EBUSY and EINVAL are also in the thread list below. The same errno gets a file or a thread
    // category depending on which function translates it, so a caller must pick the one that fits
    // the failed call.
    for (const int error : {ENOENT, EACCES, EEXIST, EINVAL, EMFILE, ENOSPC, ENOTEMPTY, ESTALE, EIO,
                            ENOTDIR, EXDEV, EBUSY}) {
        const XpResult code = XpResultFromErrno(error);
        EXPECT_EQ(XpResultCategory(code), kXpCategoryFile) << error;
        // The category must hold for a write as well as for the default second argument.
        EXPECT_EQ(XpResultCategory(XpResultFromErrno(error, kXpFileWrite)), kXpCategoryFile)
            << error;
    }
    // Running out of memory is the exception: it keeps its own category even through the file
    // translation.
    EXPECT_EQ(XpResultCategory(XpResultFromErrno(ENOMEM)), kXpCategoryMemory);
    for (const int error : {ETIMEDOUT, EBUSY, EPERM, EOWNERDEAD, EINVAL, EAGAIN, EDEADLK}) {
        EXPECT_EQ(XpResultCategory(XpSyncErrorFromErrno(error)), kXpCategoryThread) << error;
    }
    EXPECT_TRUE(XpSucceeded(XpResultFromErrno(0)));
    EXPECT_TRUE(XpSucceeded(XpSyncErrorFromErrno(0)));
}

// Two names for one number would make a caller's test of one failure catch the other.
TEST(XpResult, NoTwoFailuresShareANumber) {
    // The list is kept by hand, so a new code is checked only once it is added here.
    const XpResult codes[] = {
        kXpErrGeneral,          kXpErrFile,           kXpErrFileNotOpen,
        kXpErrFileInvalidArg,   kXpErrFileEof,        kXpErrFileLineTooLong,
        kXpErrFileNotFound,     kXpErrPathNotFound,   kXpErrFileAlreadyOpen,
        kXpErrAccessDenied,     kXpErrDiskFull,       kXpErrAlreadyExists,
        kXpErrTooManyOpenFiles, kXpErrOpenFailed,     kXpErrCloseFailed,
        kXpErrDeleteFailed,     kXpErrInvalidRecord,  kXpErrCreateFailed,
        kXpErrDirCreateFailed,  kXpErrCopyFailed,     kXpErrMoveFailed,
        kXpErrCancelled,        kXpErrNotSupported,   kXpErrDirNotEmpty,
        kXpErrFileInvalid,      kXpErrDeviceNotReady, kXpErrThread,
        kXpErrTimeout,          kXpErrNotOwner,       kXpErrTryLockUnsupported,
        kXpErrAbandoned,        kXpErrJoinSelf,       kXpErrInvalidHandle,
        kXpErrPriority,         kXpErrOutOfMemory,    kXpErrMissingBuffer,
        kXpErrFrameNotAdded,    kXpErrIniDocument,    kXpErrIniWrongKind,
        kXpErrIniNoElement,     kXpErrIniParse,       kXpErrIniNotPlist,
        kXpErrIniComInit,       kXpErrIniNoDocument,  kXpErrIniUnknownKind,
        kXpErrIniDuplicate,     kXpErrIniRange,       kXpErrImageEncode,
        kXpErrMarkerNotFound,   kXpErrImageDecode,    kXpErrUnsupportedLayout,
        kXpErrRequestNotMet,    kXpErrNotPossible,    kXpErrNoSoftwareName,
        kXpErrImageCancelled,   kXpErrMovieHelper,    kXpErrIccTagType,
        kXpErrNoOutput,         kXpErrNoSuchProperty, kXpErrPropertyType,
    };
    std::set<XpResult> seen;
    for (const XpResult code : codes) {
        EXPECT_TRUE(XpFailed(code)) << std::hex << code;
        // insert reports false in second when the number is already in the set. The message prints
        // that number in hex, by which both names can be found.
        EXPECT_TRUE(seen.insert(code).second) << std::hex << "two names for 0x" << code;
    }
}

}  // namespace
