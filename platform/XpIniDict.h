// The dictionary of a value tree (XpIniElement.h) and the root of every property-list document:
// a map from text keys to owned values, kept in code-unit order of the keys (case-sensitive), so
// that every written document lists its keys in that order. It reads and writes the document's
// XML form from and to a file, a text and the clipboard (XpClipboard.h). The empty text is a
// valid key. Document classes derive from it. No lock: one thread uses a dictionary at a time;
// documents may be loaded and saved on any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "platform/XpIniElement.h"

class XpIniDict : public XpIniElement {
  public:
    XpIniDict() = default;
    // Deletes the entries in key order.
    ~XpIniDict() override;

    // A new empty dictionary on the heap, released by Destroy; null when memory runs out.
    static XpIniDict* Create();
    // Deletes a dictionary made by Create and answers true; any other dictionary is left alone.
    [[nodiscard]] static bool Destroy(XpIniDict* dictionary);

    // Deletes every entry.
    void RemoveAll();

    int32_t GetType() const override { return kXpIniDict; }
    int32_t GetCount() const override;
    XpIniElement* GetElement(const XpStringT& path) const override;
    [[nodiscard]] XpResult RemoveElement(const XpStringT& path) override;
    [[nodiscard]] XpResult AddElement(const XpStringT& path, int32_t kind,
                                      const XpIniInitialValue& initial = {}) override;

    // Documents. Each load empties the dictionary first; a failed load keeps what was read
    // before the failure. kXpErrIniParse for text that is not XML or that declares a DTD of its
    // own or uses an entity other than the five of XML (nothing is ever expanded or fetched),
    // kXpErrIniDocument without a document element, kXpErrIniNotPlist when the root is not
    // "plist" holding a "dict" or a "dict" holds something other than a "key" where one is due;
    // a file that cannot be read answers the file layer's code.
    [[nodiscard]] XpResult LoadFile(const XpStringT& path) override;
    // Writes a new file beside the target, flushes it and renames it over the target, so that
    // the old document stays whole until the new one is complete.
    [[nodiscard]] XpResult SaveFile(const XpStringT& path) const override;
    // A null text reads as the empty text.
    [[nodiscard]] virtual XpResult LoadFromText(const char16_t* text);
    [[nodiscard]] virtual XpResult SaveToText(XpStringT* text) const;
    // The clipboard's data of the format: the document text in UTF-16 with a NUL at its end.
    // kXpErrGeneral when there is no clipboard or no data of the format; the dictionary is then
    // unchanged.
    [[nodiscard]] virtual XpResult LoadFromClipboard(uint32_t format);
    [[nodiscard]] virtual XpResult SaveToClipboard(uint32_t format) const;

  private:
    friend struct XpIniDocument;

    std::map<XpStringT, std::unique_ptr<XpIniElement>> items_;
    bool heapOwned_ = false;
};
