// Reference-counted shared ownership (XpSharedPtr) and its non-owning companion
// (XpWeakPtr). Every pointer value, an empty one too, owns a separate counter
// object that holds the use count and the weak count, so no operation tests the
// counter for null. The object is deleted as the type it was first owned as,
// whatever type the pointers that later share it have. An object made by
// XpMakeShared shares one block with its counter; the block outlives the object
// while weak pointers hold it.
//
// Threads: the counts change only atomically, so copies of one pointer may be
// made, assigned and destroyed on different threads at once, and
// XpWeakPtr::Lock is safe against a concurrent last release. One pointer object
// must not be changed by two threads at once; the pointee is not guarded.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

template <typename T>
class XpSharedPtr;
template <typename T>
class XpWeakPtr;

namespace XpSharedPtrDetail {

// Thrown when a shared pointer is made from a weak pointer whose object is
// gone. It stays inside the platform layer: code that may meet expired weak
// pointers uses XpWeakPtr::Lock, which never throws.
struct tagBadWeakPtr {};

// One per owned object and one per empty pointer. The weak count is the number
// of weak pointers plus one while the use count is above zero; the counter
// deletes itself when the weak count reaches zero.
class _XpSharedCounterBase {
  public:
    _XpSharedCounterBase(const _XpSharedCounterBase&) = delete;
    _XpSharedCounterBase& operator=(const _XpSharedCounterBase&) = delete;

    // Drops one use; the last one deletes the object and then drops the weak
    // reference that the uses held together.
    virtual void Release() noexcept = 0;

    // Drops one weak reference; the last one deletes the counter.
    void ReleaseWeak() noexcept {
        if (weak_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }

    // The caller already holds a use (copying a live pointer).
    void AddRef() noexcept { uses_.fetch_add(1, std::memory_order_relaxed); }

    // The caller holds a weak reference or a use.
    void AddWeak() noexcept { weak_.fetch_add(1, std::memory_order_relaxed); }

    // Adds a use only while the object lives. A compare-and-exchange loop, so a
    // concurrent last release either happens before (false) or after (true and
    // the object is kept alive by the new use).
    bool TryAddRef() noexcept {
        int32_t uses = uses_.load(std::memory_order_relaxed);
        while (uses != 0) {
            if (uses_.compare_exchange_weak(uses, uses + 1, std::memory_order_acq_rel,
                                            std::memory_order_relaxed)) {
                return true;
            }
        }
        return false;
    }

    int32_t UseCount() const noexcept { return uses_.load(std::memory_order_acquire); }

  protected:
    _XpSharedCounterBase() noexcept = default;
    virtual ~_XpSharedCounterBase() = default;

    // True when this call dropped the last use.
    bool DropUse() noexcept { return uses_.fetch_sub(1, std::memory_order_acq_rel) == 1; }

  private:
    std::atomic<int32_t> uses_{1};
    std::atomic<int32_t> weak_{1};
};

// The counter of an owned object of type T: deletes it as a T.
template <typename T>
class _XpSharedCounter final : public _XpSharedCounterBase {
  public:
    explicit _XpSharedCounter(T* object) noexcept : object_(object) {}

    void Release() noexcept override {
        if (DropUse()) {
            T* object = object_;
            object_ = nullptr;
            delete object;
            ReleaseWeak();
        }
    }

  private:
    T* object_;
};

// The counter of an object released by a deleter of the owner's choice (an object that must
// not be deleted directly, such as a view that leaves its bus first).
template <typename T, typename D>
class _XpSharedCounterWithDeleter final : public _XpSharedCounterBase {
  public:
    _XpSharedCounterWithDeleter(T* object, D deleter) noexcept
        : object_(object), deleter_(std::move(deleter)) {}

    void Release() noexcept override {
        if (DropUse()) {
            T* object = object_;
            object_ = nullptr;
            if (object != nullptr) {
                deleter_(object);
            }
            ReleaseWeak();
        }
    }

