// What the boundary tests share: expected texts from the platform itself, error
// information objects, and the table of bodies that throw each kind.
#pragma once

#include "logging/text_builder.h"
#include "model/boundary/method_sources.h"
#include "platform/automation.h"
#include "platform/com_ptr.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace boundary_test {

using Jotter::WideString;

WideString Wide(std::string_view ascii);
std::string Printable(const WideString& text);

// FormatMessageW's own text for code without its line break; empty when it has none.
WideString SystemText(HRESULT code);

// Text in the ANSI code page, and back.
std::string ToAnsi(const WideString& text);
WideString FromAnsiBytes(const std::string& bytes);

knobset::platform::ComPtr<IErrorInfo> MakeErrorInfo(const WCHAR* source, const WCHAR* description);
knobset::platform::ComPtr<IErrorInfo> CurrentErrorInfo();

struct BoundaryCase {
    std::string name;
    std::function<HRESULT()> body;
    HRESULT result;
    knobset::boundary::SourceLine where;
    // Level and text of the record before the suffix; no text when nothing is traced.
    LONG level;
    WideString message;
    // What the thread's error information is afterwards, if the case hands one over.
    knobset::platform::ComPtr<IErrorInfo> handedOver;
};

std::vector<BoundaryCase> BoundaryCases();

// The record text as the log statement completes it.
WideString WithSuffix(const BoundaryCase& testCase);

} // namespace boundary_test
