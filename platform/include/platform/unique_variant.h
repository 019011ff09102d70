// VARIANTs cleared when they go out of scope: one, or an array of them.
#pragma once

#include "platform/automation.h"
#include "platform/unique_holder.h"

#include <cstddef>
#include <memory>

namespace knobset::platform {

struct VariantPolicy {
    using Value = VARIANT;
    // What VariantInit makes (VT_EMPTY is zero), without a call into the library.
    static constexpr Value Empty() noexcept { return VARIANT{}; }
    static bool Holds(const Value& value) noexcept { return value.vt != VT_EMPTY; }
    static void Close(Value& value) noexcept { VariantClear(&value); }
};

class UniqueVariant : public UniqueHolder<VariantPolicy> {
public:
    UniqueVariant() noexcept = default;

    VARIANT* operator->() noexcept { return Address(); }
    const VARIANT* operator->() const noexcept { return &Get(); }
};

class VariantArray {
public:
    // Throws std::bad_alloc.
    explicit VariantArray(std::size_t count) : m_values(new VARIANT[count]), m_count(count) {
        for (VARIANT& value : *this) {
            value = VariantPolicy::Empty();
        }
    }
    VariantArray(const VariantArray&) = delete;
    VariantArray& operator=(const VariantArray&) = delete;
    ~VariantArray() {
        for (VARIANT& value : *this) {
            if (VariantPolicy::Holds(value)) {
                VariantPolicy::Close(value);
            }
        }
    }

    VARIANT* begin() noexcept { return m_values.get(); }
    VARIANT* end() noexcept { return m_values.get() + m_count; }

private:
    std::unique_ptr<VARIANT[]> m_values;
    std::size_t m_count;
};

} // namespace knobset::platform
