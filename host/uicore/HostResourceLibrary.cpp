/*
 * Loads a folder of XML resource files into memory in one pass and answers lookups from the
 * result. Open hands an empty Content to a Reader, which goes through five list files and then the
 * dialog files, parses each with pugixml and turns its elements into strings, menus, key tables,
 * tool bars, images and dialogs. A step that fails records a message with file and line and
 * returns false, which passes up unchanged to Open. The new content replaces the old only after
 * everything was read, so the const lookups see a whole library or an empty one.
 */
#include "host/uicore/HostResourceLibrary.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <utility>

namespace {

// The control kinds a dialog template may use.
const std::set<std::string, std::less<>> kControlKinds = {
    "static", "icon",           "bitmap",      "button",         "check",  "radio", "group",
    "edit",   "edit-multiline", "combo-list",  "combo-edit",     "report", "tree",  "header",
    "tab",    "slider",         "progress",    "date",           "time",   "spin",  "grip",
    "html",   "list",           "placeholder", "static-noprefix"};

// The words a dialog's style attribute may hold. Any other word fails the whole read, so a new
// style has to be entered here before a file can use it.
const std::set<std::string, std::less<>> kDialogStyles = {
    "caption", "sysmenu", "resizable", "modalframe", "child", "popup", "tool", "visible"};
// A dialog without a font attribute takes "gui", so that entry has to stay.
const std::set<std::string, std::less<>> kStockFonts = {"gui", "menu", "status", "caption"};

// A static control without an id of its own.
constexpr uint32_t kNoControlId = 0xFFFF;

// UTF-8 as the files hold it, as the program's UTF-16. pugixml has checked the encoding; a stray
// byte still becomes U+FFFD rather than being lost silently.
std::u16string FromUtf8(std::string_view s) {
    std::u16string out;
    // Enough for any input: sequences of one to three bytes give one UTF-16 unit, and four bytes
    // give at most two.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Stays U+FFFD, with a step of one byte, when no branch below matches: a stray
        // continuation byte, or a lead byte too near the end of the text. The length tests in the
        // branches also keep the reads inside the view.
        uint32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < s.size()) {
            // The bytes C3 A9 give 3 << 6 | 0x29 = 0xE9, the letter é.
            cp = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            n = 2;
        } else if ((c >> 4) == 0xE && i + 2 < s.size()) {
            cp = (c & 0x0Fu) << 12 | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6 |
                 (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
            n = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < s.size()) {
            cp = (c & 0x07u) << 18 | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12 |
                 (static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6 |
                 (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
            n = 4;
        }
        // Beyond the 16-bit range a character takes a surrogate pair. U+1F600 less 0x10000 is
        // 0xF600; its upper bits 0x3D give D83D and its lower ten bits 0x200 give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
    return out;
}

bool ParseUnsigned(std::string_view text, uint32_t max, uint32_t& value) {
    // Ten digits hold every 32-bit number, and even 9999999999 fits the 64-bit sum, so the loop
    // cannot overflow and one comparison with max at the end is enough. Longer text is refused
    // even when it only has leading zeros.
    if (text.empty() || text.size() > 10) {
        return false;
    }
    uint64_t v = 0;
    for (char c : text) {
        // Digits only: a sign, a blank or a hexadecimal prefix makes the text invalid. `value` is
        // written only on success, so a caller's preset survives a failure.
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > max) {
        return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
}

// "a,b" or "a,b,c,d" of non-negative numbers.
bool ParseNumbers(std::string_view text, size_t count, std::vector<int32_t>& values) {
    values.clear();
    while (values.size() < count) {
        const size_t comma = text.find(',');
        uint32_t v = 0;
        // The limit is the largest int32_t, so the cast below cannot turn a number negative. An
        // empty part fails here too: "4," leaves an empty text for the second number. Without a
        // comma, substr takes the whole rest.
        if (!ParseUnsigned(text.substr(0, comma), 0x7FFFFFFF, v)) {
            return false;
        }
        values.push_back(static_cast<int32_t>(v));
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
    }
    return values.size() == count && text.find(',') == std::string_view::npos;
}

std::vector<std::string> SplitWords(std::string_view text) {
    std::vector<std::string> words;
    // Extraction skips runs of blanks, tabs and line breaks, so no empty words arise; empty text
    // gives an empty list.
    std::istringstream in{std::string(text)};
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

}  // namespace

// Reads the files one after another into the Content it was given. file_, text_ and doc_ describe
// the current file only, and each Load replaces them, so the element readers copy what they need
// out of the document and keep no node. The element readers share one pattern: check the element's
// name and attributes, build a local object, then emplace it, with a refused emplace reported as a
// duplicate.
class HostResourceLibrary::Reader {
  public:
    Reader(std::string folder, Content& content) : folder_(std::move(folder)), c_(content) {}

    bool ReadAll() {
        std::error_code ec;
        // With the error_code overload a missing path gives false instead of an exception, and so
        // ends in an ordinary error message.
        if (!std::filesystem::is_directory(folder_, ec)) {
            error_ = folder_ + ": no such folder";
            return false;
        }
        // The first list that fails ends the chain, so error_ keeps the message of the first
        // problem met.
        if (!ReadList("strings.xml", "strings", &Reader::ReadString) ||
            !ReadList("menus.xml", "menus", &Reader::ReadMenu) ||
            !ReadList("accelerators.xml", "accelerator-tables", &Reader::ReadAccelerators) ||
            !ReadList("toolbars.xml", "toolbars", &Reader::ReadToolBar) ||
            !ReadList("images.xml", "images", &Reader::ReadImage)) {
            return false;
        }
        std::vector<std::string> dialogs;
        // When the dialogs folder is missing, the error_code overload yields an empty range, and a
        // library without dialogs still opens.
        for (const auto& entry : std::filesystem::directory_iterator(folder_ + "/dialogs", ec)) {
            if (entry.path().extension() == ".xml") {
                dialogs.push_back("dialogs/" + entry.path().filename().string());
            }
        }
        // Directory order is unspecified; sorting makes the order of reading, and with it the
        // first error reported, the same on every machine.
        std::sort(dialogs.begin(), dialogs.end());
        for (const std::string& name : dialogs) {
            if (!ReadDialogFile(name)) {
                return false;
            }
        }
        return true;
    }

    const std::string& Error() const { return error_; }

  private:
    using ElementReader = bool (Reader::*)(pugi::xml_node);

    // Loads one file into doc_; `present` false (and true returned) when it does not exist.
    bool Load(const std::string& name, bool& present) {
        // Set before anything can fail, because FailAt puts it into the message.
        file_ = name;
        text_.clear();
        std::ifstream in(folder_ + "/" + name, std::ios::binary);
        present = static_cast<bool>(in);
        if (!present) {
            return true;
        }
        text_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const pugi::xml_parse_result parsed =
            doc_.load_buffer(text_.data(), text_.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!parsed) {
            return FailAt(parsed.offset, std::string("malformed XML: ") + parsed.description());
        }
        return true;
    }

    // Shared by the five list files: checks the root element, then calls `read` for each element
    // directly below it. An absent file is no error and leaves its map empty.
    bool ReadList(const std::string& name, const char* root, ElementReader read) {
        bool present = false;
        if (!Load(name, present)) {
            return false;
        }
        if (!present) {
            return true;
        }
        pugi::xml_node top = doc_.document_element();
        if (std::strcmp(top.name(), root) != 0) {
            return Fail(top, std::string("the root element must be <") + root + ">");
        }
        if (!CheckAttributes(top, {})) {
            return false;
        }
        for (pugi::xml_node n : top.children()) {
            // Nodes that are not elements, such as loose text between entries, are passed over.
            if (n.type() == pugi::node_element && !(this->*read)(n)) {
                return false;
            }
        }
        return true;
    }

    int LineOf(ptrdiff_t offset) const {
        if (offset < 0) {
            return 0;
        }
        const size_t end = std::min(text_.size(), static_cast<size_t>(offset));
        return 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + end, '\n'));
    }

    // Always returns false, so that a reader can record the error and leave in one statement. The
    // message has the form folder/file:line: text.
    bool FailAt(ptrdiff_t offset, const std::string& what) {
        error_ = folder_ + "/" + file_ + ":" + std::to_string(LineOf(offset)) + ": " + what;
        return false;
    }

    bool Fail(pugi::xml_node n, const std::string& what) { return FailAt(n.offset_debug(), what); }

    // Every attribute of the element is one of `known`.
    bool CheckAttributes(pugi::xml_node n, std::initializer_list<const char*> known) {
        for (pugi::xml_attribute a : n.attributes()) {
            // An unlisted attribute is an error because a misspelled optional one would otherwise
            // count as absent and silently take its default. With an empty list the element may
            // have no attributes.
            if (std::none_of(known.begin(), known.end(),
                             [&](const char* k) { return std::strcmp(k, a.name()) == 0; })) {
                return Fail(
                    n, std::string("unknown attribute \"") + a.name() + "\" of <" + n.name() + ">");
            }
        }
        return true;
    }

    // For a required number. A missing attribute and a bad one get different messages, and `id`
    // changes only on success. By default 65535 passes and 65536 does not.
    bool Id(pugi::xml_node n, const char* attribute, uint32_t& id, uint32_t max = 0xFFFF) {
        pugi::xml_attribute a = n.attribute(attribute);
        if (!a) {
            return Fail(n, std::string("<") + n.name() + "> needs " + attribute);
        }
        if (!ParseUnsigned(a.value(), max, id)) {
            return Fail(n, std::string(attribute) + " \"" + a.value() +
                               "\" is not a number up to " + std::to_string(max));
        }
        return true;
    }

    bool Flag(pugi::xml_node n, const char* attribute, bool& value) {
        pugi::xml_attribute a = n.attribute(attribute);
        if (!a) {
            // Absent means false. Written explicitly, so the caller's earlier value does not
            // remain.
            value = false;
            return true;
        }
        const std::string_view v = a.value();
        if (v != "0" && v != "1") {
            return Fail(n, std::string(attribute) + " must be 0 or 1");
        }
        value = v == "1";
        return true;
    }

    bool Numbers(pugi::xml_node n, const char* attribute, size_t count, std::vector<int32_t>& v) {
        // An absent attribute reads as an empty string, which ParseNumbers refuses, so this also
        // makes the attribute required. Callers may index the vector up to count - 1 after
        // success.
        if (!ParseNumbers(n.attribute(attribute).value(), count, v)) {
            return Fail(n, std::string(attribute) + " \"" + n.attribute(attribute).value() +
                               "\" must be " + std::to_string(count) + " numbers joined by \",\"");
        }
        return true;
    }

    bool Element(pugi::xml_node n, const char* name) {
        if (std::strcmp(n.name(), name) != 0) {
            return Fail(n, std::string("unknown element <") + n.name() + ">");
        }
        return true;
    }

    bool ReadString(pugi::xml_node n) {
        uint32_t id = 0;
        if (!Element(n, "string") || !CheckAttributes(n, {"id", "tip"}) || !Id(n, "id", id)) {
            return false;
        }
        for (pugi::xml_node child : n.children()) {
            // Child elements are refused rather than ignored, since child_value below returns only
            // text and their content would vanish.
            if (child.type() == pugi::node_element) {
                return Fail(child, "a string holds text only");
            }
        }
        std::u16string text = FromUtf8(n.child_value());
        if (pugi::xml_attribute tip = n.attribute("tip")) {
            // The tip shares the string's entry, separated by a line break: the text "Open" with
            // the tip "Open a file" is stored as "Open\nOpen a file". Whoever shows the string has
            // to split it there.
            text += u'\n';
            text += FromUtf8(tip.value());
        }
        // Ids must be unique across the whole file; emplace leaves the first entry in place and
        // reports the second.
        if (!c_.strings.emplace(id, std::move(text)).second) {
            return Fail(n, "string " + std::to_string(id) + " is given twice");
        }
        return true;
    }

    // Appends the children of `parent` to `menu` in file order and calls itself for each popup, so
    // menus nest as deep as the XML does. On failure `menu` may hold part of the items; callers
    // then discard it.
    bool ReadMenuItems(pugi::xml_node parent, HostMenu& menu) {
        for (pugi::xml_node n : parent.children()) {
            if (n.type() != pugi::node_element) {
                continue;
            }
            const std::string_view name = n.name();
            if (name == "separator") {
                if (!CheckAttributes(n, {})) {
                    return false;
                }
                menu.Append(HostMenuItem::Separator());
            } else if (name == "item") {
                HostMenuItem item;
                bool grayed = false;
                if (!CheckAttributes(n, {"id", "text", "checked", "grayed", "radio"}) ||
                    !Id(n, "id", item.id) || !Flag(n, "checked", item.checked) ||
                    !Flag(n, "grayed", grayed) || !Flag(n, "radio", item.radio)) {
                    return false;
                }
                // Id accepts 0, so a command's id is checked once more here.
                if (item.id == 0) {
                    return Fail(n, "a menu command needs an id other than 0");
                }
                if (!n.attribute("text")) {
                    return Fail(n, "<item> needs text");
                }
                item.text = FromUtf8(n.attribute("text").value());
                // The file says "grayed" and the item stores the opposite, so an item without the
                // attribute is enabled.
                item.enabled = !grayed;
                if (!n.first_child().empty()) {
                    return Fail(n, "<item> holds nothing");
                }
                menu.Append(std::move(item));
            } else if (name == "popup") {
                if (!CheckAttributes(n, {"text"})) {
                    return false;
                }
                HostMenu sub;
                // The submenu is completed in a local object and moved into its parent only after
                // all of its items were read.
                if (!ReadMenuItems(n, sub)) {
                    return false;
                }
                menu.Append(
                    HostMenuItem::Popup(FromUtf8(n.attribute("text").value()), std::move(sub)));
            } else {
                return Fail(n, std::string("unknown element <") + n.name() + "> in a menu");
            }
        }
        return true;
    }

    bool ReadMenu(pugi::xml_node n) {
        uint32_t id = 0;
        if (!Element(n, "menu") || !CheckAttributes(n, {"id"}) || !Id(n, "id", id)) {
            return false;
        }
        HostMenu menu;
        if (!ReadMenuItems(n, menu)) {
            return false;
        }
        // The menu is stored under its id only when complete; an error in any nested item has
        // already returned above.
        if (!c_.menus.emplace(id, std::move(menu)).second) {
            return Fail(n, "menu " + std::to_string(id) + " is given twice");
        }
        return true;
    }

    bool ReadAccelerators(pugi::xml_node n) {
        uint32_t id = 0;
        if (!Element(n, "accelerators") || !CheckAttributes(n, {"id"}) || !Id(n, "id", id)) {
            return false;
        }
        HostAccelerators table;
        for (pugi::xml_node k : n.children()) {
            if (k.type() != pugi::node_element) {
                continue;
            }
            HostAccelerator entry;
            if (!Element(k, "key") || !CheckAttributes(k, {"keys", "command"}) ||
                !Id(k, "command", entry.command)) {
                return false;
            }
            if (!HostAccelerators::ParseKeys(k.attribute("keys").value(), entry.key,
                                             entry.modifiers)) {
                return Fail(k, std::string("\"") + k.attribute("keys").value() + "\" is no key");
            }
            // Compared after parsing, by key and modifiers, so two spellings that parse to the
            // same combination count as duplicates. The check covers this table only; another
            // table may bind the same key.
            if (table.Find(entry.key, entry.modifiers) != 0) {
                return Fail(
                    k, std::string("the key ") + k.attribute("keys").value() + " is given twice");
            }
            table.Add(entry);
        }
        if (!c_.accelerators.emplace(id, std::move(table)).second) {
            return Fail(n, "accelerator table " + std::to_string(id) + " is given twice");
        }
        return true;
    }

    bool ReadToolBar(pugi::xml_node n) {
        HostToolBarResource bar;
        std::vector<int32_t> size;
        if (!Element(n, "toolbar") || !CheckAttributes(n, {"id", "button"}) ||
            !Id(n, "id", bar.id) || !Numbers(n, "button", 2, size)) {
            return false;
        }
        bar.button = {size[0], size[1]};
        for (pugi::xml_node b : n.children()) {
            if (b.type() != pugi::node_element) {
                continue;
            }
            if (std::strcmp(b.name(), "separator") == 0) {
                if (!CheckAttributes(b, {})) {
                    return false;
                }
                // Separators are kept as 0 among the command ids: button 57, a separator and
                // button 58 give 57, 0, 58. That is why a button with id 0 is refused below.
                bar.items.push_back(0);
                continue;
            }
            uint32_t command = 0;
            if (!Element(b, "button") || !CheckAttributes(b, {"id"}) || !Id(b, "id", command)) {
                return false;
            }
            if (command == 0) {
                return Fail(b, "a button needs an id other than 0");
            }
            bar.items.push_back(command);
        }
        if (!c_.toolBars.emplace(bar.id, bar).second) {
            return Fail(n, "tool bar " + std::to_string(bar.id) + " is given twice");
        }
        return true;
    }

    // The files of an image exist beside the XML.
    bool FilesExist(pugi::xml_node n, const HostImageResource& image) {
        // Checked while loading, so a wrong file name shows up as an error of Open with the
        // element's line. Names are relative to the library's folder. Only existence is tested;
        // the files are not read here.
        for (const std::string& file : image.files) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(folder_ + "/" + file, ec)) {
                return Fail(n, "the file " + file + " does not exist");
            }
        }
        return true;
    }

