// Cost of one record: the error-log channel against the system calls it cannot avoid, and
// the normal channel's file sink against one write on a file kept open.
#include "logging/common/ansi_text.h"
#include "logging/file/factory.h"
#include "logging/log_sys_info.h"
#include "logging/output_log_system.h"
#include "logging/text_builder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace Jotter;
namespace fs = std::filesystem;

constexpr int kRecords = 100000;
constexpr int kProcesses = 8;
// With its 40-byte header an error record is about 120 bytes.
const std::string kText(78, 'r');

fs::path Scratch(const std::string& name) {
    const fs::path folder =
        fs::temp_directory_path() / ("jotter-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    return folder / name;
}

// The error log's lock is named after the file's base name: a name of this run alone
// keeps other programs' error logs from waiting on it, and it on them.
fs::path ErrorLogScratch(const std::string& base) {
    return Scratch(base + "-" + std::to_string(getpid()) + ".log");
}

WideString Wide(const std::string& text) {
    TextBuilder wide;
    wide << text;
    return wide.TakeText();
}

std::unique_ptr<COutputLogSystem> ErrorLogSystem(const fs::path& file) {
    CReferencePtr<ILogSysInfo> configuration(new CLogSysInfo);
    return std::make_unique<COutputLogSystem>(OLESTR("tarn.debug"), configuration.get(),
                                              Wide(file.string()).c_str(), 0xA00000, false);
}

void WriteErrorRecords(const fs::path& file, int count) {
    const auto system = ErrorLogSystem(file);
    const WideString text = Wide(kText);
    for (int i = 0; i < count; ++i) {
        system->WriteErrorLog(text.c_str());
    }
}

// The floor: a lock file, and per record open, one write, fstat, close. With shareLock
// the open also takes the one lock a share mode that others must see costs on Linux
// (the error log's: readers may share the file, writers are kept out).
void ErrorLogRecords(benchmark::State& state, bool shareLock) {
    const fs::path file = Scratch("floor.log");
    const int lock = open(Scratch("floor.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const std::string record(120, 'f');
    struct flock shared {};
    shared.l_type = F_WRLCK;
    shared.l_whence = SEEK_SET;
    shared.l_start = off_t{1} << 62;
    shared.l_len = 1;
    for (auto _ : state) {
        flock(lock, LOCK_EX);
        const int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (shareLock) {
            benchmark::DoNotOptimize(fcntl(fd, F_OFD_SETLK, &shared));
        }
        benchmark::DoNotOptimize(write(fd, record.data(), record.size()));
        struct stat status;
        fstat(fd, &status);
        close(fd);
        flock(lock, LOCK_UN);
    }
    close(lock);
    fs::remove_all(file.parent_path());
}

void ErrorLogFloor(benchmark::State& state) {
    ErrorLogRecords(state, false);
}

void ErrorLogFloorWithShareLock(benchmark::State& state) {
    ErrorLogRecords(state, true);
}

void WriteErrorLog(benchmark::State& state) {
    const fs::path file = ErrorLogScratch("tarn");
    const auto system = ErrorLogSystem(file);
    const WideString text = Wide(kText);
    for (auto _ : state) {
        system->WriteErrorLog(text.c_str());
    }
    fs::remove_all(file.parent_path());
}

// Eight processes at once; the rate is records per second over all of them.
void WriteErrorLogEightProcesses(benchmark::State& state) {
    const fs::path file = ErrorLogScratch("shared");
    const int perProcess = kRecords / kProcesses;
    for (auto _ : state) {
        std::vector<pid_t> writers;
        for (int i = 0; i < kProcesses; ++i) {
            std::string self = "/proc/self/exe", flag = "--writer", path = file.string(),
                        count = std::to_string(perProcess);
            char* argv[] = {self.data(), flag.data(), path.data(), count.data(), nullptr};
            pid_t pid = 0;
            if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) == 0) {
                writers.push_back(pid);
            }
        }
        for (const pid_t pid : writers) {
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * perProcess * kProcesses);
    fs::remove_all(file.parent_path());
}

void NormalWriteFloor(benchmark::State& state) {
    const fs::path file = Scratch("normal-floor.log");
    const int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    const std::string record(120, 'n');
    for (auto _ : state) {
        benchmark::DoNotOptimize(write(fd, record.data(), record.size()));
    }
    close(fd);
    fs::remove_all(file.parent_path());
}

// What a normal record cannot do without, done as directly as it can be: the clock read as
// local time, the header's fields and the text (converted to the ANSI code page) put into
// one buffer, one write on the open file. What the channel costs on top of this is its
// own: the thread's formatter, the sink and its lock, the handle behind the write.
void NormalWriteRequiredWork(benchmark::State& state) {
    const fs::path file = Scratch("normal-required.log");
    const int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    const WideString text = Wide(std::string(82, 'n'));
    const std::string thread = "[00001A2C][";
    char record[64 + Common::kAnsiBufferSize];
    for (auto _ : state) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        char* out = std::copy(thread.begin(), thread.end(), record);
        const auto put = [&out](unsigned value, int digits, char after) {
            for (int i = digits - 1; i >= 0; --i, value /= 10) {
                out[i] = static_cast<char>('0' + value % 10);
            }
            out += digits;
            *out++ = after;
        };
        put(now.wYear, 4, '/');
        put(now.wMonth, 2, '/');
        put(now.wDay, 2, '(');
        put(now.wHour, 2, ':');
        put(now.wMinute, 2, ':');
        put(now.wSecond, 2, '.');
        put(now.wMilliseconds, 3, ')');
        *out++ = ']';
        out += Common::ToAnsi(text.c_str(), out);
        *out++ = '\r';
        *out++ = '\n';
        benchmark::DoNotOptimize(write(fd, record, static_cast<std::size_t>(out - record)));
    }
    close(fd);
    fs::remove_all(file.parent_path());
}

void NormalWrite(benchmark::State& state) {
    const fs::path folder = Scratch("normal");
    fs::create_directories(folder);
    CReferencePtr<CLogSysInfo> configuration(new CLogSysInfo);
    configuration->ReplaceFactory(
        new File::COutputLogSystemFactory(false, Wide(folder.string()).c_str()));
    COutputLogSystem system(OLESTR("tarn.debug"), configuration.get(), OLESTR(""), 0xA00000, false);
    const WideString text = Wide(std::string(82, 'n'));
    for (auto _ : state) {
        system.Write(text.c_str());
    }
    fs::remove_all(folder.parent_path());
}

// Shows the runs as usual and keeps, per benchmark, the CPU and the wall-clock seconds of
// one iteration and the items per second, for the ratios printed after them. One record
// is compared by CPU time (on a shared machine the wall clock mostly measures the other
// users); records per second are wall-clock rates on both sides.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the median stands for the benchmark.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) {
                continue;
            }
            const std::string& name = run.run_name.function_name;
            cpuSeconds_[name] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            realSeconds_[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
            if (const auto rate = run.counters.find("items_per_second");
                rate != run.counters.end()) {
                rates_[name] = rate->second.value;
            }
        }
    }

    // One line per ratio of this run's own figures; nothing for a benchmark left out.
    void PrintRatios() const {
        PrintRatio("error_log / floor", Find(cpuSeconds_, "WriteErrorLog"),
                   Find(cpuSeconds_, "ErrorLogFloor"));
        PrintRatio("error_log / floor with its share lock", Find(cpuSeconds_, "WriteErrorLog"),
                   Find(cpuSeconds_, "ErrorLogFloorWithShareLock"));
        PrintRatio("normal_channel / write", Find(cpuSeconds_, "NormalWrite"),
                   Find(cpuSeconds_, "NormalWriteFloor"));
        PrintRatio("normal_channel / its required work", Find(cpuSeconds_, "NormalWrite"),
                   Find(cpuSeconds_, "NormalWriteRequiredWork"));
        PrintRatio("required work / write", Find(cpuSeconds_, "NormalWriteRequiredWork"),
                   Find(cpuSeconds_, "NormalWriteFloor"));
        const double one = Find(realSeconds_, "WriteErrorLog");
        PrintRatio("error_log_8_processes / 1_process, records per second",
                   Find(rates_, "WriteErrorLogEightProcesses"), one > 0 ? 1 / one : 0);
    }

private:
    static double Find(const std::map<std::string, double>& figures, const std::string& name) {
        const auto found = figures.find(name);
        return found != figures.end() ? found->second : 0;
    }
    static void PrintRatio(const char* name, double measured, double base) {
        if (measured > 0 && base > 0) {
            std::printf("ratio %s = %.2f\n", name, measured / base);
        }
    }

    std::map<std::string, double> cpuSeconds_;
    std::map<std::string, double> realSeconds_;
    std::map<std::string, double> rates_;
};

} // namespace

BENCHMARK(ErrorLogFloor)->Iterations(kRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(ErrorLogFloorWithShareLock)->Iterations(kRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteErrorLog)->Iterations(kRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteErrorLogEightProcesses)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NormalWriteFloor)->Iterations(kRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(NormalWriteRequiredWork)->Iterations(kRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(NormalWrite)->Iterations(kRecords)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // One of the eight writers: --writer FILE COUNT.
    if (argc == 4 && std::strcmp(argv[1], "--writer") == 0) {
        WriteErrorRecords(argv[2], std::atoi(argv[3]));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
