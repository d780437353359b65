/*
 * Implements a copy-on-write string over reference-counted blocks, with a reversible conversion
 * from bytes to UTF-16, searching, slicing and formatting. Constructors get a block from NewBlock
 * or share the thread's empty one, and copies only raise the count. A change to the text is
 * written in place only when the count is 1; otherwise the string first moves to a block of its
 * own. Whenever the buffer may have moved, chars_ has to be set again from data_->data, because
 * readers use chars_ directly. Buffers come from realloc in Reserve and are therefore released
 * with free.
 */
#include "platform/XpStringT.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace {

// The 64 units of headroom keep the rounding in Reserve inside int32_t: the longest text,
// 2147483583, rounds up to 2147483584.
constexpr int32_t kMaxLength = std::numeric_limits<int32_t>::max() - 64;

template <typename T>
int32_t TextLength(const T* text) {
    if (text == nullptr) {
        return 0;
    }
    const size_t n = std::char_traits<T>::length(text);
    if (n > static_cast<size_t>(kMaxLength)) {
        throw std::bad_alloc();
    }
    return static_cast<int32_t>(n);
}

// Compares through std::less because the built-in operators guarantee no order for pointers into
// unrelated arrays. The whole capacity counts, not just the length.
template <typename T>
bool LiesInside(const T* text, const T* buffer, int32_t capacity) {
    std::less_equal<const T*> le;
    return text != nullptr && le(buffer, text) && std::less<const T*>()(text, buffer + capacity);
}

// UTF-8 <-> UTF-16 with surrogate escapes for bytes that are not valid UTF-8.

constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, const char16_t* text, size_t n) {
    out.reserve(out.size() + n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = text[i];
        // The pair test comes before the escape test, because the second half of a real pair can
        // also lie in DC80..DCFF. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
        // written as F0 9F 98 80.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            out.push_back(static_cast<char>(c - kEscapeBase));
            continue;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

// Length of the valid UTF-8 sequence at s (n bytes available) and its code point, or 0.
size_t DecodeOne(const unsigned char* s, size_t n, uint32_t& cp) {
    const unsigned char b0 = s[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) {
            lo = 0xA0;  // no overlong forms
        } else if (b0 == 0xED) {
            hi = 0x9F;  // no encoded surrogates
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0) {
            lo = 0x90;
        } else if (b0 == 0xF4) {
            hi = 0x8F;  // nothing above U+10FFFF
        }
    } else {
        return 0;
    }
    // The length test stands first so that a sequence cut off at the end is not read past n. Only
    // the second byte has a narrowed range; later ones need just the 10xxxxxx form. E2 82 AC
    // yields 2, then 0x82, then 0x20AC.
    if (n < len || s[1] < lo || s[1] > hi) {
        return 0;
    }
    cp = (cp << 6) | (s[1] & 0x3F);
    for (size_t k = 2; k < len; ++k) {
        if ((s[k] & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (s[k] & 0x3F);
    }
    return len;
}

void AppendUtf16(std::u16string& out, const char* bytes, size_t n) {
    // Enough for any input, since a byte yields at most one unit: four bytes make two units, an
    // invalid byte makes one.
    out.reserve(out.size() + n);
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < n) {
        uint32_t cp = 0;
        const size_t len = DecodeOne(s + i, n - i, cp);
        if (len == 0) {
            // Only one byte is consumed, and decoding starts anew at the next: E2 82 41 becomes
            // DCE2 DC82 0041. ASCII always decodes, so the escapes stay within DC80..DCFF.
            out.push_back(static_cast<char16_t>(kEscapeBase + s[i]));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
}

// The per-thread empty blocks of one instance type. Deliberately never destroyed, so that strings
// made or released by static destructors and late threads still find their block.
template <typename T>
struct EmptyTable {
    std::mutex lock;
    std::map<pid_t, typename XpStringTemplate<T>::StringData*> blocks;  // each holds one count
};

}  // namespace

// The conversions, for the formatter (declared there).
void XpAppendUtf8(std::string& out, const char16_t* text, size_t n) {
    AppendUtf8(out, text, n);
}
void XpAppendUtf16(std::u16string& out, const char* bytes, size_t n) {
    AppendUtf16(out, bytes, n);
}

template <typename T>
void XpStringTemplate<T>::StringData::Reserve(int32_t n) {
    if (n < 0 || n > kMaxLength) {
        throw std::bad_alloc();
    }
    // Rounds to the next multiple of 64 strictly above n, which leaves room for the terminator: 63
    // gives 64, 64 gives 128.
    const int32_t r = (n / 64 + 1) * 64;
    // Keeps a buffer that is large enough unless it is more than twice the rounded need and above
    // 128 units. With capacity 1024, a rounded need of 512 keeps it and one of 128 shrinks it.
    if (capacity >= r && (r >= capacity / 2 || capacity <= 128)) {
        return;
    }
    void* grown = std::realloc(data, static_cast<size_t>(r) * sizeof(T));
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    data = static_cast<T*>(grown);
    capacity = r;
}

template <typename T>
void XpStringTemplate<T>::StringData::Append(const T* text, int32_t n) {
    if (n <= 0) {
        return;
    }
    if (n > kMaxLength - length) {
        throw std::bad_alloc();
    }
    // May move the buffer, which is why text must not point into it.
    Reserve(length + n);
    std::memcpy(data + length, text, static_cast<size_t>(n) * sizeof(T));
    length += n;
    data[length] = 0;
}

// Returns a block whose single count belongs to the caller. A null text is fine when length is 0,
// as nothing is copied then. The unique_ptr frees the block object if Reserve throws.
template <typename T>
typename XpStringTemplate<T>::StringData* XpStringTemplate<T>::NewBlock(const T* text,
                                                                        int32_t length) {
    auto block = std::make_unique<StringData>();
    block->Reserve(length);
    if (length > 0) {
        std::memcpy(block->data, text, static_cast<size_t>(length) * sizeof(T));
    }
    block->data[length] = 0;
    block->length = length;
    return block.release();
}

// Finds the block by thread id, so a later thread given the same id takes over the existing block.
// The table's own count is never released: a string using the block sees a count of at least 2, so
// writers always leave it for a block of their own and its text stays empty.
template <typename T>
typename XpStringTemplate<T>::StringData* XpStringTemplate<T>::ThreadEmptyBlock() {
    thread_local StringData* cached = nullptr;
    if (cached == nullptr) {
        static EmptyTable<T>* const table = new EmptyTable<T>;
        std::lock_guard<std::mutex> guard(table->lock);
        auto [entry, inserted] = table->blocks.try_emplace(gettid(), nullptr);
        if (inserted) {
            entry->second = NewBlock(nullptr, 0);
        }
        cached = entry->second;
    }
    return cached;
}

// The acquire-release decrement makes what other threads did with the block visible before the
// last owner frees it. StringData has no destructor, so its buffer is freed by hand first.
template <typename T>
void XpStringTemplate<T>::Release(StringData* block) {
    if (block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::free(block->data);
        delete block;
    }
}

template <typename T>
XpStringTemplate<T>::XpStringTemplate() : chars_(nullptr), data_(ThreadEmptyBlock()) {
    data_->refs.fetch_add(1, std::memory_order_relaxed);
    chars_ = data_->data;
}

template <typename T>
XpStringTemplate<T>::XpStringTemplate(const T* text) : XpStringTemplate(text, TextLength(text)) {}

// A negative length or a null text gives an empty text in a fresh block. chars_ is declared before
// data_ and so initialized first; it gets its real value in the body.
template <typename T>
XpStringTemplate<T>::XpStringTemplate(const T* text, int32_t length)
    : chars_(nullptr), data_(NewBlock(text, text == nullptr || length < 0 ? 0 : length)) {
    chars_ = data_->data;
}

template <typename T>
XpStringTemplate<T>::XpStringTemplate(View text) : chars_(nullptr), data_(nullptr) {
    if (text.size() > static_cast<size_t>(kMaxLength)) {
        throw std::bad_alloc();
    }
    data_ = NewBlock(text.data(), static_cast<int32_t>(text.size()));
    chars_ = data_->data;
}

template <typename T>
XpStringTemplate<T>::XpStringTemplate(const XpStringTemplate& other) noexcept
    : chars_(other.chars_), data_(other.data_) {
    data_->refs.fetch_add(1, std::memory_order_relaxed);
}

template <typename T>
XpStringTemplate<T>::~XpStringTemplate() {
    Release(data_);
    data_ = nullptr;
    chars_ = nullptr;
}

template <typename T>
void XpStringTemplate<T>::MakeUnique() {
    // A count of 1 is this string's own, and no other string can raise it without copying this
    // one. The acquire load pairs with the decrement in Release, so former sharers are done with
    // the buffer before it is written.
    if (data_->refs.load(std::memory_order_acquire) == 1) {
        return;
    }
    // Copied before the old block is released, so a failed allocation leaves the string unchanged.
    StringData* own = NewBlock(data_->data, data_->length);
    Release(data_);
    data_ = own;
    chars_ = own->data;
}

template <typename T>
XpStringTemplate<T>& XpStringTemplate<T>::Assign(const XpStringTemplate& other) {
    if (data_ != other.data_) {
        other.data_->refs.fetch_add(1, std::memory_order_relaxed);
        Release(data_);
        data_ = other.data_;
        chars_ = other.chars_;
    }
    return *this;
}

template <typename T>
XpStringTemplate<T>& XpStringTemplate<T>::AssignChars(const T* text) {
    return AssignChars(text, TextLength(text));
}

template <typename T>
XpStringTemplate<T>& XpStringTemplate<T>::AssignChars(const T* text, int32_t length) {
    if (text == nullptr || length < 0) {
        length = 0;
    }
    if (data_->refs.load(std::memory_order_acquire) != 1) {
        // The new text replaces the shared one entirely: no need to copy the old text first.
        StringData* own = NewBlock(text, length);
        // Released only now, because text may point into the old block.
        Release(data_);
        data_ = own;
        chars_ = own->data;
        return *this;
    }
    // Reserve may move or shrink the buffer under text, so the text goes through a copy. The copy
    // lies outside the buffer, so the repeated call takes the direct path.
    if (LiesInside(text, data_->data, data_->capacity)) {
        const std::basic_string<T> copy(text, static_cast<size_t>(length));
        return AssignChars(copy.data(), length);
    }
    data_->Reserve(length);
    if (length > 0) {
        std::memcpy(data_->data, text, static_cast<size_t>(length) * sizeof(T));
    }
    data_->data[length] = 0;
    data_->length = length;
    chars_ = data_->data;
    return *this;
}

template <typename T>
XpStringTemplate<T>& XpStringTemplate<T>::AppendChars(const T* text) {
    return AppendChars(text, TextLength(text));
}

template <typename T>
XpStringTemplate<T>& XpStringTemplate<T>::AppendChars(const T* text, int32_t length) {
    if (text == nullptr || length <= 0) {
        return *this;
    }
    if (LiesInside(text, data_->data, data_->capacity)) {
        // Read the source before the buffer can move.
        const std::basic_string<T> copy(text, static_cast<size_t>(length));
        MakeUnique();
        data_->Append(copy.data(), length);
    } else {
        MakeUnique();
        data_->Append(text, length);
    }
    chars_ = data_->data;
    return *this;
}

template <typename T>
const T* XpStringTemplate<T>::GetAt(int32_t index) const {
    if (index < 0 || index > data_->length) {
        return chars_ + data_->length;
    }
    return chars_ + index;
}

template <typename T>
int XpStringTemplate<T>::Compare(const T* text) const {
    const View other = text == nullptr ? View() : View(text);
    const int c = GetView().compare(other);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

template <typename T>
int XpStringTemplate<T>::CompareNoCase(const T* text) const {
    if constexpr (std::is_same_v<T, char16_t>) {
        const int c = u_strcasecmp(chars_, text == nullptr ? u"" : text, U_FOLD_CASE_DEFAULT);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    } else {
        return ToWide().CompareNoCase(XpStringA(text).ToWide().GetCStr());
    }
}

// Asks ICU for the folded length first, then fills a buffer of exactly that size, as folding can
// lengthen a text: "ß" becomes "ss". The first call is expected to report U_BUFFER_OVERFLOW_ERROR,
// so that code is let through and status is reset, since ICU functions do nothing when entered
// with a failure. A result without room for a terminator is only a warning. On any other failure
// the text comes back unfolded.
template <typename T>
XpStringTemplate<T> XpStringTemplate<T>::FoldCase() const requires std::is_same_v<T, char16_t> {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        u_strFoldCase(nullptr, 0, chars_, data_->length, U_FOLD_CASE_DEFAULT, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        return *this;
    }
    std::u16string folded(static_cast<size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    (void)u_strFoldCase(folded.data(), length, chars_, data_->length, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) {
        return *this;
    }
    return XpStringTemplate(folded.data(), length);
}

template <typename T>
int32_t XpStringTemplate<T>::Find(const T* pattern, int32_t start) const {
    if (start < 0) {
        start = 0;
    }
    // A start equal to the length is allowed, so an empty or null pattern is found there: in "abc"
    // start 3 gives 3, start 4 gives -1.
    if (start > data_->length) {
        return -1;
    }
    const size_t at =
        GetView().find(pattern == nullptr ? View() : View(pattern), static_cast<size_t>(start));
    return at == View::npos ? -1 : static_cast<int32_t>(at);
}

template <typename T>
int32_t XpStringTemplate<T>::FindChar(T ch, int32_t start) const {
    if (start < 0) {
        start = 0;
    }
    if (start > data_->length) {
        return -1;
    }
    const size_t at = GetView().find(ch, static_cast<size_t>(start));
    return at == View::npos ? -1 : static_cast<int32_t>(at);
}

template <typename T>
int32_t XpStringTemplate<T>::ReverseFindChar(T ch) const {
    const size_t at = GetView().rfind(ch);
    return at == View::npos ? -1 : static_cast<int32_t>(at);
}

template <typename T>
XpStringTemplate<T> XpStringTemplate<T>::Left(int32_t n) const {
    if (n < 0) {
        n = 0;
    }
    if (n < data_->length) {
        return XpStringTemplate(chars_, n);
    }
    return *this;
}

template <typename T>
XpStringTemplate<T> XpStringTemplate<T>::Right(int32_t n) const {
    if (n < 0) {
        n = 0;
    }
    if (n < data_->length) {
        return XpStringTemplate(chars_ + (data_->length - n), n);
    }
    return *this;
}

template <typename T>
XpStringTemplate<T> XpStringTemplate<T>::Mid(int32_t start, int32_t n) const {
    if (start < 0) {
        start = 0;
    }
    if (start >= data_->length) {
        return *this;
    }
    if (start == 0 && n >= data_->length) {
        return *this;
    }
    const int32_t rest = data_->length - start;
    if (n < 0) {
        n = 0;
    }
    // With "abcdef", start 4 and n 10, rest is 2 and the result is "ef".
    return XpStringTemplate(chars_ + start, n < rest ? n : rest);
}

// Builds the result in a separate buffer and assigns it at the end, so pattern and replacement may
// point into this string. A result above kMaxLength or a std::bad_alloc returns 0 with the text
// unchanged.
template <typename T>
int32_t XpStringTemplate<T>::Replace(const T* pattern, const T* replacement) {
    if (pattern == nullptr || pattern[0] == 0) {
        return 0;
    }
    const View from(pattern);
    const View to = replacement == nullptr ? View() : View(replacement);
    const View text = GetView();
    int32_t count = 0;
    try {
        std::basic_string<T> out;
        size_t pos = 0;
        for (size_t at = text.find(from); at != View::npos; at = text.find(from, pos)) {
            out.append(text.substr(pos, at - pos));
            out.append(to);
            // Searching resumes after the match in the original text, so inserted text is not
            // searched again: replacing "aa" by "b" in "aaa" gives "ba" and 1.
            pos = at + from.size();
            ++count;
        }
        if (count == 0) {
            return 0;
        }
        out.append(text.substr(pos));
        if (out.size() > static_cast<size_t>(kMaxLength)) {
            return 0;
        }
        AssignChars(out.data(), static_cast<int32_t>(out.size()));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return count;
}

template <typename T>
XpStringTemplate<char> XpStringTemplate<T>::ToMultiByte()
    const requires std::is_same_v<T, char16_t> {
    std::string out;
    // clang 14 compiles this body for char too when the class is explicitly instantiated below,
    // although the constraint leaves the member out; the branch keeps that body well-formed.
    if constexpr (std::is_same_v<T, char16_t>) {
        AppendUtf8(out, chars_, static_cast<size_t>(data_->length));
    }
    return XpStringTemplate<char>(std::string_view(out));
}

template <typename T>
XpStringTemplate<char16_t> XpStringTemplate<T>::ToWide() const requires std::is_same_v<T, char> {
    std::u16string out;
    if constexpr (std::is_same_v<T, char>) {  // see ToMultiByte
        AppendUtf16(out, chars_, static_cast<size_t>(data_->length));
    }
    return XpStringTemplate<char16_t>(std::u16string_view(out));
}

// Formats into a separate buffer before touching the string, so an argument may refer to this
// string's own text. The first try uses 256 units on the stack; a returned length of 256 or more
// is taken as the size needed for a second try on the heap.
template <typename T>
void XpStringTemplate<T>::FormatPacked(const T* format, const XpFormatArg* args, int32_t count,
                                       bool append) {
    T first[256];
    int32_t length = XpFormatToBuffer(first, 256, format, args, count);
    if (length >= 0 && length < 256) {
        append ? AppendChars(first, length) : AssignChars(first, length);
        return;
    }
    if (length >= 256) {
        // Length 300 gets 512 units; 512 gets 1024, as the terminator needs a place.
        const int32_t size = FormatBufferSize(length);
        const std::unique_ptr<T[]> buffer(new T[static_cast<size_t>(size)]);
        buffer[0] = 0;
        length = XpFormatToBuffer(buffer.get(), size, format, args, count);
        if (length >= 0 && length < size) {
            append ? AppendChars(buffer.get(), length) : AssignChars(buffer.get(), length);
            return;
        }
    }
    // Reached on failure: Format then leaves an empty text, AppendFormat the old one.
    if (!append) {
        AssignChars(nullptr, 0);
    }
}

// The header declares these two instantiations extern, so the member code that other files link
// against is produced here.
template class XpStringTemplate<char16_t>;
template class XpStringTemplate<char>;

static_assert(sizeof(XpStringT) == 2 * sizeof(void*), "a string is two words");

namespace {

template <typename T>
XpStringTemplate<T> Join(std::basic_string_view<T> a, std::basic_string_view<T> b) {
    XpStringTemplate<T> joined(a);
    joined.AppendChars(b.data(), static_cast<int32_t>(b.size()));
    return joined;
}

}  // namespace

XpStringT operator+(const XpStringT& a, const XpStringT& b) {
    return Join(a.GetView(), b.GetView());
}
XpStringT operator+(const XpStringT& a, const char16_t* b) {
    // A string view must not be built from a null pointer, so a null operand is turned into an
    // empty view first.
    return Join(a.GetView(), b == nullptr ? std::u16string_view() : std::u16string_view(b));
}
XpStringT operator+(const char16_t* a, const XpStringT& b) {
    return Join(a == nullptr ? std::u16string_view() : std::u16string_view(a), b.GetView());
}
XpStringA operator+(const XpStringA& a, const XpStringA& b) {
    return Join(a.GetView(), b.GetView());
}
XpStringA operator+(const XpStringA& a, const char* b) {
    return Join(a.GetView(), b == nullptr ? std::string_view() : std::string_view(b));
}
XpStringA operator+(const char* a, const XpStringA& b) {
    return Join(a == nullptr ? std::string_view() : std::string_view(a), b.GetView());
}

std::string XpToUtf8(const XpStringT& text) {
    std::string out;
    AppendUtf8(out, text.GetCStr(), static_cast<size_t>(text.GetLength()));
    return out;
}

XpStringT XpFromUtf8(std::string_view bytes) {
    if (bytes.empty()) {
        return XpStringT();  // the thread's shared empty block, no allocation
    }
    // The conversion goes through a buffer of the thread that keeps its capacity, so that a
    // text costs one allocation (its own block) and not a second, temporary one. Database
    // readers convert hundreds of thousands of texts in a row.
    thread_local std::u16string scratch;
    scratch.clear();
    AppendUtf16(scratch, bytes.data(), bytes.size());
    // Copies scratch into the new block, so the next conversion on this thread cannot disturb this
    // result.
    return XpStringT(std::u16string_view(scratch));
}
