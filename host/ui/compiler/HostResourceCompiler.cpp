// The build's resource compiler: reads the window resources of a source folder (resources/ui)
// with the resource library, which checks their form (known kinds, unique ids, files present),
// then checks each picture against what images.xml declares (the size, and for bitmaps the
// depth: a 24-bit bitmap must be opaque, a 32-bit one must have an alpha channel) and writes the
// output folder the programs open: the XML files as they are (images.xml with each bitmap's file
// now its BMP), cursors and icons as their PNG files, and every bitmap as a bottom-up BMP of its
// declared depth in bitmaps/ (by number, "<id>.bmp", or by its name). Any problem is printed as
// "file: what" and the exit code is 1, which fails the build.
//
// With --ids it writes instead the header of the folder's names (names.xml): a constant per
// command (kCmd<name>) and per menu, tool bar and accelerator table (kMenu<name>, kToolBar<name>,
// kAccelerators<name>). Every command that menus.xml, toolbars.xml and accelerators.xml use and
// every one of those resources must have its one name there, and no name or number may be given
// twice. The header is rewritten only when its text changes, so that its users are not compiled
// again for nothing.
//
//   HostResourceCompiler <source folder> <output folder>
//   HostResourceCompiler --ids <source folder> <header>
#include <QImage>

#include <pugixml.hpp>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "host/uicore/HostResourceLibrary.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_problems;

void Problem(const std::string& what) {
    g_problems.push_back(what);
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// A bottom-up BMP: 24-bit with the 40-byte header, rows padded to 4 bytes; 32-bit with the
// 108-byte header and the four channel masks, so that readers take the fourth byte as alpha
// (straight, not premultiplied).
std::vector<uint8_t> EncodeBmp(const QImage& source, int depth) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    const uint32_t header = depth == 32 ? 108 : 40;
    const uint32_t rowBytes = static_cast<uint32_t>((w * depth + 31) / 32 * 4);
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(h);
    const uint32_t offset = 14 + header;
    std::vector<uint8_t> out;
    out.reserve(offset + imageBytes);
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + imageBytes);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, header);
    Put32(out, static_cast<uint32_t>(w));
    Put32(out, static_cast<uint32_t>(h));  // positive: bottom-up
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(depth));
    Put32(out, depth == 32 ? 3 : 0);  // BI_BITFIELDS or BI_RGB
    Put32(out, imageBytes);
    Put32(out, 2835);  // 72 dots per inch
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    if (depth == 32) {
        Put32(out, 0x00FF0000);  // red
        Put32(out, 0x0000FF00);  // green
        Put32(out, 0x000000FF);  // blue
        Put32(out, 0xFF000000);  // alpha
        Put32(out, 0x73524742);  // "sRGB"
        for (int i = 0; i < 12; ++i) {
            Put32(out, 0);  // end points and gamma, unused for sRGB
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        size_t written = 0;
        for (int x = 0; x < w; ++x) {
            const uint32_t argb = row[x];
            out.push_back(static_cast<uint8_t>(argb));        // blue
            out.push_back(static_cast<uint8_t>(argb >> 8));   // green
            out.push_back(static_cast<uint8_t>(argb >> 16));  // red
            written += 3;
            if (depth == 32) {
                out.push_back(static_cast<uint8_t>(argb >> 24));
                ++written;
            }
        }
        for (; written < rowBytes; ++written) {
            out.push_back(0);
        }
    }
    return out;
}

bool IsOpaque(const QImage& image) {
    if (!image.hasAlphaChannel()) {
        return true;
    }
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if ((row[x] >> 24) != 0xFF) {
                return false;
            }
        }
    }
    return true;
}

QImage Load(const std::string& folder, const std::string& file) {
    return QImage(QString::fromStdString(folder + "/" + file));
}

// The file name of a bitmap in bitmaps/: its number, or its name (".bmp" added when it has no
// extension, as the resource loader adds it).
std::string BitmapFileName(uint32_t id, const std::string& name) {
    std::string file = id != 0 ? std::to_string(id) + ".bmp" : name;
    if (file.find('.') == std::string::npos) {
        file += ".bmp";
    }
    return file;
}

std::string SizeText(int w, int h) {
    return std::to_string(w) + " x " + std::to_string(h);
}

bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool CopyFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