    // Handles three kinds of element that share one record. Each branch checks its own attributes
    // and fills its own fields; the file, size and existence checks after them are common, and the
    // kind is asked again at the end to choose the map.
    bool ReadImage(pugi::xml_node n) {
        HostImageResource image;
        const std::string_view kind = n.name();
        std::vector<int32_t> numbers;
        if (kind == "bitmap") {
            if (!CheckAttributes(n, {"id", "name", "file", "depth", "size"})) {
                return false;
            }
            const bool byId = static_cast<bool>(n.attribute("id"));
            // Equal means both attributes are there or neither is; both cases are errors, because
            // one of the two has to serve as the key.
            if (byId == static_cast<bool>(n.attribute("name"))) {
                return Fail(n, "a bitmap has either an id or a name");
            }
            if (byId && !Id(n, "id", image.id)) {
                return false;
            }
            image.name = n.attribute("name").value();
            uint32_t depth = 0;
            // An absent depth is empty text and fails here as well, so a bitmap has to state its
            // depth.
            if (!ParseUnsigned(n.attribute("depth").value(), 32, depth) ||
                (depth != 24 && depth != 32)) {
                return Fail(n, "depth must be 24 or 32");
            }
            image.depth = static_cast<int>(depth);
        } else if (kind == "cursor") {
            if (!CheckAttributes(n, {"id", "file", "hotspot", "size"}) || !Id(n, "id", image.id) ||
                !Numbers(n, "hotspot", 2, numbers)) {
                return false;
            }
            image.hotSpot = {numbers[0], numbers[1]};
        } else if (kind == "icon") {
            if (!CheckAttributes(n, {"id", "files"}) || !Id(n, "id", image.id)) {
                return false;
            }
            // An icon may list several files. They are separated by white space, so a file name
            // with a blank in it would be taken as two.
            image.files = SplitWords(n.attribute("files").value());
            if (image.files.empty()) {
                return Fail(n, "an icon needs its files");
            }
        } else {
            return Fail(n, std::string("unknown element <") + n.name() + ">");
        }
        if (kind != "icon") {
            if (!n.attribute("file")) {
                return Fail(n, std::string("<") + n.name() + "> needs file");
            }
            image.files = {n.attribute("file").value()};
        }
        // Optional: without it image.size keeps its default. An icon never gets here with one,
        // since its attribute check allows only id and files.
        if (n.attribute("size")) {
            if (!Numbers(n, "size", 2, numbers)) {
                return false;
            }
            image.size = {numbers[0], numbers[1]};
        }
        if (!FilesExist(n, image)) {
            return false;
        }
        bool added = false;
        if (kind == "bitmap") {
            // A nonzero id selects the numbered map, otherwise the name is the key. Each kind has
            // a map of its own, so a cursor and an icon may carry the same id.
            added = image.id != 0 ? c_.bitmaps.emplace(image.id, image).second
                                  : c_.namedBitmaps.emplace(image.name, image).second;
        } else if (kind == "cursor") {
            added = c_.cursors.emplace(image.id, image).second;
        } else {
            added = c_.icons.emplace(image.id, image).second;
        }
        if (!added) {
            return Fail(n, std::string(n.name()) + " " +
                               (image.id != 0 ? std::to_string(image.id) : image.name) +
                               " is given twice");
        }
        return true;
    }

