// Reading a key's default text value, as activation and ProgID lookup need it.
#pragma once

#include "platform/registry.h"

#include <string>

namespace knobset::com {

// ERROR_SUCCESS and the text, or the registry's error (ERROR_FILE_NOT_FOUND for a
// missing key or value, ERROR_INVALID_DATA for a value that is not text).
LSTATUS read_default_text(HKEY root, const std::u16string& path, std::u16string& text);

// A registry failure as COM answers it: running out of memory is E_OUTOFMEMORY.
HRESULT result_of_registry_failure(LSTATUS status);

} // namespace knobset::com
