#include "commands.h"
#include "failure.h"
#include "log_file.h"
#include "log_filter.h"
#include "log_follower.h"
#include "log_output.h"
#include "platform/files.h"
#include "utf8.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace knobset::tool {
namespace {

constexpr char log_name[] = "tarn.log";
constexpr auto follow_interval = std::chrono::milliseconds(200);

bool is_folder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(from_utf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The current folder's files by their names alone.
std::string inside(const std::string& folder, const char* name) {
    if (folder.empty()) {
        return name;
    }
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

class Printer {
public:
    Printer(const LogFilter& filter, bool json) : filter_(filter), json_(json) {}

    void print(const std::vector<LogEntry>& entries) {
        for (const LogEntry& entry : entries) {
            if (filter_.passes(entry)) {
                write_out(json_ ? log_json(entry) : log_text(entry));
                ++shown_;
            }
        }
        std::fflush(stdout);
    }
    std::size_t shown() const { return shown_; }

private:
    const LogFilter& filter_;
    bool json_;
    std::size_t shown_ = 0;
};

// The backup (when there is one to read) and then the file, under one hold of the
// writers' lock so that no move falls between them.
int show_once(const std::vector<std::string>& files, const std::string& shown_name,
              Printer& printer) {
    std::vector<std::pair<std::string, LogFileBytes>> read;
    {
        const WritersLock lock(files.back());
        for (const std::string& file : files) {
            read.emplace_back(file, read_log_file(file, 0, 0));
        }
    }
    bool any = false;
    LogParser parser(files.front());
    for (const auto& [file, bytes] : read) {
        if (bytes.exists) {
            any = true;
            parser.begin_file(file);
            printer.print(parser.read(bytes.rest));
        }
    }
    printer.print(parser.finish());
    if (!any) {
        throw Failure(exit_trouble, files.size() == 1 ? shown_name + ": no such file"
                                    : shown_name.empty()
                                        ? std::string("no tarn.log or tarn.log.bak here")
                                        : shown_name + ": no tarn.log or tarn.log.bak in it");
    }
    return printer.shown() > 0 ? exit_success : exit_findings;
}

[[noreturn]] void follow(const std::vector<std::string>& files, Printer& printer) {
    LogFollower follower(files.back(), files.size() > 1);
    for (;;) {
        printer.print(follower.poll());
        std::this_thread::sleep_for(follow_interval);
    }
}

} // namespace

int run_log(const Arguments& arguments) {
    expect_operands(arguments, 0, 1);
    const bool json = wants_json(arguments);
    const LogFilter filter = make_log_filter(arguments);
    const std::string operand = arguments.operands.empty() ? "" : arguments.operands[0];
    const std::vector<std::string> files =
        operand.empty() || is_folder(operand)
            ? std::vector<std::string>{inside(operand, "tarn.log.bak"), inside(operand, log_name)}
            : std::vector<std::string>{operand};
    Printer printer(filter, json);
    if (arguments.follow) {
        follow(files, printer);
    }
    return show_once(files, operand, printer);
}

} // namespace knobset::tool
