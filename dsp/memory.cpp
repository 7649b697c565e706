/*
 * Pairs malloc with free, asking for one byte when given zero, so that null means only failure.
 */
#include <cstdlib>

#include "dsp_api.h"

void* dsp_alloc(size_t byte_count) { return std::malloc(byte_count == 0 ? 1 : byte_count); }

void dsp_free(void* pointer) { std::free(pointer); }