    bool ReadDialogFile(const std::string& name) {
        bool present = false;
        if (!Load(name, present)) {
            return false;
        }
        // Unlike an absent list file this is an error, because the name came from the directory
        // listing.
        if (!present) {
            return FailAt(0, "the file cannot be read");  // listed, then gone or unreadable
        }
        pugi::xml_node n = doc_.document_element();
        HostDialogTemplate dialog;
        std::vector<int32_t> numbers;
        if (!Element(n, "dialog") ||
            !CheckAttributes(n, {"id", "size", "style", "font", "caption"}) ||
            !Id(n, "id", dialog.id) || !Numbers(n, "size", 2, numbers)) {
            return false;
        }
        dialog.size = {numbers[0], numbers[1]};
        dialog.style = SplitWords(n.attribute("style").value());
        // Checked word by word, in any order; an absent style attribute gives no words and passes.
        for (const std::string& word : dialog.style) {
            if (kDialogStyles.count(word) == 0) {
                return Fail(n, "unknown dialog style \"" + word + "\"");
            }
        }
        dialog.font = n.attribute("font").as_string("gui");
        if (kStockFonts.count(dialog.font) == 0) {
            return Fail(n, "unknown font \"" + dialog.font + "\"");
        }
        dialog.caption = FromUtf8(n.attribute("caption").value());
        // Control ids need to be unique within one dialog only, so the set starts empty for each
        // file.
        std::set<uint32_t> ids;
        for (pugi::xml_node k : n.children()) {
            if (k.type() != pugi::node_element) {
                continue;
            }
            HostDialogControl control;
            // Preset because the id is optional: Id runs below only when the attribute is there,
            // and otherwise this value remains.
            control.id = kNoControlId;
            if (!Element(k, "control") ||
                !CheckAttributes(k, {"id", "kind", "rect", "text", "tab", "default", "group"}) ||
                (k.attribute("id") && !Id(k, "id", control.id)) ||
                !Numbers(k, "rect", 4, numbers) || !Flag(k, "tab", control.tabStop) ||
                !Flag(k, "default", control.isDefault) || !Flag(k, "group", control.startsGroup)) {
                return false;
            }
            control.kind = k.attribute("kind").value();
            if (kControlKinds.count(control.kind) == 0) {
                return Fail(k, "unknown control kind \"" + control.kind + "\"");
            }
            // Controls without an id share kNoControlId and are left out of the test, so a dialog
            // may have many of them. An id of 65535 written in the file is the same value and is
            // treated alike.
            if (control.id != kNoControlId && !ids.insert(control.id).second) {
                return Fail(k, "control " + std::to_string(control.id) + " is given twice");
            }
            // The file gives a position and an extent, while the control stores both corners:
            // "10,20,50,14" becomes 10, 20, 60, 34.
            control.rect = {numbers[0], numbers[1], numbers[0] + numbers[2],
                            numbers[1] + numbers[3]};
            control.text = FromUtf8(k.attribute("text").value());
            // Controls keep the order of the file.
            dialog.controls.push_back(std::move(control));
        }
        if (!c_.dialogs.emplace(dialog.id, dialog).second) {
            return Fail(n, "dialog " + std::to_string(dialog.id) + " is given twice");
        }
        return true;
    }

