// The system's string type. XpStringT holds UTF-16 code units and carries every text, path, key
// and message; XpStringA holds bytes (UTF-8) for file formats and libraries that want bytes. A
// string is a two-word value sharing a reference-counted block with its copies; a write to a
// shared block first gives the string a block of its own. Lengths and indexes count code units of
// the instance's type. One string object is not guarded: it may be read by several threads but
// changed by one only while no other uses it. Copies of one string may be used, copied and
// destroyed on different threads at the same time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/XpFormat.h"

template <typename T>
class XpStringTemplate {
    static_assert(std::is_same_v<T, char16_t> || std::is_same_v<T, char>);

  public:
    using CharType = T;
    using View = std::basic_string_view<T>;

    // The shared block. `capacity` counts allocated code units: a multiple of 64 above `length`.
    struct StringData {
        T* data = nullptr;
        int32_t length = 0;
        int32_t capacity = 0;
        std::atomic<int32_t> refs{1};

        // Sizes the buffer for a text of n code units (the one place a buffer is sized).
        void Reserve(int32_t n);
        // Appends n code units that do not lie inside this block's buffer.
        void Append(const T* text, int32_t n);
    };

    // Shares the calling thread's empty block; allocates nothing after the thread's first one.
    XpStringTemplate();
    // A null text is the empty text.
    XpStringTemplate(const T* text);
    XpStringTemplate(const T* text, int32_t length);
    explicit XpStringTemplate(View text);
    XpStringTemplate(const XpStringTemplate& other) noexcept;
    ~XpStringTemplate();

    XpStringTemplate& operator=(const XpStringTemplate& other) { return Assign(other); }
    XpStringTemplate& operator=(const T* text) { return AssignChars(text); }
    XpStringTemplate& operator+=(const T* text) { return AppendChars(text); }
    XpStringTemplate& operator+=(const XpStringTemplate& other) {
        return AppendChars(other.GetCStr(), other.GetLength());
    }

    XpStringTemplate& Assign(const XpStringTemplate& other);
    XpStringTemplate& AssignChars(const T* text);
    XpStringTemplate& AssignChars(const T* text, int32_t length);
    // The appended text may lie inside this string's own buffer (s += s doubles s).
    XpStringTemplate& AppendChars(const T* text);
    XpStringTemplate& AppendChars(const T* text, int32_t length);
    XpStringTemplate Copy() const { return *this; }
    XpStringTemplate GetCopy() const { return *this; }

    const T* GetCStr() const { return chars_; }
    int32_t GetLength() const { return data_->length; }
    bool IsEmpty() const { return data_->length == 0; }
    View GetView() const { return View(chars_, static_cast<size_t>(data_->length)); }
    // Pointer to the code unit at `index`; an index outside 0..length points at the terminator.
    const T* GetAt(int32_t index) const;

    // Ordinal comparison by code unit (bytes compare unsigned): negative, 0 or positive.
    int Compare(const T* text) const;
    // Comparison after Unicode default case folding (byte strings are compared as UTF-8 text).
    int CompareNoCase(const T* text) const;
    // The text after Unicode default full case folding: CompareNoCase finds two texts equal
    // exactly when their foldings are equal, so a folding can key a set or a map.
    XpStringTemplate FoldCase() const requires std::is_same_v<T, char16_t>;
    // First index at or after `start` (clamped to 0) where `pattern` occurs, or -1.
    int32_t Find(const T* pattern, int32_t start = 0) const;
    int32_t FindChar(T ch, int32_t start = 0) const;
    int32_t ReverseFindChar(T ch) const;

    // n below 0 counts as 0; n at or above the length gives the whole string.
    XpStringTemplate Left(int32_t n) const;
    XpStringTemplate Right(int32_t n) const;
    // A start below 0 counts as 0; a start at or past the end gives the whole string; otherwise
    // the first n code units from start (the rest when fewer remain).
    XpStringTemplate Mid(int32_t start, int32_t n) const;

