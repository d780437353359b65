// The pictures being decoded on the decode pool, by their contents: a fine-thumbnail read and the
// disk cache's read of one picture never decode it side by side, so a shown folder's pictures are
// decoded once each. Safe from any thread.
#pragma once

class BbContents;

class BbDecodeClaims {
  public:
    // Held while its thread decodes the contents' picture; released when it goes.
    class Claim {
      public:
        Claim() = default;
        ~Claim();
        Claim(Claim&& other) noexcept;
        Claim& operator=(Claim&& other) noexcept;
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

        // False when another thread decodes that picture.
        explicit operator bool() const { return contents_ != nullptr; }

      private:
        friend class BbDecodeClaims;
        explicit Claim(const BbContents* contents) : contents_(contents) {}
        const BbContents* contents_ = nullptr;
    };

    // The claim on the decode of the contents' picture; an empty one when it is held already
    // (or for a null contents).
    static Claim Take(const BbContents* contents);
};
