// Loading a plugin configuration: the DOM parse, Initialize, a full read through the
// interfaces, and lookups by name and position; against pugixml's bare parse of the same
// text and two baselines that parse it with pugixml and with libxml2 and copy every
// name, key and value into UTF-16 strings. Ends with the ratios the targets are set in.
#include "TrnKnobset.h"
#include "TrnKnobsetParams.h"
#include "comclass/creator.h"
#include "configuration_fixture.h"
#include "key_hash.h"
#include "knobset/host.h"
#include "knobset_module.h"
#include "platform/com.h"
#include "platform/com_ptr.h"
#include "platform/msxml.h"
#include "platform/unique_bstr.h"
#include "platform/unique_variant.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <malloc.h>
#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bench::kPluginNamespace;
using bench::Position;
using knobset::platform::ComPtr;
using Wide = std::basic_string<OLECHAR>;

struct Shape {
    int sections;
    int params;
};

// The loader is handed the document element, above the plugin:config.
std::string Generate(Shape shape) {
    return bench::GeneratedConfiguration(shape.sections, shape.params,
                                         bench::ConfigPlacement::inside_plugin);
}

Shape ShapeOf(const benchmark::State& state) {
    return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
}

// ASCII and two-byte UTF-8 are all the generated text holds; the rest is kept simple.
void AppendUtf16(Wide& out, const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80 || i + 1 >= length) {
            out.push_back(static_cast<OLECHAR>(byte));
        } else {
            out.push_back(static_cast<OLECHAR>(((byte & 0x1F) << 6) | (text[++i] & 0x3F)));
        }
    }
}
Wide Utf16(const char* text) {
    Wide out;
    AppendUtf16(out, text, std::strlen(text));
    return out;
}

using Bstr = knobset::platform::UniqueBstr;

Bstr MakeBstr(const Wide& text) {
    return Bstr(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
}

const knobset::Apartment g_apartment;

ComPtr<IXMLDOMDocument2> NewDocument() {
    ComPtr<IXMLDOMDocument2> document;
    CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, uuidof<IXMLDOMDocument2>(),
                     document.PutVoid());
    const Bstr property = MakeBstr(Utf16("SelectionNamespaces"));
    knobset::platform::UniqueVariant value;
    value->vt = VT_BSTR;
    value->bstrVal = SysAllocString(Utf16("xmlns:plugin='urn:knobset:plugin'").c_str());
    document->setProperty(property.Get(), *value.Address());
    return document;
}

ComPtr<IXMLDOMNode> Parse(const Bstr& text) {
    const ComPtr<IXMLDOMDocument2> document = NewDocument();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document->loadXML(text.Get(), &loaded);
    ComPtr<IXMLDOMElement> root;
    document->get_documentElement(root.Put());
    ComPtr<IXMLDOMNode> node;
    root->QueryInterface(uuidof<IXMLDOMNode>(), node.PutVoid());
    return node;
}

ComPtr<ITrnKnobset> Load(IXMLDOMNode* root) {
    ComPtr<ITrnKnobset> knobset;
    comclass::InstanceCreator<CTrnKnobset>::CreateInstance(nullptr, uuidof<ITrnKnobset>(),
                                                           knobset.PutVoid());
    ComPtr<ITrnKnobset_i> loader;
    knobset.As(loader);
    if (loader->Initialize(root) != S_OK) {
        std::abort();
    }
    return knobset;
}

template <class Object, class Getter>
void ReadText(Object* object, Getter getter) {
    Bstr text;
    (object->*getter)(text.Put());
    benchmark::DoNotOptimize(text.Get());
}

void ReadEverything(ITrnKnobset* knobset) {
    bench::ReadEverything(
        knobset,
        [](ITrnKnobsetSection* section) { ReadText(section, &ITrnKnobsetSection::get_Name); },
        [](ITrnKnobsetParam* param) {
            ReadText(param, &ITrnKnobsetParam::get_Key);
            ReadText(param, &ITrnKnobsetParam::get_Value);
        });
}

