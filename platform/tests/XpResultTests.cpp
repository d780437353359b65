#include "platform/XpResult.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct CodeCase {
    XpResult code;
    XpResult documented;  // the number the rest of the suite and the string tables use
    int32_t category;
};

// Every failure code with its documented number and the category it belongs to.
constexpr CodeCase kCodes[] = {
    {kXpErrGeneral, 0x8000, kXpCategoryGeneral},
    {kXpErrFile, 0x8100, kXpCategoryFile},
    {kXpErrFileNotOpen, 0x8101, kXpCategoryFile},
    {kXpErrFileInvalidArg, 0x8102, kXpCategoryFile},
    {kXpErrFileEof, 0x8103, kXpCategoryFile},
    {kXpErrFileLineTooLong, 0x8104, kXpCategoryFile},
    {kXpErrFileNotFound, 0x8105, kXpCategoryFile},
    {kXpErrPathNotFound, 0x8106, kXpCategoryFile},
    {kXpErrFileAlreadyOpen, 0x8107, kXpCategoryFile},
    {kXpErrAccessDenied, 0x8108, kXpCategoryFile},
    {kXpErrDiskFull, 0x8109, kXpCategoryFile},
    {kXpErrAlreadyExists, 0x810A, kXpCategoryFile},
    {kXpErrTooManyOpenFiles, 0x810B, kXpCategoryFile},
    {kXpErrOpenFailed, 0x810D, kXpCategoryFile},
    {kXpErrCloseFailed, 0x810E, kXpCategoryFile},
    {kXpErrDeleteFailed, 0x810F, kXpCategoryFile},
    {kXpErrInvalidRecord, 0x8110, kXpCategoryFile},
    {kXpErrCreateFailed, 0x8111, kXpCategoryFile},
    {kXpErrDirCreateFailed, 0x8112, kXpCategoryFile},
    {kXpErrCopyFailed, 0x8113, kXpCategoryFile},
    {kXpErrMoveFailed, 0x8114, kXpCategoryFile},
    {kXpErrCancelled, 0x8115, kXpCategoryFile},
    {kXpErrNotSupported, 0x8116, kXpCategoryFile},
    {kXpErrDirNotEmpty, 0x8117, kXpCategoryFile},
    {kXpErrFileInvalid, 0x8119, kXpCategoryFile},
    {kXpErrDeviceNotReady, 0x811A, kXpCategoryFile},
    {kXpErrThread, 0x8200, kXpCategoryThread},
    {kXpErrTimeout, 0x8201, kXpCategoryThread},
    {kXpErrNotOwner, 0x8202, kXpCategoryThread},
    {kXpErrTryLockUnsupported, 0x8203, kXpCategoryThread},
    {kXpErrAbandoned, 0x8204, kXpCategoryThread},
    {kXpErrJoinSelf, 0x8205, kXpCategoryThread},
    {kXpErrInvalidHandle, 0x8206, kXpCategoryThread},
    {kXpErrPriority, 0x8207, kXpCategoryThread},
    {kXpErrOutOfMemory, 0x8401, kXpCategoryMemory},
    {kXpErrMissingBuffer, 0x8402, kXpCategoryMemory},
    {kXpErrFrameNotAdded, 0x8411, kXpCategoryMemory},
    {kXpErrIniDocument, 0x8500, kXpCategoryIni},
    {kXpErrIniWrongKind, 0x8501, kXpCategoryIni},
    {kXpErrIniNoElement, 0x8502, kXpCategoryIni},
    {kXpErrIniParse, 0x8503, kXpCategoryIni},
    {kXpErrIniNotPlist, 0x8504, kXpCategoryIni},
    {kXpErrIniComInit, 0x8505, kXpCategoryIni},
    {kXpErrIniNoDocument, 0x8506, kXpCategoryIni},
    {kXpErrIniUnknownKind, 0x8507, kXpCategoryIni},
    {kXpErrIniDuplicate, 0x8508, kXpCategoryIni},
    {kXpErrIniRange, 0x8509, kXpCategoryIni},
    {kXpErrImageEncode, 0x8600, kXpCategoryImageIo},
    {kXpErrMarkerNotFound, 0x8601, kXpCategoryImageIo},
    {kXpErrImageDecode, 0x8602, kXpCategoryImageIo},
    {kXpErrUnsupportedLayout, 0x8603, kXpCategoryImageIo},
    {kXpErrRequestNotMet, 0x8604, kXpCategoryImageIo},
    {kXpErrNotPossible, 0x8605, kXpCategoryImageIo},
    {kXpErrNoSoftwareName, 0x8606, kXpCategoryImageIo},
    {kXpErrImageCancelled, 0x8607, kXpCategoryImageIo},
    {kXpErrMovieHelper, 0x860A, kXpCategoryImageIo},
    {kXpErrIccTagType, 0x8801, kXpCategoryIcc},
    {kXpErrNoOutput, 0x8901, kXpCategoryMovieProperty},
    {kXpErrNoSuchProperty, 0x8902, kXpCategoryMovieProperty},
    {kXpErrPropertyType, 0x8903, kXpCategoryMovieProperty},
};

TEST(XpResult, EveryCodeHasItsNumberAndLiesInItsCategory) {
    std::set<XpResult> seen;
    for (const CodeCase& c : kCodes) {
        SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << c.documented);
        EXPECT_EQ(c.code, c.documented);
        EXPECT_EQ(XpResultCategory(c.code), c.category);
        EXPECT_TRUE(XpFailed(c.code));
        EXPECT_FALSE(XpSucceeded(c.code));
        EXPECT_TRUE(seen.insert(c.code).second) << "two names for one code";
    }
}

TEST(XpResult, CategoriesAreTheDocumentedBytes) {
    EXPECT_EQ(kXpCategoryGeneral, 0x80);
    EXPECT_EQ(kXpCategoryFile, 0x81);
    EXPECT_EQ(kXpCategoryThread, 0x82);
    EXPECT_EQ(kXpCategoryMemory, 0x84);
    EXPECT_EQ(kXpCategoryIni, 0x85);
    EXPECT_EQ(kXpCategoryImageIo, 0x86);
    EXPECT_EQ(kXpCategoryIcc, 0x88);
    EXPECT_EQ(kXpCategoryMovieProperty, 0x89);
    EXPECT_TRUE(XpSucceeded(kXpOk));
    EXPECT_EQ(XpResultCategory(kXpOk), 0);
}

}  // namespace
