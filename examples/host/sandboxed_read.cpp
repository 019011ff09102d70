// A host that keeps a plugin's configuration in its own process and lets a child read
// one value through the interfaces, the way a host hands its configuration to a plugin
// it runs in a process of its own:
//
//   sandboxed_read FILE SECTION KEY
//
// The host loads FILE and marshals the configuration; the child (this program again,
// given the bytes in hexadecimal) unmarshals them, looks the value up through the
// proxies and prints it. The host keeps the configuration until the child is done.
// The server must be registered first (knobset register).
#include <knobset/host.h>

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace {

std::string to_hex(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

std::string from_hex(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// Runs this program again with arguments and waits for it; its exit code.
int run_child(const char* self, const std::vector<std::string>& arguments) {
#ifdef _WIN32
    // The C runtime joins the arguments with spaces: each one goes in quotes.
    std::vector<std::string> quoted;
    for (const std::string& argument : arguments) {
        quoted.push_back('"' + argument + '"');
    }
    std::vector<const char*> argv{self};
    for (const std::string& argument : quoted) {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);
    return static_cast<int>(_spawnv(_P_WAIT, self, argv.data()));
#else
    std::vector<char*> argv{const_cast<char*>("/proc/self/exe")};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return 1;
    }
    return WEXITSTATUS(status);
#endif
}

// The child: it never sees the file, only the interfaces.
int read_in_child(const std::string& marshalled, const char* section, const char* key) {
    const auto configuration = knobset::unmarshal(from_hex(marshalled));
    const auto value = configuration.value(section, key);
    if (!value) {
        std::fprintf(stderr, "sandboxed_read: no %s in section %s\n", key, section);
        return 1;
    }
    std::printf("%s\n", value->c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const bool child = argc == 5 && std::string(argv[1]) == "--child";
    if (argc != 4 && !child) {
        std::fprintf(stderr, "usage: sandboxed_read FILE SECTION KEY\n");
        return 2;
    }
    try {
        const knobset::Apartment com;
        if (child) {
            return read_in_child(argv[2], argv[3], argv[4]);
        }
        const auto configuration = knobset::Configuration::load(argv[1]);
        return run_child(argv[0],
                         {"--child", to_hex(knobset::marshal(configuration)), argv[2], argv[3]});
    } catch (const knobset::Error& error) {
        std::fprintf(stderr, "sandboxed_read: %s\n", error.what());
        return 1;
    }
}