    std::string folder_;
    // Filled in place; the object belongs to Open and has to outlive the reader.
    Content& c_;
    std::string file_;
    std::string text_;
    pugi::xml_document doc_;
    std::string error_;
};

bool HostResourceLibrary::Open(const std::string& folder) {
    // Filled apart from content_, so a read that fails halfway leaves no partial entries behind.
    Content content;
    Reader reader(folder, content);
    if (!reader.ReadAll()) {
        error_ = reader.Error();
        // A failed Open also drops the library that was open before; lookups then find nothing,
        // and only the error text remains.
        content_ = Content();
        open_ = false;
        folder_.clear();
        return false;
    }
    content_ = std::move(content);
    folder_ = folder;
    error_.clear();
    open_ = true;
    return true;
}

std::u16string HostResourceLibrary::String(uint32_t id) const {
    auto it = content_.strings.find(id);
    // An unknown id and a string stored empty both give an empty result, so a caller cannot tell
    // them apart by it.
    return it != content_.strings.end() ? it->second : std::u16string();
}

bool HostResourceLibrary::LoadMenu(uint32_t id, HostMenu& menu) const {
    auto it = content_.menus.find(id);
    if (it == content_.menus.end()) {
        return false;
    }
    // Hands out a copy, so the caller may change its menu without touching the library. For an
    // unknown id `menu` stays as it was.
    menu = it->second;
    return true;
}

