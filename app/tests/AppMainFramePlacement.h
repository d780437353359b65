// What the main frame's tests use to open a frame and to look at its saved placement: a frame of
// a first start the user cancelled, created and shown; "WindowPlacement" written as the frame
// writes it, and read back from the user hive with the sqlite3 shell. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "app/MainFrame.h"
#include "framework/XfRegistryKeys.h"
#include "host/ui/HostDialog.h"
#include "host/ui/testing/HostTestDriver.h"
#include "testing/OrvShell.h"
#include "ui/DlgInitDBConfirm.h"
#include "ui/DlgMessage.h"

namespace apptest {

// The frame of a first start the user cancelled, created and shown with the saved placement.
inline void OpenCancelledFirstStart(HostTestDriver& driver, MainFrame& frame) {
    ASSERT_TRUE(frame.Created());
    ASSERT_TRUE(frame.OpenContentDatabase());
    driver.WhenModal(DlgInitDBConfirm::kTemplateId,
                     [](HostDialog& d) { d.EndDialog(HostDialogId::kCancel); });
    driver.WhenModal(DlgMessage::kTemplateId,
                     [](HostDialog& d) { d.EndDialog(HostDialogId::kOk); });
    ASSERT_TRUE(frame.PrepareContentDatabase());
    ASSERT_TRUE(frame.CreateAndShow());
    frame.UnmarkInstance();  // no second start of another test finds this frame
    driver.Pump();
}

// "WindowPlacement" as the frame writes it (ShowCmd -1: the default of nothing saved).
inline void SavePlacement(int32_t showCmd, const HostRect& r) {
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(u"WindowPlacement"));
    ASSERT_TRUE(key);
    ASSERT_EQ(key->SetDword(u"ShowCmd", static_cast<uint32_t>(showCmd)), kXpOk);
    const std::pair<const char16_t*, int> values[] = {{u"NormalPosition_Left", r.left},
                                                      {u"NormalPosition_Top", r.top},
                                                      {u"NormalPosition_Right", r.right},
                                                      {u"NormalPosition_Bottom", r.bottom}};
    for (const auto& [name, value] : values) {
        ASSERT_EQ(key->SetDword(name, static_cast<uint32_t>(value)), kXpOk);
    }
}

// A value under "WindowPlacement" read from the user hive with the sqlite3 shell (the bytes of a
// DWORD, little-endian); INT32_MIN when missing.
inline int32_t PlacementValue(const std::string& hive, const char* name) {
    const std::string hex = OrvSqliteShell(
        hive, std::string("SELECT hex(v.data) FROM value v JOIN key k ON v.key = k.id WHERE "
                          "k.name = 'WindowPlacement' AND v.name = '") +
                  name + "';");
    if (hex.size() < 8) {
        return INT32_MIN;
    }
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<uint32_t>(std::stoul(hex.substr(i * 2, 2), nullptr, 16));
    }
    return static_cast<int32_t>(value);
}

inline HostRect PlacementRect(const std::string& hive) {
    return {PlacementValue(hive, "NormalPosition_Left"), PlacementValue(hive, "NormalPosition_Top"),
            PlacementValue(hive, "NormalPosition_Right"),
            PlacementValue(hive, "NormalPosition_Bottom")};
}

}  // namespace apptest
