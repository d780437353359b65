/*
 * Supplies constants shared by the whole process: registered message and clipboard format ids,
 * date limits, names, colours and the templates of HTML table rows. Each is a static inside its
 * function, made on the first call, with the language guarding against two threads making it at
 * once; none depends on the order in which source files are initialised. Most getters return a
 * reference to the one shared object, while the ids come by value and the row functions build a
 * new string for each call from a template and escaped arguments.
 */
#include "framework/FfProcessTables.h"

#include "framework/SfLicenseNoticeList.h"
#include "host/uicore/HostRegisteredNames.h"

namespace {

// Fixes the fourth component at 255 so that the tables below list only red, green and blue.
XpColor Rgb(int red, int green, int blue) {
    return XpColor(red, green, blue, 255);
}

// Spans two columns to line up with the rows that hold an image and a text in separate cells.
const XpStringT& TextRowTemplate() {
    static const XpStringT row(u"<tr><td colspan=\"2\">%s</td></tr>\n");
    return row;
}

// The placeholders are filled by position, path first and text second; changing their order here
// means changing FormatImageTextRow.
const XpStringT& ImageTextRowTemplate() {
    static const XpStringT row(u"<tr><td><img border=\"0\" src=\"%s\"></td><td>%s</td></tr>\n");
    return row;
}

const XpStringT& ImageRowTemplate() {
    static const XpStringT row(u"<tr><td colspan=\"2\"><img border=\"0\" src=\"%s\"></td></tr>\n");
    return row;
}

}  // namespace

// The id is obtained at run time and kept after the first call, so it cannot serve as a case
// label; compare against it instead.
uint32_t FfProcessTables::GraphNotifyMessage() {
    static const uint32_t id = HostRegisteredNames::RegisterMessage(u"WM_GRAPHNOTIFY");
    return id;
}

uint32_t FfProcessTables::FloatingEditToolClosedMessage() {
    static const uint32_t id =
        HostRegisteredNames::RegisterMessage(u"WM_CONTENTS_FLOATING_EDIT_TOOL_CLOSED");
    return id;
}

uint32_t FfProcessTables::FloatingToolRedrawActivateMessage() {
    static const uint32_t id =
        HostRegisteredNames::RegisterMessage(u"WM_FLOATING_TOOL_REDRAW_ACTIVATE_STATE");
    return id;
}

// Registration returns a record, of which only the id is kept.
uint32_t FfProcessTables::RawDevelopmentParametersFormat() {
    static const uint32_t id =
        HostRegisteredNames::RegisterClipboardFormat(u"Kivo Raw Format Development Parameters").id;
    return id;
}

// With LatestDateTime this spans 1 January 1900, 00:00:00, to 31 December 2100, 23:59:59.
const XpDateTime& FfProcessTables::EarliestDateTime() {
    static const XpDateTime earliest(1900, 1, 1, 0, 0, 0);
    return earliest;
}

const XpDateTime& FfProcessTables::LatestDateTime() {
    static const XpDateTime latest(2100, 12, 31, 23, 59, 59);
    return latest;
}

// The text is escaped before it goes in, so a "<" in it is displayed and opens no tag. As it is an
// argument and not part of the template, a percent sign as in "50%" is not read as a placeholder.
XpStringT FfProcessTables::FormatTextRow(const XpStringT& text) {
    XpStringT row;
    row.Format(TextRowTemplate().GetCStr(), SfHtmlEscape(text));
    return row;
}

// The path is escaped too, because it lands inside the src attribute, where an ampersand has a
// meaning of its own.
XpStringT FfProcessTables::FormatImageTextRow(const XpStringT& imagePath, const XpStringT& text) {
    XpStringT row;
    row.Format(ImageTextRowTemplate().GetCStr(), SfHtmlEscape(imagePath), SfHtmlEscape(text));
    return row;
}

XpStringT FfProcessTables::FormatImageRow(const XpStringT& imagePath) {
    XpStringT row;
    row.Format(ImageRowTemplate().GetCStr(), SfHtmlEscape(imagePath));
    return row;
}

// Bare scheme names, without the colon or slashes that follow them in a location.
const std::vector<XpStringT>& FfProcessTables::LocationSchemeNames() {
    static const std::vector<XpStringT> names = {u"file", u"hxdb"};
    return names;
}

