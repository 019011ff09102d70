/*
 * Calls the methods of a configuration and writes down what each one did, so that two runs can be
 * compared as text. The walk goes from the configuration to its sections, their params and each
 * param, reading collections by position, by name or key and through the enumerator. Calls pass
 * through result, which adds a line to one shared stream, so the order of calls is part of the
 * output. Error information belongs to the thread and is read straight after the failing call,
 * before another call can replace it.
 */
#include "walk.h"

#include "knobset/host/holders.h"
#include "knobset/host/text.h"

#include <sstream>

namespace knobset::test {
namespace {

class Walker {
public:
    explicit Walker(bool nullOutPointers) : nullOutPointers_(nullOutPointers) {}

    std::string text() const { return out_.str(); }

    // A call's result, and on failure the error information it left.
    void result(const char* method, HRESULT result) {
        // The cast to unsigned gives the usual eight digits for failures: E_FAIL appears as
        // 0x80004005, S_FALSE as 0x1. The stream is put back to decimal for whatever follows.
        out_ << method << " -> 0x" << std::hex << static_cast<std::uint32_t>(result) << std::dec;
        if (FAILED(result)) {
            Ref<IErrorInfo> info;
            // GetErrorInfo hands over the thread's error object and clears it, so one failure's
            // information is not reported again for the next. Without an object it returns S_FALSE
            // and the brackets are left out.
            if (GetErrorInfo(0, info.put()) == S_OK && info) {
                Bstr description;
                Bstr source;
                info->GetDescription(description.put());
                info->GetSource(source.put());
                out_ << " [" << to_utf8(description.view()) << " | " << to_utf8(source.view())
                     << "]";
            }
        }
        out_ << '\n';
    }
    void line(const std::string& text) { out_ << "  " << text << '\n'; }
    template <class Call>
    void null_out(const char* method, Call call) {
        // The call comes in as a callable so that it is not made at all when null pointers are
        // switched off.
        if (nullOutPointers_) {
            result(method, call());
        }
    }

    template <class Collection, class Item>
    void item_by(Collection* collection, const char* method, Variant&& index, Ref<Item>& item) {
        // Drops information left by an earlier call; otherwise a lookup that fails without setting
        // its own would be shown with somebody else's.
        SetErrorInfo(0, nullptr);
        // Its own address serves as a value that is not null and is not dereferenced. After a
        // success the reference returned in raw passes to item without a further AddRef; after a
        // failure item stays as the caller passed it, which callers test.
        Item* raw = reinterpret_cast<Item*>(&raw); // a failure must clear it
        const HRESULT got = collection->get_Item(index.get(), &raw);
        result(method, got);
        if (FAILED(got)) {
            line(raw == nullptr ? "out: null" : "out: not cleared");
            return;
        }
        *item.put() = raw;
    }

    // The enumerator: every element, Skip past the end, Reset, Clone.
    template <class Collection, class Item, class Describe>
    void enumerate(Collection* collection, Describe describe) {
        Ref<IUnknown> unknown;
        result("get__NewEnum", collection->get__NewEnum(unknown.put()));
        Ref<IEnumVARIANT> items;
        result("QueryInterface(IEnumVARIANT)",
               unknown ? unknown->QueryInterface(IID_IEnumVARIANT, items.put_void()) : E_POINTER);
        if (!items) {
            return;
        }
        for (;;) {
            Variant element;
            ULONG fetched = 0;
            const HRESULT next = items->Next(1, element.put(), &fetched);
            result("Next(1)", next);
            // The end of the sequence, S_FALSE, and a real failure both stop the loop, and the
            // result line above tells them apart.
            if (next != S_OK) {
                line("fetched " + std::to_string(fetched));
                break;
            }
            line("vt " + std::to_string(element.get().vt));
            Ref<Item> item;
            // punkVal is meaningful only when vt says VT_UNKNOWN, so the type is checked before
            // the pointer is touched.
            if (element.get().vt == VT_UNKNOWN && element.get().punkVal) {
                element.get().punkVal->QueryInterface(uuidof<Item>(), item.put_void());
            }
            line(item ? describe(item.get()) : "element is no item");
        }
        result("Reset", items->Reset());
        // Moves off the start so that the clone shows whether it took over the position. With two
        // elements, a clone that did so has one left: Clone.Next(3) gives S_FALSE and fetched 1.
        result("Skip(1)", items->Skip(1));
        Ref<IEnumVARIANT> clone;
        result("Clone", items->Clone(clone.put()));
        if (clone) {
            VARIANT several[3];
            // Slots that Next does not fill must still be valid to print and clear; after
            // VariantInit they read as vt 0.
            for (VARIANT& each : several) {
                VariantInit(&each);
            }
            ULONG fetched = 0;
            result("Clone.Next(3)", clone->Next(3, several, &fetched));
            line("fetched " + std::to_string(fetched));
            for (VARIANT& each : several) {
                line("vt " + std::to_string(each.vt));
                VariantClear(&each);
            }
        }
        result("Skip(1000)", items->Skip(1000));
        if (nullOutPointers_) {
            // The enumerator contract allows a missing count only when one element is asked for,
            // so both calls step outside it and their codes are recorded.
            result("Next(0)", items->Next(0, nullptr, nullptr));
            VARIANT two[2];
            result("Next(2, no count)", items->Next(2, two, nullptr));
        }
    }

