#include "boundary_cases.h"

#include "comclass/atl_exception.h"
#include "comclass/com_error.h"
#include "logging/log4tarn_exception.h"
#include "platform/kernel.h"
#include "platform/text.h"

#include <new>
#include <stdexcept>

namespace boundary_test {

using namespace knobset::boundary;

WideString Wide(std::string_view ascii) {
    return WideString(ascii.begin(), ascii.end());
}

std::string Printable(const WideString& text) {
    std::string printable;
    for (const WCHAR c : text) {
        if (c < 0x80) {
            printable += static_cast<char>(c);
        } else {
            printable += "\\u" + std::to_string(static_cast<unsigned>(c));
        }
    }
    return printable;
}

WideString SystemText(HRESULT code) {
    WCHAR buffer[1024] = {};
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, 1024, nullptr);
    WideString text(buffer, length);
    if (text.size() >= 2 && text.ends_with(Wide("\r\n"))) {
        text.resize(text.size() - 2);
    }
    return text;
}

std::string ToAnsi(const WideString& text) {
    const int length = static_cast<int>(text.size());
    const int needed =
        WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), length, bytes.data(), needed, nullptr, nullptr);
    return bytes;
}

WideString FromAnsiBytes(const std::string& bytes) {
    const int length = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    WideString text(static_cast<std::size_t>(needed), WCHAR{});
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, text.data(), needed);
    return text;
}

knobset::platform::ComPtr<IErrorInfo> MakeErrorInfo(const WCHAR* source, const WCHAR* description) {
    knobset::platform::ComPtr<ICreateErrorInfo> create;
    knobset::platform::ComPtr<IErrorInfo> info;
    if (CreateErrorInfo(create.Put()) == S_OK) {
        create->SetSource(const_cast<LPOLESTR>(source));
        create->SetDescription(const_cast<LPOLESTR>(description));
        create.As(info);
    }
    return info;
}

knobset::platform::ComPtr<IErrorInfo> CurrentErrorInfo() {
    knobset::platform::ComPtr<IErrorInfo> info;
    GetErrorInfo(0, info.Put());
    return info;
}

namespace {

struct UnknownKind {
    int value;
};

WideString Code(const char* opening, const char* hex, HRESULT code) {
    return Wide(opening) + Wide("(0x") + Wide(hex) + Wide(":") + SystemText(code) + Wide(")");
}

// Characters outside ASCII that both UTF-8 and the Western code page have, one of them
// (the euro sign) where the two disagree most.
const WideString kNonAsciiText = OLESTR("caf\u00E9 \u20AC5");

} // namespace

std::vector<BoundaryCase> BoundaryCases() {
    const knobset::platform::ComPtr<IErrorInfo> info =
        MakeErrorInfo(OLESTR("Dom.Source"), OLESTR("The node is gone"));
    const std::string ansiWhat = ToAnsi(kNonAsciiText);
    return {
        {"log4tarn::Exception",
         []() -> HRESULT { throw log4tarn::Exception(E_FAIL); },
         E_FAIL,
         kKnobsetInitialize,
         4,
         Code("[DBG] <exception> <exception trace>", "80004005", E_FAIL),
         {}},
        {"_com_error without information",
         []() -> HRESULT { throw _com_error(E_INVALIDARG); },
         E_INVALIDARG,
         kKnobsetGetSections,
         1,
         Code("[ERR] <exception> _com_error", "80070057", E_INVALIDARG),
         {}},
        {"_com_error with information", [info]() -> HRESULT { throw _com_error(E_FAIL, info); },
         E_FAIL, kSectionGetName, 1,
         Wide("[ERR] <exception> _com_error(0x80004005:") + SystemText(E_FAIL) +
             Wide("<Src=\"Dom.Source\", Desc=\"The node is gone)"),
         info},
        {"std::exception with text in the ANSI code page",
         [ansiWhat]() -> HRESULT { throw std::runtime_error(ansiWhat); },
         E_FAIL,
         kSectionGetParams,
         1,
         Wide("[ERR] <exception> std::exception(0x0:") + kNonAsciiText + Wide(")"),
         {}},
        {"std::bad_alloc",
         []() -> HRESULT { throw std::bad_alloc(); },
         E_FAIL,
         kParamGetKey,
         1,
         Wide("[ERR] <exception> std::exception(0x0:") + Wide(std::bad_alloc().what()) + Wide(")"),
         {}},
        {"CAtlException",
         []() -> HRESULT { throw CAtlException(E_OUTOFMEMORY); },
         E_OUTOFMEMORY,
         kParamGetValue,
         1,
         Code("[ERR] <exception> CAtlException", "8007000e", E_OUTOFMEMORY),
         {}},
        {"HRESULT",
         []() -> HRESULT { throw E_INVALIDARG; },
         E_INVALIDARG,
         kSectionsGetItem,
         1,
         Code("[ERR] <exception> HRESULT", "80070057", E_INVALIDARG),
         {}},
        {"HRESULT without system text",
         []() -> HRESULT { throw static_cast<HRESULT>(0xA000BEEFu); },
         static_cast<HRESULT>(0xA000BEEFu),
         kSectionsNewEnum,
         1,
         Wide("[ERR] <exception> HRESULT(0xa000beef:Unknown error 0xA000BEEF)"),
         {}},
        {"unknown kind",
         []() -> HRESULT { throw UnknownKind{7}; },
         E_FAIL,
         kParamsGetItem,
         1,
         Wide("[ERR] <exception> unknown"),
         {}},
        {"body that succeeds", [] { return S_OK; }, S_OK, kParamsNewEnum, 1, {}, {}},
        {"body that returns a failure",
         [] { return E_INVALIDARG; },
         E_INVALIDARG,
         kParamsNewEnum,
         1,
         {},
         {}},
    };
}

WideString WithSuffix(const BoundaryCase& testCase) {
    return testCase.message + Wide(" {") + Wide(testCase.where.file) + Wide(",") +
           Wide(std::to_string(testCase.where.line)) + Wide("}");
}

} // namespace boundary_test