  private:
    T* object_;
    D deleter_;
};

// The counter of an object made together with it (XpMakeShared): one block holds the counts and
// the object, where a counter apart from its object costs a block and a pointer more. The object
// is destroyed with the last use; the block is freed with the last weak reference.
template <typename T>
class _XpSharedCounterInPlace final : public _XpSharedCounterBase {
  public:
    template <typename... Args>
    explicit _XpSharedCounterInPlace(Args&&... arguments) {
        ::new (static_cast<void*>(storage_)) T(std::forward<Args>(arguments)...);
    }

    T* Object() noexcept { return std::launder(reinterpret_cast<T*>(storage_)); }

    void Release() noexcept override {
        if (DropUse()) {
            Object()->~T();
            ReleaseWeak();
        }
    }

  private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

// The counter of an empty pointer. It owns nothing, so empty pointers of
// incomplete types can be made and destroyed.
class _XpEmptySharedCounter final : public _XpSharedCounterBase {
  public:
    void Release() noexcept override {
        if (DropUse()) {
            ReleaseWeak();
        }
    }
};

inline _XpSharedCounterBase* NewEmptyCounter() {
    return new _XpEmptySharedCounter;
}

}  // namespace XpSharedPtrDetail

template <typename T>
class XpSharedPtr {
  public:
    using element_type = T;

    // Empty, with a fresh counter of its own.
    XpSharedPtr() : ptr_(nullptr), counter_(XpSharedPtrDetail::NewEmptyCounter()) {}
    XpSharedPtr(std::nullptr_t) : XpSharedPtr() {}

    // Takes ownership of `object` (also a null one) with a new counter that
    // deletes it as a Y. If the counter cannot be allocated the object is
    // deleted and the allocation failure propagates.
    template <typename Y>
    requires std::is_convertible_v<Y*, T*>
    explicit XpSharedPtr(Y* object) : ptr_(object) {
        static_assert(sizeof(Y) > 0, "XpSharedPtr cannot own an incomplete type");
        try {
            counter_ = new XpSharedPtrDetail::_XpSharedCounter<Y>(object);
        } catch (...) {
            delete object;
            throw;
        }
    }

    // Takes ownership of `object` with a new counter that hands it to `deleter` (called with the
    // Y*) when the last use goes; a null object is never handed over. If the counter cannot be
    // allocated the deleter releases the object and the allocation failure propagates.
    template <typename Y, typename D>
    requires std::is_convertible_v<Y*, T*> && std::is_nothrow_move_constructible_v<D> &&
        std::is_invocable_v<D&, Y*>
        XpSharedPtr(Y* object, D deleter) : ptr_(object) {
        try {
            counter_ = new XpSharedPtrDetail::_XpSharedCounterWithDeleter<Y, D>(object, deleter);
        } catch (...) {
            if (object != nullptr) {
                deleter(object);
            }
            throw;
        }
    }

    XpSharedPtr(const XpSharedPtr& other) noexcept : ptr_(other.ptr_), counter_(other.counter_) {
        counter_->AddRef();
    }

    // Conversion to a base type: shares the counter.
    template <typename Y>
    requires std::is_convertible_v<Y*, T*> XpSharedPtr(const XpSharedPtr<Y>& other)
    noexcept : ptr_(other.ptr_), counter_(other.counter_) { counter_->AddRef(); }

    // Dynamic cast from a base type: on success shares the counter; on failure
    // (or from an empty pointer) the result is empty with a fresh counter and
    // the source's use count is unchanged.
    template <typename Y>
    requires(!std::is_convertible_v<Y*, T*> &&
             std::is_polymorphic_v<Y>) explicit XpSharedPtr(const XpSharedPtr<Y>& other)
        : ptr_(dynamic_cast<T*>(other.ptr_)) {
        if (ptr_ != nullptr) {
            counter_ = other.counter_;
            counter_->AddRef();
        } else {
            counter_ = XpSharedPtrDetail::NewEmptyCounter();
        }
    }