    // The string becomes the formatted text (empty when format and arguments do not match).
    template <typename... A>
    void Format(const T* format, const A&... args) {
        const std::array<XpFormatArg, sizeof...(A)> packed{XpFormatArg(args)...};
        FormatPacked(format, packed.data(), static_cast<int32_t>(sizeof...(A)), false);
    }
    // Appends the formatted text (nothing when format and arguments do not match).
    template <typename... A>
    void AppendFormat(const T* format, const A&... args) {
        const std::array<XpFormatArg, sizeof...(A)> packed{XpFormatArg(args)...};
        FormatPacked(format, packed.data(), static_cast<int32_t>(sizeof...(A)), true);
    }

    // Replaces every occurrence of `pattern`, left to right without overlap, and returns how
    // many were replaced. A null replacement is the empty text; an empty or null pattern
    // replaces nothing.
    int32_t Replace(const T* pattern, const T* replacement);

    // UTF-8 form of the wide text. The escapes U+DC80..U+DCFF that ToWide makes of bytes that are
    // not valid UTF-8 become those bytes again; any other unpaired surrogate becomes U+FFFD.
    XpStringTemplate<char> ToMultiByte() const requires std::is_same_v<T, char16_t>;
    // UTF-16 form of the UTF-8 text. Each byte that is not part of a valid UTF-8 sequence becomes
    // U+DC00 + byte, so that bytes -> ToWide -> ToMultiByte gives the same bytes back.
    XpStringTemplate<char16_t> ToWide() const requires std::is_same_v<T, char>;

    // Size of the buffer Format uses for a result of `length` code units: 256 when it fits with
    // its terminator, else the first of 512, 1024, 1536, ... that does.
    static constexpr int32_t FormatBufferSize(int32_t length) {
        return length < 256 ? 256 : (length / 512 + 1) * 512;
    }

    int32_t GetCapacityForTesting() const { return data_->capacity; }
    bool SharesBlockWithForTesting(const XpStringTemplate& other) const {
        return data_ == other.data_;
    }

  private:
    static StringData* NewBlock(const T* text, int32_t length);
    static StringData* ThreadEmptyBlock();
    static void Release(StringData* block);
    void MakeUnique();
    void FormatPacked(const T* format, const XpFormatArg* args, int32_t count, bool append);

    const T* chars_;  // always data_->data
    StringData* data_;
};

using XpStringT = XpStringTemplate<char16_t>;
using XpStringA = XpStringTemplate<char>;

extern template class XpStringTemplate<char16_t>;
extern template class XpStringTemplate<char>;

template <typename T>
bool operator==(const XpStringTemplate<T>& a, const XpStringTemplate<T>& b) {
    return a.GetView() == b.GetView();
}
template <typename T>
bool operator==(const XpStringTemplate<T>& a, const T* b) {
    return a.Compare(b) == 0;
}
template <typename T>
bool operator==(const T* a, const XpStringTemplate<T>& b) {
    return b.Compare(a) == 0;
}
template <typename T>
bool operator!=(const XpStringTemplate<T>& a, const XpStringTemplate<T>& b) {
    return !(a == b);
}
template <typename T>
bool operator!=(const XpStringTemplate<T>& a, const T* b) {
    return !(a == b);
}
template <typename T>
bool operator!=(const T* a, const XpStringTemplate<T>& b) {
    return !(b == a);
}
// Ordinal order by code unit: the key order of every ordered container keyed by strings.
template <typename T>
bool operator<(const XpStringTemplate<T>& a, const XpStringTemplate<T>& b) {
    return a.GetView() < b.GetView();
}

XpStringT operator+(const XpStringT& a, const XpStringT& b);
XpStringT operator+(const XpStringT& a, const char16_t* b);
XpStringT operator+(const char16_t* a, const XpStringT& b);
XpStringA operator+(const XpStringA& a, const XpStringA& b);
XpStringA operator+(const XpStringA& a, const char* b);
XpStringA operator+(const char* a, const XpStringA& b);

// UTF-8 bytes of a text, for file paths and the interfaces of outside libraries (same rules as
// ToMultiByte), and the text of UTF-8 bytes (same rules as ToWide).
std::string XpToUtf8(const XpStringT& text);
XpStringT XpFromUtf8(std::string_view bytes);

template <typename T>
struct std::hash<XpStringTemplate<T>> {
    size_t operator()(const XpStringTemplate<T>& text) const noexcept {
        return std::hash<std::basic_string_view<T>>()(text.GetView());
    }
};
