// The run's private print server itself, as the printer tests rely on it: lpstat finds it
// running with "Test" as the default, and each queue keeps what lp sends it, byte for byte,
// with the job's options beside it.
#include "testing/OrvCupsServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "testing/OrvWaitUntil.h"

namespace {

bool HasKept(const std::string& name) {
    const std::vector<std::string> kept = OrvCupsKeptDocuments();
    return std::find(kept.begin(), kept.end(), name) != kept.end();
}

}  // namespace

TEST(OrvCupsServerTest, TheServerRunsWithTestAsTheDefault) {
    ASSERT_TRUE(OrvUseCupsServer());
    EXPECT_EQ(OrvRunTool("lpstat -r"), "scheduler is running");
    EXPECT_EQ(OrvRunTool("lpstat -d"), "system default destination: Test");
}

TEST(OrvCupsServerTest, EachQueueKeepsTheDocumentsItIsSent) {
    ASSERT_TRUE(OrvUseCupsServer());
    OrvTempFolder folder("orv-cups");
    const struct {
        const char* queue;
        const char* file;
        const char* make;  // the command line that writes the file, its path appended
        const char* title;
        const char* kept;  // the kept document's name after the job number
    } cases[] = {
        // A one-page PDF of the least parts (pdfinfo rebuilds its cross-reference table).
        {"Test", "page.pdf",
         "printf '%s\\n' '%PDF-1.4' '1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj' "
         "'2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj' "
         "'3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]>>endobj' "
         "'trailer<</Root 1 0 R>>' '%%EOF' >",
         "fixture page", "-fixture_page.pdf"},
        {"alpha", "photo.jpg", "convert -size 64x48 gradient:red-blue", "fixture/photo",
         "-fixture_photo.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = folder.Path() + "/" + c.file;
        OrvRunTool(std::string(c.make) + " " + OrvShellQuote(path));
        // "request id is Test-7 (1 file(s))"
        const std::string request = OrvRunTool(std::string("lp -d ") + c.queue + " -t " +
                                               OrvShellQuote(c.title) + " " + OrvShellQuote(path));
        const std::string prefix = std::string("request id is ") + c.queue + "-";
        ASSERT_EQ(request.rfind(prefix, 0), 0u) << request;
        const std::string kept = std::to_string(std::stoi(request.substr(prefix.size()))) + c.kept;
        ASSERT_TRUE(OrvWaitUntil([&] { return HasKept(kept); }, kept));
        const std::string copy = OrvCupsKeepFolder() + "/" + kept;
        EXPECT_EQ(OrvRunTool("sha256sum < " + OrvShellQuote(copy)),
                  OrvRunTool("sha256sum < " + OrvShellQuote(path)));
        if (kept.ends_with(".pdf")) {
            EXPECT_NE(OrvRunTool("pdfinfo " + OrvShellQuote(copy) + " 2>/dev/null").find("Pages:"),
                      std::string::npos);
        }
        const std::string options =
            OrvCupsKeepFolder() + "/" + kept.substr(0, kept.rfind('.')) + ".options";
        EXPECT_NE(OrvRunTool("cat " + OrvShellQuote(options)).find("job-uuid="), std::string::npos);
    }
}
