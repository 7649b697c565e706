// Loudness, true peak, EQ and dynamics of the DSP core, presented to the page. Channels are
// lists of Float32Arrays of one length; they are copied into module memory as one planar block.

const BIQUAD_TYPES = { hp: 0, peak: 1, lowshelf: 2, highshelf: 3 };

export function loudnessFunctions({ exports, allocate, copyChannelsIn, withBuffer }) {
  function copyOut(pointer, channels) {
    const frameCount = channels[0]?.length ?? 0;
    channels.forEach((channel, c) => {
      channel.set(new Float32Array(exports.memory.buffer, pointer + c * frameCount * 4, frameCount));
    });
  }

  // Runs `use(pointer, channelCount, frameCount, resultPointer)` on a module copy of the
  // channels, with room for one double result behind them, and returns what `use` returns;
  // with `writeBack` the channels get the processed audio back.
  function withChannels(channels, what, use, writeBack = false) {
    const frameCount = channels[0]?.length ?? 0;
    const channelBytes = Math.ceil((channels.length * frameCount) / 2) * 8;
    const pointer = allocate(channelBytes + 8, what);
    try {
      copyChannelsIn(channels, pointer, frameCount);
      const result = use(pointer, channels.length, frameCount, pointer + channelBytes);
      if (writeBack) copyOut(pointer, channels);
      return result;
    } finally {
      exports.dsp_free(pointer);
    }
  }

  // The double a status-returning function wrote, once its status says it could.
  function statusResult(status, resultPointer, what) {
    if (status !== 0) throw new Error(`Not enough memory for ${what}`);
    return new Float64Array(exports.memory.buffer, resultPointer, 1)[0];
  }

  function measureLufs(channels, sampleRate) {
    return withChannels(channels, 'measuring loudness', (p, count, frames, result) =>
      statusResult(exports.dsp_measure_lufs(p, count, frames, sampleRate, result), result, 'measuring loudness'));
  }

  function truePeak(channels) {
    return withChannels(channels, 'the true peak', (p, count, frames) => exports.dsp_true_peak(p, count, frames));
  }

  function biquadCoefs(type, frequency, sampleRate, gainDb = 0, q = 0.707) {
    if (!(type in BIQUAD_TYPES)) throw new Error(`Unknown filter type ${type}`);
    const pointer = allocate(5 * 8, 'a filter');
    try {
      exports.dsp_biquad_coefs(BIQUAD_TYPES[type], frequency, sampleRate, gainDb, q, pointer);
      return Array.from(new Float64Array(exports.memory.buffer, pointer, 5));
    } finally {
      exports.dsp_free(pointer);
    }
  }

  function biquadRun(channel, coefs, output = channel) {
    withBuffer(Float64Array.from(coefs), (coefPointer) =>
      withBuffer(channel, (p) => {
        exports.dsp_biquad_run(p, p, channel.length, coefPointer);
        output.set(new Float32Array(exports.memory.buffer, p, channel.length));
      }, 'a filter'), 'a filter');
    return output;
  }

  function limitTo(channels, sampleRate, ceiling) {
    return withChannels(channels, 'the limiter', (p, count, frames, result) =>
      statusResult(exports.dsp_limit_to(p, count, frames, sampleRate, ceiling, result), result, 'the limiter'), true);
  }

  function glueCompress(channels, sampleRate, thresholdDb, ratio, attack, release) {
    return withChannels(channels, 'the compressor', (p, count, frames) =>
      exports.dsp_glue_compress(p, count, frames, sampleRate, thresholdDb, ratio, attack, release), true);
  }

  // The mastering loop's passes over one source kept in module memory: each pass scales it,
  // limits and measures; `finish` copies the last pass into `channels` and frees the memory.
  function masteringPasses(source, sampleRate) {
    const channelCount = source.length;
    const frameCount = source[0]?.length ?? 0;
    const byteCount = channelCount * frameCount * 4;
    const sourcePointer = allocate(byteCount, 'mastering');
    let workPointer = 0, measurePointer = 0;
    try {
      workPointer = allocate(byteCount, 'mastering');
      measurePointer = allocate(3 * 8, 'mastering');
    } catch (error) {
      exports.dsp_free(sourcePointer);
      if (workPointer) exports.dsp_free(workPointer);
      throw error;
    }
    copyChannelsIn(source, sourcePointer, frameCount);
    return {
      pass(gainDb, ceilingDbtp) {
        const status = exports.dsp_master_pass(sourcePointer, workPointer, channelCount, frameCount,
          sampleRate, gainDb, ceilingDbtp, measurePointer);
        if (status !== 0) throw new Error('Not enough memory for mastering');
        const [after, tp, limGr] = new Float64Array(exports.memory.buffer, measurePointer, 3);
        return { after, tp, limGr };
      },
      finish(channels) {
        if (channels) copyOut(workPointer, channels);
        exports.dsp_free(sourcePointer);
        exports.dsp_free(workPointer);
        exports.dsp_free(measurePointer);
      },
    };
  }

  return { measureLufs, truePeak, biquadCoefs, biquadRun, limitTo, glueCompress, masteringPasses };
}
