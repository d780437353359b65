// Property-list documents: the XML form of a value tree, read and written with pugixml.
//
// A document is "plist" holding one "dict"; a "dict" holds pairs of a "key" and a value element,
// an "array" holds value elements. Values: "true"/"false" (empty), "integer" (decimal),
// "real" (fixed point with 15 decimals), "string", "data" (two lower-case hex digits per byte),
// "date" ("yyyy:mm:ddThh:mm:ssZ"). Reading is lenient the way the suite's other programs expect
// (unknown values and repeated keys are skipped, a value that does not read keeps its initial
// value), but strict about the XML itself: a document that declares a DTD of its own or uses an
// entity other than the five of XML is refused, so no outside document can make the reader
// expand or fetch anything.
#include "platform/XpIniDict.h"

#include <locale.h>

#include <pugixml.hpp>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/XpClipboard.h"
#include "platform/XpFile.h"
#include "platform/XpFileReplacement.h"
#include "platform/XpFormat.h"

namespace {

constexpr unsigned kParseOptions =
    pugi::parse_cdata | pugi::parse_eol | pugi::parse_doctype;  // no entity expansion

// --- Text of the XML ---

void AppendUtf8(uint32_t code, std::string* out) {
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (code >> 18)));
        out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// A character reference's code point, or 0 when it names no character. Control characters below
// U+0020 are accepted as references (the writer uses them for characters that XML cannot hold
// as they are), NUL and surrogates are not.
uint32_t ReadCharacterReference(std::string_view body) {
    bool hex = false;
    if (!body.empty() && body[0] == 'x') {
        hex = true;
        body.remove_prefix(1);
    }
    if (body.empty() || body.size() > 8) {
        return 0;
    }
    uint32_t code = 0;
    for (char c : body) {
        uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return 0;
        }
        code = code * (hex ? 16 : 10) + digit;
    }
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF ||
        code > 0x10FFFF) {
        return 0;
    }
    return code;
}

// Replaces the references of a raw text by their characters; false for a reference that is not
// one of the five entities of XML or a character reference (an entity of a DTD is never
// expanded).
bool DecodeReferences(std::string_view raw, std::string* out) {
    out->clear();
    out->reserve(raw.size());
    size_t i = 0;
    while (i < raw.size()) {
        const size_t amp = raw.find('&', i);
        if (amp == std::string_view::npos) {
            out->append(raw.substr(i));
            break;
        }
        out->append(raw.substr(i, amp - i));
        const size_t semicolon = raw.find(';', amp);
        if (semicolon == std::string_view::npos) {
            return false;
        }
        const std::string_view name = raw.substr(amp + 1, semicolon - amp - 1);
        if (name == "lt") {
            out->push_back('<');
        } else if (name == "gt") {
            out->push_back('>');
        } else if (name == "amp") {
            out->push_back('&');
        } else if (name == "quot") {
            out->push_back('"');
        } else if (name == "apos") {
            out->push_back('\'');
        } else if (!name.empty() && name[0] == '#') {
            const uint32_t code = ReadCharacterReference(name.substr(1));
            if (code == 0) {
                return false;
            }
            AppendUtf8(code, out);
        } else {
            return false;
        }
        i = semicolon + 1;
    }
    return true;
}

// A document type declaration may name an outside DTD (which is never read) but may not hold
// declarations of its own: that is where entities would be defined.
bool HasInternalSubset(std::string_view doctype) {
    char quote = 0;
    for (char c : doctype) {
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            return true;
        }
    }
    return false;
}

// Deepest nesting of elements read; deeper documents are refused rather than read recursively.
constexpr int kMaxDepth = 1000;

// Checks what pugixml leaves to its user and decodes every text in place: no DTD of the
// document's own, no entity but the five of XML, no nesting deeper than kMaxDepth.
bool CheckAndDecode(pugi::xml_node node, int depth) {
    if (depth > kMaxDepth) {
        return false;
    }
    std::string decoded;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        switch (child.type()) {
            case pugi::node_doctype:
                if (HasInternalSubset(child.value())) {
                    return false;
                }
                break;
            case pugi::node_pcdata:
                if (std::strchr(child.value(), '&') != nullptr) {
                    if (!DecodeReferences(child.value(), &decoded) ||
                        !child.set_value(decoded.c_str())) {
                        return false;
                    }
                }
                break;
            case pugi::node_element:
                if (!CheckAndDecode(child, depth + 1)) {
                    return false;
                }
                break;
            default:
                break;
        }
    }
    return true;
}

