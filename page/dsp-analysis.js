// Tempo, beat and key analysis, the mono mix and the WSOLA stretch over the DSP core's C
// interface. Every routine takes a list of Float32Array channels and a sample rate, copies the
// audio into module memory for the call, and frees it again: the module keeps no state.

const DEFAULT_MAX_DRIFT = 0.12;
// A stretch whose input, output and scratch in module memory would need more than this is not
// made (the caller plays the audio resampled, as for an empty result).
export const STRETCH_MEMORY_BUDGET_BYTES = 1024 * 1024 * 1024;

// Whether stretching `frameCount` frames of `channelCount` channels at `rate` stays within the
// budget: input and output channels plus the mono mix and the weights, 4 bytes a sample.
export function stretchFits(channelCount, frameCount, rate) {
  if (!(rate > 0) || !Number.isFinite(rate)) return false;
  const outputCount = Math.floor(frameCount / rate);
  return 4 * (channelCount + 1) * (frameCount + outputCount) <= STRETCH_MEMORY_BUDGET_BYTES;
}

export function analysisFunctions({ exports, allocate, copyChannelsIn, withOutputFloats }) {
  const f32 = () => new Float32Array(exports.memory.buffer);
  const u32 = () => new Uint32Array(exports.memory.buffer);

  // `count` channel arrays of `frameCount` floats in one block, with the array of their
  // addresses the C interface takes. Returns the two addresses.
  function allocateChannels(count, frameCount) {
    const data = allocate(Math.max(1, count * frameCount) * 4, 'the analysis');
    let table;
    try {
      table = allocate(Math.max(1, count) * 4, 'the analysis');
    } catch (error) {
      exports.dsp_free(data);
      throw error;
    }
    const addresses = u32();
    for (let c = 0; c < count; c++) addresses[table / 4 + c] = data + c * frameCount * 4;
    return { data, table };
  }

  function release({ data, table }) {
    exports.dsp_free(table);
    exports.dsp_free(data);
  }

  const frameCountOf = (channels) =>
    channels.length ? Math.min(...channels.map((channel) => channel.length)) : 0;

  // Copies the channels in, runs `use(table, channelCount, frameCount)`, frees everything.
  function withChannels(channels, use) {
    const frameCount = frameCountOf(channels);
    const block = allocateChannels(channels.length, frameCount);
    try {
      copyChannelsIn(channels, block.data, frameCount);
      return use(block.table, channels.length, frameCount);
    } finally {
      release(block);
    }
  }

  // Scratch for small results: `byteCount` bytes handed to `use`, freed afterwards.
  function withScratch(byteCount, use) {
    const pointer = allocate(byteCount, 'the analysis');
    try {
      return use(pointer);
    } finally {
      exports.dsp_free(pointer);
    }
  }

  function mixMono(channels) {
    const frameCount = frameCountOf(channels);
    return withChannels(channels, (table, count) =>
      withOutputFloats(frameCount, (mono) => exports.dsp_mix_mono(table, count, frameCount, mono),
        'the mono mix').values);
  }

  function analyzeTempo(channels, sampleRate) {
    return withChannels(channels, (table, count, frameCount) =>
      withScratch(16, (out) => {
        if (!exports.dsp_analyze_tempo(table, count, frameCount, sampleRate, out, out + 8))
          return null;
        const [bpm, firstBeat] = new Float64Array(exports.memory.buffer, out, 2);
        return { bpm, firstBeat };
      }));
  }

  function followBeats(channels, sampleRate, t0, period, maxDrift = DEFAULT_MAX_DRIFT) {
    // A beat length the module will not walk with returns at once: no audio is copied in.
    const audio = period > 0 && Number.isFinite(period) ? channels : [];
    return withChannels(audio, (table, count, frameCount) => {
      const path = exports.dsp_follow_beats(table, count, frameCount, sampleRate, t0, period,
        maxDrift);
      if (!path) throw new Error('Not enough memory for the beat path');
      try {
        const times = Array.from(new Float64Array(exports.memory.buffer,
          exports.dsp_beat_path_times_seconds(path) >>> 0, exports.dsp_beat_path_count(path)));
        return { times, first: exports.dsp_beat_path_first(path) };
      } finally {
        exports.dsp_beat_path_free(path);
      }
    });
  }

  function detectKey(channels, sampleRate) {
    return withChannels(channels, (table, count, frameCount) =>
      withScratch(8, (out) => {
        if (!exports.dsp_detect_key(table, count, frameCount, sampleRate, out, out + 4))
          return null;
        const [pc, minor] = new Int32Array(exports.memory.buffer, out, 2);
        return { pc, mode: minor ? 'minor' : 'major' };
      }));
  }

  // New channel arrays stretched by `rate` with the pitch kept; [] when the rate is not finite
  // and positive or the stretch would not fit the memory budget.
  function wsolaStretch(channels, rate, sampleRate) {
    const frameCount = frameCountOf(channels);
    if (!stretchFits(channels.length, frameCount, rate)) return [];
    const outputCount = exports.dsp_wsola_output_frame_count(frameCount, rate) >>> 0;
    return withChannels(channels, (table, count) => {
      const output = allocateChannels(count, outputCount);
      try {
        const status = exports.dsp_wsola_stretch(table, count, frameCount, rate, sampleRate,
          output.table);
        if (status !== 0) return [];
        const memory = f32();
        return channels.map((_, c) => {
          const from = output.data / 4 + c * outputCount;
          return memory.slice(from, from + outputCount);
        });
      } finally {
        release(output);
      }
    });
  }

  return { analyzeTempo, followBeats, detectKey, mixMono, wsolaStretch };
}
