// The system's English message texts.
#pragma once

#include "platform/types.h"

namespace knobset::win32 {

// The text of a system message without its line end, or null when there is none. A
// result code of the Win32 facility (0x8007xxxx) has the text of its Win32 error.
const WCHAR* system_message_text(DWORD messageId);

} // namespace knobset::win32
