// Reference counting of the library's shared objects.
#pragma once

#include "platform/com_ptr.h"
#include "platform/kernel.h"
#include "platform/types.h"

#include <utility>

namespace Jotter {

class IReference {
public:
    virtual ~IReference() = default;
    virtual LONG AddRef() = 0;
    virtual LONG Release() = 0;
};

namespace Common {

// The one implementation of AddRef and Release. T declares them (IReference does, and so
// does ILogSysInfo in its own slot order); this class overrides them.
template <class T>
class CReference : public T {
public:
    CReference() = default;
    CReference(const CReference&) = delete;
    CReference& operator=(const CReference&) = delete;
    ~CReference() override = default;

    LONG AddRef() override { return InterlockedIncrement(&references_); }
    LONG Release() override {
        const LONG remaining = InterlockedDecrement(&references_);
        if (remaining == 0) {
            delete this;
        }
        return remaining;
    }

private:
    LONG volatile references_ = 1;
};

} // namespace Common

// Holds one reference. A raw pointer given to it is taken over (it is the reference a
// create or get operation returned); copies add a reference.
template <class T>
class CReferencePtr : public knobset::platform::ComPtr<T> {
    using Base = knobset::platform::ComPtr<T>;

public:
    CReferencePtr() = default;
    explicit CReferencePtr(T* taken) noexcept : Base(Base::Adopt(taken)) {}
    // Takes over a fresh reference, releasing the one held before.
    CReferencePtr& operator=(T* taken) noexcept {
        this->Reset(taken);
        return *this;
    }

    // Adds a reference to an object that another holder owns.
    static CReferencePtr Share(T* object) noexcept { return CReferencePtr(Base(object)); }

    T* get() const noexcept { return this->Get(); }

private:
    explicit CReferencePtr(Base shared) noexcept : Base(std::move(shared)) {}
};

} // namespace Jotter