const XpStringT& FfProcessTables::FileConversionSection() {
    static const XpStringT name(u"FileConversion");
    return name;
}

const XpStringT& FfProcessTables::SendMailSection() {
    static const XpStringT name(u"SendMail");
    return name;
}

// The order is part of the contract for callers that use an index: 0 is "General" and 3 is "GPS".
const std::array<XpStringT, 4>& FfProcessTables::PropertyGroupNames() {
    static const std::array<XpStringT, 4> names = {u"General", u"Exif", u"Movie", u"GPS"};
    return names;
}

const XpStringT& FfProcessTables::RegisteredFolderValueName() {
    static const XpStringT name(u"Folder");
    return name;
}

// Valid indexes are 0 to 6, each holding a default-constructed string.
const std::array<XpStringT, 7>& FfProcessTables::EmptyGroupTitles() {
    static const std::array<XpStringT, 7> titles;
    return titles;
}

// The lambda fills the palette once, on the first call. Colours are matched by position, so one
// inserted in the middle of a list shifts all that follow it.
const FfProcessTables::Palette& FfProcessTables::Colors() {
    static const Palette palette = [] {
        const XpColor white = Rgb(255, 255, 255);
        const XpColor black = Rgb(0, 0, 0);
        // Named colours are used in several places: changing this one alters entries 0 and 3 of
        // viewScreen, while text covers entries 9 to 13 of viewItems.
        const XpColor selection = Rgb(49, 106, 197);
        const XpColor text = Rgb(51, 51, 51);
        const XpColor line = Rgb(179, 179, 179);
        const XpColor band = Rgb(217, 217, 217);
        Palette p;
        p.general = {white,
                     black,
                     Rgb(210, 210, 210),
                     Rgb(128, 128, 128),
                     Rgb(255, 250, 250),
                     Rgb(248, 248, 255),
                     Rgb(245, 245, 245),
                     Rgb(220, 220, 220),
                     Rgb(255, 250, 240),
                     Rgb(255, 255, 240),
                     Rgb(240, 248, 255)};
        p.viewScreen = {selection, black, white, selection, Rgb(169, 190, 225), black, white};
        p.viewItems = {Rgb(247, 247, 238),
                       Rgb(250, 230, 230),
                       white,
                       white,
                       white,
                       white,
                       white,
                       Rgb(206, 219, 242),
                       Rgb(255, 41, 105),
                       text,
                       text,
                       text,
                       text,
                       text,
                       Rgb(0, 109, 255),
                       Rgb(235, 235, 235),
                       Rgb(191, 191, 191)};
        // Holds 24 entries: 1 to 20 have their own tints, while 0 and 21 to 23 share the neutral
        // grey.
        p.calendarBand = {band,
                          Rgb(214, 216, 221),
                          Rgb(211, 216, 225),
                          Rgb(208, 215, 229),
                          Rgb(211, 211, 227),
                          Rgb(215, 206, 224),
                          Rgb(218, 202, 222),
                          Rgb(228, 209, 218),
                          Rgb(237, 216, 214),
                          Rgb(247, 223, 210),
                          Rgb(248, 231, 207),
                          Rgb(249, 240, 205),
                          Rgb(250, 248, 202),
                          Rgb(250, 245, 202),
                          Rgb(250, 241, 202),
                          Rgb(250, 238, 202),
                          Rgb(245, 231, 203),
                          Rgb(240, 224, 205),
                          Rgb(235, 217, 206),
                          Rgb(229, 217, 210),
                          Rgb(223, 217, 213),
                          band,
                          band,
                          band};
        // Must come after viewScreen is filled, because entry 12 copies its entry 2, which is
        // white; set earlier, it would copy a colour not yet assigned.
        p.viewDetails = {Rgb(247, 247, 238),
                         Rgb(100, 220, 110),
                         line,
                         Rgb(222, 219, 203),
                         Rgb(102, 76, 58),
                         Rgb(166, 163, 152),
                         Rgb(224, 223, 223),
                         Rgb(127, 127, 127),
                         Rgb(102, 102, 102),
                         white,
                         Rgb(125, 173, 255),
                         Rgb(42, 58, 149),
                         p.viewScreen[2],
                         line,
                         Rgb(255, 255, 0)};
        return p;
    }();
    return palette;
}
