// Registered names: one id per name across kinds and threads, and the MIME type of a format.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "host/uicore/HostRegisteredNames.h"

namespace {

// Checks the table that gives ids to names and finds names and MIME types again. Messages and
// clipboard formats draw on the same ids, and a name keeps the spelling of its first registration.
// No test here empties the table, so each uses names of its own and compares ids with one another
// or with the allowed range, never with a fixed number.
TEST(HostRegisteredNames, OneNameGivesOneIdWhateverTheCaseAndKind) {
    const uint32_t first = HostRegisteredNames::RegisterMessage(u"WM_GRAPHNOTIFY");
    EXPECT_GE(first, HostRegisteredNames::kFirstId);
    EXPECT_LE(first, HostRegisteredNames::kLastId);
    EXPECT_EQ(HostRegisteredNames::RegisterMessage(u"WM_GRAPHNOTIFY"), first);
    EXPECT_EQ(HostRegisteredNames::RegisterMessage(u"wm_graphNotify"), first);
    EXPECT_EQ(HostRegisteredNames::RegisterClipboardFormat(u"WM_GRAPHNOTIFY").id, first);
    EXPECT_EQ(HostRegisteredNames::GetName(first), u"WM_GRAPHNOTIFY");

    const uint32_t other = HostRegisteredNames::RegisterMessage(u"WM_FLOATING_TOOL_REDRAW");
    EXPECT_NE(other, first);
    EXPECT_EQ(HostRegisteredNames::RegisterMessage(u""), 0u);
    // An id nobody registered gives an empty name, not a failure.
    EXPECT_EQ(HostRegisteredNames::GetName(0x1234), u"");
}

TEST(HostRegisteredNames, ConcurrentRegistrationsAgree) {
    std::vector<uint32_t> ids(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < ids.size(); ++i) {
        threads.emplace_back([&ids, i] {
            for (int n = 0; n < 200; ++n) {
                // n % 20 runs through the letters A to T, so eight threads compete for the first
                // registration of the same twenty names.
                ids[i] = HostRegisteredNames::RegisterMessage(u"RaceName" +
                                                              std::u16string(1, u'A' + n % 20));
            }
            // Each thread ends on the same name and writes only its own element, so no lock is
            // needed and all eight results must be equal.
            ids[i] = HostRegisteredNames::RegisterMessage(u"RaceNameA");
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.end()).size(), 1u);
    // Twenty names, twenty ids.
    std::set<uint32_t> distinct;
    for (int n = 0; n < 20; ++n) {
        distinct.insert(
            HostRegisteredNames::RegisterMessage(u"RaceName" + std::u16string(1, u'A' + n)));
    }
    EXPECT_EQ(distinct.size(), 20u);
}

TEST(HostRegisteredNames, ClipboardFormatsCarryAMimeTypeWithoutBlanks) {
    const auto format =
        HostRegisteredNames::RegisterClipboardFormat(u"Kivo Raw Format Development Parameters");
    // The name is lowered, each blank becomes a hyphen and a fixed prefix goes in front.
    EXPECT_EQ(format.mimeType, "application/x-orv-kivo-raw-format-development-parameters");
    EXPECT_EQ(HostRegisteredNames::GetMimeType(format.id), format.mimeType);
    EXPECT_EQ(HostRegisteredNames::FindByMimeType(format.mimeType), format.id);
    EXPECT_EQ(HostRegisteredNames::RegisterClipboardFormat(u"ContentInfoXML").mimeType,
              "application/x-orv-contentinfoxml");
    // A MIME type that belongs to no registered format gives 0.
    EXPECT_EQ(HostRegisteredNames::FindByMimeType("text/plain"), 0u);
}

}  // namespace
