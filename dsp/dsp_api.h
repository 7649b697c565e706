// The C interface of the DSP core, exported unchanged by the native and the WebAssembly build.
#pragma once

#include <stddef.h>

#if defined(__EMSCRIPTEN__)
#define DSP_EXPORT extern "C" __attribute__((used, visibility("default")))
#else
#define DSP_EXPORT extern "C"
#endif

// Module memory for the page: the page copies its buffers in and out through these.
DSP_EXPORT void* dsp_alloc(size_t byte_count);
DSP_EXPORT void dsp_free(void* pointer);
