// pugixml's tree takes its memory through these, so that the platform's test seam for
// running out of memory reaches the parser as it reaches every other allocation.
#include "internal/allocation_failure.h"

#include <pugixml.hpp>

#include <cstdlib>

namespace {

void* allocate(std::size_t size) {
    return knobset::platform::allocation_fails() ? nullptr : std::malloc(size);
}

void deallocate(void* memory) {
    std::free(memory);
}

// The parser's own defaults are malloc and free, so blocks taken before this runs are
// freed correctly afterwards.
struct ParserMemory {
    ParserMemory() { pugi::set_memory_management_functions(allocate, deallocate); }
};

const ParserMemory g_parserMemory;

} // namespace
