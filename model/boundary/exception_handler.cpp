#include "comclass/atl_exception.h"
#include "comclass/com_error.h"
#include "logging/levels.h"
#include "logging/log4tarn_exception.h"
#include "logging/logger.h"
#include "model/boundary/guarded_call.h"
#include "model/boundary/trace_message.h"
#include "platform/automation.h"

#include <exception>

namespace knobset::boundary {

namespace {

// A trace that cannot be built or written is lost; the method's result stands.
template <class BuildMessage>
void Trace(LONG level, SourceLine where, BuildMessage&& build) noexcept {
    if (g_moduleLogger == nullptr) {
        return;
    }
    try {
        Jotter::TextBuilder message = build();
        WriteStatement(&g_moduleLogger, message, level, where.file, where.line);
    } catch (...) {
    }
}

} // namespace

HRESULT HandleCurrentException(SourceLine where) noexcept {
    try {
        throw;
    } catch (const log4tarn::Exception& error) {
        Trace(Jotter::kLevelDebug, where,
              [&] { return CodeTrace(Jotter::kLevelDebug, kLog4tarnKind, error.m_hr); });
        return error.m_hr;
    } catch (const _com_error& error) {
        Trace(Jotter::kLevelError, where, [&] { return ComErrorTrace(error); });
        // The caller fetches the details with GetErrorInfo, logged or not.
        if (const knobset::platform::ComPtr<IErrorInfo> info = error.ErrorInfo()) {
            SetErrorInfo(0, info.Get());
        }
        return error.Error();
    } catch (const std::exception& error) {
        Trace(Jotter::kLevelError, where, [&] { return StdExceptionTrace(error.what()); });
        return E_FAIL;
    } catch (const CAtlException& error) {
        Trace(Jotter::kLevelError, where,
              [&] { return CodeTrace(Jotter::kLevelError, kAtlExceptionKind, error.m_hr); });
        return error.m_hr;
    } catch (HRESULT result) {
        Trace(Jotter::kLevelError, where,
              [&] { return CodeTrace(Jotter::kLevelError, kResultKind, result); });
        return result;
    } catch (...) {
        Trace(Jotter::kLevelError, where, [] { return UnknownTrace(); });
        return E_FAIL;
    }
}

} // namespace knobset::boundary
