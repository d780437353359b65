/*
 * Checks how a save-as operation proposes a file name, judges a typed one and remembers accepted
 * ones. The fixture starts the application, loads its strings, opens its registry and registers a
 * callback that stands in for the user. Validate raises a warning through that callback, which
 * records the message and sender and gives a preset answer. The tests then compare the returned
 * code, the chosen name and the recorded warnings.
 */
#include "framework/SfSaveAsOperationInfo.h"

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/XfApplication.h"
#include "framework/XfNotification.h"
#include "framework/tests/SfTestSupport.h"

namespace {

using sftest::T;
using sftest::U;

// The main window: shows each warning (records its message and sender) and answers it.
struct Dialogs {
    // Runs as the application's callback, with the registered Dialogs in `self`. A notification
    // that is no prompt is declined with false and leaves no record.
    static bool Notify(XpSharedPtr<XfNotification> n, void* self) {
        auto* dialogs = static_cast<Dialogs*>(self);
        auto prompt = XpSharedPtr<XfNotificationWithPrompt>(n);
        if (!prompt) {
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(dialogs->mutex);
            dialogs->messages.push_back(U(prompt->GetMessage()));
            auto sender = XpSharedPtr<XfPointer>(n->GetSender());
            dialogs->senders.push_back(sender ? sender->GetPointer() : nullptr);
        }
        prompt->SetAnswer(dialogs->answer);
        return true;
    }
    std::mutex mutex;
    std::vector<std::string> messages;
    // Kept in step with `messages`: one entry per warning, null when the sender is not a pointer
    // object.
    std::vector<void*> senders;
    int32_t answer = kXfButtonOk;
};

class SfSaveAsOperationInfoTest : public xftest::ApplicationTest {
  protected:
    void SetUp() override {
        xftest::ApplicationTest::SetUp();
        ASSERT_FALSE(files_.Path().empty());
        // The path is built straight from ORV_SOURCE_DIR, so that variable has to be set for the
        // run.
        const std::string strings =
            std::string(getenv("ORV_SOURCE_DIR")) + "/resources/Strings.xml";
        ASSERT_EQ(App()->LoadStringTables({T(strings)}), kXpOk);
        ASSERT_EQ(App()->OpenRegistry(kXfSuiteRegistryRoot, u"Browser/1.0"), kXpOk);
        App()->SetCallbacks(&Dialogs::Notify, nullptr, &dialogs);
    }
    void TearDown() override {
        // The callback holds a pointer to the `dialogs` member, so it is unregistered before the
        // fixture goes away.
        App()->SetCallbacks(nullptr, nullptr, nullptr);
        xftest::ApplicationTest::TearDown();
    }
    XpStringT Folder() const { return T(files_.Path()); }
    void Touch(const std::string& name) { sftest::WriteFile(files_.Path() + "/" + name, "x"); }

    Dialogs dialogs;

