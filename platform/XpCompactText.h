// A text that one of many records keeps as its own (a file's name or path, kept per picture of a
// library): one block of exactly its code units behind one pointer, where a string keeps a block
// of counts and a buffer rounded up in steps of 64 code units. Copies copy the characters. One
// object is not guarded; its owner guards it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/XpStringT.h"

class XpCompactText {
  public:
    XpCompactText() = default;
    explicit XpCompactText(XpStringT::View text) { Assign(text); }
    XpCompactText(const XpCompactText& other) { Assign(other.GetView()); }
    XpCompactText& operator=(const XpCompactText& other) {
        if (this != &other) {
            Assign(other.GetView());
        }
        return *this;
    }
    XpCompactText(XpCompactText&&) noexcept = default;
    XpCompactText& operator=(XpCompactText&&) noexcept = default;

    void Assign(XpStringT::View text);
    XpStringT::View GetView() const {
        return block_ ? XpStringT::View(Units(block_.get()), block_->length) : XpStringT::View();
    }
    bool IsEmpty() const { return !block_; }
    // A string of the text (a new one each call).
    XpStringT ToString() const { return block_ ? XpStringT(GetView()) : XpStringT(); }

  private:
    // The count; the code units follow it in the same block.
    struct Block {
        uint32_t length;
    };
    static char16_t* Units(Block* block) { return reinterpret_cast<char16_t*>(block + 1); }
    struct Free {
        void operator()(Block* block) const;
    };
    std::unique_ptr<Block, Free> block_;
};
