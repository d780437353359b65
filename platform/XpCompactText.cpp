/*
 * Assign keeps the text in a single malloc block, the count first and the code units behind it;
 * empty text is a null pointer.
 */
#include "platform/XpCompactText.h"

#include <cstdlib>
#include <cstring>
#include <new>

void XpCompactText::Free::operator()(Block* block) const {
    std::free(block);
}

void XpCompactText::Assign(XpStringT::View text) {
    if (text.empty()) {
        block_.reset();
        return;
    }
    // The same length reuses the block; memmove, because text may be a view of this very block.
    if (block_ && block_->length == text.size()) {
        std::memmove(Units(block_.get()), text.data(), text.size() * sizeof(char16_t));
        return;
    }
    void* memory = std::malloc(sizeof(Block) + text.size() * sizeof(char16_t));
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    Block* block = static_cast<Block*>(memory);
    block->length = static_cast<uint32_t>(text.size());
    std::memcpy(Units(block), text.data(), text.size() * sizeof(char16_t));
    // The old block is freed only now, so text may point into it, and a failed allocation leaves
    // the old text in place.
    block_.reset(block);
}
