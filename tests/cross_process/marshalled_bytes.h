// Marshalled interface pointers as hexadecimal text, to hand from one process to another.
#pragma once

#include "platform/com.h"

#include <string>

namespace knobset::test {

// MSHCTX_LOCAL, MSHLFLAGS_NORMAL; empty when marshalling fails.
std::string marshal_to_text(IUnknown* object, REFIID riid);
HRESULT unmarshal_from_text(const std::string& text, REFIID riid, void** object);
// CoReleaseMarshalData on the data.
HRESULT release_from_text(const std::string& text);

std::string to_hex(const std::string& bytes);
std::string from_hex(const std::string& text);

} // namespace knobset::test
