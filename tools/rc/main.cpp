// knobset-rc SCRIPT.rc OUTPUT.cpp DEPFILE: embeds a resource script's resources in a
// C++ source (see platform/resource/resource_table.h) and lists the files it read for the build.
#include "rc_error.h"
#include "script.h"
#include "table_source.h"

#include <fstream>
#include <iostream>
#include <iterator>

namespace {

bool write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

std::string escape_for_make(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#' || c == '$') {
            out += c == '$' ? '$' : '\\';
        }
        out += c;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: knobset-rc SCRIPT.rc OUTPUT.cpp DEPFILE\n";
        return 2;
    }
    const std::filesystem::path scriptPath = std::filesystem::absolute(argv[1]);
    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) {
        std::cerr << scriptPath.string() << ": cannot read the file\n";
        return 1;
    }
    const std::string source{std::istreambuf_iterator<char>(in), {}};
    knobset::rc::Script script;
    try {
        script = knobset::rc::parse_script(source, scriptPath.parent_path());
    } catch (const knobset::rc::RcError& error) {
        std::cerr << scriptPath.string() << ':' << error.line() << ": " << error.what() << '\n';
        return 1;
    }
    std::string depends = escape_for_make(argv[2]) + ":";
    for (const auto& input : script.inputs) {
        depends += " \\\n  " + escape_for_make(input.string());
    }
    depends += '\n';
    if (!write_file(argv[2], knobset::rc::table_source(script, scriptPath.filename().string())) ||
        !write_file(argv[3], depends)) {
        std::cerr << argv[2] << ": cannot write the output\n";
        return 1;
    }
    return 0;
}
