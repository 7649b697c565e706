// The master channel's limiter: a look-ahead limiter that lets no sample over its ceiling and
// leaves a signal that stays below it as it is. The gain each frame needs is known the look-ahead
// early, so the gain falls to it smoothly (a moving average over the look-ahead of the smallest
// need to come) and recovers with the release. Output runs `latency` frames behind the input.
// It is one self-contained class, so that the audio worklet runs this very code (its source is
// handed to the worklet as text) and an offline render limits with it exactly as playback does.

export class CeilingLimiter {
  constructor(sampleRate, channelCount, { ceiling = 0.98, attackSeconds = 0.002, releaseSeconds = 0.12 } = {}) {
    const lookAhead = Math.max(1, Math.round(attackSeconds * sampleRate));
    this.ceiling = ceiling;
    this.lookAhead = lookAhead;
    this.latency = lookAhead - 1;
    this.release = 1 - Math.exp(-1 / (releaseSeconds * sampleRate));
    this.channelCount = channelCount;
    // the last `lookAhead` frames: their samples and needs, and the gains smoothed over
    this.delayed = Array.from({ length: channelCount }, () => new Float32Array(lookAhead));
    this.needs = new Float64Array(lookAhead).fill(1);
    this.recent = new Float64Array(lookAhead).fill(1);
    this.running = lookAhead;
    this.gain = 1;
    // the frames whose needs are the smallest to come, as a monotonic queue (indices by frame)
    this.queue = new Float64Array(lookAhead + 1);
    this.queueFrames = new Float64Array(lookAhead + 1);
    this.head = 0;
    this.size = 0;
    this.frame = 0;
  }

  // Takes frame `j` of `inputs` (silence when `inputs` is null) and writes the frame `latency`
  // frames older to frame `k` of `outputs` (not when k < 0).
  step(inputs, j, outputs, k) {
    const { channelCount, lookAhead, ceiling } = this;
    const slot = this.frame % lookAhead;
    let peak = 0;
    for (let c = 0; c < channelCount; c++) {
      const x = inputs ? inputs[c][j] : 0;
      this.delayed[c][slot] = x;
      const size = x < 0 ? -x : x;
      if (size > peak) peak = size;
    }
    const need = peak > ceiling ? ceiling / peak : 1;
    this.needs[slot] = need;
    // the queue: the needs of the last lookAhead frames, from the smallest on
    const capacity = lookAhead + 1;
    while (this.size > 0 && this.queue[(this.head + this.size - 1) % capacity] >= need) this.size--;
    const back = (this.head + this.size) % capacity;
    this.queue[back] = need;
    this.queueFrames[back] = this.frame;
    this.size++;
    while (this.queueFrames[this.head] <= this.frame - lookAhead) {
      this.head = (this.head + 1) % capacity;
      this.size--;
    }
    // the frame going out is the oldest one held, the smallest need ahead of it at the front
    const g = Math.min(this.queue[this.head], this.gain + (1 - this.gain) * this.release);
    this.gain = g;
    this.running += g - this.recent[slot];
    this.recent[slot] = g;
    const oldest = slot + 1 === lookAhead ? 0 : slot + 1;
    const applied = Math.min(this.running / lookAhead, this.needs[oldest]);
    if (k >= 0) for (let c = 0; c < channelCount; c++) outputs[c][k] = this.delayed[c][oldest] * applied;
    this.frame++;
  }
}