void SetItems(benchmark::State& state) {
    const Shape shape = ShapeOf(state);
    state.SetItemsProcessed(state.iterations() * shape.sections * shape.params);
}

void DomParse(benchmark::State& state) {
    const Bstr text = MakeBstr(Utf16(Generate(ShapeOf(state)).c_str()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Parse(text));
    }
    SetItems(state);
}

void Initialize(benchmark::State& state) {
    const Bstr text = MakeBstr(Utf16(Generate(ShapeOf(state)).c_str()));
    const ComPtr<IXMLDOMNode> root = Parse(text);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Load(root.Get()));
    }
    SetItems(state);
}

// The DOM's share of Initialize: the calls the loader makes, with nothing built from
// their answers (what Initialize costs beyond this is the object model's).
struct Patterns {
    Bstr config = MakeBstr(Utf16("plugin:config"));
    Bstr section = MakeBstr(Utf16("plugin:section"));
    Bstr param = MakeBstr(Utf16("plugin:param"));
    Bstr name = MakeBstr(Utf16("name"));
    Bstr key = MakeBstr(Utf16("key"));
};

template <class Visit>
void ForEachSelected(IXMLDOMNode* node, const Bstr& pattern, Visit&& visit) {
    ComPtr<IXMLDOMNodeList> list;
    node->selectNodes(pattern.Get(), list.Put());
    LONG length = 0;
    list->get_length(&length);
    for (LONG i = 0; i < length; ++i, list->get_length(&length)) {
        ComPtr<IXMLDOMNode> item;
        list->get_item(i, item.Put());
        visit(item.Get());
    }
}

void ReadNodeText(IXMLDOMNode* node) {
    ReadText(node, &IXMLDOMNode::get_text);
}

void ReadAttributeText(IXMLDOMNode* element, const Bstr& name) {
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    element->get_attributes(attributes.Put());
    ComPtr<IXMLDOMNode> attribute;
    attributes->getNamedItem(name.Get(), attribute.Put());
    ReadNodeText(attribute.Get());
}

void InitializeDomCalls(benchmark::State& state) {
    const Bstr text = MakeBstr(Utf16(Generate(ShapeOf(state)).c_str()));
    const ComPtr<IXMLDOMNode> root = Parse(text);
    const Patterns patterns;
    for (auto _ : state) {
        ForEachSelected(root.Get(), patterns.config, [&](IXMLDOMNode* config) {
            ForEachSelected(config, patterns.section, [&](IXMLDOMNode* section) {
                ReadAttributeText(section, patterns.name);
                ForEachSelected(section, patterns.param, [&](IXMLDOMNode* param) {
                    ReadAttributeText(param, patterns.key);
                    ReadNodeText(param);
                });
            });
        });
    }
    SetItems(state);
}

// The floor under InitializeDomCalls: only the work its interfaces oblige a DOM to do
// for the same calls. Each call that answers an object hands out a new heap object
// (plain new/delete: the cheapest general allocator) with an atomic count of its own
// and one atomic hold on the tree that keeps its document alive; each text answers a
// new BSTR, filled from the tree's UTF-8. A list holds its nodes; nothing is looked up
// or walked.
struct HandedOut {
    std::atomic<ULONG> references{1};
    std::atomic<ULONG>* tree;
    const void* node;

    HandedOut(std::atomic<ULONG>& holds, const void* held) : tree(&holds), node(held) {
        tree->fetch_add(1, std::memory_order_relaxed);
    }
};

void Release(HandedOut* object) {
    if (object->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        object->tree->fetch_sub(1, std::memory_order_acq_rel);
        delete object;
    }
}

HandedOut* HandOut(std::atomic<ULONG>& tree, const void* node) {
    auto* object = new HandedOut(tree, node);
    benchmark::DoNotOptimize(object);
    return object;
}

void AnswerText(const std::string& text) {
    Bstr answer(SysAllocStringLen(nullptr, static_cast<UINT>(text.size())));
    std::copy(text.begin(), text.end(), answer.Get());
    benchmark::DoNotOptimize(answer.Get());
}