XpResult ParseDocument(const void* bytes, size_t size, pugi::xml_encoding encoding,
                       pugi::xml_document* document) {
    const pugi::xml_parse_result parsed =
        document->load_buffer(bytes, size, kParseOptions, encoding);
    if (parsed.status == pugi::status_no_document_element) {
        return kXpErrIniDocument;
    }
    if (parsed.status == pugi::status_out_of_memory) {
        return kXpErrOutOfMemory;
    }
    if (!parsed) {
        return kXpErrIniParse;
    }
    int elements = 0;
    for (pugi::xml_node child = document->first_child(); child; child = child.next_sibling()) {
        elements += child.type() == pugi::node_element ? 1 : 0;
    }
    if (elements > 1 || !CheckAndDecode(*document, 0)) {
        return kXpErrIniParse;
    }
    return document->document_element() ? kXpOk : kXpErrIniDocument;
}

// The text of an element: its first text child (character-data sections are not text).
XpStringT TextOf(pugi::xml_node element) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata) {
            return XpFromUtf8(child.value());
        }
    }
    return XpStringT();
}

bool IsNamed(pugi::xml_node node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// --- Values read from texts ---

bool IsBlank(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// A signed 64-bit decimal as the C library reads one: leading blanks and a sign, digits up to the
// first other character, 0 without digits, saturated when out of range.
int64_t ReadInteger(const XpStringT& text) {
    const char16_t* p = text.GetCStr();
    while (IsBlank(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == u'+' || *p == u'-') {
        negative = *p == u'-';
        ++p;
    }
    uint64_t value = 0;
    bool overflow = false;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        const uint64_t digit = static_cast<uint64_t>(*p - u'0');
        if (value > (UINT64_MAX - digit) / 10) {
            overflow = true;
        } else {
            value = value * 10 + digit;
        }
    }
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (overflow || value > limit) {
        value = limit;
    }
    return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

// A real as the C library reads one in the C locale (so exponent forms too).
double ReadReal(const XpStringT& text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string bytes = XpToUtf8(text);
    return strtod_l(bytes.c_str(), nullptr, cLocale);
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    return c & 0x0F;
}

// Two characters per byte, high half first; a last odd character is ignored.
std::vector<uint8_t> ReadData(const XpStringT& text) {
    const int32_t n = text.GetLength() & ~1;
    std::vector<uint8_t> bytes;
    if (n < 2) {
        return bytes;
    }
    bytes.reserve(static_cast<size_t>(n / 2));
    const char16_t* p = text.GetCStr();
    for (int32_t i = 0; i < n; i += 2) {
        bytes.push_back(static_cast<uint8_t>((HexValue(p[i]) << 4) | HexValue(p[i + 1])));
    }
    return bytes;
}

// Six numbers: each the run of digits at the position, after which that run and exactly one
// more character are passed over; a number beyond the end of the text is 0.
XpDateTime ReadDate(const XpStringT& text) {
    int parts[6] = {};
    const int32_t length = text.GetLength();
    const char16_t* p = text.GetCStr();
    int32_t i = 0;
    for (int& part : parts) {
        int64_t value = 0;
        for (; i < length && p[i] >= u'0' && p[i] <= u'9'; ++i) {
            if (value < INT_MAX) {
                value = value * 10 + (p[i] - u'0');
            }
        }
        part = static_cast<int>(value < INT_MAX ? value : INT_MAX);
        ++i;
    }
    return XpDateTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
}

// --- Writing ---

struct StringWriter : pugi::xml_writer {
    void write(const void* data, size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
    std::string text;
};

bool AppendText(pugi::xml_node element, const char* text) {
    if (*text == '\0') {
        return true;
    }
    return element.append_child(pugi::node_pcdata).set_value(text);
}

}  // namespace

// Friend of the containers: enters read values under their exact keys and walks the entries.
struct XpIniDocument {
    static XpResult ReadRoot(const pugi::xml_document& document, XpIniDict* target);
    static XpResult ReadDict(pugi::xml_node dict, XpIniDict* target);
    static void ReadArray(pugi::xml_node array, XpIniArray* target);
    static XpResult ReadValue(pugi::xml_node node, std::unique_ptr<XpIniElement>* value);

    static XpResult Write(const XpIniDict& source, std::string* text);
    static XpResult WriteDict(pugi::xml_node dict, const XpIniDict& source);
    static XpResult WriteValue(pugi::xml_node parent, const XpIniElement& value);

    static XpResult Load(XpIniDict* target, const void* bytes, size_t size,
                         pugi::xml_encoding encoding);
};

XpResult XpIniDocument::Load(XpIniDict* target, const void* bytes, size_t size,
                             pugi::xml_encoding encoding) {
    try {
        pugi::xml_document document;
        const XpResult parsed = ParseDocument(bytes, size, encoding, &document);
        if (parsed != kXpOk) {
            return parsed;
        }
        return ReadRoot(document, target);
    } catch (const std::bad_alloc&) {
        return kXpErrOutOfMemory;
    }
}

XpResult XpIniDocument::ReadRoot(const pugi::xml_document& document, XpIniDict* target) {
    const pugi::xml_node root = document.document_element();
    if (std::strcmp(root.name(), "plist") != 0) {
        return kXpErrIniNotPlist;
    }
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (IsNamed(child, "dict")) {
            return ReadDict(child, target);
        }
    }
    return kXpErrIniNotPlist;
}

// Pairs of "key" and value. Anything else where a key is due ends the dictionary; a key without
// a value after it is ignored; a value that does not read is skipped, and a repeated key keeps
// its first value. A key is taken exactly as written, "/" and the empty text included.
XpResult XpIniDocument::ReadDict(pugi::xml_node dict, XpIniDict* target) {
    pugi::xml_node child = dict.first_child();
    while (child) {
        if (!IsNamed(child, "key")) {
            return kXpErrIniNotPlist;
        }
        const pugi::xml_node valueNode = child.next_sibling();
        if (!valueNode) {
            return kXpOk;
        }
        const XpStringT key = TextOf(child);
        if (target->items_.find(key) == target->items_.end()) {
            std::unique_ptr<XpIniElement> value;
            (void)ReadValue(valueNode, &value);
            if (value != nullptr) {
                target->items_.emplace(key, std::move(value));
            }
        }
        child = valueNode.next_sibling();
    }
    return kXpOk;
}

void XpIniDocument::ReadArray(pugi::xml_node array, XpIniArray* target) {
    for (pugi::xml_node child = array.first_child(); child; child = child.next_sibling()) {
        std::unique_ptr<XpIniElement> value;
        (void)ReadValue(child, &value);
        if (value != nullptr) {
            target->items_.push_back(std::move(value));
        }
    }
}

// Makes the value of one element. An element of no value kind makes nothing; one whose text does
// not read makes the value at its initial state and answers the failure.
XpResult XpIniDocument::ReadValue(pugi::xml_node node, std::unique_ptr<XpIniElement>* value) {
    if (node.type() != pugi::node_element) {
        return kXpErrIniNotPlist;
    }
    const std::string_view name = node.name();
    if (name == "integer") {
        return XpIniElement::Create(kXpIniInt, ReadInteger(TextOf(node)), value);
    }
    if (name == "string") {
        const XpStringT text = TextOf(node);
        return XpIniElement::Create(kXpIniString, text, value);
    }
    if (name == "true" || name == "false") {
        return XpIniElement::Create(kXpIniBool, name == "true", value);
    }
    int32_t kind;
    if (name == "real") {
        kind = kXpIniReal;
    } else if (name == "data") {
        kind = kXpIniMemChunk;
    } else if (name == "date") {
        kind = kXpIniDate;
    } else if (name == "array") {
        kind = kXpIniArray;
    } else if (name == "dict") {
        kind = kXpIniDict;
    } else {
        return kXpErrIniNotPlist;
    }
    const XpResult made = XpIniElement::Create(kind, {}, value);
    if (made != kXpOk) {
        return made;
    }
    XpIniElement& element = **value;
    switch (kind) {
        case kXpIniReal: {
            const XpStringT text = TextOf(node);
            const double real = text.IsEmpty() ? 0.0 : ReadReal(text);
            return real != 0.0 ? element.SetReal(real) : kXpOk;
        }
        case kXpIniMemChunk:
            static_cast<XpIniMemChunk&>(element).SetBytes(ReadData(TextOf(node)));
            return kXpOk;
        case kXpIniDate: {
            const XpStringT text = TextOf(node);
            return text.IsEmpty() ? kXpErrIniDocument : element.SetDate(ReadDate(text));
        }
        case kXpIniArray:
            ReadArray(node, &static_cast<XpIniArray&>(element));
            return kXpOk;
        default:
            return ReadDict(node, &static_cast<XpIniDict&>(element));
    }
}

XpResult XpIniDocument::Write(const XpIniDict& source, std::string* text) {
    try {
        pugi::xml_document document;
        pugi::xml_node declaration = document.append_child(pugi::node_declaration);
        pugi::xml_node plist = document.append_child("plist");
        pugi::xml_node dict = plist.append_child("dict");
        if (!declaration || !plist || !dict ||
            !declaration.append_attribute("version").set_value("1.0") ||
            !declaration.append_attribute("encoding").set_value("utf-8") ||
            !plist.append_attribute("version").set_value("1.0")) {
            return kXpErrOutOfMemory;
        }
        const XpResult written = WriteDict(dict, source);
        StringWriter writer;
        document.save(writer, "", pugi::format_raw | pugi::format_no_declaration,
                      pugi::encoding_utf8);
        // A carriage return written as it is would come back as a line feed.
        text->clear();
        text->reserve(writer.text.size());
        for (char c : writer.text) {
            if (c == '\r') {
                text->append("&#13;");
            } else {
                text->push_back(c);
            }
        }
        return written;
    } catch (const std::bad_alloc&) {
        return kXpErrOutOfMemory;
    }
}

XpResult XpIniDocument::WriteDict(pugi::xml_node dict, const XpIniDict& source) {
    for (const auto& [key, value] : source.items_) {
        pugi::xml_node keyNode = dict.append_child("key");
        if (!keyNode || !AppendText(keyNode, XpToUtf8(key).c_str())) {
            return kXpErrOutOfMemory;
        }
        const XpResult written = WriteValue(dict, *value);
        if (written != kXpOk) {
            return written;
        }
    }
    return kXpOk;
}

XpResult XpIniDocument::WriteValue(pugi::xml_node parent, const XpIniElement& value) {
    switch (value.GetType()) {
        case kXpIniBool: {
            bool flag = false;
            (void)value.GetBool(&flag);
            return parent.append_child(flag ? "true" : "false") ? kXpOk : kXpErrOutOfMemory;
        }
        case kXpIniInt: {
            int64_t number = 0;
            (void)value.GetInt64(&number);
            pugi::xml_node element = parent.append_child("integer");
            return element && AppendText(element, XpFormat("%I64d", number).GetCStr())
                       ? kXpOk
                       : kXpErrOutOfMemory;
        }
        case kXpIniReal: {
            double real = 0.0;
            (void)value.GetReal(&real);
            pugi::xml_node element = parent.append_child("real");
            return element && AppendText(element, XpFormat("%.15f", real).GetCStr())
                       ? kXpOk
                       : kXpErrOutOfMemory;
        }
        case kXpIniString: {
            XpStringT text;
            (void)value.GetString(&text);
            pugi::xml_node element = parent.append_child("string");
            return element && AppendText(element, XpToUtf8(text).c_str()) ? kXpOk
                                                                          : kXpErrOutOfMemory;
        }
        case kXpIniMemChunk: {
            static constexpr char kDigits[] = "0123456789abcdef";
            const std::vector<uint8_t>& bytes = static_cast<const XpIniMemChunk&>(value).GetBytes();
            std::string hex;
            hex.reserve(bytes.size() * 2);
            for (uint8_t byte : bytes) {
                hex.push_back(kDigits[byte >> 4]);
                hex.push_back(kDigits[byte & 0x0F]);
            }
            pugi::xml_node element = parent.append_child("data");
            return element && AppendText(element, hex.c_str()) ? kXpOk : kXpErrOutOfMemory;
        }
        case kXpIniDate: {
            XpDateTime date;
            (void)value.GetDate(&date);
            int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
            if (!date.GetParts(&year, &month, &day, &hour, &minute, &second)) {
                year = month = day = hour = minute = second = 0;
            }
            pugi::xml_node element = parent.append_child("date");
            const XpStringA text =
                XpFormat("%04d:%02d:%02dT%02d:%02d:%02dZ", year, month, day, hour, minute, second);
            return element && AppendText(element, text.GetCStr()) ? kXpOk : kXpErrOutOfMemory;
        }
        case kXpIniArray: {
            pugi::xml_node element = parent.append_child("array");
            if (!element) {
                return kXpErrOutOfMemory;
            }
            for (const std::unique_ptr<XpIniElement>& item :
                 static_cast<const XpIniArray&>(value).items_) {
                const XpResult written = WriteValue(element, *item);
                if (written != kXpOk) {
                    return written;
                }
            }
            return kXpOk;
        }
        default: {
            pugi::xml_node element = parent.append_child("dict");
            if (!element) {
                return kXpErrOutOfMemory;
            }
            return WriteDict(element, static_cast<const XpIniDict&>(value));
        }
    }
}

XpResult XpIniDict::LoadFile(const XpStringT& path) {
    RemoveAll();
    XpFile file(path);
    const XpResult opened = file.Open(kXpFileRead | kXpFileSequential);
    if (opened != kXpOk) {
        return opened;
    }
    std::vector<uint8_t> bytes;
    XpResult read = kXpOk;
    try {
        constexpr int64_t kChunk = 64 * 1024;
        while (read == kXpOk) {
            const size_t used = bytes.size();
            bytes.resize(used + kChunk);
            int64_t got = 0;
            read = file.Read(bytes.data() + used, kChunk, &got);
            bytes.resize(used + static_cast<size_t>(got));
        }
    } catch (const std::bad_alloc&) {
        read = kXpErrOutOfMemory;
    }
    (void)file.Close();
    if (read != kXpErrFileEof) {
        return read;
    }
    return XpIniDocument::Load(this, bytes.data(), bytes.size(), pugi::encoding_auto);
}

XpResult XpIniDict::SaveFile(const XpStringT& path) const {
    std::string text;
    const XpResult written = XpIniDocument::Write(*this, &text);
    if (written != kXpOk) {
        // A document that misses entries never replaces a whole one.
        return written;
    }
    return XpFileReplaceAtomically(path, text.data(), static_cast<int64_t>(text.size()));
}

XpResult XpIniDict::LoadFromText(const char16_t* text) {
    RemoveAll();
    const std::string bytes = XpToUtf8(XpStringT(text));
    return XpIniDocument::Load(this, bytes.data(), bytes.size(), pugi::encoding_utf8);
}

XpResult XpIniDict::SaveToText(XpStringT* text) const {
    std::string bytes;
    const XpResult written = XpIniDocument::Write(*this, &bytes);
    *text = XpFromUtf8(bytes);
    return written;
}

XpResult XpIniDict::LoadFromClipboard(uint32_t format) {
    IXpClipboard* clipboard = XpGetClipboard();
    std::vector<uint8_t> data;
    if (clipboard == nullptr || clipboard->GetData(format, &data) != kXpOk) {
        return kXpErrGeneral;
    }
    // UTF-16 text up to its NUL, never past the end of the data.
    std::u16string text;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == u'\0') {
            break;
        }
        text.push_back(c);
    }
    return LoadFromText(text.c_str());
}

XpResult XpIniDict::SaveToClipboard(uint32_t format) const {
    XpStringT text;
    const XpResult written = SaveToText(&text);
    if (written != kXpOk) {
        return written;
    }
    if (text.IsEmpty()) {
        return kXpOk;
    }
    std::vector<uint8_t> data;
    try {
        data.reserve(static_cast<size_t>(text.GetLength()) * 2 + 2);
        for (const char16_t c : text.GetView()) {
            data.push_back(static_cast<uint8_t>(c & 0xFF));
            data.push_back(static_cast<uint8_t>(c >> 8));
        }
        data.push_back(0);
        data.push_back(0);
    } catch (const std::bad_alloc&) {
        return kXpErrOutOfMemory;
    }
    IXpClipboard* clipboard = XpGetClipboard();
    if (clipboard == nullptr || clipboard->SetData(format, data) != kXpOk) {
        return kXpErrGeneral;
    }
    return kXpOk;
}
