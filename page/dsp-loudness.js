// Loudness, true peak, EQ and dynamics of the DSP core, presented to the page. Channels are
// lists of Float32Arrays of one length. They go through module memory a piece at a time, so a
// mix of any length needs only a few pieces' worth of it, and the module gives the same result
// as over the whole mix at once.

const BIQUAD_TYPES = { hp: 0, peak: 1, lowshelf: 2, highshelf: 3 };
// Frames a piece: enough that the calls into the module cost nothing beside the work.
const PIECE_FRAMES = 1 << 16;
const MEASUREMENTS = 3;

export function loudnessFunctions({ exports, allocate, succeeded }) {
  const floatsAt = (pointer, count) => new Float32Array(exports.memory.buffer, pointer, count);

  // A handle of the module, or "Not enough memory for <what>" when it cannot be made.
  function handle(pointer, what) {
    const address = pointer >>> 0;
    if (!address) throw new Error(`Not enough memory for ${what}`);
    return address;
  }

  // Runs `use(piece)` for the pieces of the channels in order, each copied into module memory with
  // `margin` frames either side where the channels have them: piece = { pointer, stride (frames a
  // channel holds there), origin (its first frame), first, count }. With `writeBack` each piece's
  // own frames go back into the channels once the next piece has read the frames before it.
  // Two blocks take turns so that a piece's margin is read before the piece before it is stored.
  function eachPiece(channels, what, use, { margin = 0, writeBack = false } = {}) {
    const frameCount = channels[0]?.length ?? 0;
    const stride = PIECE_FRAMES + 2 * margin;
    const blockBytes = channels.length * stride * 4;
    const blocks = [allocate(blockBytes, what)];
    let stored = null;
    const store = (piece) => {
      channels.forEach((channel, c) => {
        const at = piece.pointer + (c * stride + piece.first - piece.origin) * 4;
        channel.set(floatsAt(at, piece.count), piece.first);
      });
    };
    try {
      if (writeBack) blocks.push(allocate(blockBytes, what));
      for (let first = 0, turn = 0; first < frameCount; first += PIECE_FRAMES, turn = 1 - turn) {
        const count = Math.min(PIECE_FRAMES, frameCount - first);
        const origin = Math.max(0, first - margin);
        const end = Math.min(frameCount, first + count + margin);
        const pointer = blocks[writeBack ? turn : 0];
        channels.forEach((channel, c) => floatsAt(pointer + c * stride * 4, end - origin).set(channel.subarray(origin, end)));
        if (stored) store(stored);
        const piece = { pointer, stride, origin, first, count };
        use(piece);
        stored = writeBack ? piece : null;
      }
      if (stored) store(stored);
    } finally {
      for (const block of blocks) exports.dsp_free(block);
    }
  }

  function measureLufs(channels, sampleRate) {
    const frameCount = channels[0]?.length ?? 0;
    const meter = handle(exports.dsp_loudness_meter_new(channels.length, frameCount, sampleRate), 'measuring loudness');
    try {
      eachPiece(channels, 'measuring loudness', ({ pointer, stride, count }) => exports.dsp_loudness_meter_add(meter, pointer, stride, count));
      return exports.dsp_loudness_meter_result(meter);
    } finally {
      exports.dsp_loudness_meter_free(meter);
    }
  }

  function truePeak(channels) {
    const frameCount = channels[0]?.length ?? 0;
    const meter = handle(exports.dsp_true_peak_meter_new(channels.length, frameCount), 'the true peak');
    try {
      eachPiece(channels, 'the true peak', ({ pointer, stride, count }) => {
        succeeded(exports.dsp_true_peak_meter_add(meter, pointer, stride, count), 'the true peak');
      });
      return exports.dsp_true_peak_meter_result(meter);
    } finally {
      exports.dsp_true_peak_meter_free(meter);
    }
  }

  function biquadCoefs(type, frequency, sampleRate, gainDb = 0, q = 0.707) {
    if (!(type in BIQUAD_TYPES)) throw new Error(`Unknown filter type ${type}`);
    const pointer = allocate(5 * 8, 'a filter');
    try {
      succeeded(exports.dsp_biquad_coefs(BIQUAD_TYPES[type], frequency, sampleRate, gainDb, q, pointer), 'a filter');
      return Array.from(new Float64Array(exports.memory.buffer, pointer, 5));
    } finally {
      exports.dsp_free(pointer);
    }
  }

  // Filters in module memory: their coefficients (5 doubles each), then a state (4 doubles) for
  // each filter on each of `channelCount` channels, all zero.
  function withFilters(coefsList, channelCount, use) {
    const coefsBytes = coefsList.length * 40;
    const pointer = allocate(coefsBytes + coefsList.length * channelCount * 32, 'a filter');
    try {
      const doubles = new Float64Array(exports.memory.buffer, pointer, coefsBytes / 8 + coefsList.length * channelCount * 4);
      doubles.fill(0);
      coefsList.forEach((coefs, k) => doubles.set(coefs, k * 5));
      return use((k) => pointer + k * 40, (k, c) => pointer + coefsBytes + (k * channelCount + c) * 32);
    } finally {
      exports.dsp_free(pointer);
    }
  }

  function biquadRun(channel, coefs, output = channel) {
    if (output !== channel) output.set(channel);
    withFilters([coefs], 1, (coefsAt, stateAt) =>
      eachPiece([output], 'a filter', ({ pointer, count }) =>
        exports.dsp_biquad_run_piece(pointer, pointer, count, coefsAt(0), stateAt(0, 0)), { writeBack: true }));
    return output;
  }

  function limitTo(channels, sampleRate, ceiling) {
    const frameCount = channels[0]?.length ?? 0;
    const limiter = handle(exports.dsp_limiter_new(channels.length, frameCount, sampleRate, ceiling, PIECE_FRAMES), 'the limiter');
    try {
      eachPiece(channels, 'the limiter', ({ pointer, stride, origin, first, count }) =>
        exports.dsp_limiter_run(limiter, pointer, origin, stride, first, count),
      { margin: exports.dsp_limiter_margin(sampleRate), writeBack: true });
      return exports.dsp_limiter_reduction_db(limiter);
    } finally {
      exports.dsp_limiter_free(limiter);
    }
  }

  // The EQ moves (lists of coefficients) and then, when `comp` ([threshold dB, ratio, attack s,
  // release s]) is given, the glue compressor, over every channel; answers the loudness after
  // them and the compressor's average reduction. The channels get the result only with `write`.
  function toneAndGlue(channels, sampleRate, coefsList, comp, write) {
    const frameCount = channels[0]?.length ?? 0;
    const meter = handle(exports.dsp_loudness_meter_new(channels.length, frameCount, sampleRate), 'the tone and glue');
    const glue = comp ? exports.dsp_glue_new(sampleRate, ...comp) : 0;
    try {
      if (comp) handle(glue, 'the tone and glue');
      withFilters(coefsList, channels.length, (coefsAt, stateAt) =>
        eachPiece(channels, 'the tone and glue', ({ pointer, stride, count }) => {
          for (let c = 0; c < channels.length; c++) {
            const at = pointer + c * stride * 4;
            coefsList.forEach((coefs, k) => exports.dsp_biquad_run_piece(at, at, count, coefsAt(k), stateAt(k, c)));
          }
          if (comp) exports.dsp_glue_run(glue, pointer, channels.length, stride, count);
          exports.dsp_loudness_meter_add(meter, pointer, stride, count);
        }, { writeBack: write }));
      return { loudness: exports.dsp_loudness_meter_result(meter), compGr: comp ? exports.dsp_glue_result(glue) : 0 };
    } finally {
      exports.dsp_loudness_meter_free(meter);
      if (glue) exports.dsp_glue_free(glue);
    }
  }

  function glueCompress(channels, sampleRate, thresholdDb, ratio, attack, release) {
    const glue = handle(exports.dsp_glue_new(sampleRate, thresholdDb, ratio, attack, release), 'the compressor');
    try {
      eachPiece(channels, 'the compressor', ({ pointer, stride, count }) =>
        exports.dsp_glue_run(glue, pointer, channels.length, stride, count), { writeBack: true });
      return exports.dsp_glue_result(glue);
    } finally {
      exports.dsp_glue_free(glue);
    }
  }

  // The mastering loop's passes over `channels`: each scales them, limits and measures, piece by
  // piece, leaving them as they are; `apply` runs a pass into them.
  function masteringPasses(channels, sampleRate) {
    const frameCount = channels[0]?.length ?? 0;
    const margin = exports.dsp_limiter_margin(sampleRate);
    const run = (gainDb, ceilingDbtp, writeBack) => {
      const pass = handle(exports.dsp_master_pass_new(channels.length, frameCount, sampleRate, gainDb, ceilingDbtp, PIECE_FRAMES), 'mastering');
      const measured = allocate(MEASUREMENTS * 8, 'mastering');
      try {
        eachPiece(channels, 'mastering', ({ pointer, stride, origin, first, count }) => {
          succeeded(exports.dsp_master_pass_run(pass, pointer, origin, stride, first, count), 'mastering');
        }, { margin, writeBack });
        exports.dsp_master_pass_result(pass, measured);
        const [after, tp, limGr] = new Float64Array(exports.memory.buffer, measured, MEASUREMENTS);
        return { after, tp, limGr };
      } finally {
        exports.dsp_free(measured);
        exports.dsp_master_pass_free(pass);
      }
    };
    return { pass: (gainDb, ceilingDbtp) => run(gainDb, ceilingDbtp, false), apply: (gainDb, ceilingDbtp) => run(gainDb, ceilingDbtp, true) };
  }

  // A pass of the mastering loop whose audio goes out piece by piece (a copy of each channel's
  // frames of the piece, in order) rather than into the channels, which stay as they are. The
  // same samples as `apply` writes.
  function* masteringPassPieces(channels, sampleRate, gainDb, ceilingDbtp) {
    const frameCount = channels[0]?.length ?? 0;
    const margin = exports.dsp_limiter_margin(sampleRate);
    const stride = PIECE_FRAMES + 2 * margin;
    const pass = handle(exports.dsp_master_pass_new(channels.length, frameCount, sampleRate, gainDb, ceilingDbtp, PIECE_FRAMES), 'mastering');
    let block = 0;
    try {
      block = allocate(channels.length * stride * 4, 'mastering');
      for (let first = 0; first < frameCount; first += PIECE_FRAMES) {
        const count = Math.min(PIECE_FRAMES, frameCount - first);
        const origin = Math.max(0, first - margin);
        const end = Math.min(frameCount, first + count + margin);
        channels.forEach((channel, c) => floatsAt(block + c * stride * 4, end - origin).set(channel.subarray(origin, end)));
        succeeded(exports.dsp_master_pass_run(pass, block, origin, stride, first, count), 'mastering');
        yield channels.map((_, c) => floatsAt(block + (c * stride + first - origin) * 4, count).slice());
      }
    } finally {
      if (block) exports.dsp_free(block);
      exports.dsp_master_pass_free(pass);
    }
  }

  return { measureLufs, truePeak, biquadCoefs, biquadRun, limitTo, glueCompress, toneAndGlue, masteringPasses, masteringPassPieces };
}
