// The GUI application of a test program that draws: one offscreen QGuiApplication for the whole
// program, with fontconfig limited to the DejaVu fonts of fonts-dejavu-core through a generated
// fonts.conf (its cache in the build tree's test folders), no high-DPI scaling, and DejaVu Sans
// at 12 pixels as the application font, so every face request falls back to the same font on
// every machine. Call EnsureGuiApplication first thing in a test, on the program's main thread.
#pragma once

#include <string>

class HostDrawTesting {
  public:
    // Creates the application once; later calls do nothing.
    static void EnsureGuiApplication();
    // What EnsureGuiApplication sets before it makes the application (fonts.conf and the
    // offscreen platform without scaling), for test programs that make their own application;
    // they then set the application font to DejaVu Sans at 12 pixels.
    static void PrepareEnvironment();
    // The generated fonts.conf (empty before EnsureGuiApplication).
    static std::string FontConfigFile();
    // The folder of the fonts it allows.
    static constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu";
};
