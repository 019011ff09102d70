// Memory for DOM objects. A client walking a document makes and drops a node, map or
// attribute object per call, so freed blocks are kept per thread by size for the next
// object of that size. Every block comes from ::operator new, so any block may also go
// straight back to ::operator delete.
#pragma once

#include <cstddef>

namespace knobset::msxml {

// Null when memory runs out.
void* take_block(std::size_t size) noexcept;
void give_block(void* block, std::size_t size) noexcept;

} // namespace knobset::msxml
