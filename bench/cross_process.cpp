// Calls from another process. A get_Value round trip through the proxies against a raw
// Unix-socket ping-pong of bytes of the same sizes, and a full read of 1000 sections of
// 100 params out of process against the same read in process. After the runs it prints
// "ratio name = X" lines.
//
// The program is its own other process: with --serve FILE it loads FILE, prints the
// marshalled configuration (after its length) and serves until its input ends; with --echo it
// answers every frame on descriptor 3 with a frame of the reply's size.
#include "Knobset.h"
#include "configuration_fixture.h"
#include "knobset/host.h"
#include "platform/spawn.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using knobset::Ref;

// A get_Value request: length, header, object id, IID, slot. Its reply: length, header,
// delivery result, method result, error-information flag, then the stub's result and a
// BSTR of the nine characters of "value 0.0".
constexpr std::size_t request_size = 4 + 8 + 8 + 16 + 4;
constexpr std::size_t reply_size = 4 + 8 + 4 + 4 + 1 + 4 + 1 + 4 + 2 * 9;

std::string self_path;

std::string generate(int sections, int params) {
    return bench::GeneratedConfiguration(sections, params, bench::ConfigPlacement::document_root);
}

bool read_exactly(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

void write_all(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put <= 0) {
            return;
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
}

// A child of this program, with a pipe to its input and one from its output (and, for
// the echo, one end of a socket pair as descriptor 3).
class Child {
public:
    Child(const std::vector<std::string>& arguments, int socket = -1) {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
            std::abort();
        }
        knobset::platform::SpawnFileActions actions;
        posix_spawn_file_actions_adddup2(actions.Get(), input[0], 0);
        posix_spawn_file_actions_adddup2(actions.Get(), output[1], 1);
        if (socket >= 0) {
            posix_spawn_file_actions_adddup2(actions.Get(), socket, 3);
        }
        std::vector<char*> argv = knobset::platform::ArgumentVector(self_path, arguments);
        if (posix_spawn(&pid_, self_path.c_str(), actions.Get(), nullptr, argv.data(), environ) !=
            0) {
            std::abort();
        }
        ::close(input[0]);
        ::close(output[1]);
        input_ = input[1];
        output_ = output[0];
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        ::close(input_);
        ::close(output_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

    // Bytes the child wrote after their 32-bit length.
    std::vector<char> read_frame() {
        std::uint32_t size = 0;
        std::vector<char> bytes;
        if (read_exactly(output_, &size, sizeof size)) {
            bytes.resize(size);
            read_exactly(output_, bytes.data(), size);
        }
        return bytes;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

// The configuration a child process serves, unmarshalled here.
class RemoteConfiguration {
public:
    explicit RemoteConfiguration(const std::string& file)
        : child_({"--serve", file}), configuration_(unmarshalled(child_.read_frame())) {}
    ITrnKnobset* get() const { return configuration_.get(); }

private:
    static knobset::Configuration unmarshalled(const std::vector<char>& bytes) {
        return knobset::unmarshal(std::string_view(bytes.data(), bytes.size()));
    }

    Child child_;
    knobset::Configuration configuration_;
};

struct Files {
    std::filesystem::path folder;
    std::string small;
    std::string large;
};

Files& files() {
    static Files made = [] {
        Files created;
        char pattern[] = "/tmp/knobset-bench-XXXXXX";
        created.folder = ::mkdtemp(pattern);
        created.small = (created.folder / "small.xml").string();
        created.large = (created.folder / "large.xml").string();
        std::ofstream(created.small) << generate(1, 1);
        std::ofstream(created.large) << generate(1000, 100);
        return created;
    }();
    return made;
}

Ref<ITrnKnobsetParam> first_param(ITrnKnobset* configuration) {
    Ref<ITrnKnobsetSections> sections;
    configuration->get_Sections(sections.put());
    Ref<ITrnKnobsetSection> section;
    knobset::Variant first(LONG{0});
    sections->get_Item(first.get(), section.put());
    Ref<ITrnKnobsetParams> params;
    section->get_Params(params.put());
    Ref<ITrnKnobsetParam> param;
    params->get_Item(first.get(), param.put());
    return param;
}

// The characters of every value.
std::size_t read_everything(ITrnKnobset* configuration) {
    std::size_t characters = 0;
    bench::ReadEverything(
        configuration, [](ITrnKnobsetSection*) {},
        [&](ITrnKnobsetParam* param) {
            knobset::Bstr value;
            param->get_Value(value.put());
            characters += value.view().size();
        });
    return characters;
}

void GetValueThroughProxies(benchmark::State& state) {
    const RemoteConfiguration remote(files().small);
    const Ref<ITrnKnobsetParam> param = first_param(remote.get());
    for (auto _ : state) {
        knobset::Bstr value;
        param->get_Value(value.put());
        benchmark::DoNotOptimize(value.get());
    }
}

void RawSocketPingPong(benchmark::State& state) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        state.SkipWithError("socketpair");
        return;
    }
    {
        const Child echo({"--echo"}, pair[1]);
        ::close(pair[1]);
        std::vector<char> request(request_size);
        const std::uint32_t length = request_size - 4;
        std::memcpy(request.data(), &length, sizeof length);
        std::vector<char> reply(reply_size);
        for (auto _ : state) {
            write_all(pair[0], request.data(), request.size());
            read_exactly(pair[0], reply.data(), reply.size());
        }
        ::close(pair[0]);
    }
}

void FullReadInProcess(benchmark::State& state) {
    const knobset::Configuration configuration = knobset::Configuration::load(files().large);
    for (auto _ : state) {
        benchmark::DoNotOptimize(read_everything(configuration.get()));
    }
    state.SetItemsProcessed(state.iterations() * 1000 * 100);
}

void FullReadOutOfProcess(benchmark::State& state) {
    const RemoteConfiguration remote(files().large);
    for (auto _ : state) {
        benchmark::DoNotOptimize(read_everything(remote.get()));
    }
    state.SetItemsProcessed(state.iterations() * 1000 * 100);
}

// Keeps each run's time per iteration, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void print_ratio(const char* name, const std::string& over, const std::string& under) {
        const auto top = times_.find(over);
        const auto bottom = times_.find(under);
        if (top != times_.end() && bottom != times_.end() && bottom->second > 0) {
            std::printf("ratio %s = %.2f\n", name, top->second / bottom->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

int echo() {
    std::vector<char> payload;
    std::vector<char> reply(reply_size);
    const std::uint32_t length = reply_size - 4;
    std::memcpy(reply.data(), &length, sizeof length);
    for (;;) {
        std::uint32_t size = 0;
        if (!read_exactly(3, &size, sizeof size)) {
            return 0;
        }
        payload.resize(size);
        if (!read_exactly(3, payload.data(), size)) {
            return 0;
        }
        write_all(3, reply.data(), reply.size());
    }
}

int serve(const char* file) {
    const knobset::Configuration configuration = knobset::Configuration::load(file);
    const std::string bytes = knobset::marshal(configuration);
    const auto length = static_cast<std::uint32_t>(bytes.size());
    write_all(1, &length, sizeof length);
    write_all(1, bytes.data(), bytes.size());
    char rest = 0;
    while (::read(0, &rest, 1) > 0) {
    }
    return 0;
}

} // namespace

BENCHMARK(GetValueThroughProxies)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawSocketPingPong)->Unit(benchmark::kMicrosecond);
BENCHMARK(FullReadInProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(FullReadOutOfProcess)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    self_path = std::filesystem::canonical("/proc/self/exe").string();
    if (argc > 1 && std::strcmp(argv[1], "--echo") == 0) {
        return echo();
    }
    const knobset::Apartment apartment;
    if (argc > 2 && std::strcmp(argv[1], "--serve") == 0) {
        return serve(argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratio("get_Value_round_trip_vs_raw_socket", "GetValueThroughProxies",
                         "RawSocketPingPong");
    reporter.print_ratio("full_read_out_of_process_vs_in_process", "FullReadOutOfProcess",
                         "FullReadInProcess");
    std::filesystem::remove_all(files().folder);
    benchmark::Shutdown();
    return 0;
}
