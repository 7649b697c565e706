// The vocal chain's own cost offline: 40 tracks of the "pop" preset at amount 1, each fed by one
// looping noise source into a panner, against the same 40 sources and panners without the chain, in
// one context in headless Chromium, as seconds and a multiple of real time. The chain is not linear
// (compressor, 2× oversampled wave shaper), so unlike the reverb it cannot be shared between
// tracks: this is its floor in a render.
//   ./scripts/build && node bench/vocal_floor.bench.mjs [seconds, default 60]
import { startPageSession } from '../tests/e2e/support/browser.js';

const SECONDS = Number(process.argv[2] ?? 60);
const session = await startPageSession();
try {
  const page = await session.browser.newPage();
  await page.goto(`${session.url}blank.html`);
  const r = await page.evaluate(async (seconds) => {
    const { buildVocalChain } = await import('/app/audio/vocal-chain.js');
    const { VOCAL_PRESETS } = await import('/app/audio/vocal-presets.js');
    const rate = 44100;
    const render = async (withChain) => {
      const ctx = new OfflineAudioContext(2, seconds * rate, rate);
      const noise = ctx.createBuffer(2, rate, rate);
      for (let c = 0; c < 2; c++) {
        const data = noise.getChannelData(c);
        for (let i = 0; i < data.length; i++) data[i] = 0.05 * (Math.random() * 2 - 1);
      }
      for (let t = 0; t < 40; t++) {
        const src = ctx.createBufferSource();
        src.buffer = noise;
        src.loop = true;
        const pan = ctx.createStereoPanner();
        if (withChain) {
          const chain = buildVocalChain(ctx, VOCAL_PRESETS.pop, 1);
          src.connect(chain.input);
          chain.output.connect(pan);
        } else {
          src.connect(pan);
        }
        pan.connect(ctx.destination);
        src.start(0);
      }
      const start = performance.now();
      await ctx.startRendering();
      return (performance.now() - start) / 1000;
    };
    return { without: await render(false), chains: await render(true) };
  }, SECONDS);
  console.log('| seconds | sources and panners s | with 40 vocal chains s | × real time |');
  console.log('|---|---|---|---|');
  console.log(`| ${SECONDS} | ${r.without.toFixed(2)} | ${r.chains.toFixed(2)} | ${(SECONDS / r.chains).toFixed(1)} |`);
} finally {
  await session.close();
}
