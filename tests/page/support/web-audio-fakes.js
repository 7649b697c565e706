// A Web Audio context that only records what is made and how it is wired and scheduled, for
// checking settings in Node; what the nodes sound like is measured in the browser tests.
import { FakeAudioBuffer } from './audio-fakes.js';

export function fakeParam(value = 0) {
  return {
    value,
    events: [],
    setValueAtTime(v, t) { this.events.push(['set', v, t]); },
    linearRampToValueAtTime(v, t) { this.events.push(['ramp', v, t]); },
    exponentialRampToValueAtTime(v, t) { this.events.push(['exp', v, t]); },
    setTargetAtTime(v, t, tc) { this.events.push(['target', v, t, tc]); },
    cancelScheduledValues(t) { this.events.push(['cancel', t]); },
  };
}

function node(ctx, kind, params) {
  const made = { kind, context: ctx, outputs: [], connect(to) { this.outputs.push(to); return to; }, disconnect() { this.outputs = []; } };
  for (const name of params) made[name] = fakeParam();
  ctx.made.push(made);
  return made;
}

export function fakeContext(sampleRate = 48000) {
  const ctx = { sampleRate, currentTime: 0, made: [] };
  Object.assign(ctx, {
    createGain: () => node(ctx, 'gain', ['gain']),
    createBiquadFilter: () => node(ctx, 'biquad', ['frequency', 'gain', 'Q']),
    createDynamicsCompressor: () => node(ctx, 'compressor', ['threshold', 'ratio', 'knee', 'attack', 'release']),
    createWaveShaper: () => node(ctx, 'shaper', []),
    createStereoPanner: () => node(ctx, 'panner', ['pan']),
    createDelay: () => node(ctx, 'delay', ['delayTime']),
    createConvolver: () => node(ctx, 'convolver', []),
    createChannelMerger: () => node(ctx, 'merger', []),
    createChannelSplitter: () => node(ctx, 'splitter', []),
    createAnalyser: () => node(ctx, 'analyser', []),
    createOscillator: () => Object.assign(node(ctx, 'oscillator', ['frequency']), {
      stops: [],
      start(t) { this.startedAt = t; },
      stop(t = ctx.currentTime) { this.stops.push(t); },
    }),
    createBuffer: (numberOfChannels, length, rate) => new FakeAudioBuffer({ numberOfChannels, length, sampleRate: rate }),
  });
  return ctx;
}
