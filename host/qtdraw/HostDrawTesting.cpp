#include "host/qtdraw/HostDrawTesting.h"

#include <QFont>
#include <QGuiApplication>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace {

std::string& ConfigPath() {
    static std::string path;
    return path;
}

// Writes fonts.conf into the test program's cache folder (the build tree under the test main).
// Test processes that run at once share the file, so it is written beside and renamed over the
// old one: a reader never sees it half written.
std::string WriteFontConfig() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* temp = std::getenv("TMPDIR");
    const std::string root = std::string(cache ? cache : temp ? temp : "/tmp") + "/orv-fonts";
    ::mkdir(root.c_str(), 0700);
    const std::string path = root + "/fonts.conf";
    const std::string beside = path + "." + std::to_string(::getpid());
    std::ofstream out(beside, std::ios::trunc);
    out << "<?xml version=\"1.0\"?>\n"
           "<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
           "<fontconfig>\n"
           "  <dir>"
        << HostDrawTesting::kFontFolder
        << "</dir>\n"
           "  <cachedir>"
        << root
        << "/cache</cachedir>\n"
           "  <!-- Any face falls back to DejaVu Sans. -->\n"
           "  <match target=\"pattern\">\n"
           "    <edit name=\"family\" mode=\"append_last\" binding=\"weak\">\n"
           "      <string>DejaVu Sans</string>\n"
           "    </edit>\n"
           "  </match>\n"
           "</fontconfig>\n";
    out.close();
    if (!out || std::rename(beside.c_str(), path.c_str()) != 0) {
        std::remove(beside.c_str());
    }
    return path;
}

}  // namespace

void HostDrawTesting::PrepareEnvironment() {
    static std::once_flag once;
    std::call_once(once, [] {
        ConfigPath() = WriteFontConfig();
        ::setenv("FONTCONFIG_FILE", ConfigPath().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
        ::setenv("QT_SCALE_FACTOR", "1", 1);
    });
}

void HostDrawTesting::EnsureGuiApplication() {
    static std::once_flag once;
    std::call_once(once, [] {
        PrepareEnvironment();
        static int argc = 1;
        static char name[] = "orv-test";
        static char* argv[] = {name, nullptr};
        // Never destroyed: painters on other threads and static objects may outlive main.
        new QGuiApplication(argc, argv);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        QGuiApplication::setFont(font);
    });
}

std::string HostDrawTesting::FontConfigFile() {
    return ConfigPath();
}