void Bitmap(const std::string& source, const fs::path& output, const HostImageResource& b) {
    const std::string& file = b.files.front();
    const QImage image = Load(source, file);
    const std::string what = b.id != 0 ? "bitmap " + std::to_string(b.id) : "bitmap " + b.name;
    if (image.isNull()) {
        Problem(file + ": " + what + ": not a picture that can be read");
        return;
    }
    if (b.size.cx > 0 && (image.width() != b.size.cx || image.height() != b.size.cy)) {
        Problem(file + ": " + what + " is declared " + SizeText(b.size.cx, b.size.cy) + " but is " +
                SizeText(image.width(), image.height()));
        return;
    }
    if (b.depth == 24 && !IsOpaque(image)) {
        Problem(file + ": " + what + " is declared 24-bit but has transparent pixels");
        return;
    }
    if (b.depth == 32 && !image.hasAlphaChannel()) {
        Problem(file + ": " + what + " is declared 32-bit but has no alpha channel");
        return;
    }
    const std::string name = BitmapFileName(b.id, b.name);
    if (!WriteFile(output / "bitmaps" / name, EncodeBmp(image, b.depth))) {
        Problem((output / "bitmaps" / name).string() + ": cannot be written");
    }
}

void Picture(const std::string& source, const fs::path& output, const std::string& what,
             const std::string& file, const HostImageResource& r, bool cursor) {
    const QImage image = Load(source, file);
    if (image.isNull()) {
        Problem(file + ": " + what + ": not a picture that can be read");
        return;
    }
    if (r.size.cx > 0 && (image.width() != r.size.cx || image.height() != r.size.cy)) {
        Problem(file + ": " + what + " is declared " + SizeText(r.size.cx, r.size.cy) + " but is " +
                SizeText(image.width(), image.height()));
        return;
    }
    if (cursor && (r.hotSpot.x >= image.width() || r.hotSpot.y >= image.height())) {
        Problem(file + ": " + what + ": the hot spot lies outside the picture");
        return;
    }
    if (!cursor && image.width() != image.height()) {
        Problem(file + ": " + what + ": an icon picture must be square, is " +
                SizeText(image.width(), image.height()));
        return;
    }
    if (!CopyFile(fs::path(source) / file, output / file)) {
        Problem((output / file).string() + ": cannot be written");
    }
}

// images.xml of the output: each bitmap's file is its BMP in bitmaps/, which the programs'
// resource library then finds (the pictures it was made from are not installed).
bool WriteImagesXml(const std::string& source, const fs::path& output) {
    pugi::xml_document doc;
    if (!fs::exists(fs::path(source) / "images.xml")) {
        return true;
    }
    if (!doc.load_file((fs::path(source) / "images.xml").c_str(),
                       pugi::parse_default | pugi::parse_comments)) {
        return false;
    }
    for (pugi::xml_node bitmap : doc.child("images").children("bitmap")) {
        const uint32_t id = bitmap.attribute("id").as_uint(0);
        bitmap.attribute("file") =
            ("bitmaps/" + BitmapFileName(id, bitmap.attribute("name").value())).c_str();
    }
    return doc.save_file((output / "images.xml").c_str(), "  ");
}

// ---- the names header ----

// The names of one kind of number: number -> name, and the names in use.
struct NameTable {
    const char* element;  // in names.xml
    const char* prefix;   // of the constants
    std::map<uint32_t, std::string> names;
    std::set<std::string> used;
};

bool IsName(const std::string& name) {
    if (name.empty() || name[0] < 'A' || name[0] > 'Z') {
        return false;
    }
    for (const char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

bool ReadNumber(const pugi::xml_node& n, const char* attribute, uint32_t& out) {
    const std::string text = n.attribute(attribute).value();
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 5) {
        return false;
    }
    out = static_cast<uint32_t>(std::stoul(text));
    return out >= 1 && out <= 0xFFFF;
}

void ReadNames(const fs::path& file, std::vector<NameTable*>& tables) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(file.c_str());
    if (!parsed) {
        Problem(file.string() + ": " + parsed.description());
        return;
    }
    for (pugi::xml_node n : doc.child("names").children()) {
        if (n.type() != pugi::node_element) {
            continue;
        }
        NameTable* table = nullptr;
        for (NameTable* t : tables) {
            if (std::string(n.name()) == t->element) {
                table = t;
            }
        }
        const std::string where = file.string() + ":" + std::to_string(n.offset_debug()) + ": ";
        uint32_t id = 0;
        const std::string name = n.attribute("name").value();
        if (table == nullptr) {
            Problem(where + "unknown element <" + n.name() + ">");
        } else if (!ReadNumber(n, "id", id)) {
            Problem(where + "<" + n.name() + "> needs an id from 1 to 65535");
        } else if (!IsName(name)) {
            Problem(where + "\"" + name +
                    "\" is no name (a capital letter, then letters and digits)");
        } else if (table->names.count(id) != 0) {
            Problem(where + table->element + " " + std::to_string(id) + " is named twice");
        } else if (!table->used.insert(name).second) {
            Problem(where + table->prefix + name + " names two numbers");
        } else {
            table->names[id] = name;
        }
    }
}

