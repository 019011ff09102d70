// VariantChangeType and the collections' get_Item with VARIANTs built from the input:
// any tag (flags included), any payload, and the pointers a well-behaved caller could
// pass (a BSTR of the input's text, a reference to storage of the right size, a nested
// VARIANT, an object or null). Every conversion to every type is tried, in place too.
#include "TrnKnobsetParams.h"
#include "TrnKnobsetSections.h"
#include "comclass/com_object.h"
#include "comclass/creator.h"
#include "knobset/host/holders.h"
#include "knobset_module.h"
#include "platform/unique_bstr.h"
#include "platform/unique_variant.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

using knobset::Ref;
using knobset::platform::UniqueBstr;
using knobset::platform::UniqueVariant;

namespace {

// The input read front to back; bytes past its end read as zero.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    void fill(void* target, std::size_t count) {
        auto* bytes = static_cast<std::uint8_t*>(target);
        for (std::size_t i = 0; i < count; ++i) {
            bytes[i] = byte();
        }
    }
    std::size_t remaining() const { return size_ - at_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

IUnknown* test_object() {
    static const knobset::platform::ComPtr<comclass::ComObject<CTrnKnobsetParams>> object = [] {
        knobset::platform::ComPtr<comclass::ComObject<CTrnKnobsetParams>> made;
        if (FAILED(comclass::MakeComObject(made))) {
            std::abort();
        }
        return made;
    }();
    return static_cast<ITrnKnobsetParams*>(object.Get());
}

// A VARIANT and whatever it points to, owned here: the VARIANT itself only borrows,
// so it is never cleared.
class BuiltVariant {
public:
    BuiltVariant(Reader& input, int depth) {
        VariantInit(&value_);
        const VARTYPE type = input.word();
        const std::uint8_t choice = input.byte();
        input.fill(&value_, sizeof value_);
        input.fill(storage_.data(), storage_.size());
        const VARTYPE base = type & VT_TYPEMASK;
        const bool holds_pointer = base == VT_BSTR || base == VT_DISPATCH || base == VT_UNKNOWN;
        void* pointer = nullptr;
        if (base == VT_BSTR) {
            const std::size_t length = std::min<std::size_t>(input.byte(), input.remaining() / 2);
            text_.Reset(SysAllocStringLen(nullptr, static_cast<UINT>(length)));
            input.fill(text_.Get(), length * sizeof(OLECHAR));
            pointer = (choice & 1) ? nullptr : text_.Get();
        } else if (base == VT_DISPATCH || base == VT_UNKNOWN) {
            pointer = (choice & 1) ? nullptr : test_object();
        } else if (base == VT_VARIANT && depth < 2) {
            inner_ = std::make_unique<BuiltVariant>(input, depth + 1);
        }
        if ((type & VT_BYREF) != 0) {
            if (holds_pointer) {
                std::memcpy(storage_.data(), &pointer, sizeof pointer);
            }
            // A reference to a VARIANT is null past the nesting depth: the storage is
            // smaller than one.
            const bool refersToStorage = base != VT_VARIANT && (choice & 2) == 0;
            value_.byref = inner_            ? static_cast<void*>(&inner_->value_)
                           : refersToStorage ? storage_.data()
                                             : nullptr;
        } else if ((type & (VT_ARRAY | VT_VECTOR)) != 0 || base == VT_RECORD) {
            value_.llVal = 0;
            value_.pvRecord = nullptr;
            value_.pRecInfo = nullptr;
        } else if (holds_pointer) {
            value_.byref = pointer;
        }
        value_.vt = type;
    }
    BuiltVariant(const BuiltVariant&) = delete;
    BuiltVariant& operator=(const BuiltVariant&) = delete;

    VARIANT* get() { return &value_; }

private:
    VARIANT value_;
    alignas(16) std::array<std::uint8_t, 16> storage_{};
    UniqueBstr text_;
    std::unique_ptr<BuiltVariant> inner_;
};

constexpr std::array<VARTYPE, 24> kTargets{
    VT_EMPTY, VT_NULL,     VT_I2,    VT_I4,   VT_R4,      VT_R8,      VT_CY,      VT_DATE,
    VT_BSTR,  VT_DISPATCH, VT_ERROR, VT_BOOL, VT_VARIANT, VT_UNKNOWN, VT_DECIMAL, VT_I1,
    VT_UI1,   VT_UI2,      VT_UI4,   VT_I8,   VT_UI8,     VT_INT,     VT_UINT,    VT_RECORD};

void expect(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The bytes an integer type uses; 0 for the other types.
std::size_t integer_width(VARTYPE type) {
    switch (type) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
        return 4;
    case VT_I8:
    case VT_UI8:
        return 8;
    default:
        return 0;
    }
}

// An integer's text reads back as the same integer.
void expect_text_round_trip(VARIANT* integer, std::size_t width) {
    UniqueVariant text;
    if (FAILED(VariantChangeType(text.Address(), integer, 0, VT_BSTR))) {
        return;
    }
    UniqueVariant back;
    expect(SUCCEEDED(VariantChangeType(back.Address(), text.Address(), 0, integer->vt)));
    expect(back->vt == integer->vt && std::memcmp(&back->llVal, &integer->llVal, width) == 0);
}

void convert_everywhere(VARIANT* source, USHORT flags, VARTYPE extra) {
    std::array<VARTYPE, kTargets.size() + 1> targets{};
    std::copy(kTargets.begin(), kTargets.end(), targets.begin());
    targets.back() = extra;
    for (const VARTYPE type : targets) {
        UniqueVariant result;
        const HRESULT converted = VariantChangeType(result.Address(), source, flags, type);
        if (SUCCEEDED(converted) && type != VT_VARIANT) {
            expect(result->vt == type);
            if (const std::size_t width = integer_width(type); width != 0) {
                expect_text_round_trip(result.Address(), width);
            }
        }
        // In place, on an owned copy.
        UniqueVariant copy;
        if (SUCCEEDED(VariantCopy(copy.Address(), source))) {
            VariantChangeType(copy.Address(), copy.Address(), flags, type);
        }
    }
}

template <class Collection, class Item>
void look_up(Collection* collection, VARIANT* index) {
    Ref<Item> item;
    const HRESULT found = collection->get_Item(*index, item.put());
    expect(SUCCEEDED(found) == static_cast<bool>(item));
}

} // namespace

// The objects need the server's module, as in the library: naming it here links it in.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return KnobsetModule().GetLockCount() >= 0 ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Sections = comclass::ComObject<CTrnKnobsetSections>;
    using Params = comclass::ComObject<CTrnKnobsetParams>;
    static const auto collections = [] {
        knobset::platform::ComPtr<Params> params;
        knobset::platform::ComPtr<Sections> sections;
        if (FAILED(comclass::MakeComObject(params)) || FAILED(comclass::MakeComObject(sections))) {
            std::abort();
        }
        for (const OLECHAR* name : {OLESTR("0"), OLESTR("1"), OLESTR("Mix"), OLESTR("&H2")}) {
            params->AddParam(name, name);
            sections->AddSection(name, params.Get());
        }
        return std::make_pair(sections, params);
    }();
    Reader input(data, size);
    const USHORT flags = input.word();
    const VARTYPE extra = input.word();
    BuiltVariant source(input, 0);
    convert_everywhere(source.get(), flags, extra);
    look_up<Sections, ITrnKnobsetSection>(collections.first.Get(), source.get());
    look_up<Params, ITrnKnobsetParam>(collections.second.Get(), source.get());
    return 0;
}
