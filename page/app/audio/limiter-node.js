// The master limiter on an audio context: an audio worklet running CeilingLimiter, its module
// loaded once per context. Where a context has no worklets, a hard ceiling stands in.
import { CeilingLimiter } from './ceiling-limiter.js';

const PROCESSOR = 'corvessa-ceiling';
const CURVE_POINTS = 2048;

const processorSource = () => `${CeilingLimiter}
class CorvessaCeiling extends AudioWorkletProcessor {
  constructor() {
    super();
    this.limiter = new CeilingLimiter(sampleRate, 2);
    this.ended = false;
    this.port.onmessage = () => { this.ended = true; };
  }

  process(inputs, outputs) {
    const input = inputs[0];
    const output = outputs[0];
    const frames = output[0].length;
    const source = input.length ? [input[0], input[1] || input[0]] : null;
    for (let i = 0; i < frames; i++) this.limiter.step(source, i, output, i);
    return !this.ended;
  }
}
registerProcessor('${PROCESSOR}', CorvessaCeiling);
`;

const loading = new WeakMap();
const ready = new WeakSet();

// Loads the limiter into `ctx` (once); resolves when buildMaster can use it, or cannot.
export function prepareLimiter(ctx) {
  if (!ctx.audioWorklet) return Promise.resolve(false);
  if (!loading.has(ctx)) {
    const url = URL.createObjectURL(new Blob([processorSource()], { type: 'text/javascript' }));
    const loaded = ctx.audioWorklet.addModule(url).then(() => ready.add(ctx) && true, () => false);
    loading.set(ctx, loaded.finally(() => URL.revokeObjectURL(url)));
  }
  return loading.get(ctx);
}

// The identity clamped to the ceiling.
function ceilingCurve(ceiling) {
  const curve = new Float32Array(CURVE_POINTS);
  for (let i = 0; i < CURVE_POINTS; i++) curve[i] = Math.max(-ceiling, Math.min(ceiling, (2 * i) / (CURVE_POINTS - 1) - 1));
  return curve;
}

export function limiterNode(ctx) {
  if (ready.has(ctx)) {
    return new AudioWorkletNode(ctx, PROCESSOR, {
      numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2], channelCount: 2, channelCountMode: 'explicit',
    });
  }
  const shaper = ctx.createWaveShaper();
  shaper.curve = ceilingCurve(new CeilingLimiter(ctx.sampleRate, 2).ceiling);
  return shaper;
}

// A limiter that is taken out of the graph stops working for good.
export function endLimiter(node) {
  node.disconnect();
  node.port?.postMessage('end');
}
