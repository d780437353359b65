/*
 * Puts one fuzzed file into an otherwise empty library folder, opens it and requests resources of
 * each kind. Nothing is checked or returned: the lookups are made only to run the library's code
 * on the input. A folder that does not open ends the call early.
 */
#include "fuzz/support/OrvFuzzResources.h"

#include <filesystem>
#include <vector>

#include "host/uicore/HostResourceLibrary.h"

void OrvFuzzOpenResources(const std::string& file, const uint8_t* data, size_t size) {
    const std::string folder = OrvFuzzWorkPath("ui");
    std::error_code ignored;
    // Each input reuses this folder, so a file left from an earlier one would be loaded as well.
    std::filesystem::remove_all(folder, ignored);
    // WriteFile creates no folders, so "dialogs/1.xml" needs this one first.
    std::filesystem::create_directories(folder + "/dialogs", ignored);
    OrvFuzzSeeds::WriteFile(folder + "/" + file,
                            std::string(reinterpret_cast<const char*>(data), size));
    HostResourceLibrary library;
    if (!library.Open(folder)) {
        return;
    }
    std::vector<uint32_t> ids = library.StringIds();
    // An id that StringIds already gave is simply looked up twice.
    for (uint32_t id = 100; id < 140; ++id) {
        ids.push_back(id);  // where the program's menus, accelerators and tool bars stand
    }
    for (const uint32_t id : ids) {
        (void)library.String(id);
        (void)library.Accelerators(id);
        (void)library.ToolBar(id);
        (void)library.Bitmap(id);
        (void)library.Cursor(id);
        (void)library.Icon(id);
    }
    for (const uint32_t id : library.MenuIds()) {
        HostMenu menu;
        (void)library.LoadMenu(id, menu);
    }
    for (const uint32_t id : library.DialogIds()) {
        if (const HostDialogTemplate* dialog = library.Dialog(id)) {
            for (const HostDialogControl& control : dialog->controls) {
                (void)control.text.size();
            }
        }
    }
    (void)library.Bitmaps();
    (void)library.Cursors();
    (void)library.Icons();
    (void)library.BitmapByName("star.bmp");
}