namespace {

// Returns a pointer into the map, or null when the key is absent. The pointer stays good only
// until the next Open, which replaces the content whether it succeeds or fails. Key is a separate
// type so that a string_view can be looked up without building a string, which needs a map with a
// transparent comparator.
template <class Map, class Key>
const typename Map::mapped_type* Lookup(const Map& map, const Key& key) {
    auto it = map.find(key);
    return it != map.end() ? &it->second : nullptr;
}

// Collects the keys in the map's own iteration order.
template <class Map>
std::vector<uint32_t> Keys(const Map& map) {
    std::vector<uint32_t> keys;
    for (const auto& entry : map) {
        keys.push_back(entry.first);
    }
    return keys;
}

}  // namespace

const HostAccelerators* HostResourceLibrary::Accelerators(uint32_t id) const {
    return Lookup(content_.accelerators, id);
}

const HostToolBarResource* HostResourceLibrary::ToolBar(uint32_t id) const {
    return Lookup(content_.toolBars, id);
}

const HostDialogTemplate* HostResourceLibrary::Dialog(uint32_t id) const {
    return Lookup(content_.dialogs, id);
}

const HostImageResource* HostResourceLibrary::Bitmap(uint32_t id) const {
    return Lookup(content_.bitmaps, id);
}

const HostImageResource* HostResourceLibrary::BitmapByName(std::string_view name) const {
    return Lookup(content_.namedBitmaps, name);
}

