// Whether this engine's convolver is time-invariant, as sharing one reverb among tracks needs: a
// click convolved at the start and one a block later must answer alike, shifted. Chromium's
// answers alike to float rounding; WebKitGTK's block convolver answers by where the click falls
// in its blocks (by up to 2e-3 of the impulse's peak), so there every track keeps its own.
const RATE = 22050;
const IR_FRAMES = 16384;
const SHIFT = 128;
const TOLERANCE = 1e-5;

let check = null;
let invariant = false;

function clickResponse(ir, at) {
  const ctx = new OfflineAudioContext(2, IR_FRAMES + 2 * SHIFT, RATE);
  const click = new AudioBuffer({ numberOfChannels: 2, length: at + 1, sampleRate: RATE });
  for (let c = 0; c < 2; c++) click.getChannelData(c)[at] = 1;
  const source = ctx.createBufferSource();
  source.buffer = click;
  const conv = ctx.createConvolver();
  conv.normalize = false;
  conv.buffer = ir;
  source.connect(conv);
  conv.connect(ctx.destination);
  source.start(0);
  return ctx.startRendering();
}

async function measure() {
  const ir = new AudioBuffer({ numberOfChannels: 2, length: IR_FRAMES, sampleRate: RATE });
  for (let c = 0; c < 2; c++) {
    const data = ir.getChannelData(c);
    for (let i = 0; i < IR_FRAMES; i++) data[i] = Math.sin(i * (0.7 + c)) * Math.exp(-i / 4000);
  }
  const [first, later] = await Promise.all([clickResponse(ir, 0), clickResponse(ir, SHIFT)]);
  let diff = 0;
  let peak = 0;
  for (let c = 0; c < 2; c++) {
    const x = first.getChannelData(c);
    const y = later.getChannelData(c);
    for (let i = 0; i + SHIFT < x.length; i++) {
      diff = Math.max(diff, Math.abs(x[i] - y[i + SHIFT]));
      peak = Math.max(peak, Math.abs(x[i]));
    }
  }
  return diff <= TOLERANCE * peak;
}

// The check's promise, started on the first asking.
export function convolverChecked() {
  check ??= measure().then((answer) => {
    invariant = answer;
  }, () => {});
  return check;
}

// False until the check has answered.
export function convolverIsInvariant() {
  convolverChecked();
  return invariant;
}
