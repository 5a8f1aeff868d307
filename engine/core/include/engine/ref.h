#pragma once
// Intrusive reference counting.
//
// A new object starts with one "floating" reference that nobody owns yet. The first
// retain() (a parent adding it, a RefPtr taking it, an action being run) adopts that
// reference instead of adding one, so `parent->addChild(Sprite::create(...))` leaves the
// parent as the only owner. An object that is never adopted must be released by hand.
#include <cassert>
#include <cstdint>
#include <utility>

namespace eng {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain() {
        if (floating_) {
            floating_ = false;
        } else {
            ++count_;
        }
    }
    void release() {
        assert(count_ > 0);
        floating_ = false;
        if (--count_ == 0) delete this;
    }
    int refCount() const { return count_; }
    bool isFloating() const { return floating_; }

protected:
    Ref() = default;
    virtual ~Ref() = default;

private:
    int count_ = 1;
    bool floating_ = true;
};

// Owning smart pointer over Ref objects.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) {
        if (p_) p_->retain();
    }  // NOLINT: implicit by design
    RefPtr(const RefPtr& o) : p_(o.p_) {
        if (p_) p_->retain();
    }
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& o) : p_(o.get()) {
        if (p_) p_->retain();
    }
    ~RefPtr() {
        if (p_) p_->release();
    }
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    void reset() { RefPtr().swap(*this); }
    void swap(RefPtr& o) noexcept { std::swap(p_, o.p_); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const RefPtr& o) const { return p_ == o.p_; }
    bool operator==(const T* o) const { return p_ == o; }

private:
    T* p_ = nullptr;
};

// Two-phase creation for classes whose init() can fail: allocates a T, runs its init() and
// hands the object over with its floating reference; null (the object freed) when init()
// fails. A class with a protected constructor or init() befriends eng::Create.
struct Create {
    template <class T>
    static T* initialised() {
        T* object = new T();
        if (!object->init()) {
            object->release();
            return nullptr;
        }
        return object;
    }
};

}  // namespace eng
