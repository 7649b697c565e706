// Capturing the microphone on the audio thread: the worklet processor's source, loaded once per
// page from an object URL, and the node that hands its blocks to a take. Without worklets a
// script processor on the main thread records instead.

// Blocks of at least 4096 frames (about 85 ms at 48 kHz) keep the messages few; `t0` is the audio
// time of the first captured frame, the same in every block.
export const CAPTURE_WORKLET = `
class CorvessaCapture extends AudioWorkletProcessor {
  constructor() {
    super();
    this.left = [];
    this.right = [];
    this.frames = 0;
    this.t0 = null;
    this.stopped = false;
    this.port.onmessage = (event) => {
      if (event.data === 'stop') this.stopped = true;
    };
  }

  post() {
    const L = new Float32Array(this.frames);
    const R = new Float32Array(this.frames);
    let at = 0;
    for (let i = 0; i < this.left.length; i++) {
      L.set(this.left[i], at);
      R.set(this.right[i], at);
      at += this.left[i].length;
    }
    this.port.postMessage({ L, R, t0: this.t0 }, [L.buffer, R.buffer]);
    this.left = [];
    this.right = [];
    this.frames = 0;
  }

  process(inputs) {
    const input = inputs[0];
    if (input && input.length && input[0].length) {
      if (this.t0 === null) this.t0 = currentTime;
      this.left.push(input[0].slice());
      this.right.push((input[1] || input[0]).slice());
      this.frames += input[0].length;
      if (this.frames >= 4096) this.post();
    }
    if (!this.stopped) return true;
    if (this.frames > 0) this.post();
    this.port.postMessage({ done: true });
    return false;
  }
}
registerProcessor('corvessa-capture', CorvessaCapture);
`;

const FLUSH_LIMIT_MS = 500;
const FALLBACK_FRAMES = 4096;

// One loading per page; a failed one is forgotten so that the next take tries again.
const loaded = { module: null };

function loadCaptureModule(ctx) {
  if (!loaded.module) {
    const url = URL.createObjectURL(new Blob([CAPTURE_WORKLET], { type: 'text/javascript' }));
    loaded.module = ctx.audioWorklet.addModule(url).finally(() => URL.revokeObjectURL(url));
    loaded.module.catch(() => (loaded.module = null));
  }
  return loaded.module;
}

// `onBlock(take, left, right)` receives every block after the take's start time is set.
export async function captureNode(ctx, take, onBlock) {
  if (!ctx.audioWorklet) throw new Error('no audio worklets');
  await loadCaptureModule(ctx);
  const node = new AudioWorkletNode(ctx, 'corvessa-capture', {
    numberOfInputs: 1,
    numberOfOutputs: 1,
    outputChannelCount: [1],
    channelCount: 2,
    channelCountMode: 'explicit',
  });
  let done = null;
  node.port.onmessage = ({ data }) => {
    if (data.done) {
      done?.();
      return;
    }
    if (take.startAt == null) take.startAt = data.t0;
    take.chunks.push([data.L, data.R]);
    onBlock(take, data.L, data.R);
  };
  take.flush = () => new Promise((resolve) => {
    const timer = setTimeout(resolve, FLUSH_LIMIT_MS);
    done = () => {
      clearTimeout(timer);
      resolve();
    };
    node.port.postMessage('stop');
  });
  return node;
}

// The main-thread recorder: its blocks arrive late when the page is busy, so each block's start
// is taken from its playback time.
export function fallbackRecorder(ctx, take, onBlock) {
  const node = ctx.createScriptProcessor(FALLBACK_FRAMES, 2, 2);
  node.onaudioprocess = (event) => {
    if (take.finished) return;
    const input = event.inputBuffer;
    if (take.startAt == null) take.startAt = event.playbackTime - input.length / input.sampleRate;
    const L = input.getChannelData(0).slice();
    const R = (input.numberOfChannels > 1 ? input.getChannelData(1) : input.getChannelData(0)).slice();
    take.chunks.push([L, R]);
    onBlock(take, L, R);
  };
  take.flush = () => Promise.resolve();
  return node;
}
