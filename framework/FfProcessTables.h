// The process-wide names and tables of the browser program: the registered window messages and
// clipboard format, the date limits of the date-time dialog, the licence page's HTML rows, the
// location scheme names, settings section names, property group names, the registered-folder
// value name, the view engine's empty group titles and the colour palette. Each is built on its
// first use and destroyed at exit in the reverse order, so no object depends on the order in
// which files are initialised.
//
// The process-wide objects of other layers stay where they are, one of each:
//   - the content tasks' token (HxContentObject, one shared document), contentdb;
//   - the database layer's name terms, parameter objects, SQL function and collation registries
//     and the path converter pointer (HxGetPathConverter), contentdb;
//   - pi of the resampling filters (XpPixmapResample), the import-type list of the format
//     checker (XpFormatCheckerGetImportTypes), the 16-bit gamma tables (XpGammaTable) and the
//     MP4 probe's two entry-point locks (MP4SDKWrapperLoader), imaging.
//
// Safe from any thread: every object is built once under the language's guarded initialisation
// and only read afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/XpColor.h"
#include "platform/XpDateTime.h"
#include "platform/XpStringT.h"

class FfProcessTables {
  public:
    // Registered window messages and the clipboard format of raw development parameters.
    static uint32_t GraphNotifyMessage();             // "WM_GRAPHNOTIFY"
    static uint32_t FloatingEditToolClosedMessage();  // "WM_CONTENTS_FLOATING_EDIT_TOOL_CLOSED"
    static uint32_t
    FloatingToolRedrawActivateMessage();               // "WM_FLOATING_TOOL_REDRAW_ACTIVATE_STATE"
    static uint32_t RawDevelopmentParametersFormat();  // "Kivo Raw Format Development Parameters"

    // 1900-01-01 00:00:00 and 2100-12-31 23:59:59.
    static const XpDateTime& EarliestDateTime();
    static const XpDateTime& LatestDateTime();

    // The licence page's rows, each ending in a line feed. Texts and picture paths are escaped
    // for HTML before they go in, so a licence text cannot add markup to the page.
    static XpStringT FormatTextRow(const XpStringT& text);
    static XpStringT FormatImageTextRow(const XpStringT& imagePath, const XpStringT& text);
    static XpStringT FormatImageRow(const XpStringT& imagePath);

    // "file" and "hxdb".
    static const std::vector<XpStringT>& LocationSchemeNames();
    // "FileConversion" (the file conversion's settings) and "SendMail".
    static const XpStringT& FileConversionSection();
    static const XpStringT& SendMailSection();
    // "General", "Exif", "Movie", "GPS".
    static const std::array<XpStringT, 4>& PropertyGroupNames();
    // "Folder", the value of the registered-folder list.
    static const XpStringT& RegisteredFolderValueName();
    // Seven empty texts.
    static const std::array<XpStringT, 7>& EmptyGroupTitles();

    // The palette, every alpha 255, in the order built.
    struct Palette {
        std::array<XpColor, 11> general;
        std::array<XpColor, 7> viewScreen;
        std::array<XpColor, 17> viewItems;
        std::array<XpColor, 24> calendarBand;
        std::array<XpColor, 15> viewDetails;
    };
    static const Palette& Colors();
};
