// Value trees: the in-memory form of every property-list document. A tree is made of typed
// values (booleans, 64-bit integers, reals, texts, blocks of bytes, dates, arrays and
// dictionaries), each an XpIniElement, reached from the root dictionary (XpIniDict.h) by paths
// of steps separated by "/": a key in a dictionary, a decimal index in an array. A container owns
// its children; a pointer handed out by GetElement or GetAt borrows the value and stays valid
// until that value or one of its containers is removed or destroyed. A tree has no lock: one
// thread uses it at a time.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/XpDateTime.h"
#include "platform/XpResult.h"
#include "platform/XpStringT.h"

class XpAbstractFile;

// Kind codes, as GetType answers them and as the factory and the adding operations take them.
constexpr int32_t kXpIniBool = 0;
constexpr int32_t kXpIniInt = 1;
constexpr int32_t kXpIniReal = 2;
constexpr int32_t kXpIniString = 3;
constexpr int32_t kXpIniMemChunk = 4;
constexpr int32_t kXpIniDate = 5;
constexpr int32_t kXpIniArray = 6;
constexpr int32_t kXpIniDict = 7;

// The initial value of a new element: a flag (non-zero is true) for a boolean, the number for an
// integer, the text (none gives the empty text) for a string. Other kinds start empty and ignore
// it: a real at 0.0, a date at the default (not valid) date-time.
struct XpIniInitialValue {
    XpIniInitialValue() = default;
    template <std::integral I>
    XpIniInitialValue(I value) : number(static_cast<int64_t>(value)) {}   // NOLINT
    XpIniInitialValue(const char16_t* value) : text(value) {}             // NOLINT
    XpIniInitialValue(const XpStringT& value) : text(value.GetCStr()) {}  // NOLINT

    int64_t number = 0;
    const char16_t* text = nullptr;
};

class XpIniElement {
  public:
    XpIniElement() = default;
    virtual ~XpIniElement();
    XpIniElement(const XpIniElement&) = delete;
    XpIniElement& operator=(const XpIniElement&) = delete;

    // Makes a new value of the kind with its initial value. kXpErrIniUnknownKind for a kind
    // outside 0 to 7 and kXpErrOutOfMemory, each with a null element.
    [[nodiscard]] static XpResult Create(int32_t kind, const XpIniInitialValue& initial,
                                         std::unique_ptr<XpIniElement>* element);

    // Containers. The base answers 0, null or kXpErrIniWrongKind; arrays and dictionaries
    // implement them. A path that runs past a scalar value finds nothing.
    virtual int32_t GetCount() const;
    virtual XpIniElement* GetElement(const XpStringT& path) const;
    virtual XpIniElement* GetAt(int32_t index) const;
    // kXpErrIniNoElement when nothing is at the path or index.
    [[nodiscard]] virtual XpResult RemoveElement(const XpStringT& path);
    [[nodiscard]] virtual XpResult RemoveAt(int32_t index);
    // Documents (XpIniDict.h).
    [[nodiscard]] virtual XpResult LoadFile(const XpStringT& path);
    [[nodiscard]] virtual XpResult SaveFile(const XpStringT& path) const;
    // Adds a new value at the path; every container before its last step must exist
    // (kXpErrIniNoElement), a key that is present gives kXpErrIniDuplicate. A failure changes
    // nothing.
    [[nodiscard]] virtual XpResult AddElement(const XpStringT& path, int32_t kind,
                                              const XpIniInitialValue& initial = {});
    // Inserts before the item at the index: -1 and the count append, any other index outside
    // 0 to the count gives kXpErrIniNoElement.
    [[nodiscard]] virtual XpResult InsertAt(int32_t index, int32_t kind,
                                            const XpIniInitialValue& initial = {});

    virtual int32_t GetType() const = 0;

