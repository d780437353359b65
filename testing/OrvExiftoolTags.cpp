/*
 * Answers what value exiftool gives for a tag of a file, running the program through the shell and
 * keeping its answers for the process. A plain tag name is looked up in a JSON listing of the
 * whole file, so many questions about an unchanged file cost one run; a name with a group is asked
 * of exiftool directly each time. Listings are kept under the path, the number form and a
 * fingerprint of the file, which makes a changed file get a new listing. A mutex guards the kept
 * listings but is not held while exiftool runs.
 */
#include "testing/OrvExiftoolTags.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "testing/OrvFixtureCache.h"

namespace {

// Single quotes keep the shell from expanding anything inside; a quote in the text closes the
// string, adds an escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Returns what the command wrote to its standard output. The exit status is dropped, so a command
// that could not start and one that printed nothing both give an empty string.
std::string Output(const std::string& commandLine) {
    std::string output;
    FILE* pipe = ::popen(commandLine.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    (void)::pclose(pipe);
    return output;
}

// Strips line ends at the end only; those inside a value of several lines stay.
std::string WithoutLineEnds(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// Each branch puts the length mark in the lead byte and six bits in each byte after it: 0xE9
// becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Reads exiftool's JSON listing of one file: an array holding one object whose values are
// strings, numbers or arrays of them (exiftool writes no nested objects without -struct).
class JsonReader {
  public:
    explicit JsonReader(const std::string& text) : text_(text) {}

    // Tag name -> value as -s3 prints it; empty when the text is no such listing.
    std::map<std::string, std::string> Tags() {
        std::map<std::string, std::string> tags;
        if (!Take('[') || !Take('{')) {
            return tags;
        }
        while (Skip() && Peek() == '"') {
            std::string name;
            if (!String(&name) || !Take(':')) {
                return {};
            }
            std::string value;
            if (!Value(&value)) {
                return {};
            }
            // A name that occurs twice keeps its last value.
            tags[name] = value;
            if (!Take(',')) {
                break;
            }
        }
        // Without the closing brace the listing was cut short, and no tags are returned rather
        // than some of them.
        return Take('}') ? tags : std::map<std::string, std::string>();
    }

  private:
    // Moves past white space and tells whether any text is left.
    bool Skip() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' ||
                                      text_[at_] == '\r' || text_[at_] == '\t')) {
            ++at_;
        }
        return at_ < text_.size();
    }
    char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    // Consumes the character only when it comes next after white space; on a mismatch just the
    // white space is gone, so the caller can try another one.
    bool Take(char c) {
        if (Skip() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool Hex4(uint32_t* code) {
        if (at_ + 4 > text_.size()) {
            return false;
        }
        *code = static_cast<uint32_t>(std::stoul(text_.substr(at_, 4), nullptr, 16));
        at_ += 4;
        return true;
    }
    bool String(std::string* out) {
        if (!Take('"')) {
            return false;
        }
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                return true;
            }
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (at_ >= text_.size()) {
                return false;
            }
            const char e = text_[at_++];
            switch (e) {
                case 'n':
                    *out += '\n';
                    break;
                case 'r':
                    *out += '\r';
                    break;
                case 't':
                    *out += '\t';
                    break;
                case 'b':
                    *out += '\b';
                    break;
                case 'f':
                    *out += '\f';
                    break;
                case 'u': {
                    uint32_t code = 0;
                    if (!Hex4(&code)) {
                        return false;
                    }
                    if (code >= 0xD800 && code < 0xDC00 && text_.compare(at_, 2, "\\u") == 0) {
                        at_ += 2;
                        uint32_t low = 0;
                        if (!Hex4(&low)) {
                            return false;
                        }
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    AppendUtf8(*out, code);
                    break;
                }
                default:
                    *out += e;
                    break;  // \" \\ \/
            }
        }
        return false;
    }
    // A number or a word (true, false, null), as written.
    bool Bare(std::string* out) {
        const size_t start = at_;
        while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != ']' && text_[at_] != '}' &&
               text_[at_] != '\n' && text_[at_] != ' ') {
            ++at_;
        }
        *out = text_.substr(start, at_ - start);
        // Nothing read means no value stood here, which ends the parse as a failure.
        return at_ > start;
    }
    bool Scalar(std::string* out) { return Peek() == '"' ? String(out) : Bare(out); }
    // A list is printed as its items joined by ", ", as exiftool prints it.
    bool Value(std::string* out) {
        if (!Skip()) {
            return false;
        }
        if (Peek() != '[') {
            return Scalar(out);
        }
        ++at_;
        bool first = true;
        while (Skip() && Peek() != ']') {
            std::string item;
            if (!Scalar(&item)) {
                return false;
            }
            *out += (first ? "" : ", ") + item;
            first = false;
            if (!Take(',')) {
                break;
            }
        }
        // An empty list is valid and gives an empty value.
        return Take(']');
    }

    // Held by reference: the text must outlive the reader.
    const std::string& text_;
    size_t at_ = 0;
};

struct Listing {
    std::map<std::string, std::string> tags;
};

// Guards gListings. Entries are never erased, so an iterator into the map stays valid while others
// are added.
std::mutex gMutex;
std::map<std::string, Listing> gListings;  // by file, form and the file's state

// What tells the file's state apart: content, size, mode and times.
std::string FileState(const std::string& path) {
    struct stat info {};
    // A missing file has a fixed state; once it appears, its state differs and a new listing is
    // made.
    if (::stat(path.c_str(), &info) != 0) {
        return "missing";
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return OrvFixtureHash(bytes) + " " + std::to_string(info.st_size) + " " +
           std::to_string(info.st_mode) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec) + " " + std::to_string(info.st_ctim.tv_sec) + "." +
           std::to_string(info.st_ctim.tv_nsec);
}

}  // namespace

// With `number`, exiftool's -n gives values unconverted, so the two forms are listed and kept
// apart.
std::string OrvExiftoolTag(const std::string& path, const std::string& tag, bool number) {
    const std::string form = number ? "-n " : "";
    if (tag.find(':') != std::string::npos) {  // a group's tag: asked of exiftool alone
        return WithoutLineEnds(Output("exiftool -s3 -m " + form + "-" + tag + " " + Quote(path)));
    }
    const std::string key = path + "\n" + form + "\n" + FileState(path);
    std::unique_lock<std::mutex> lock(gMutex);
    auto found = gListings.find(key);
    if (found == gListings.end()) {
        // Released because exiftool is slow. Two threads may then list the same file at once;
        // emplace keeps the first result and both use it.
        lock.unlock();
        // Every tag exiftool lists by default, and the validation it gives only when asked.
        Listing listing;
        listing.tags =
            JsonReader(Output("exiftool -j -m " + form + "-all -Validate " + Quote(path))).Tags();
        lock.lock();
        // An empty listing from a failed run is kept too, and is not tried again while the file's
        // state stays the same.
        found = gListings.emplace(key, std::move(listing)).first;
    }
    // Tag names are not case-sensitive for exiftool.
    for (const auto& [name, value] : found->second.tags) {
        if (strcasecmp(name.c_str(), tag.c_str()) == 0) {
            return WithoutLineEnds(value);
        }
    }
    // A tag that is absent looks the same to the caller as one with an empty value.
    return std::string();
}
