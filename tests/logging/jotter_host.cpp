// A small host process for the logging tests: writes log statements through the module
// logger, error records through an output system, or holds the error-log lock (and dies
// holding it after half a line).
#include "logging/common/mutex.h"
#include "logging/error_log_io.h"
#include "logging/levels.h"
#include "logging/log_sys_info.h"
#include "logging/logger.h"
#include "logging/output_log_system.h"
#include "platform/com.h"
#include "platform/files.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace Jotter;

WideString Widen(const char* text) {
    TextBuilder wide;
    wide << text;
    return wide.TakeText();
}

// statements COUNT LEVEL: log statements through the module logger.
int Statements(int count, LONG level) {
    const CModuleLogger moduleLogger;
    for (int i = 0; i < count; ++i) {
        if (g_moduleLogger == nullptr) {
            return 3;
        }
        TextBuilder message;
        message << g_levelTags[level] << " statement " << i << " " << Hex{0xAB};
        WriteStatement(&g_moduleLogger, message, level, ".\\TrnKnobset", 102);
    }
    return 0;
}

[[noreturn]] void WaitToBeKilled(const char* marker) {
    std::ofstream(marker) << "locked";
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

// hold FILE MARKER: takes the error-log lock, says so through MARKER, and never lets go.
[[noreturn]] void Hold(const char* file, const char* marker) {
    CReferencePtr<ILogIO> sink(new COutputErrorLogIO(Widen(file).c_str(), 0xA00000, false));
    sink->Lock();
    sink->Write(OLESTR("held\r\n"));
    WaitToBeKilled(marker);
}

// torn FILE MARKER: takes the error log's lock, appends half a line past the sink, and
// waits to be killed.
[[noreturn]] void Torn(const char* file, const char* marker) {
    const WideString name = Widen(file);
    Common::CMutex lock(ErrorLogMutexName(name.c_str()));
    if (lock.Lock() != 1) {
        std::exit(3);
    }
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        std::exit(4);
    }
    SetFilePointer(handle, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(handle, "half a li", 9, &written, nullptr);
    CloseHandle(handle);
    WaitToBeKilled(marker);
}

// after-failure FILE: the first record finds a folder where the file should be, the
// second finds the way clear.
int AfterFailure(const char* file) {
    CReferencePtr<ILogSysInfo> configuration(new CLogSysInfo);
    COutputLogSystem system(OLESTR("tarn.debug"), configuration.get(), Widen(file).c_str(),
                            0xA00000, false);
    std::filesystem::create_directory(file);
    system.WriteErrorLog(OLESTR("first"));
    std::filesystem::remove(file);
    system.WriteErrorLog(OLESTR("second"));
    return 0;
}

// errorlog FILE LIMIT COUNT TAG [MARKER]: error records of a fixed length; with a marker,
// then holds the lock as hold does.
int ErrorRecords(const char* file, LONG limit, int count, const char* tag, const char* marker) {
    CReferencePtr<ILogSysInfo> configuration(new CLogSysInfo);
    COutputLogSystem system(OLESTR("tarn.debug"), configuration.get(), Widen(file).c_str(), limit,
                            false);
    for (int i = 0; i < count; ++i) {
        TextBuilder text;
        text << tag << " seq " << Decimal{i, 6} << " " << std::string(60, 'x') << " end";
        system.WriteErrorLog(text.Text().c_str());
    }
    if (marker != nullptr) {
        Hold(file, marker);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const std::string command = argc > 1 ? argv[1] : "";
    int result = 2;
    if (command == "statements" && argc == 4) {
        result = Statements(std::atoi(argv[2]), std::atoi(argv[3]));
    } else if (command == "errorlog" && (argc == 6 || argc == 7)) {
        result = ErrorRecords(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5],
                              argc == 7 ? argv[6] : nullptr);
    } else if (command == "hold" && argc == 4) {
        Hold(argv[2], argv[3]);
    } else if (command == "torn" && argc == 4) {
        Torn(argv[2], argv[3]);
    } else if (command == "after-failure" && argc == 3) {
        result = AfterFailure(argv[2]);
    }
    CoUninitialize();
    return result;
}
