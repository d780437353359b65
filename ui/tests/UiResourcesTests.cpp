// Every template, control and bitmap the dialogs ask for by number is in the resources the
// build installs beside the programs, with the kind of control the code expects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/ui/HostApplication.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostResourceLibrary.h"
#include "imaging/XpPixmap.h"
#include "imaging/XpPixmapDib.h"

namespace {

// Walks a table of dialog numbers, looks each template up in the application's resource library
// and compares the listed controls with those it holds, then loads two bitmaps and an icon from
// the same library. A missing template, control or bitmap ends the test at once; a wrong kind,
// bitmap depth or missing icon is recorded and the test goes on.
class UiResourcesTest : public HostUiTest {};

TEST_F(UiResourcesTest, TheDialogsFindTheirTemplatesControlsAndBitmaps) {
    const HostResourceLibrary& library = HostUiTestEnvironment::App().Resources();
    struct Control {
        uint32_t id;
        const char* kind;
    };
    // The check runs one way: 242 passes with 1083, 1 and 2 of these kinds, whatever other
    // controls its template holds.
    struct Case {
        uint32_t dialog;
        std::vector<Control> controls;
    } const cases[] = {
        {172,
         {{1135, "icon"},
          {4078, "static-noprefix"},
          {1136, "check"},
          {1, "button"},
          {6, "button"},
          {1140, "button"},
          {7, "button"},
          {1246, "button"},
          {3, "button"},
          {2, "button"}}},
        {145,
         {{1035, "progress"},
          {1038, "static-noprefix"},
          {1061, "static-noprefix"},
          {1110, "static"},
          {1133, "tree"},
          {1037, "button"},
          {4071, "button"},
          {4070, "button"}}},
        {242, {{1083, "static"}, {1, "button"}, {2, "button"}}},
        {4104, {{4105, "static"}, {4106, "check"}, {1, "button"}, {2, "button"}}},
        {253, {{1237, "check"}, {1238, "check"}, {1, "button"}, {2, "button"}}},
        {254, {{1237, "check"}, {1238, "check"}, {1, "button"}, {2, "button"}}},
    };
    for (const Case& c : cases) {
        const HostDialogTemplate* t = library.Dialog(c.dialog);
        ASSERT_NE(t, nullptr) << c.dialog;
        for (const Control& want : c.controls) {
            // The search doesn't stop at a match, so if an id occurs twice in a template, the last
            // one's kind is compared.
            const HostDialogControl* found = nullptr;
            for (const HostDialogControl& control : t->controls) {
                if (control.id == want.id) {
                    found = &control;
                }
            }
            // Must be fatal, as the next line dereferences the pointer. Ids such as 1 recur across
            // dialogs, so the message names both, as in 172/1135.
            ASSERT_NE(found, nullptr) << c.dialog << "/" << want.id;
            EXPECT_EQ(found->kind, want.kind) << c.dialog << "/" << want.id;
        }
    }
    for (const char16_t* bitmap : {u"275", u"330"}) {
        const std::unique_ptr<XpPixmapBase> picture =
            XpPixmapLoadFromResource(XpFromUtf8(library.Folder()), bitmap);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetPlaneBitsPerPixel(0), 32);
    }
    EXPECT_NE(library.Icon(128), nullptr);
}

}  // namespace
