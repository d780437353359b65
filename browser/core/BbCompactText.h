// A text kept by a contents node that is its own (a name, a path): one block of exactly its code
// units, behind one pointer, where a string would keep a buffer rounded up in steps of 64 code
// units and a block of counts beside it. Copies copy the characters. One object is not guarded;
// its owner's lock guards it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/XpStringT.h"

class BbCompactText {
  public:
    BbCompactText() = default;
    explicit BbCompactText(XpStringT::View text) { Assign(text); }
    BbCompactText(const BbCompactText& other) { Assign(other.GetView()); }
    BbCompactText& operator=(const BbCompactText& other) {
        if (this != &other) {
            Assign(other.GetView());
        }
        return *this;
    }
    BbCompactText(BbCompactText&&) noexcept = default;
    BbCompactText& operator=(BbCompactText&&) noexcept = default;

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
