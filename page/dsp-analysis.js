// Tempo, beat and key analysis, the mono mix and the WSOLA stretch over the DSP core's C
// interface. Every routine takes a list of Float32Array channels and a sample rate and copies
// the audio into module memory a piece at a time (the mono mix whole), freeing it again: the
// module keeps no state between calls.

const DEFAULT_MAX_DRIFT = 0.12;
// A stretch whose stretched copy would take more than this is not made (the caller plays the
// audio resampled, as for an empty result). The module itself holds only a few pieces of the
// stretch at a time, whatever its length.
export const STRETCH_MEMORY_BUDGET_BYTES = 1024 * 1024 * 1024;

// Whether the stretched copy of `frameCount` frames of `channelCount` channels at `rate` stays
// within the budget, 4 bytes a sample.
export function stretchFits(channelCount, frameCount, rate) {
  if (!(rate > 0) || !Number.isFinite(rate)) return false;
  return 4 * channelCount * Math.floor(frameCount / rate) <= STRETCH_MEMORY_BUDGET_BYTES;
}

export function analysisFunctions({ exports, allocate, succeeded, copyChannelsIn, withOutputFloats }) {
  const floatsAt = (pointer, count) => new Float32Array(exports.memory.buffer, pointer >>> 0, count);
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

  const BEATS = 1;
  const KEY = 2;

  // Tempo, beats and key (`parts`: BEATS, KEY or both) of `frameCount` frames given a piece at a
  // time: the module holds one piece and what the measurements keep, never the whole audio.
  function openAnalysis(channelCount, frameCount, sampleRate, parts) {
    const stream = exports.dsp_analysis_new(channelCount, frameCount, sampleRate, parts);
    if (!stream) throw new Error('Not enough memory for the analysis');
    const room = exports.dsp_analysis_room(stream) >>> 0;
    return {
      // Channel arrays of one length, the frames that follow those pushed before.
      push(channels) {
        const count = frameCountOf(channels);
        for (let done = 0; done < count; done += room) {
          const piece = Math.min(room, count - done);
          channels.forEach((channel, c) =>
            floatsAt(exports.dsp_analysis_input(stream, c), piece).set(channel.subarray(done, done + piece)));
          exports.dsp_analysis_push(stream, piece);
        }
      },
      tempo: () => withScratch(16, (out) => {
        if (!succeeded(exports.dsp_analysis_tempo(stream, out, out + 8), 'the analysis')) return null;
        const [bpm, firstBeat] = new Float64Array(exports.memory.buffer, out, 2);
        return { bpm, firstBeat };
      }),
      key: () => withScratch(8, (out) => {
        if (!succeeded(exports.dsp_analysis_key(stream, out, out + 4), 'the analysis')) return null;
        const [pc, minor] = new Int32Array(exports.memory.buffer, out, 2);
        return { pc, mode: minor ? 'minor' : 'major' };
      }),
      followBeats(t0, period, maxDrift = DEFAULT_MAX_DRIFT) {
        const path = exports.dsp_beat_path_new();
        if (!path) throw new Error('Not enough memory for the beat path');
        try {
          exports.dsp_analysis_follow_beats(stream, t0, period, maxDrift, path);
          const times = Array.from(new Float64Array(exports.memory.buffer,
            exports.dsp_beat_path_times_seconds(path) >>> 0, exports.dsp_beat_path_count(path)));
          return { times, first: exports.dsp_beat_path_first(path) };
        } finally {
          exports.dsp_beat_path_free(path);
        }
      },
      close: () => exports.dsp_analysis_free(stream),
    };
  }

  // One measurement of whole channels through a stream.
  function measure(channels, sampleRate, parts, read) {
    const analysis = openAnalysis(channels.length, frameCountOf(channels), sampleRate, parts);
    try {
      analysis.push(channels);
      return read(analysis);
    } finally {
      analysis.close();
    }
  }

  const analyzeTempo = (channels, sampleRate) => measure(channels, sampleRate, BEATS, (a) => a.tempo());
  const detectKey = (channels, sampleRate) => measure(channels, sampleRate, KEY, (a) => a.key());

  function followBeats(channels, sampleRate, t0, period, maxDrift = DEFAULT_MAX_DRIFT) {
    // A beat length the module will not walk with returns at once: no audio is copied in.
    const audio = period > 0 && Number.isFinite(period) ? channels : [];
    return measure(audio, sampleRate, BEATS, (a) => a.followBeats(t0, period, maxDrift));
  }

  // New channel arrays stretched by `rate` with the pitch kept; [] when the rate is not finite
  // and positive or the stretched copy would not fit the memory budget. The input goes into the
  // module and the output comes out a piece at a time.
  function wsolaStretch(channels, rate, sampleRate) {
    const frameCount = frameCountOf(channels);
    if (!stretchFits(channels.length, frameCount, rate)) return [];
    const stream = exports.dsp_wsola_stream_new(channels.length, frameCount, rate, sampleRate);
    if (!stream) return [];
    try {
      const outputCount = exports.dsp_wsola_output_frame_count(frameCount, rate) >>> 0;
      const outputs = channels.map(() => new Float32Array(outputCount));
      for (let written = 0; written < outputCount;) {
        const start = exports.dsp_wsola_stream_input_start(stream) >>> 0;
        const room = exports.dsp_wsola_stream_input_room(stream) >>> 0;
        channels.forEach((channel, c) => floatsAt(exports.dsp_wsola_stream_input(stream, c), room)
          .set(channel.subarray(start, start + room)));
        const ready = exports.dsp_wsola_stream_push(stream, room) >>> 0;
        outputs.forEach((output, c) =>
          output.set(floatsAt(exports.dsp_wsola_stream_output(stream, c), ready), written));
        written += ready;
      }
      return outputs;
    } finally {
      exports.dsp_wsola_stream_free(stream);
    }
  }

  return { analyzeTempo, followBeats, detectKey, mixMono, wsolaStretch, openAnalysis,
    ANALYSIS_BEATS: BEATS, ANALYSIS_KEY: KEY };
}
