// What a data source offers: cached formats as set, delayed ones rendered anew for every request
// and never before one, the file list as URIs of the paths' raw bytes (checked against Python's
// URL decoding), and the copied-files form on the clipboard only.
#include "host/ui/HostDataSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/uicore/HostRegisteredNames.h"
#include "testing/OrvShell.h"

namespace {

using Target = HostDataSource::Target;

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string Hex(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : bytes) {
        hex += kHex[c >> 4];
        hex += kHex[c & 0xF];
    }
    return hex;
}

TEST(HostDataSource, DelayedFormatsRenderAnewForEveryRequestAndNeverBefore) {
    const uint32_t xml = HostRegisteredNames::RegisterClipboardFormat(u"ContentInfoXML").id;
    const uint32_t map = HostRegisteredNames::RegisterClipboardFormat(u"FileNameMap").id;
    int renders = 0;
    HostDataSource source;
    ASSERT_TRUE(source.SetDelayed(xml, [&](std::vector<uint8_t>* out) {
        *out = Bytes("render " + std::to_string(++renders));
        return true;
    }));
    ASSERT_TRUE(source.SetCached(map, Bytes(std::string("a.jpg\0\0", 7))));
    EXPECT_EQ(renders, 0);
    const std::string xmlType = "application/x-orv-contentinfoxml";
    std::vector<uint8_t> out;
    ASSERT_TRUE(source.Render(xmlType, Target::Clipboard, &out));
    EXPECT_EQ(out, Bytes("render 1"));
    ASSERT_TRUE(source.Render(xmlType, Target::Drag, &out));
    EXPECT_EQ(out, Bytes("render 2"));
    ASSERT_TRUE(source.Render("application/x-orv-filenamemap", Target::Drag, &out));
    EXPECT_EQ(out, Bytes(std::string("a.jpg\0\0", 7)));
    EXPECT_EQ(renders, 2);

    // A renderer that fails gives nothing; an unregistered id or an empty renderer is refused.
    ASSERT_TRUE(source.SetDelayed(xml, [](std::vector<uint8_t>*) { return false; }));
    EXPECT_FALSE(source.Render(xmlType, Target::Clipboard, &out));
    EXPECT_FALSE(source.SetCached(0x1234, {}));
    EXPECT_FALSE(source.SetDelayed(map, HostDataSource::Renderer()));
    EXPECT_FALSE(source.Render("text/plain", Target::Clipboard, &out));
}

TEST(HostDataSource, TheFileListIsOfferedAsUrisAndOnTheClipboardAsCopiedFiles) {
    const uint32_t map = HostRegisteredNames::RegisterClipboardFormat(u"FileNameMapW").id;
    HostDataSource source;
    EXPECT_TRUE(source.IsEmpty());
    // A relative path has no URI: it is left out.
    EXPECT_EQ(source.SetFileList({XpStringT(u"/a/b.jpg"), XpStringT(u"c.jpg"), XpStringT(u"/d")}),
              2u);
    ASSERT_TRUE(source.SetCached(map, {}));
    using Types = std::vector<std::string>;
    EXPECT_EQ(
        source.MimeTypes(Target::Clipboard),
        (Types{"text/uri-list", "x-special/gnome-copied-files", "application/x-orv-filenamemapw"}));
    EXPECT_EQ(source.MimeTypes(Target::Drag),
              (Types{"text/uri-list", "application/x-orv-filenamemapw"}));
    std::vector<uint8_t> out;
    ASSERT_TRUE(source.Render("text/uri-list", Target::Drag, &out));
    EXPECT_EQ(out, Bytes("file:///a/b.jpg\r\nfile:///d\r\n"));
    EXPECT_FALSE(source.Render("x-special/gnome-copied-files", Target::Drag, &out));
    ASSERT_TRUE(source.Render("x-special/gnome-copied-files", Target::Clipboard, &out));
    EXPECT_EQ(out, Bytes("copy\nfile:///a/b.jpg\nfile:///d"));
}

TEST(HostDataSource, FileUrisCarryTheRawBytesOfEveryName) {
    struct Case {
        XpStringT path;
        const char* uri;  // RFC 3986: bytes outside the unreserved set and "/" as %XX
    } const cases[] = {
        {XpStringT(u"/media/card/DCIM/100 KIVO/it's.jpg"),
         "file:///media/card/DCIM/100%20KIVO/it%27s.jpg"},
        {XpStringT(u"/tmp/a%b#c?d&e+f=g;h@i:j~k_l-m.n"),
         "file:///tmp/a%25b%23c%3Fd%26e%2Bf%3Dg%3Bh%40i%3Aj~k_l-m.n"},
        // "é" as UTF-8, and a Latin-1 "é" that is not UTF-8 (its surrogate escape).
        {XpStringT(u"/tmp/caf\u00E9.jpg"), "file:///tmp/caf%C3%A9.jpg"},
        {XpStringT(u"/tmp/caf\xDCE9.jpg"), "file:///tmp/caf%E9.jpg"},
    };
    std::vector<XpStringT> paths;
    std::string expectedHex;
    for (const Case& c : cases) {
        EXPECT_EQ(HostDataSource::FileUri(c.path), c.uri);
        paths.push_back(c.path);
        expectedHex += Hex(XpToUtf8(c.path)) + "\n";
    }
    // Python's decoding of the list gives back the bytes of the names.
    const OrvProcessResult decoded =
        OrvRunProgram({"python3", "-c",
                       "import sys, urllib.parse\n"
                       "for line in sys.stdin.buffer.read().split(b'\\r\\n')[:-1]:\n"
                       "    print(urllib.parse.unquote_to_bytes(line[len(b'file://'):]).hex())\n"},
                      HostDataSource::UriList(paths));
    ASSERT_EQ(decoded.status, 0);
    EXPECT_EQ(decoded.output, expectedHex);
}

}  // namespace
