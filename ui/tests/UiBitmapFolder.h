// A copy of the program's resource folder that the application reads while the object lives,
// with bitmaps that ImageMagick draws into it by resource id (24-bit as BMP3, 32-bit with alpha
// as BMP4), for the picture controls' tests. Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/ui/HostApplication.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostResourceLibrary.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace uitest {

class UiBitmapFolder {
  public:
    UiBitmapFolder() : original_(HostUiTestEnvironment::App().Resources().Folder()) {
        const std::string copy = temp_.Path() + "/ui";
        EXPECT_EQ(OrvRunForOutput("cp -r " + OrvShellQuote(original_) + " " + OrvShellQuote(copy) +
                                  " && echo ok"),
                  "ok\n");
        EXPECT_TRUE(HostUiTestEnvironment::App().OpenResources(copy));
        bitmaps_ = copy + "/bitmaps/";
    }
    ~UiBitmapFolder() { (void)HostUiTestEnvironment::App().OpenResources(original_); }
    UiBitmapFolder(const UiBitmapFolder&) = delete;
    UiBitmapFolder& operator=(const UiBitmapFolder&) = delete;

    // Runs `convert <arguments> <format>:<bitmap id>.bmp`; true when the file was written.
    bool Draw(uint32_t id, const std::string& arguments, bool withAlpha = false) const {
        const std::string target = Bitmap(id);
        return OrvRunForOutput(
                   "convert " + arguments +
                   (withAlpha ? " -define bmp:format=bmp4 BMP:" : " -type TrueColor BMP3:") +
                   OrvShellQuote(target) + " && echo ok") == "ok\n";
    }
    std::string Bitmap(uint32_t id) const { return bitmaps_ + std::to_string(id) + ".bmp"; }
    std::string Scratch(const std::string& name) const { return temp_.Path() + "/" + name; }

  private:
    OrvTempFolder temp_{"ui-bitmaps"};
    std::string original_;
    std::string bitmaps_;
};

}  // namespace uitest
