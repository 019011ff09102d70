// The one owning holder every resource kind is built on: a value and the policy that
// says what "empty" is and how the value is closed. Move-only; everything is inline, so
// a holder costs what the hand-written close did.
//
// A policy supplies:
//   using Value = ...;
//   static Value Empty() noexcept;              the value of an empty holder
//   static bool Holds(const Value&) noexcept;   whether a value needs closing
//   static void Close(Value&) noexcept;         closes a value Holds said yes to
#pragma once

#include <utility>

namespace knobset::platform {

template <class Policy>
class UniqueHolder {
public:
    using Value = typename Policy::Value;

    constexpr UniqueHolder() noexcept = default;
    // Takes over value.
    constexpr explicit UniqueHolder(Value value) noexcept : m_value(value) {}
    UniqueHolder(const UniqueHolder&) = delete;
    UniqueHolder& operator=(const UniqueHolder&) = delete;
    UniqueHolder(UniqueHolder&& other) noexcept : m_value(other.Detach()) {}
    UniqueHolder& operator=(UniqueHolder&& other) noexcept {
        Reset(other.Detach());
        return *this;
    }
    ~UniqueHolder() { close(m_value); }

    const Value& Get() const noexcept { return m_value; }
    explicit operator bool() const noexcept { return Policy::Holds(m_value); }

    // For out-parameters: closes what is held and lends the slot.
    Value* Put() noexcept {
        Reset();
        return &m_value;
    }

    // For in-out parameters: the slot itself, nothing closed first.
    Value* Address() noexcept { return &m_value; }

    // Hands the value to the caller, who closes it.
    Value Detach() noexcept { return std::exchange(m_value, Policy::Empty()); }

    // Closes what is held and takes over value.
    void Reset(Value value = Policy::Empty()) noexcept {
        Value old = std::exchange(m_value, value);
        close(old);
    }

private:
    static void close(Value& value) noexcept {
        if (Policy::Holds(value)) {
            Policy::Close(value);
        }
    }

    Value m_value = Policy::Empty();
};

// The policy of the many kinds whose empty value is null; a Closer object closes.
template <class T, class Closer>
struct NullablePolicy {
    using Value = T;
    static constexpr Value Empty() noexcept { return nullptr; }
    static constexpr bool Holds(Value value) noexcept { return value != nullptr; }
    static void Close(Value value) noexcept { Closer{}(value); }
};

} // namespace knobset::platform
