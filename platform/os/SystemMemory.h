#pragma once

#include <cstddef>

namespace Ks::OS {

// Memory taken from the system directly, page by page, and given straight back, beside the heap:
// null when the system gives none. Blocks come zero-filled.
void* allocateSystemBlock(std::size_t bytes);
void freeSystemBlock(void* block, std::size_t bytes);

} // namespace Ks::OS