void DomCallsFloor(benchmark::State& state) {
    const Shape shape = ShapeOf(state);
    std::vector<std::string> names, keys, values;
    for (int s = 0; s < shape.sections; ++s) {
        names.push_back("section" + std::to_string(s));
        for (int p = 0; p < shape.params; ++p) {
            keys.push_back(bench::GeneratedKey(p));
            values.push_back(bench::GeneratedValue(s, p));
        }
    }
    std::atomic<ULONG> tree{0};
    for (auto _ : state) {
        std::size_t param = 0;
        HandedOut* sections = HandOut(tree, &names);
        std::vector<const void*> section_nodes(names.size(), &names);
        for (const std::string& name : names) {
            HandedOut* section = HandOut(tree, &name);
            HandedOut* map = HandOut(tree, section->node);
            HandedOut* attribute = HandOut(tree, &name);
            AnswerText(name);
            Release(attribute);
            Release(map);
            HandedOut* params = HandOut(tree, &name);
            std::vector<const void*> param_nodes(shape.params, &name);
            for (int p = 0; p < shape.params; ++p, ++param) {
                HandedOut* element = HandOut(tree, param_nodes[p]);
                HandedOut* key_map = HandOut(tree, element->node);
                HandedOut* key = HandOut(tree, &keys[param]);
                AnswerText(keys[param]);
                Release(key);
                Release(key_map);
                AnswerText(values[param]);
                Release(element);
            }
            Release(params);
            Release(section);
        }
        benchmark::DoNotOptimize(section_nodes.data());
        Release(sections);
    }
    SetItems(state);
}

// The object model's share of Initialize, without the DOM: the sections and params
// built from texts already read, as the loader builds them, and released again.
void BuildModel(benchmark::State& state) {
    const Shape shape = ShapeOf(state);
    std::vector<Wide> names;
    std::vector<Wide> keys;
    std::vector<Wide> values;
    for (int s = 0; s < shape.sections; ++s) {
        names.push_back(Utf16(("section" + std::to_string(s)).c_str()));
        for (int p = 0; p < shape.params; ++p) {
            values.push_back(Utf16(bench::GeneratedValue(s, p).c_str()));
        }
    }
    for (int p = 0; p < shape.params; ++p) {
        keys.push_back(Utf16(bench::GeneratedKey(p).c_str()));
    }
    for (auto _ : state) {
        ComPtr<comclass::ComObject<CTrnKnobsetSections>> sections;
        comclass::MakeComObject(sections);
        sections->Reserve(names.size());
        auto value = values.begin();
        for (const Wide& name : names) {
            ComPtr<comclass::ComObject<CTrnKnobsetParams>> params;
            comclass::MakeComObject(params);
            params->Reserve(keys.size());
            for (const Wide& key : keys) {
                params->AddParam(key, *value++);
            }
            sections->AddSection(name, params.Get());
        }
        benchmark::DoNotOptimize(sections.Get());
    }
    SetItems(state);
}

void FullRead(benchmark::State& state) {
    const Bstr text = MakeBstr(Utf16(Generate(ShapeOf(state)).c_str()));
    const ComPtr<ITrnKnobset> knobset = Load(Parse(text).Get());
    for (auto _ : state) {
        ReadEverything(knobset.Get());
    }
    SetItems(state);
}

void ParseInitializeRead(benchmark::State& state) {
    const Bstr text = MakeBstr(Utf16(Generate(ShapeOf(state)).c_str()));
    for (auto _ : state) {
        ReadEverything(Load(Parse(text).Get()).Get());
    }
    SetItems(state);
}