    // From a weak pointer: shares its counter while the object lives; throws
    // XpSharedPtrDetail::tagBadWeakPtr when it is gone. A weak pointer without
    // a pointer value gives an empty pointer.
    template <typename Y>
    requires std::is_convertible_v<Y*, T*>
    explicit XpSharedPtr(const XpWeakPtr<Y>& weak);

    ~XpSharedPtr() { counter_->Release(); }

    // The use is added to the source before the own counter is released, so
    // self-assignment is harmless.
    XpSharedPtr& operator=(const XpSharedPtr& other) noexcept {
        Assign(other.ptr_, other.counter_);
        return *this;
    }

    template <typename Y>
    requires std::is_convertible_v<Y*, T*> XpSharedPtr& operator=(
        const XpSharedPtr<Y>& other) noexcept {
        Assign(other.ptr_, other.counter_);
        return *this;
    }

    // Releases the object and becomes empty with a fresh counter.
    void Reset() {
        XpSharedPtrDetail::_XpSharedCounterBase* fresh = XpSharedPtrDetail::NewEmptyCounter();
        XpSharedPtrDetail::_XpSharedCounterBase* old = counter_;
        ptr_ = nullptr;
        counter_ = fresh;
        old->Release();
    }

    // Exchanges the objects and counters of the two pointers; no use count changes, so a
    // rearrangement of many pointers touches none of their counters.
    void Swap(XpSharedPtr& other) noexcept {
        std::swap(ptr_, other.ptr_);
        std::swap(counter_, other.counter_);
    }

    T* get() const noexcept { return ptr_; }
    T* operator->() const noexcept { return ptr_; }
    template <typename U = T>
    requires(!std::is_void_v<U>) U& operator*() const noexcept { return *ptr_; }
    explicit operator bool() const noexcept { return ptr_ != nullptr; }

    // Number of shared pointers on this counter; an empty pointer counts its
    // own fresh counter, so it is 1 and not 0.
    int32_t use_count() const noexcept { return counter_->UseCount(); }

  private:
    template <typename>
    friend class XpSharedPtr;
    template <typename>
    friend class XpWeakPtr;
    template <typename U, typename... Args>
    friend XpSharedPtr<U> XpMakeShared(Args&&... arguments);

    // Adopts a use that the caller has already added to `counter`.
    XpSharedPtr(T* ptr, XpSharedPtrDetail::_XpSharedCounterBase* counter) noexcept
        : ptr_(ptr), counter_(counter) {}

    void Assign(T* ptr, XpSharedPtrDetail::_XpSharedCounterBase* counter) noexcept {
        counter->AddRef();
        XpSharedPtrDetail::_XpSharedCounterBase* old = counter_;
        ptr_ = ptr;
        counter_ = counter;
        old->Release();
    }

    T* ptr_;
    XpSharedPtrDetail::_XpSharedCounterBase* counter_;
};

template <typename T>
class XpWeakPtr {
  public:
    using element_type = T;

    // No pointer value, with a fresh counter of its own.
    XpWeakPtr() : ptr_(nullptr), counter_(XpSharedPtrDetail::NewEmptyCounter()) {}

    XpWeakPtr(const XpWeakPtr& other) : ptr_(nullptr), counter_(nullptr) {
        Adopt(other.ptr_, other.counter_);
    }

    template <typename Y>
    requires std::is_convertible_v<Y*, T*> XpWeakPtr(const XpSharedPtr<Y>& shared)
        : ptr_(nullptr), counter_(nullptr) {
        Adopt(shared.ptr_, shared.counter_);
    }

    // From a weak pointer of a derived type: the source is locked first, since
    // converting the pointer needs the object. An expired source gives a weak
    // pointer without a pointer value.
    template <typename Y>
    requires(std::is_convertible_v<Y*, T*> && !std::is_same_v<Y, T>)
        XpWeakPtr(const XpWeakPtr<Y>& other)
        : ptr_(nullptr), counter_(nullptr) {
        XpSharedPtr<Y> locked = other.Lock();
        Adopt(locked.ptr_, locked.counter_);
    }

