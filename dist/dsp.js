// The DSP core (dsp.wasm): instantiated once, shared by the page, the workers and Node tests.
// `DSP` holds the page-facing functions; `wasm` gives the modules beside it buffer helpers.

import { analysisFunctions } from './dsp-analysis.js';
import { loudnessFunctions } from './dsp-loudness.js';

const WASM_URL = new URL('./dsp.wasm', import.meta.url);

async function loadBytes() {
  if (typeof process !== 'undefined' && process.versions?.node) {
    const { readFile } = await import('node:fs/promises');
    return readFile(WASM_URL);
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

// Copies a typed array into module memory and hands its address to `use`; the memory is freed
// afterwards whatever `use` does.
function withBuffer(array, use) {
  const pointer = exports.dsp_alloc(array.byteLength) >>> 0; // unsigned: the memory may pass 2 GB
  try {
    new array.constructor(exports.memory.buffer, pointer, array.length).set(array);
    return use(pointer);
  } finally {
    exports.dsp_free(pointer);
  }
}

// Allocates `count` floats, lets `use` fill them through the module, and returns a copy.
function withOutputFloats(count, use) {
  const pointer = exports.dsp_alloc(count * 4) >>> 0;
  try {
    const result = use(pointer);
    const copy = new Float32Array(count);
    copy.set(new Float32Array(exports.memory.buffer, pointer, count));
    return { result, values: copy };
  } finally {
    exports.dsp_free(pointer);
  }
}

export const wasm = { exports, withBuffer, withOutputFloats };

export const DSP = { ...loudnessFunctions(wasm), ...analysisFunctions(wasm) };