// Heap bytes that Initialize keeps per param, beyond the UTF-16 of its key and value.
void MemoryPerParam(benchmark::State& state) {
    const Shape shape = ShapeOf(state);
    const Bstr text = MakeBstr(Utf16(Generate(shape).c_str()));
    const ComPtr<IXMLDOMNode> root = Parse(text);
    double text_bytes = 0;
    for (int s = 0; s < shape.sections; ++s) {
        for (int p = 0; p < shape.params; ++p) {
            text_bytes += 2.0 * static_cast<double>(bench::GeneratedKey(p).size() +
                                                    bench::GeneratedValue(s, p).size());
        }
    }
    double beyond = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const std::size_t before = mallinfo2().uordblks;
        ComPtr<ITrnKnobset> knobset = Load(root.Get());
        const std::size_t after = mallinfo2().uordblks;
        beyond = (static_cast<double>(after - before) - text_bytes) /
                 (static_cast<double>(shape.sections) * shape.params);
        knobset.Reset();
    }
    state.counters["bytes_per_param"] = beyond;
}

// A params collection of 10,000 items, filled directly.
ComPtr<comclass::ComObject<CTrnKnobsetParams>> TenThousandParams(std::vector<Wide>& keys) {
    ComPtr<comclass::ComObject<CTrnKnobsetParams>> params;
    comclass::MakeComObject(params);
    for (int i = 0; i < 10000; ++i) {
        keys.push_back(Utf16(("key" + std::to_string(i)).c_str()));
        params->AddParam(keys.back(), OLESTR("value"));
    }
    return params;
}

std::vector<Bstr> BstrsOf(const std::vector<Wide>& texts) {
    std::vector<Bstr> copies;
    for (const Wide& text : texts) {
        copies.push_back(MakeBstr(text));
    }
    return copies;
}

void GetItemByName(benchmark::State& state) {
    std::vector<Wide> keys;
    const auto params = TenThousandParams(keys);
    const std::vector<Bstr> names = BstrsOf(keys);
    std::size_t next = 0;
    for (auto _ : state) {
        VARIANT index;
        index.vt = VT_BSTR;
        index.bstrVal = names[next].Get();
        next = (next + 7919) % names.size();
        ComPtr<ITrnKnobsetParam> param;
        params->get_Item(index, param.Put());
        benchmark::DoNotOptimize(param.Get());
    }
}

// The floors' index: the items themselves, each at its home slot or the first free one
// after it. At this load nearly every lookup is one probe and one key comparison.
class FloorTable {
public:
    void Add(CTrnKnobsetParam* item) {
        std::size_t slot = SlotOf(knobset::model::HashOf(item->LookupKey()));
        while (slots_[slot]) {
            slot = (slot + 1) & (slots_.size() - 1);
        }
        slots_[slot] = item;
    }
    CTrnKnobsetParam* Find(const knobset::model::MeasuredKey& key) const {
        std::size_t slot = SlotOf(key.hash);
        while (slots_[slot]->LookupKey() != key.text) {
            slot = (slot + 1) & (slots_.size() - 1);
        }
        return slots_[slot];
    }

private:
    static constexpr int kSlotBits = 15;
    static std::size_t SlotOf(std::uint64_t hash) {
        return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits));
    }
    std::vector<CTrnKnobsetParam*> slots_ =
        std::vector<CTrnKnobsetParam*>(std::size_t{1} << kSlotBits);
};

// What a lookup by name cannot avoid: read the caller's text while hashing it, probe,
// compare one key, and hand out a reference. No error boundary, no other index kinds.
[[gnu::always_inline]] inline void FloorHandOut(const FloorTable& table, BSTR text,
                                                ITrnKnobsetParam** result) {
    CTrnKnobsetParam* item = table.Find(knobset::model::MeasureAndHash(text));
    item->AddRef();
    *result = item;
}

// As get_Item's signature has it.
void FloorLookup(const FloorTable& table, VARIANT index, ITrnKnobsetParam** result) {
    FloorHandOut(table, index.bstrVal, result);
}

// The GetItemByName setup, with the floors' index over the same items.
struct FloorFixture {
    std::vector<Wide> keys;
    ComPtr<comclass::ComObject<CTrnKnobsetParams>> params = TenThousandParams(keys);
    std::vector<Bstr> names = BstrsOf(keys);
    FloorTable table;

    FloorFixture() {
        for (LONG i = 0; i < static_cast<LONG>(keys.size()); ++i) {
            ComPtr<ITrnKnobsetParam> item;
            params->get_Item(Position(i), item.Put());
            table.Add(static_cast<CTrnKnobsetParam*>(item.Get())); // the collection keeps it
        }
    }
};

