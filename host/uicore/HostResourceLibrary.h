// The program's resource library: the numbered string, menu, accelerator, tool bar, dialog and
// image resources the windows load by id, read from the XML files of one folder (the program
// folder's resources/ui, or the source tree's in tests): strings.xml, menus.xml,
// accelerators.xml, toolbars.xml, images.xml and dialogs/*.xml, each optional, in the format
// that resources/ui/schema.rng describes. Open reads and checks every file; a malformed file, an
// unknown value or an id given twice fails it with the file and line, and then nothing is
// loaded. Open once, on one thread; afterwards every look-up is safe from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/uicore/HostAccelerators.h"
#include "host/uicore/HostGeometry.h"
#include "host/uicore/HostMenu.h"

// A tool bar resource: the command of each button in order, 0 for a separator.
struct HostToolBarResource {
    uint32_t id = 0;
    HostSize button;
    std::vector<uint32_t> items;
};

struct HostDialogControl {
    uint32_t id = 0;
    std::string kind;  // static, icon, bitmap, button, check, radio, group, edit, ...
    HostRect rect;     // client coordinates of the dialog, in pixels
    std::u16string text;
    bool tabStop = false;
    bool isDefault = false;
    // Starts a group of radio buttons: those from it to the next such control exclude each
    // other (without any, every radio button of the dialog is one group).
    bool startsGroup = false;
};

struct HostDialogTemplate {
    uint32_t id = 0;
    HostSize size;
    std::vector<std::string> style;  // caption, sysmenu, resizable, ...
    std::string font;                // a stock font name: gui, menu, status, caption
    std::u16string caption;
    std::vector<HostDialogControl> controls;  // in tab order
};

// A bitmap, cursor or icon: where its picture is and what it must be.
struct HostImageResource {
    uint32_t id = 0;                 // 0 for a bitmap known by name
    std::string name;                // the name of a named bitmap ("star.bmp")
    std::vector<std::string> files;  // relative to the folder; one for bitmaps and cursors
    int depth = 0;                   // bits per pixel of a bitmap: 24 or 32
    HostSize size;                   // the expected size, 0 x 0 when not fixed
    HostPoint hotSpot;               // of a cursor
};

class HostResourceLibrary {
  public:
    // Reads the folder's files; false with Error() set when any of them is wrong or the folder
    // does not exist. Opening again replaces what was loaded.
    [[nodiscard]] bool Open(const std::string& folder);
    bool IsOpen() const { return open_; }
    const std::string& Folder() const { return folder_; }
    // "file:line: what is wrong" of the last failed Open.
    const std::string& Error() const { return error_; }

    bool HasString(uint32_t id) const { return content_.strings.count(id) != 0; }
    // The string, empty when there is none. A command's string is "status text\ntip".
    std::u16string String(uint32_t id) const;
    // A fresh copy of the menu; false when there is none.
    bool LoadMenu(uint32_t id, HostMenu& menu) const;
    // Null when missing.
    const HostAccelerators* Accelerators(uint32_t id) const;
    const HostToolBarResource* ToolBar(uint32_t id) const;
    const HostDialogTemplate* Dialog(uint32_t id) const;
    const HostImageResource* Bitmap(uint32_t id) const;
    const HostImageResource* BitmapByName(std::string_view name) const;
    const HostImageResource* Cursor(uint32_t id) const;
    const HostImageResource* Icon(uint32_t id) const;

    // Every id of a kind, ascending.
    std::vector<uint32_t> StringIds() const;
    std::vector<uint32_t> MenuIds() const;
    std::vector<uint32_t> DialogIds() const;
    // Every bitmap (those by number ascending, then those by name), cursor and icon.
    std::vector<HostImageResource> Bitmaps() const;
    std::vector<HostImageResource> Cursors() const;
    std::vector<HostImageResource> Icons() const;

  private:
    // What Open reads; built whole before it replaces the loaded content.
    struct Content {
        std::map<uint32_t, std::u16string> strings;
        std::map<uint32_t, HostMenu> menus;
        std::map<uint32_t, HostAccelerators> accelerators;
        std::map<uint32_t, HostToolBarResource> toolBars;
        std::map<uint32_t, HostDialogTemplate> dialogs;
        std::map<uint32_t, HostImageResource> bitmaps;
        std::map<std::string, HostImageResource, std::less<>> namedBitmaps;
        std::map<uint32_t, HostImageResource> cursors;
        std::map<uint32_t, HostImageResource> icons;
    };
    class Reader;  // parses the files of one folder

    bool open_ = false;
    std::string folder_;
    std::string error_;
    Content content_;
};
