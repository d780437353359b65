// The program's process-wide names and tables: registered ids, date limits, the licence page's
// rows as an HTML parser reads them, and the palette's copies.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "framework/FfProcessTables.h"
#include "framework/tests/XfTestSupport.h"
#include "host/uicore/HostRegisteredNames.h"
#include "testing/OrvShellTools.h"

namespace {

// Registering a text a second time must return the id it already has, so each comparison shows
// that the table registered exactly this spelling.
TEST(FfProcessTables, RegisteredNamesHoldTheIdsOfTheirNames) {
    EXPECT_EQ(FfProcessTables::GraphNotifyMessage(),
              HostRegisteredNames::RegisterMessage(u"WM_GRAPHNOTIFY"));
    EXPECT_EQ(FfProcessTables::FloatingEditToolClosedMessage(),
              HostRegisteredNames::RegisterMessage(u"WM_CONTENTS_FLOATING_EDIT_TOOL_CLOSED"));
    EXPECT_EQ(FfProcessTables::FloatingToolRedrawActivateMessage(),
              HostRegisteredNames::RegisterMessage(u"WM_FLOATING_TOOL_REDRAW_ACTIVATE_STATE"));
    // Checked the other way round, from the id back to its text.
    EXPECT_EQ(HostRegisteredNames::GetName(FfProcessTables::RawDevelopmentParametersFormat()),
              u"Kivo Raw Format Development Parameters");
    // Each id is a real registration (0 means none was made), and the four names have four ids.
    std::set<uint32_t> ids;
    for (const uint32_t id :
         {FfProcessTables::GraphNotifyMessage(), FfProcessTables::FloatingEditToolClosedMessage(),
          FfProcessTables::FloatingToolRedrawActivateMessage(),
          FfProcessTables::RawDevelopmentParametersFormat()}) {
        EXPECT_GE(id, HostRegisteredNames::kFirstId);
        EXPECT_LE(id, HostRegisteredNames::kLastId);
        ids.insert(id);
    }
    // A set drops duplicates: two names with a shared id would leave 3 entries here.
    EXPECT_EQ(ids.size(), 4u);
}

TEST(FfProcessTables, DateLimitsAreExactToTheSecond) {
    struct Case {
        // A reference, so the limit is read in place; even a temporary bound here by the braces
        // would live as long as the array.
        const XpDateTime& value;
        int parts[6];
    };
    const Case cases[] = {{FfProcessTables::EarliestDateTime(), {1900, 1, 1, 0, 0, 0}},
                          {FfProcessTables::LatestDateTime(), {2100, 12, 31, 23, 59, 59}}};
    for (const Case& c : cases) {
        EXPECT_TRUE(c.value.IsValid());
        const int got[6] = {c.value.GetYear(), c.value.GetMonth(),  c.value.GetDay(),
                            c.value.GetHour(), c.value.GetMinute(), c.value.GetSecond()};
        // Each part is compared on its own, and the printed index tells which one is off: 0 is the
        // year, 5 the second.
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(got[i], c.parts[i]) << i;
        }
    }
    // One second inside each limit must compare as strictly inside. A latest limit kept as
    // midnight of 31 December 2100 would fail here.
    EXPECT_TRUE(XpDateTime(1900, 1, 1, 0, 0, 1) > FfProcessTables::EarliestDateTime());
    EXPECT_TRUE(XpDateTime(2100, 12, 31, 23, 59, 58) < FfProcessTables::LatestDateTime());
}

TEST(FfProcessTables, LicenceRowsWithHostileTextsStayWellFormedHtml) {
    // Tries to close the cell and the row early, and brings angle brackets, an ampersand and both
    // kinds of quote.
    const XpStringT text(u"</td></tr><script>alert(\"x\")</script> & 'quoted' <b>");
    // The quote after logo would end an attribute the path is written into and start an onerror
    // attribute.
    const XpStringT image(u"/opt/logo\" onerror=\"alert(1).png");
    const XpStringT rows = FfProcessTables::FormatTextRow(text) +
                           FfProcessTables::FormatImageTextRow(image, text) +
                           FfProcessTables::FormatImageRow(image);
    const std::string html = XpToUtf8(rows);
    // The words script and onerror may remain as text, but not with an unescaped bracket or quote
    // beside them.
    EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
    EXPECT_EQ(html.find("onerror=\""), std::string::npos) << html;

    xftest::TempFolder dir;
    const std::string file = dir.Path() + "/licence.html";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before xmllint reads it.
    std::ofstream(file) << "<!DOCTYPE html>\n<html><head><title>t</title></head><body><table>\n"
                        << html << "</table></body></html>\n";
    // Parser messages and the exit status share one output, so a lone 0 means success without any
    // complaint.
    EXPECT_EQ(OrvRunForOutput("xmllint --html --noout " + OrvShellQuote(file) + " 2>&1; echo $?"),
              "0\n");
    // Each row is one table row of the page.
    EXPECT_EQ(OrvRunForOutput("xmllint --html --xpath 'count(//tr)' " + OrvShellQuote(file) +
                              " 2>/dev/null"),
              "3\n");
    // Counts elements as the parser sees them, so it would also find a script tag with attributes,
    // which the text search above misses.
    EXPECT_EQ(OrvRunForOutput("xmllint --html --xpath 'count(//script)' " + OrvShellQuote(file) +
                              " 2>/dev/null"),
              "0\n");
}

TEST(FfProcessTables, ThePaletteKeepsItsCopiesAndIsOpaque) {
    const FfProcessTables::Palette& p = FfProcessTables::Colors();
    auto same = [](const XpColor& a, const XpColor& b) {
        return a.GetRed() == b.GetRed() && a.GetGreen() == b.GetGreen() &&
               a.GetBlue() == b.GetBlue() && a.GetAlpha() == b.GetAlpha();
    };
    EXPECT_TRUE(same(p.viewScreen[3], p.viewScreen[0]));
    // Pins the source colour to a literal; otherwise the check above would also pass with two
    // equally wrong entries.
    EXPECT_TRUE(same(p.viewScreen[0], XpColor(49, 106, 197, 255)));
    EXPECT_TRUE(same(p.viewDetails[12], p.viewScreen[2]));
    EXPECT_TRUE(same(p.viewDetails[13], p.viewDetails[2]));
    EXPECT_TRUE(same(p.calendarBand[23], XpColor(217, 217, 217, 255)));
    // Generic because the groups may differ in type or length. It stops at the first colour whose
    // alpha is not 255.
    auto opaque = [](const auto& group) {
        for (const XpColor& color : group) {
            if (color.GetAlpha() != 255) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(opaque(p.general) && opaque(p.viewScreen) && opaque(p.viewItems) &&
                opaque(p.calendarBand) && opaque(p.viewDetails));
}

}  // namespace