    ~XpWeakPtr() { counter_->ReleaseWeak(); }

    XpWeakPtr& operator=(const XpWeakPtr& other) {
        Adopt(other.ptr_, other.counter_);
        return *this;
    }

    template <typename Y>
    requires std::is_convertible_v<Y*, T*> XpWeakPtr& operator=(const XpSharedPtr<Y>& shared) {
        Adopt(shared.ptr_, shared.counter_);
        return *this;
    }

    template <typename Y>
    requires(std::is_convertible_v<Y*, T*> && !std::is_same_v<Y, T>) XpWeakPtr& operator=(
        const XpWeakPtr<Y>& other) {
        XpSharedPtr<Y> locked = other.Lock();
        Adopt(locked.ptr_, locked.counter_);
        return *this;
    }

    // A shared pointer that keeps the object alive, or an empty one when the
    // object is gone (also when it dies during the call). Never throws.
    XpSharedPtr<T> Lock() const {
        if (ptr_ != nullptr && counter_->TryAddRef()) {
            return XpSharedPtr<T>(ptr_, counter_);
        }
        return XpSharedPtr<T>();
    }

  private:
    template <typename>
    friend class XpSharedPtr;
    template <typename>
    friend class XpWeakPtr;

    // Takes `ptr` and a weak reference on `counter`, dropping the own one (if
    // any) afterwards; a null `ptr` takes a fresh counter instead.
    void Adopt(T* ptr, XpSharedPtrDetail::_XpSharedCounterBase* counter) {
        XpSharedPtrDetail::_XpSharedCounterBase* taken;
        if (ptr != nullptr) {
            taken = counter;
            taken->AddWeak();
        } else {
            taken = XpSharedPtrDetail::NewEmptyCounter();
        }
        XpSharedPtrDetail::_XpSharedCounterBase* old = counter_;
        ptr_ = ptr;
        counter_ = taken;
        if (old != nullptr) {
            old->ReleaseWeak();
        }
    }

    // Kept after the object is gone; the weak pointer is then expired.
    T* ptr_;
    XpSharedPtrDetail::_XpSharedCounterBase* counter_;
};

template <typename T>
template <typename Y>
requires std::is_convertible_v<Y*, T*> XpSharedPtr<T>::XpSharedPtr(const XpWeakPtr<Y>& weak)
    : ptr_(nullptr), counter_(nullptr) {
    if (weak.ptr_ == nullptr) {
        counter_ = XpSharedPtrDetail::NewEmptyCounter();
    } else if (weak.counter_->TryAddRef()) {
        // Converted only now: a conversion may need the object to be alive.
        ptr_ = weak.ptr_;
        counter_ = weak.counter_;
    } else {
        throw XpSharedPtrDetail::tagBadWeakPtr();
    }
}

// The dynamic cast written as a function: shares the counter on success, an
// empty pointer with a fresh counter on failure. An upcast is a plain
// conversion.
template <typename T, typename Y>
XpSharedPtr<T> XpDynamicPointerCast(const XpSharedPtr<Y>& source) {
    return XpSharedPtr<T>(source);
}

template <typename T, typename U>
bool operator==(const XpSharedPtr<T>& a, const XpSharedPtr<U>& b) noexcept {
    return a.get() == b.get();
}

template <typename T>
bool operator==(const XpSharedPtr<T>& a, std::nullptr_t) noexcept {
    return a.get() == nullptr;
}

// A new T made from `arguments`, owned by a new shared pointer: the one way to make a shared
// object, so that no raw owning pointer is ever written. Converts to a pointer of a base type.
// The object and its counter are one block (a library makes a shared node per picture).
template <typename T, typename... Args>
XpSharedPtr<T> XpMakeShared(Args&&... arguments) {
    auto* counter =
        new XpSharedPtrDetail::_XpSharedCounterInPlace<T>(std::forward<Args>(arguments)...);
    return XpSharedPtr<T>(counter->Object(), counter);
}
