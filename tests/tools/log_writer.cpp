// Writes an error log through the logging library, as the server's records reach it, for
// the tests of `knobset log`: log_writer FILE LIMIT ITEMS. Each line of the UTF-8 file
// ITEMS is a record's text, written through an output system (whose first record brings
// the process's banner), or "@YYYY/MM/DD HH:MM:SS.mmm TEXT", a record stamped with that
// time. Prints the process and thread ids as the log writes them.
#include "logging/error_log.h"
#include "logging/error_log_io.h"
#include "logging/log_sys_info.h"
#include "logging/output_log_system.h"
#include "platform/com.h"
#include "platform/kernel.h"
#include "platform/text.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using namespace Jotter;

WideString from_utf8(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    WideString wide(static_cast<std::size_t>(length), WCHAR());
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

// "@2024/05/06 12:34:56.789 TEXT": the time, and the text after it.
bool stamped(const std::string& item, SYSTEMTIME& time, std::string& text) {
    int part[7] = {};
    if (item.size() < 25 || item[0] != '@' ||
        std::sscanf(item.c_str() + 1, "%4d/%2d/%2d %2d:%2d:%2d.%3d", &part[0], &part[1], &part[2],
                    &part[3], &part[4], &part[5], &part[6]) != 7) {
        return false;
    }
    time = {};
    time.wYear = static_cast<WORD>(part[0]);
    time.wMonth = static_cast<WORD>(part[1]);
    time.wDay = static_cast<WORD>(part[2]);
    time.wHour = static_cast<WORD>(part[3]);
    time.wMinute = static_cast<WORD>(part[4]);
    time.wSecond = static_cast<WORD>(part[5]);
    time.wMilliseconds = static_cast<WORD>(part[6]);
    text = item.substr(25);
    return true;
}

int write(const char* file, LONG limit, const char* items) {
    const WideString name = from_utf8(file);
    CReferencePtr<ILogSysInfo> configuration(new CLogSysInfo);
    COutputLogSystem system(OLESTR("tarn.debug"), configuration.get(), name.c_str(), limit, false);
    std::ifstream lines(items, std::ios::binary);
    if (!lines) {
        return 2;
    }
    for (std::string item; std::getline(lines, item);) {
        SYSTEMTIME time;
        std::string text;
        if (stamped(item, time, text)) {
            CReferencePtr<ILogIO> sink(
                new COutputErrorLogIO(name.c_str(), static_cast<DWORD>(limit), false));
            CReferencePtr<ILog> log(new CErrorLog(sink.get()));
            log->WriteAt(time, from_utf8(text).c_str());
        } else {
            system.WriteErrorLog(from_utf8(item).c_str());
        }
    }
    std::printf("%X %08X\n", static_cast<unsigned>(GetCurrentProcessId()),
                static_cast<unsigned>(GetCurrentThreadId()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: log_writer FILE LIMIT ITEMS\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const int result = write(argv[1], std::atoi(argv[2]), argv[3]);
    CoUninitialize();
    return result;
}
