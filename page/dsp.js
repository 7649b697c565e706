// The DSP core (dsp.wasm): instantiated once, shared by the page, the workers and Node tests.
// `DSP` holds the page-facing functions; `wasm` gives the modules beside it buffer helpers.

import { analysisFunctions } from './dsp-analysis.js';
import { convolutionFunctions } from './dsp-convolution.js';
import { loudnessFunctions } from './dsp-loudness.js';

const WASM_URL = new URL('./dsp.wasm', import.meta.url);

async function loadBytes() {
  if (typeof process !== 'undefined' && process.versions?.node) {
    // Node runs the page's sources from page/, where the built module is not: DSP_WASM names it.
    const { readFile } = await import('node:fs/promises');
    return readFile(process.env.DSP_WASM ?? WASM_URL);
  }
  const response = await fetch(WASM_URL);
  if (!response.ok) throw new Error(`dsp.wasm: ${response.status}`);
  return response.arrayBuffer();
}

const { instance } = await WebAssembly.instantiate(await loadBytes(), {
  // Memory growth notices need no action: views are made afresh from `memory.buffer`.
  env: { emscripten_notify_memory_growth() {} },
  // Reached only when the C++ runtime gives up (an allocation it cannot recover from).
  wasi_snapshot_preview1: {
    proc_exit(code) {
      throw new Error(`dsp.wasm stopped (${code})`);
    },
  },
});
const exports = instance.exports;
exports._initialize?.();

// `byteCount` bytes of module memory; throws "Not enough memory for <what>" when they cannot be
// had. Sizes travel as 32-bit values (a larger one would wrap to a small allocation), and
// addresses past 2 GB come back as negative i32 values, hence the unsigned read.
function allocate(byteCount, what) {
  if (byteCount > 0xffffffff) throw new Error(`Not enough memory for ${what}`);
  const pointer = exports.dsp_alloc(byteCount) >>> 0;
  if (!pointer) throw new Error(`Not enough memory for ${what}`);
  return pointer;
}

// The module's `dsp_status` results.
const STATUS = Object.freeze({ ok: 0, noMemory: -1, badArgument: -2, noResult: -3 });

// Whether a routine that may find nothing to measure found something; any failure throws:
// "Not enough memory for <what>", or the refusal of an argument the caller should not pass.
function succeeded(status, what) {
  if (status === STATUS.ok) return true;
  if (status === STATUS.noResult) return false;
  if (status === STATUS.noMemory) throw new Error(`Not enough memory for ${what}`);
  throw new Error(`The DSP core refused ${what} (status ${status})`);
}

// Writes the channels as one planar block of `frameCount` frames each at `pointer`; a shorter
// channel is padded with silence.
function copyChannelsIn(channels, pointer, frameCount) {
  channels.forEach((channel, c) => {
    const view = new Float32Array(exports.memory.buffer, pointer + c * frameCount * 4, frameCount);
    view.set(channel.subarray(0, frameCount));
    if (channel.length < frameCount) view.fill(0, channel.length);
  });
}

// Copies a typed array into module memory and hands its address to `use`; the memory is freed
// afterwards whatever `use` does.
function withBuffer(array, use, what = 'a buffer') {
  const pointer = allocate(array.byteLength, what);
  try {
    new array.constructor(exports.memory.buffer, pointer, array.length).set(array);
    return use(pointer);
  } finally {
    exports.dsp_free(pointer);
  }
}

// Allocates `count` floats, lets `use` fill them through the module, and returns a copy.
function withOutputFloats(count, use, what = 'a result') {
  const pointer = allocate(count * 4, what);
  try {
    const result = use(pointer);
    const copy = new Float32Array(count);
    copy.set(new Float32Array(exports.memory.buffer, pointer, count));
    return { result, values: copy };
  } finally {
    exports.dsp_free(pointer);
  }
}

export const wasm = { exports, allocate, succeeded, copyChannelsIn, withBuffer, withOutputFloats };

export const DSP = { ...loudnessFunctions(wasm), ...analysisFunctions(wasm), ...convolutionFunctions(wasm) };