// The floor of GetItemByName: the same texts in the same order, each lookup called as a
// host calls get_Item, through a pointer the compiler cannot see through and with the
// index VARIANT passed on the stack, so no lookup starts before the last one is done.
void GetItemByNameFloor(benchmark::State& state) {
    const FloorFixture fixture;
    auto* lookup = &FloorLookup;
    benchmark::DoNotOptimize(lookup);
    std::size_t next = 0;
    for (auto _ : state) {
        VARIANT index;
        index.vt = VT_BSTR;
        index.bstrVal = fixture.names[next].Get();
        next = (next + 7919) % fixture.names.size();
        ComPtr<ITrnKnobsetParam> param;
        lookup(fixture.table, index, param.Put());
        benchmark::DoNotOptimize(param.Get());
    }
}

// The same work inlined into the loop, the text taken straight from the caller's array:
// with no index VARIANT in memory between one lookup and the next, the processor reads
// the next text while this lookup still waits for memory. Its distance from
// GetItemByNameFloor is what the call's shape costs, not the lookup.
void GetItemByNameFloorInlined(benchmark::State& state) {
    const FloorFixture fixture;
    std::size_t next = 0;
    for (auto _ : state) {
        const BSTR text = fixture.names[next].Get();
        next = (next + 7919) % fixture.names.size();
        ComPtr<ITrnKnobsetParam> param;
        FloorHandOut(fixture.table, text, param.Put());
        benchmark::DoNotOptimize(param.Get());
    }
}

void GetItemByPosition(benchmark::State& state) {
    std::vector<Wide> keys;
    const auto params = TenThousandParams(keys);
    LONG next = 0;
    for (auto _ : state) {
        next = (next + 7919) % 10000;
        ComPtr<ITrnKnobsetParam> param;
        params->get_Item(Position(next), param.Put());
        benchmark::DoNotOptimize(param.Get());
    }
}

// The baselines keep what they copy, as the object model does.
struct Copied {
    std::vector<Wide> texts;
};

void PugixmlBaseline(benchmark::State& state) {
    const std::string xml = Generate(ShapeOf(state));
    for (auto _ : state) {
        pugi::xml_document document;
        document.load_buffer(xml.data(), xml.size());
        Copied copied;
        const pugi::xml_node config = document.document_element().child("plugin:config");
        for (const pugi::xml_node section : config.children("plugin:section")) {
            copied.texts.push_back(Utf16(section.attribute("name").value()));
            for (const pugi::xml_node param : section.children("plugin:param")) {
                copied.texts.push_back(Utf16(param.attribute("key").value()));
                copied.texts.push_back(Utf16(param.text().get()));
            }
        }
        benchmark::DoNotOptimize(copied);
    }
    SetItems(state);
}

// pugixml's own parse, with its default options, of the UTF-16 text DomParse is given:
// the floor under DomParse.
void PugixmlParse(benchmark::State& state) {
    const Wide text = Utf16(Generate(ShapeOf(state)).c_str());
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(text.data(), text.size() * sizeof(OLECHAR),
                                                      pugi::parse_default,
                                                      pugi::encoding_utf16_le));
    }
    SetItems(state);
}

// The same parse of the text as UTF-8, for comparison: pugixml's fastest case.
void PugixmlParseUtf8(benchmark::State& state) {
    const std::string xml = Generate(ShapeOf(state));
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(xml.data(), xml.size()));
    }
    SetItems(state);
}

bool IsPluginElement(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && node->ns &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), kPluginNamespace) == 0 &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

Wide Utf16Owned(xmlChar* text) {
    Wide copy = text ? Utf16(reinterpret_cast<const char*>(text)) : Wide();
    xmlFree(text);
    return copy;
}

