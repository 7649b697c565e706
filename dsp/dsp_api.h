// The C interface of the DSP core, exported unchanged by the native and the WebAssembly build.
// One style throughout: a routine that can fail returns a dsp_status and writes its results
// through pointers; one that cannot returns its result. Every handle type T is made by T_new,
// which answers null when its memory cannot be had (or its arguments are ones it cannot take),
// and released by T_free.
#pragma once

#include <stddef.h>

#if defined(__EMSCRIPTEN__)
#define DSP_EXPORT extern "C" __attribute__((used, visibility("default")))
#else
#define DSP_EXPORT extern "C"
#endif

typedef enum dsp_status {
  DSP_OK = 0,
  DSP_NO_MEMORY = -1,     // scratch memory could not be had
  DSP_BAD_ARGUMENT = -2,  // a rate, filter type or impulse the routine cannot take
  DSP_NO_RESULT = -3,     // too little audio (or nothing tonal) to measure: no error, no value
} dsp_status;

// Module memory for the page: the page copies its buffers in and out through these.
DSP_EXPORT void* dsp_alloc(size_t byte_count);
DSP_EXPORT void dsp_free(void* pointer);
