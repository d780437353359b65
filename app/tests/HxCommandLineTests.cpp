// The command line of the browser as the framework's parser feeds it: the five switches in
// either case and with either prefix, the one path after i or w, and absolute paths, which are
// never switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/HxCommandLine.h"

namespace {

struct Expected {
    bool importFile = false;
    bool importOnly = false;
    std::string path = std::string();
    bool collectRequested = false;
    bool bringToFront = true;
};

std::string Describe(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& a : arguments) {
        text += "[" + a + "]";
    }
    return text;
}

TEST(HxCommandLine, SwitchesAndThePathAsTheFrameworksParserFeedsThem) {
    struct Case {
        std::vector<std::string> arguments;
        Expected expected;
    } const cases[] = {
        {{}, {}},
        // The path after i or w; a second plain parameter is ignored.
        {{"-i", "/home/u/x.xml"}, {.importFile = true, .path = "/home/u/x.xml"}},
        {{"/i", "/home/u/x.xml"}, {.importFile = true, .path = "/home/u/x.xml"}},
        {{"/W", "/home/u/x.xml", "/home/u/y.xml"}, {.importOnly = true, .path = "/home/u/x.xml"}},
        {{"-i", "a.xml", "b.xml"}, {.importFile = true, .path = "a.xml"}},
        // A path before i is ignored, and i alone leaves the path empty.
        {{"a.xml", "-i"}, {.importFile = true}},
        {{"/home/u/x.xml", "-I"}, {.importFile = true}},
        // Case, f and b: the later one decides.
        {{"-C"}, {.collectRequested = true}},
        {{"-b"}, {.bringToFront = false}},
        {{"-B", "-f"}, {}},
        {{"-F", "/b"}, {.bringToFront = false}},
        {{"-i", "x.xml", "-b", "-c"},
         {.importFile = true, .path = "x.xml", .collectRequested = true, .bringToFront = false}},
        // Unknown switches (the framework's printing switch) change nothing; a two-letter
        // switch is a plain parameter, here the path.
        {{"/p", "-x"}, {}},
        {{"-i", "-ib"}, {.importFile = true, .path = "-ib"}},
        {{"-ib"}, {}},
        // A lone prefix is a plain parameter too.
        {{"-w", "-"}, {.importOnly = true, .path = "-"}},
        {{"-i", "/"}, {.importFile = true, .path = "/"}},
        // A name that is not valid UTF-8 survives as the path.
        {{"-i", "/tmp/caf\xE9.xml"}, {.importFile = true, .path = "/tmp/caf\xE9.xml"}},
    };
    for (const Case& c : cases) {
        HxCommandLine line;
        HxParseCommandLine(c.arguments, line);
        const std::string what = Describe(c.arguments);
        EXPECT_EQ(line.importFile, c.expected.importFile) << what;
        EXPECT_EQ(line.importOnly, c.expected.importOnly) << what;
        EXPECT_EQ(XpToUtf8(line.path), c.expected.path) << what;
        EXPECT_EQ(line.collectRequested, c.expected.collectRequested) << what;
        EXPECT_EQ(line.bringToFront, c.expected.bringToFront) << what;
    }
}

TEST(HxCommandLine, TheParserSaysWhichParameterIsASwitchAndWhichIsLast) {
    struct Recording final : HxCommandLine {
        std::vector<std::string> seen;
        void ParseParam(const XpStringT& text, bool isSwitch, bool isLast) override {
            seen.push_back(XpToUtf8(text) + (isSwitch ? " switch" : " plain") +
                           (isLast ? " last" : ""));
            HxCommandLine::ParseParam(text, isSwitch, isLast);
        }
    } line;
    HxParseCommandLine({"/i", "/home/u/x.xml", "-b"}, line);
    EXPECT_EQ(line.seen,
              (std::vector<std::string>{"i switch", "/home/u/x.xml plain", "b switch last"}));
}

}  // namespace