  private:
    // A new folder for each test, so names taken in one do not change the proposals of another.
    xftest::TempFolder files_;
};

TEST_F(SfSaveAsOperationInfoTest, ProposesTheFirstFreeNumberedName) {
    Touch("IMG_0001(1).jpg");
    Touch("Trip(1).png");  // any extension takes the name
    // A trailing number in the source name is dropped and counting starts at 1: IMG_0001(7)
    // becomes IMG_0001, whose (1) is taken, so (2) is proposed. "(12)" is kept whole, as nothing
    // would remain without it, and "(x)" is no number.
    struct Case {
        const char* source;
        const char* proposed;
    } const cases[] = {
        {"/cards/IMG_0001.JPG", "IMG_0001(2)"},
        {"/cards/IMG_0003(3).JPG", "IMG_0003(1)"},
        {"/cards/IMG_0001(7).JPG", "IMG_0001(2)"},
        {"/cards/(12).jpg", "(12)(1)"},
        {"/cards/Trip.jpg", "Trip(2)"},
        {"/cards/Name(x).jpg", "Name(x)(1)"},
    };
    for (const Case& c : cases) {
        SfSaveAsOperationInfo info(Folder(), T(c.source), true);
        EXPECT_EQ(U(info.GetProposedName()), c.proposed) << c.source;
    }
}

TEST_F(SfSaveAsOperationInfoTest, TypedNamesAreCheckedBeforeTheyAreTaken) {
    Touch("taken.jpg");
    XpSharedPtr<SfSaveAsOperationInfo> info =
        XpMakeShared<SfSaveAsOperationInfo>(Folder(), u"/cards/IMG_0001.JPG", true);
    // Result 0 takes the name, 1 refuses it, and 2 means the user declined to overwrite. One typed
    // extension is removed in any letter case before ".jpg" is added, so "Beach.jpg.jpg" keeps its
    // inner one and ".JPG" counts as empty.
    struct Case {
        const char16_t* typed;
        int32_t answer;
        int32_t result;
        const char* chosen;
        const char* message;  // the start of the warning's text, none when empty
    } const cases[] = {
        {u"what?", kXfButtonOk, 1, "", "A file name cannot contain any of the following"},
        {u".JPG", kXfButtonOk, 1, "", "Enter a file name."},
        {u"..", kXfButtonOk, 1, "", "Enter a file name."},
        {u"Beach.JPG", kXfButtonOk, 0, "Beach.jpg", ""},
        {u"Beach.jpg.jpg", kXfButtonOk, 0, "Beach.jpg.jpg", ""},
        {u"taken", kXfButtonNo, 2, "", "A file with the same name already exists."},
        {u"taken", kXfButtonYes, 0, "taken.jpg", "A file with the same name already exists."},
    };
    for (const Case& c : cases) {
        dialogs.answer = c.answer;
        const size_t before = dialogs.messages.size();
        EXPECT_EQ(info->Validate(c.typed), c.result) << U(c.typed);
        if (c.result == 0) {
            EXPECT_EQ(U(info->GetChosenName()), c.chosen);
        }
        // Locked only after Validate has returned: Notify takes the same non-recursive mutex while
        // Validate runs.
        std::lock_guard<std::mutex> lock(dialogs.mutex);
        if (*c.message == '\0') {
            EXPECT_EQ(dialogs.messages.size(), before) << U(c.typed);
        } else {
            ASSERT_EQ(dialogs.messages.size(), before + 1) << U(c.typed);
            EXPECT_EQ(dialogs.messages.back().rfind(c.message, 0), 0u) << dialogs.messages.back();
            EXPECT_EQ(dialogs.senders.back(), info.get());
        }
    }
    // The first message belongs to the "what?" case and must list the forbidden characters.
    std::lock_guard<std::mutex> lock(dialogs.mutex);
    EXPECT_NE(dialogs.messages[0].find("\\ / : , ; * ? \" < > | "), std::string::npos)
        << dialogs.messages[0];
}

TEST_F(SfSaveAsOperationInfoTest, ANameOfMoreThan255BytesWithItsExtensionIsRefused) {
    SfSaveAsOperationInfo info(Folder(), u"/cards/IMG_0001.JPG", true);
    // The name's length in UTF-8 bytes with ".jpg" counts, not its characters.
    struct Case {
        std::u16string typed;
        int32_t result;
    } const cases[] = {
        {std::u16string(251, u'a'), 0},           {std::u16string(252, u'a'), 1},
        {std::u16string(251, u'a') + u".jpg", 0}, {std::u16string(125, u'\u00e9') + u"a", 0},
        {std::u16string(126, u'\u00e9'), 1},
    };
    for (const Case& c : cases) {
        const size_t before = dialogs.messages.size();
        EXPECT_EQ(info.Validate(XpStringT(XpStringT::View(c.typed))), c.result) << c.typed.size();
        std::lock_guard<std::mutex> lock(dialogs.mutex);
        ASSERT_EQ(dialogs.messages.size(), before + (c.result == 0 ? 0 : 1));
        if (c.result != 0) {
            EXPECT_EQ(dialogs.messages.back().rfind("A file name cannot contain", 0), 0u)
                << dialogs.messages.back();
        }
    }
}

TEST_F(SfSaveAsOperationInfoTest, HistoryHoldsTheLastFiveTitlesNewestFirst) {
    SfSaveAsOperationInfo info(Folder(), u"/cards/IMG_0001.JPG", true);
    std::vector<XpStringT> names;
    // Without a history section there is no history to give; with one, an empty history still
    // succeeds.
    EXPECT_FALSE(info.GetNameHistory(names));
    info.SetHistorySection(u"SaveAs");
    EXPECT_TRUE(info.GetNameHistory(names));
    EXPECT_TRUE(names.empty());
    // The repeated "two" moves ahead of "four", and "six" then pushes "one" out as the sixth
    // title. Validate creates no file, so the repeat raises no overwrite question.
    for (const char16_t* typed :
         {u"one", u"two", u"IMG_0001(1)", u"three", u"four", u"two", u"five", u"six.jpg"}) {
        EXPECT_EQ(info.Validate(typed), 0);
    }
    ASSERT_TRUE(info.GetNameHistory(names));
    std::vector<std::string> texts;
    for (const XpStringT& n : names) {
        texts.push_back(U(n));
    }
    // The proposed name is not remembered; a name used again moves to the front.
    EXPECT_EQ(texts, (std::vector<std::string>{"six", "five", "two", "four", "three"}));
}

}  // namespace
