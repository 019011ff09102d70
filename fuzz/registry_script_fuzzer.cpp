// The registrar's script parser on arbitrary text, read as the server's resources are:
// UTF-16 after a byte-order mark, else the ANSI code page (UTF-8 on Linux). The
// replacements are the ones the server's own scripts use.
#include "comclass/registry_script.h"
#include "platform/text.h"

#include <cstdint>
#include <cstring>

using namespace comclass;

namespace {

Text script_text(const std::uint8_t* data, std::size_t size) {
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        Text script((size - 2) / sizeof(WCHAR), WCHAR{});
        std::memcpy(script.data(), data + 2, script.size() * sizeof(WCHAR));
        return script;
    }
    const auto* bytes = reinterpret_cast<const char*>(data);
    const int count = static_cast<int>(size);
    Text script(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, bytes, count, nullptr, 0)),
                WCHAR{});
    if (!script.empty()) {
        MultiByteToWideChar(CP_ACP, 0, bytes, count, script.data(),
                            static_cast<int>(script.size()));
    }
    return script;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Replacements replacements{
        {OLESTR("MODULE"), OLESTR("/opt/knobset/lib/libKnobset.so")},
        {OLESTR("APPID"), OLESTR("{00000000-0000-0000-0000-000000000000}")}};
    std::vector<ScriptRoot> roots;
    ParseRegistryScript(script_text(data, size), replacements, roots);
    return 0;
}