void Libxml2Baseline(benchmark::State& state) {
    const std::string xml = Generate(ShapeOf(state));
    for (auto _ : state) {
        xmlDoc* document = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                         XML_PARSE_NONET);
        Copied copied;
        for (xmlNode* config = xmlDocGetRootElement(document)->children; config;
             config = config->next) {
            if (!IsPluginElement(config, "config")) {
                continue;
            }
            for (xmlNode* section = config->children; section; section = section->next) {
                if (!IsPluginElement(section, "section")) {
                    continue;
                }
                copied.texts.push_back(
                    Utf16Owned(xmlGetProp(section, reinterpret_cast<const xmlChar*>("name"))));
                for (xmlNode* param = section->children; param; param = param->next) {
                    if (IsPluginElement(param, "param")) {
                        copied.texts.push_back(
                            Utf16Owned(xmlGetProp(param, reinterpret_cast<const xmlChar*>("key"))));
                        copied.texts.push_back(Utf16Owned(xmlNodeGetContent(param)));
                    }
                }
            }
        }
        benchmark::DoNotOptimize(copied);
        xmlFreeDoc(document);
    }
    SetItems(state);
}

// The ratios are of medians, so every benchmark runs several times.
void Repeated(benchmark::internal::Benchmark* benchmark) {
    benchmark->Repetitions(5)->ReportAggregatesOnly(true);
}

void Shapes(benchmark::internal::Benchmark* benchmark) {
    Repeated(benchmark);
    benchmark->Args({10, 10})->Args({100, 100})->Args({1000, 100})->Unit(benchmark::kMillisecond);
}

BENCHMARK(DomParse)->Apply(Shapes);
BENCHMARK(Initialize)->Apply(Shapes);
BENCHMARK(InitializeDomCalls)->Apply(Shapes);
BENCHMARK(DomCallsFloor)->Apply(Shapes);
BENCHMARK(BuildModel)->Apply(Shapes);
BENCHMARK(FullRead)->Apply(Shapes);
BENCHMARK(ParseInitializeRead)->Apply(Shapes);
BENCHMARK(PugixmlParse)->Apply(Shapes);
BENCHMARK(PugixmlParseUtf8)->Apply(Shapes);
BENCHMARK(PugixmlBaseline)->Apply(Shapes);
BENCHMARK(Libxml2Baseline)->Apply(Shapes);
BENCHMARK(MemoryPerParam)
    ->Apply(Repeated)
    ->Args({1000, 100})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(GetItemByName)->Apply(Repeated);
BENCHMARK(GetItemByNameFloor)->Apply(Repeated);
BENCHMARK(GetItemByNameFloorInlined)->Apply(Repeated);
BENCHMARK(GetItemByPosition)->Apply(Repeated);

const std::vector<bench::Ratio> kRatios = {
    {"parse_initialize_read/pugixml_baseline", "ParseInitializeRead/1000/100",
     "PugixmlBaseline/1000/100"},
    {"initialize/dom_parse", "Initialize/1000/100", "DomParse/1000/100"},
    {"initialize_dom_calls/dom_parse", "InitializeDomCalls/1000/100", "DomParse/1000/100"},
    {"dom_calls_floor/dom_parse", "DomCallsFloor/1000/100", "DomParse/1000/100"},
    {"build_model/dom_parse", "BuildModel/1000/100", "DomParse/1000/100"},
    {"dom_parse/pugixml_parse", "DomParse/1000/100", "PugixmlParse/1000/100"},
    {"dom_parse/pugixml_parse_utf8", "DomParse/1000/100", "PugixmlParseUtf8/1000/100"},
    {"bytes_per_param", "MemoryPerParam/1000/100/iterations:1", ""},
    {"get_item_by_name/by_position", "GetItemByName", "GetItemByPosition"},
    {"get_item_by_name_floor/by_position", "GetItemByNameFloor", "GetItemByPosition"},
    {"get_item_by_name_floor_inlined/by_position", "GetItemByNameFloorInlined",
     "GetItemByPosition"},
};

} // namespace

int main(int argc, char** argv) {
    // The module object of the server code linked in counts the objects.
    benchmark::DoNotOptimize(&KnobsetModule());
    return bench::RunAndReport(argc, argv, kRatios);
}
