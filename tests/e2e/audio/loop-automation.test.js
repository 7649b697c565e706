// Automation lines through a loop of several passes, laid by the transport's own loop timer on
// the render's clock: each pass is scheduled at a suspension of an offline render, as the live
// timer lays it a little ahead of time, and every pass must follow the line up to its seam.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openBlankPage, startPageSession } from '../support/browser.js';

let session, page;
before(async () => {
  session = await startPageSession();
  ({ page } = await openBlankPage(session));
});
after(() => session?.close());

const RATE = 16000;
const PASS_S = 2;
const PASSES = 3.5;

// A 4-beat loop at 120 BPM (2 s a pass) with two tracks: a constant level under a rising volume
// line, panned left, and a 1 kHz sine under a closing filter line, panned right. Returns both
// channels and, for every 10 ms of the filter track, the level its line's cut-off should give.
function loopRender(fromBeat) {
  return page.evaluate(async ({ rate, seconds, fromBeat }) => {
    const { state, editor } = await import('/app/arrange/model.js');
    const { playback } = await import('/app/audio/playback.js');
    const { buildMaster } = await import('/app/audio/master-chain.js');
    const { buildTrackNodes } = await import('/app/audio/track-graph.js');
    const { loopTick, startLoop } = await import('/app/audio/transport.js');
    const { defaultFx, filterFreqs } = await import('/app/arrange/fx-record.js');
    const { envValueAt } = await import('/app/audio/automation.js');
    const ctx = new OfflineAudioContext(2, Math.round(seconds * rate), rate);
    const source = (id, fill) => {
      const buffer = ctx.createBuffer(2, rate * 4, rate);
      for (let c = 0; c < 2; c++) buffer.getChannelData(c).forEach((_, i, data) => (data[i] = fill(i / rate)));
      editor.sources.set(id, { id, name: id, buffer, duration: 4, bpm: 120, beatmatch: false, firstBeat: 0,
        stretches: new Map(), stretchPending: new Set() });
    };
    source('dc', () => 0.25);
    source('sine', (t) => 0.5 * Math.sin(2 * Math.PI * 1000 * t));
    const track = (id, pan, env) => ({ id, name: id, volume: 1, pan, mute: false, solo: false, fx: defaultFx(), env });
    const clip = (id, trackId, sourceId) => ({ id, trackId, sourceId, startBeat: 0, offset: 0, length: 4, gain: 1 });
    Object.assign(state, {
      bpm: 120, beatsPerBar: 4, tempos: [], master: { volume: 1, limiter: false },
      tracks: [track('vol', -1, { volume: [{ beat: 0, v: 0.2 }, { beat: 4, v: 1 }] }),
        track('filt', 1, { filter: [{ beat: 0, v: -0.2 }, { beat: 4, v: -0.6 }] })],
      clips: [clip('c1', 'vol', 'dc'), clip('c2', 'filt', 'sine')],
    });
    Object.assign(editor, { stretchMode: 'pitch', metronomeOn: false });
    Object.assign(editor.loop, { on: true, start: 0, end: 4 });
    // The transport plays on this render's clock; its timer is driven by the render instead.
    playback.actx = ctx;
    playback.masterChain = buildMaster(ctx, ctx.destination);
    playback.trackNodes = buildTrackNodes(ctx, playback.masterChain.input);
    playback.playNodes = [];
    playback.segs = [];
    startLoop(ctx, fromBeat, 0);
    clearInterval(playback.loopTimer);
    for (let t = 0.1; t < seconds - 0.05; t += 0.1) {
      ctx.suspend(Math.round(t * rate / 128) * 128 / rate).then(() => {
        loopTick();
        ctx.resume();
      });
    }
    const rendered = await ctx.startRendering();
    const seams = playback.segs.map((s) => s.t0);
    // the filter's level for a 1 kHz sine at the line's cut-off, through the panner's sum of
    // both channels (pan +1 puts left and right together on the right)
    const probe = new OfflineAudioContext(1, 128, rate).createBiquadFilter();
    probe.Q.value = 0.9;
    const magnitude = (cutoff) => {
      probe.frequency.value = cutoff;
      const mag = new Float32Array(1);
      probe.getFrequencyResponse(new Float32Array([1000]), mag, new Float32Array(1));
      return mag[0];
    };
    const lineAt = (t, param, trackIndex) => {
      const seam = seams.findLast((s) => s <= t);
      const beat = seams.indexOf(seam) === 0 ? fromBeat + (t - seam) * 2 : (t - seam) * 2;
      return envValueAt(state.tracks[trackIndex], param, beat);
    };
    const expectedFilter = [];
    for (let t = 0.005; t < seconds; t += 0.01) {
      expectedFilter.push(2 * 0.5 * magnitude(filterFreqs(lineAt(t, 'filter', 1), rate / 2).lp) / Math.SQRT2);
    }
    const expectedVolume = [];
    for (let t = 0.005; t < seconds; t += 0.01) expectedVolume.push(2 * 0.25 * lineAt(t, 'volume', 0));
    playback.actx = null;
    return { left: Array.from(rendered.getChannelData(0)), right: Array.from(rendered.getChannelData(1)), seams, expectedVolume, expectedFilter };
  }, { rate: RATE, seconds: PASS_S * PASSES, fromBeat });
}

const rms = (samples, from, to) => {
  let sum = 0;
  for (let i = from; i < to; i++) sum += samples[i] * samples[i];
  return Math.sqrt(sum / (to - from));
};

describe('automation through loop passes', () => {
  for (const fromBeat of [0, 1]) {
    test(`from beat ${fromBeat}: a volume line and a filter line follow their values in every pass, up to each seam`, async () => {
      const r = await loopRender(fromBeat);
      const firstPass = PASS_S * (1 - fromBeat / 4);
      // passes are laid ahead of time, some beyond the end of the render
      assert.deepEqual(r.seams.filter((s) => s < PASS_S * PASSES), [0, 1, 2, 3].map((k) => (k === 0 ? 0 : firstPass + (k - 1) * PASS_S)));
      // Clips ramp in and out over 3 ms at each seam; the line is checked everywhere else.
      const nearSeam = (t, margin) => r.seams.some((s) => Math.abs(t - s) < margin);
      let volumeChecked = 0;
      for (let k = 0; k < r.expectedVolume.length; k++) {
        const t = k * 0.01 + 0.005;
        if (nearSeam(t, 0.006)) continue;
        const sample = r.left[Math.round(t * RATE)];
        assert.ok(Math.abs(sample - r.expectedVolume[k]) < 0.005, `volume at ${t.toFixed(3)} s: ${sample}, the line gives ${r.expectedVolume[k]}`);
        volumeChecked++;
      }
      assert.ok(volumeChecked > 600);
      // The filter is measured as the level of the sine over 10 ms windows, in dB; the biquad's
      // memory carries a little over each seam, so 20 ms after a seam are left out.
      let filterChecked = 0;
      for (let k = 0; k < r.expectedFilter.length; k++) {
        const t = k * 0.01;
        if (nearSeam(t, 0.02) || nearSeam(t + 0.01, 0.006)) continue;
        const level = rms(r.right, Math.round(t * RATE), Math.round((t + 0.01) * RATE));
        const db = 20 * Math.log10(level / r.expectedFilter[k]);
        assert.ok(Math.abs(db) < 1.5, `filter at ${t.toFixed(2)} s: ${db.toFixed(2)} dB off the line`);
        filterChecked++;
      }
      assert.ok(filterChecked > 500);
    });
  }
});