    // Typed getters and setters. A value of another kind answers kXpErrIniWrongKind and leaves
    // the output and itself untouched: there is no conversion between kinds.
    // Writes the bytes into the stream after emptying it.
    [[nodiscard]] virtual XpResult GetMemChunk(XpAbstractFile& target) const;
    [[nodiscard]] virtual XpResult GetDate(XpDateTime* value) const;
    [[nodiscard]] virtual XpResult GetString(XpStringT* value) const;
    [[nodiscard]] virtual XpResult GetReal(double* value) const;
    [[nodiscard]] virtual XpResult GetInt64(int64_t* value) const;
    // Writes the low 32 bits first, then answers kXpErrIniRange when the value does not fit.
    [[nodiscard]] virtual XpResult GetInt(int32_t* value) const;
    [[nodiscard]] virtual XpResult GetBool(bool* value) const;
    // Reads `size` bytes (-1: the rest of the stream) from the offset of the stream. On a
    // failure, a short read included, the chunk keeps its old bytes.
    [[nodiscard]] virtual XpResult SetMemChunk(XpAbstractFile& source, int64_t offset,
                                               int64_t size);
    [[nodiscard]] virtual XpResult SetDate(const XpDateTime& value);
    // A null text stores the empty text.
    [[nodiscard]] virtual XpResult SetString(const char16_t* value);
    [[nodiscard]] virtual XpResult SetReal(double value);
    [[nodiscard]] virtual XpResult SetInt(int64_t value);
};

class XpIniBool : public XpIniElement {
  public:
    explicit XpIniBool(bool value = false) : value_(value) {}
    int32_t GetType() const override { return kXpIniBool; }
    [[nodiscard]] XpResult GetBool(bool* value) const override;
    // Non-zero stores true.
    [[nodiscard]] XpResult SetBool(int flag);

  private:
    bool value_;
};

class XpIniInt : public XpIniElement {
  public:
    explicit XpIniInt(int64_t value = 0) : value_(value) {}
    int32_t GetType() const override { return kXpIniInt; }
    [[nodiscard]] XpResult GetInt64(int64_t* value) const override;
    [[nodiscard]] XpResult GetInt(int32_t* value) const override;
    [[nodiscard]] XpResult SetInt(int64_t value) override;

  private:
    int64_t value_;
};

class XpIniReal : public XpIniElement {
  public:
    XpIniReal() = default;
    int32_t GetType() const override { return kXpIniReal; }
    [[nodiscard]] XpResult GetReal(double* value) const override;
    [[nodiscard]] XpResult SetReal(double value) override;

  private:
    double value_ = 0.0;
};

class XpIniString : public XpIniElement {
  public:
    explicit XpIniString(const char16_t* value = nullptr) : value_(value) {}
    int32_t GetType() const override { return kXpIniString; }
    [[nodiscard]] XpResult GetString(XpStringT* value) const override;
    [[nodiscard]] XpResult SetString(const char16_t* value) override;

  private:
    XpStringT value_;
};

class XpIniMemChunk : public XpIniElement {
  public:
    XpIniMemChunk() = default;
    int32_t GetType() const override { return kXpIniMemChunk; }
    [[nodiscard]] XpResult GetMemChunk(XpAbstractFile& target) const override;
    [[nodiscard]] XpResult SetMemChunk(XpAbstractFile& source, int64_t offset,
                                       int64_t size) override;

    // The bytes themselves, for the document reader and writer.
    const std::vector<uint8_t>& GetBytes() const { return bytes_; }
    void SetBytes(std::vector<uint8_t> bytes) { bytes_ = std::move(bytes); }

  private:
    std::vector<uint8_t> bytes_;
};

class XpIniDate : public XpIniElement {
  public:
    XpIniDate() = default;
    int32_t GetType() const override { return kXpIniDate; }
    [[nodiscard]] XpResult GetDate(XpDateTime* value) const override;
    [[nodiscard]] XpResult SetDate(const XpDateTime& value) override;

  private:
    XpDateTime value_;
};

class XpIniArray : public XpIniElement {
  public:
    XpIniArray() = default;
    // Deletes the items from the first to the last.
    ~XpIniArray() override;
    int32_t GetType() const override { return kXpIniArray; }
    int32_t GetCount() const override;
    XpIniElement* GetElement(const XpStringT& path) const override;
    XpIniElement* GetAt(int32_t index) const override;
    [[nodiscard]] XpResult RemoveElement(const XpStringT& path) override;
    [[nodiscard]] XpResult RemoveAt(int32_t index) override;
    [[nodiscard]] XpResult AddElement(const XpStringT& path, int32_t kind,
                                      const XpIniInitialValue& initial = {}) override;
    [[nodiscard]] XpResult InsertAt(int32_t index, int32_t kind,
                                    const XpIniInitialValue& initial = {}) override;

  private:
    friend struct XpIniDocument;

    std::vector<std::unique_ptr<XpIniElement>> items_;
};