// Every number of `element`'s attribute in `file` (at any depth) must be named in `table`.
void CheckNamed(const fs::path& file, const char* element, const char* attribute,
                const NameTable& table) {
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str())) {
        return;  // the resource library reports a malformed file
    }
    for (const pugi::xpath_node& x : doc.select_nodes((std::string("//") + element).c_str())) {
        uint32_t id = 0;
        if (ReadNumber(x.node(), attribute, id) && table.names.count(id) == 0) {
            Problem(file.string() + ": " + element + " " + std::to_string(id) +
                    " has no name in names.xml");
        }
    }
}

int WriteIdsHeader(const fs::path& source, const fs::path& header) {
    NameTable commands{"command", "kCmd", {}, {}};
    NameTable menus{"menu", "kMenu", {}, {}};
    NameTable toolbars{"toolbar", "kToolBar", {}, {}};
    NameTable accelerators{"accelerators", "kAccelerators", {}, {}};
    std::vector<NameTable*> tables = {&commands, &menus, &toolbars, &accelerators};
    ReadNames(source / "names.xml", tables);
    CheckNamed(source / "menus.xml", "item", "id", commands);
    CheckNamed(source / "menus.xml", "menu", "id", menus);
    CheckNamed(source / "toolbars.xml", "button", "id", commands);
    CheckNamed(source / "toolbars.xml", "toolbar", "id", toolbars);
    CheckNamed(source / "accelerators.xml", "key", "command", commands);
    CheckNamed(source / "accelerators.xml", "accelerators", "id", accelerators);
    for (const std::string& p : g_problems) {
        std::fprintf(stderr, "%s\n", p.c_str());
    }
    if (!g_problems.empty()) {
        return 1;
    }
    std::ostringstream text;
    text << "// The command and resource numbers of resources/ui by their names in names.xml,\n"
            "// written by the build's resource compiler: do not edit. Constants only.\n"
            "#pragma once\n\n#include <cstdint>\n";
    for (const NameTable* t : tables) {
        text << "\n";
        for (const auto& [id, name] : t->names) {
            text << "inline constexpr uint32_t " << t->prefix << name << " = " << id << ";\n";
        }
    }
    std::ifstream old(header, std::ios::binary);
    std::ostringstream oldText;
    oldText << old.rdbuf();
    if (old && oldText.str() == text.str()) {
        return 0;
    }
    const std::string bytes = text.str();
    if (!WriteFile(header, std::vector<uint8_t>(bytes.begin(), bytes.end()))) {
        std::fprintf(stderr, "%s: cannot be written\n", header.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--ids") {
        return WriteIdsHeader(argv[2], argv[3]);
    }
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: HostResourceCompiler <source folder> <output folder>\n"
                     "       HostResourceCompiler --ids <source folder> <header>\n");
        return 2;
    }
    const std::string source = argv[1];
    const fs::path output = argv[2];
    HostResourceLibrary library;
    if (!library.Open(source)) {
        std::fprintf(stderr, "%s\n", library.Error().c_str());
        return 1;
    }
    std::error_code ec;
    // What an earlier run wrote goes, so that a resource taken out is gone from the programs.
    fs::remove_all(output, ec);
    fs::create_directories(output, ec);

    for (const auto& entry : fs::recursive_directory_iterator(source, ec)) {
        const fs::path rel = fs::relative(entry.path(), source);
        if (entry.is_regular_file() && entry.path().extension() == ".xml" &&
            !CopyFile(entry.path(), output / rel)) {
            Problem((output / rel).string() + ": cannot be written");
        }
    }
    for (const HostImageResource& b : library.Bitmaps()) {
        Bitmap(source, output, b);
    }
    for (const HostImageResource& c : library.Cursors()) {
        Picture(source, output, "cursor " + std::to_string(c.id), c.files.front(), c, true);
    }
    for (const HostImageResource& i : library.Icons()) {
        for (const std::string& file : i.files) {
            Picture(source, output, "icon " + std::to_string(i.id), file, i, false);
        }
    }
    if (g_problems.empty() && !WriteImagesXml(source, output)) {
        Problem((output / "images.xml").string() + ": cannot be written");
    }
    for (const std::string& p : g_problems) {
        std::fprintf(stderr, "%s\n", p.c_str());
    }
    if (!g_problems.empty()) {
        // A half-written folder must not pass for a good one.
        fs::remove_all(output, ec);
        return 1;
    }
    std::ofstream(output / ".compiled") << "ok\n";
    return 0;
}