const HostImageResource* HostResourceLibrary::Cursor(uint32_t id) const {
    return Lookup(content_.cursors, id);
}

const HostImageResource* HostResourceLibrary::Icon(uint32_t id) const {
    return Lookup(content_.icons, id);
}

std::vector<uint32_t> HostResourceLibrary::StringIds() const {
    return Keys(content_.strings);
}

std::vector<uint32_t> HostResourceLibrary::MenuIds() const {
    return Keys(content_.menus);
}

std::vector<uint32_t> HostResourceLibrary::DialogIds() const {
    return Keys(content_.dialogs);
}

namespace {

// Appends without clearing, so that several maps can be gathered into one list; the entries are
// copies and outlive a later Open.
template <class Map>
void AppendValues(const Map& map, std::vector<HostImageResource>& out) {
    for (const auto& entry : map) {
        out.push_back(entry.second);
    }
}

}  // namespace

std::vector<HostImageResource> HostResourceLibrary::Bitmaps() const {
    std::vector<HostImageResource> all;
    // Numbered bitmaps come first, then the named ones.
    AppendValues(content_.bitmaps, all);
    AppendValues(content_.namedBitmaps, all);
    return all;
}

std::vector<HostImageResource> HostResourceLibrary::Cursors() const {
    std::vector<HostImageResource> all;
    AppendValues(content_.cursors, all);
    return all;
}

std::vector<HostImageResource> HostResourceLibrary::Icons() const {
    std::vector<HostImageResource> all;
    AppendValues(content_.icons, all);
    return all;
}