    void param(ITrnKnobsetParam* param) {
        Bstr key;
        Bstr value;
        result("get_Key", param->get_Key(key.put()));
        result("get_Value", param->get_Value(value.put()));
        line(to_utf8(key.view()) + " = " + to_utf8(value.view()));
        null_out("get_Key(null)", [&] { return param->get_Key(nullptr); });
    }

    void params(ITrnKnobsetParams* params) {
        // If get_Count fails and leaves this alone, 0 <= -1 is false and the loop below makes no
        // pass.
        LONG count = -1;
        result("Params.get_Count", params->get_Count(&count));
        line("count " + std::to_string(count));
        null_out("Params.get_Count(null)", [&] { return params->get_Count(nullptr); });
        // Runs one position past the end on purpose: a count of 3 tries 0 to 3, and the result for
        // 3 records how an index out of range is refused.
        for (LONG i = 0; i <= count; ++i) {
            Ref<ITrnKnobsetParam> item;
            item_by(params, "Params.get_Item(position)", Variant(i), item);
            if (!item) {
                continue;
            }
            param(item.get());
            Bstr key;
            item->get_Key(key.put());
            Ref<ITrnKnobsetParam> byKey;
            // Looks up the key just read and prints the param found. Where a key occurs twice, the
            // text thus shows which of the two the lookup prefers.
            item_by(params, "Params.get_Item(key)", Variant(Bstr(key.view())), byKey);
            if (byKey) {
                param(byKey.get());
            }
        }
        Ref<ITrnKnobsetParam> none;
        // LONG{-1} makes the index a LONG like the positions in the loop, so it is the value that
        // is tested and not another variant type.
        item_by(params, "Params.get_Item(-1)", Variant(LONG{-1}), none);
        item_by(params, "Params.get_Item(no such key)", Variant(Bstr(OLESTR("no such key"))), none);
        item_by(params, "Params.get_Item(empty)", Variant(), none);
        // The item type appears in no argument that it could be deduced from, so both interface
        // types are spelled out.
        enumerate<ITrnKnobsetParams, ITrnKnobsetParam>(params, [](ITrnKnobsetParam* item) {
            Bstr key;
            item->get_Key(key.put());
            return to_utf8(key.view());
        });
    }

    void section(ITrnKnobsetSection* section) {
        Bstr name;
        result("get_Name", section->get_Name(name.put()));
        line(to_utf8(name.view()));
        null_out("get_Name(null)", [&] { return section->get_Name(nullptr); });
        Ref<ITrnKnobsetParams> items;
        result("get_Params", section->get_Params(items.put()));
        if (items) {
            params(items.get());
        }
    }

    void sections(ITrnKnobsetSections* sections) {
        LONG count = -1;
        result("Sections.get_Count", sections->get_Count(&count));
        line("count " + std::to_string(count));
        for (LONG i = 0; i <= count; ++i) {
            Ref<ITrnKnobsetSection> item;
            item_by(sections, "Sections.get_Item(position)", Variant(i), item);
            if (!item) {
                continue;
            }
            section(item.get());
            Bstr name;
            item->get_Name(name.put());
            Ref<ITrnKnobsetSection> byName;
            // For a section found by name just the name is printed again; its params were already
            // walked through the position.
            item_by(sections, "Sections.get_Item(name)", Variant(Bstr(name.view())), byName);
            if (byName) {
                Bstr again;
                byName->get_Name(again.put());
                line("by name: " + to_utf8(again.view()));
            }
        }
        Ref<ITrnKnobsetSection> none;
        item_by(sections, "Sections.get_Item(no such name)", Variant(Bstr(OLESTR("nope"))), none);
        enumerate<ITrnKnobsetSections, ITrnKnobsetSection>(sections, [](ITrnKnobsetSection* item) {
            Bstr name;
            item->get_Name(name.put());
            return to_utf8(name.view());
        });
    }

    void configuration(ITrnKnobset* configuration) {
        Ref<IUnknown> identity;
        Ref<IUnknown> again;
        result("QueryInterface(IUnknown)",
               configuration->QueryInterface(IID_IUnknown, identity.put_void()));
        configuration->QueryInterface(IID_IUnknown, again.put_void());
        line(identity.get() == again.get() ? "one identity" : "two identities");
        // Held as IUnknown because the text records only whether a pointer came back.
        Ref<IUnknown> dispatch;
        result("QueryInterface(IDispatch)",
               configuration->QueryInterface(IID_IDispatch, dispatch.put_void()));
        line(dispatch ? "out: set" : "out: null");
        Ref<ITrnKnobset_i> loader;
        result("QueryInterface(ITrnKnobset_i)",
               configuration->QueryInterface(IID_ITrnKnobset_i, loader.put_void()));
        if (loader) {
            // Comes before the sections are read, so if the call with null disturbed a
            // configuration already loaded, the rest of the text would show it.
            result("Initialize(null)", loader->Initialize(nullptr));
        }
        Ref<ITrnKnobsetSections> items;
        result("get_Sections", configuration->get_Sections(items.put()));
        null_out("get_Sections(null)", [&] { return configuration->get_Sections(nullptr); });
        if (items) {
            sections(items.get());
        }
    }

private:
    bool nullOutPointers_;
    std::ostringstream out_;
};

} // namespace

std::string walk(ITrnKnobset* configuration, bool nullOutPointers) {
    Walker walker(nullOutPointers);
    walker.configuration(configuration);
    return walker.text();
}

} // namespace knobset::test
