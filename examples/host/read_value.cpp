// Reads one value of a plugin's configuration the way a plugin host does, through the
// Knobset host library: load the file, look the section and the key up, print the value.
//
//   read_value FILE SECTION KEY
//
// The server must be registered first (knobset register).
#include <knobset/host.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: read_value FILE SECTION KEY\n");
        return 2;
    }
    try {
        const knobset::Apartment com;
        const auto configuration = knobset::Configuration::load(argv[1]);
        const auto value = configuration.value(argv[2], argv[3]);
        if (!value) {
            std::fprintf(stderr, "read_value: no %s in section %s\n", argv[3], argv[2]);
            return 1;
        }
        std::printf("%s\n", value->c_str());
        return 0;
    } catch (const knobset::Error& error) {
        std::fprintf(stderr, "read_value: %s\n", error.what());
        return 1;
    }
}
