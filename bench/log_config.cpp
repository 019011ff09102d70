// Reading a logging configuration of many filters: one parse, then a walk of the root's
// children and of each filter list's children.
#include "logging/log_sys_info_xml.h"
#include "logging/text_builder.h"
#include "platform/com.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace Jotter;
namespace fs = std::filesystem;

// count filters in one list: each for a subject of its own, or all the same one.
fs::path Configuration(int count, bool distinct) {
    const fs::path file =
        fs::temp_directory_path() / ("jotter-bench-config-" + std::to_string(getpid()) + "-" +
                                     std::to_string(count) + (distinct ? "-d" : "-s") + ".xml");
    std::ofstream out(file, std::ios::trunc);
    out << "<?xml version=\"1.0\"?>\n<LOGCONFIG>\n<FACTORY name=\"IOutputLogSystemFactory\" "
           "class=\"Jotter::Null::COutputLogSystemFactory\"/>\n<FILTERLIST>\n";
    for (int i = 0; i < count; ++i) {
        const std::string subject = distinct ? "subject" + std::to_string(i) : "Default";
        out << "<FILTER subject=\"" << subject << "\" minLevel=\"0\" maxLevel=\"4\"/>\n";
    }
    out << "</FILTERLIST>\n</LOGCONFIG>\n";
    return file;
}

WideString Wide(const std::string& text) {
    TextBuilder wide;
    wide << text;
    return wide.TakeText();
}

void ReadFilters(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool distinct = state.range(1) != 0;
    const fs::path file = Configuration(count, distinct);
    const WideString name = Wide(file.string());
    for (auto _ : state) {
        CReferencePtr<ILogSysInfo> configuration(new CLogSysInfoFromXML(name.c_str()));
        CReferencePtr<ILogFilter> filter(configuration->GetFilter());
        if (filter->HasEntries() != S_OK) {
            state.SkipWithError("the filters were not read");
            break;
        }
        benchmark::DoNotOptimize(filter.get());
    }
    state.SetItemsProcessed(state.iterations() * count);
    fs::remove(file);
}

} // namespace

BENCHMARK(ReadFilters)
    ->ArgNames({"filters", "distinct"})
    ->ArgsProduct({{1000, 10000, 40000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CoUninitialize();
    return 0;
}
