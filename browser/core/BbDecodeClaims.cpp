/*
 * Keeps one process-wide set of the contents being decoded, guarded by a mutex: Take enters a
 * pointer, and the Claim it returns removes it when destroyed.
 */
#include "browser/core/BbDecodeClaims.h"

#include <mutex>
#include <unordered_set>
#include <utility>

namespace {

std::mutex& ClaimsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unordered_set<const BbContents*>& Claimed() {
    static std::unordered_set<const BbContents*> claimed;
    return claimed;
}

}  // namespace

BbDecodeClaims::Claim::~Claim() {
    if (contents_ != nullptr) {
        std::lock_guard<std::mutex> lock(ClaimsMutex());
        Claimed().erase(contents_);
    }
}

BbDecodeClaims::Claim::Claim(Claim&& other) noexcept
    : contents_(std::exchange(other.contents_, nullptr)) {}

BbDecodeClaims::Claim& BbDecodeClaims::Claim::operator=(Claim&& other) noexcept {
    if (this != &other) {
        // The old claim moves into released, which gives it up at the end of this block.
        Claim released(std::move(*this));
        contents_ = std::exchange(other.contents_, nullptr);
    }
    return *this;
}

BbDecodeClaims::Claim BbDecodeClaims::Take(const BbContents* contents) {
    if (contents == nullptr) {
        return Claim();
    }
    std::lock_guard<std::mutex> lock(ClaimsMutex());
    // insert reports false for a pointer already in the set, which yields an empty claim.
    return Claimed().insert(contents).second ? Claim(contents) : Claim();
}
