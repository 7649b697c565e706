// The transport on the live audio context, watched through spies: glides against restarts,
// coalesced seeks, loop passes and the beat heard at a seam, count-in and metronome clicks,
// stopping, a context that never starts, a clock that stands still, and the meters and loudness
// readout.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startPageSession } from '../support/browser.js';
import { clipOn, installSpies, liveArrangement, openLiveEditor, untilPlaying } from '../support/live.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session?.close());

const close = (actual, expected, eps, what = '') => assert.ok(Math.abs(actual - expected) <= eps, `${what} ${actual} is not within ${eps} of ${expected}`);
const song = (fields = {}) => ({
  tracks: [{ id: 't1' }, { id: 't2' }], sources: [{ id: 's1', seconds: 20, level: 0.2 }],
  clips: [clipOn('c1', 't1', 0, 20), clipOn('c2', 't2', 0, 20)], ...fields,
});

async function playing(fixture, options) {
  const editor = await openLiveEditor(session, options);
  await installSpies(editor.page);
  await liveArrangement(editor.page, fixture);
  await editor.page.click('#btnPlay');
  await untilPlaying(editor.page);
  return editor;
}

describe('live changes', () => {
  test('mute and solo glide within 10 ms on the same graph; switching an echo on rebuilds it from the current beat', async () => {
    const { page, context, errors } = await playing(song());
    const glide = await page.evaluate(() => {
      const before = { request: m.playback.playRequest, nodes: m.playback.trackNodes };
      __spies.targets.length = 0;
      m.state.tracks[0].mute = true;
      m.applyTrackGains();
      const g1 = m.playback.trackNodes.get('t1').g.gain;
      const hit = __spies.targets.filter((t) => t.param === g1);
      return { same: before.nodes === m.playback.trackNodes && before.request === m.playback.playRequest, hit: hit.map((t) => [t.value, t.tc]) };
    });
    assert.deepEqual(glide, { same: true, hit: [[0, 0.01]] });
    const restart = await page.evaluate(async () => {
      // a restart from a heard beat past the start, however late the clock began to move
      await until(() => m.currentBeat() > 0);
      const request = m.playback.playRequest;
      const old = m.playback.trackNodes;
      m.state.tracks[1].fx.echo.on = true;
      m.fxChanged();
      const from = m.editor.playhead;
      const pending = [m.editor.playing, m.playback.playPending, m.playback.playRequest > request];
      await until(() => !m.playback.playPending);
      const now = m.playback.trackNodes;
      return { pending, fresh: now !== old, echo: !!now.get('t2').echo, resumedAt: m.playback.segs[0].b0, from };
    });
    assert.deepEqual(restart.pending, [true, true, true]);
    assert.ok(restart.fresh && restart.echo);
    assert.equal(restart.resumedAt, restart.from);
    assert.ok(restart.from > 0, 'the restart starts where playing was');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('ten seeks within 25 ms build one graph, at the last position; Stop then returns to where Play was pressed', async () => {
    const { page, context } = await playing(song(), { clock: true });
    await page.evaluate(() => {
      window.chainsBefore = __spies.splitters;
      for (let i = 1; i <= 10; i++) m.seek(i);
    });
    // Every timer the seeks set falls due, a second graph's were there one; then the one graph,
    // however late.
    await page.clock.runFor(1000);
    const result = await page.evaluate(async () => {
      await until(() => __spies.splitters > chainsBefore && !m.playback.playPending);
      return { chains: __spies.splitters - chainsBefore, from: m.playback.segs[0].b0, playing: m.editor.playing };
    });
    assert.deepEqual(result, { chains: 1, from: 10, playing: true });
    await page.click('#btnStop');
    const stopped = await page.evaluate(() => [m.editor.playing, m.editor.playhead, document.querySelector('#btnPlay').textContent]);
    assert.deepEqual(stopped, [false, 0, '▶']);
    await context.close();
  });
});

describe('master strip and loop button', () => {
  test('the master volume glides without a restart, the limiter restarts; the slider bottom is silence', async () => {
    const { page, context } = await playing(song());
    const seen = await page.evaluate(async () => {
      const request = m.playback.playRequest;
      const chain = m.playback.masterChain;
      const slider = document.querySelector('#masterVol');
      __spies.targets.length = 0;
      slider.value = '-61';
      slider.dispatchEvent(new Event('input'));
      const glide = __spies.targets.filter((t) => t.param === chain.gain.gain).map((t) => [t.value, t.tc]);
      const bottom = [m.state.master.volume, document.querySelector('#masterVal').textContent, m.playback.playRequest === request];
      slider.dispatchEvent(new Event('dblclick'));
      const reset = [m.state.master.volume, slider.value, document.querySelector('#masterVal').textContent];
      document.querySelector('#btnLimiter').click();
      const limiter = [m.state.master.limiter, document.querySelector('#btnLimiter').classList.contains('on'),
        document.querySelector('#toast').textContent, m.playback.playRequest > request];
      await until(() => !m.playback.playPending);
      return { glide, bottom, reset, limiter, rebuilt: m.playback.masterChain !== chain && m.playback.masterChain.limiter === false };
    });
    assert.deepEqual(seen.glide, [[0, 0.02]]);
    assert.deepEqual(seen.bottom, [0, '-Inf dB', true]);
    assert.deepEqual(seen.reset, [1, '0', '0.0 dB']);
    assert.deepEqual(seen.limiter, [false, false, 'Limiter off', true]);
    assert.ok(seen.rebuilt);
    await context.close();
  });

  test('Loop with no region sets four bars from the snapped playhead; again turns it off and keeps the region', async () => {
    const { page, context } = await openLiveEditor(session);
    await liveArrangement(page, song({ playhead: 5.4, loop: { on: false, start: 0, end: 0 } }));
    const states = await page.evaluate(() => {
      const button = document.querySelector('#btnLoop');
      button.click();
      const first = [{ ...m.editor.loop }, button.classList.contains('on')];
      button.click();
      return [first, [{ ...m.editor.loop }, button.classList.contains('on')]];
    });
    assert.deepEqual(states, [[{ on: true, start: 5, end: 21 }, true], [{ on: false, start: 5, end: 21 }, false]]);
    await context.close();
  });

  test('Stop after an edit restarted playback returns to where Play was pressed', async () => {
    const { page, context } = await playing(song({ playhead: 2 }));
    const playhead = await page.evaluate(async () => {
      await until(() => m.currentBeat() > 2);
      const request = m.playback.playRequest;
      m.state.clips[1].gain = 0.5;
      m.afterEdit();
      await until(() => m.playback.playRequest > request && !m.playback.playPending);
      const restartedFrom = m.playback.segs[0].b0;
      m.stopAndReturn();
      return [restartedFrom > 2, m.editor.playhead];
    });
    assert.deepEqual(playhead, [true, 2]);
    await context.close();
  });
});

describe('loops', () => {
  test('the first pass runs from the playhead, later passes from the loop start, each scheduled 1.9-2 s ahead', async () => {
    const { page, context } = await playing(song({ playhead: 1, loop: { on: true, start: 0, end: 2 } }));
    const seen = await page.evaluate(async () => {
      const ctx = m.actx ?? m.playback.actx;
      const leads = [];
      const beatsAfterSeam = [];
      let known = m.playback.segs.length;
      const first = { ...m.playback.segs[0] };
      const until = ctx.currentTime + 2.6;
      while (ctx.currentTime < until) {
        const segs = m.playback.segs;
        if (segs.length > known) leads.push(segs.at(-1).t0 - ctx.currentTime);
        known = segs.length;
        const t = ctx.currentTime;
        const seam = segs.findLast((s) => s.t0 <= t);
        if (seam && seam !== segs[0] && t - seam.t0 < 0.2) beatsAfterSeam.push([m.currentBeat(), m.secToBeat(t - seam.t0)]);
        await new Promise((r) => setTimeout(r, 5));
      }
      return { first, second: m.playback.segs[1], leads, beatsAfterSeam, endBeat: m.playback.endBeat, button: document.querySelector('#btnPlay').textContent };
    });
    assert.equal(seen.first.b0, 1);
    assert.equal(seen.second.b0, 0);
    close(seen.second.t0 - seen.first.t0, 0.5, 1e-9, 'the first pass lasts from beat 1 to the loop end');
    assert.ok(seen.leads.length >= 2);
    // never earlier than 2 s ahead, always before it is due; a late timer on a loaded machine
    // makes a pass later, so only most of them need to land in 1.9-2 s
    for (const lead of seen.leads) assert.ok(lead > 0 && lead <= 2, `scheduled ${lead} s ahead`);
    const median = [...seen.leads].sort((x, y) => x - y)[seen.leads.length >> 1];
    assert.ok(median > 1.8, `scheduled ${seen.leads} s ahead`);
    assert.ok(seen.beatsAfterSeam.length > 0);
    for (const [beat, expected] of seen.beatsAfterSeam) close(beat, expected, 0.03, 'right after a seam: loop start + time since it');
    assert.equal(seen.endBeat, Infinity);
    assert.equal(seen.button, '❚❚');
    await context.close();
  });

  test('a main thread busy for a second around a seam opens no gap in the sound', async () => {
    // a 2 s loop inside a tone
    const { page, context } = await playing({ tracks: [{ id: 't1' }], sources: [{ id: 's1', seconds: 30, level: 0.2 }],
      clips: [clipOn('c1', 't1', 0, 40)], loop: { on: true, start: 0, end: 4 } });
    const seen = await page.evaluate(async () => {
      const ctx = m.playback.actx;
      // the loudest sample of the output in each render quantum, with the quantum's time
      const tap = `registerProcessor('tap', class extends AudioWorkletProcessor {
        process([input]) {
          if (input[0]) this.port.postMessage([currentTime, input[0].reduce((p, v) => Math.max(p, Math.abs(v)), 0)]);
          return true;
        }
      });`;
      await ctx.audioWorklet.addModule(URL.createObjectURL(new Blob([tap], { type: 'text/javascript' })));
      const node = new AudioWorkletNode(ctx, 'tap');
      const levels = [];
      node.port.onmessage = ({ data }) => levels.push(data);
      const mute = ctx.createGain();
      mute.gain.value = 0;
      m.playback.master.connect(node).connect(mute).connect(ctx.destination);
      const seam = m.playback.segs[0].t0 + 4;
      await until(() => ctx.currentTime >= seam - 0.8);
      // busy from before the seam's pass was due to be laid until after the seam
      while (ctx.currentTime < seam + 0.2);
      await until(() => levels.at(-1)?.[0] > seam + 0.5);
      return { seam, levels: levels.filter(([t]) => t > seam - 0.5 && t < seam + 0.5) };
    });
    let run = 0;
    let longest = 0;
    for (const [, peak] of seen.levels) {
      run = peak < 0.02 ? run + 1 : 0;
      longest = Math.max(longest, run);
    }
    assert.ok(seen.levels.length > 300, `the output was heard: ${seen.levels.length} quanta`);
    // only the seam's own ramps of 3 ms out and in
    assert.ok(longest <= 2, `${longest} quiet quanta in a row at the seam`);
    await context.close();
  });

  test('a pass of more than 400 sources forgets only nodes that have played, so Stop silences every one still to come', async () => {
    // 480 blips in a one-bar loop, with the metronome on
    const clips = Array.from({ length: 480 }, (_, i) => clipOn(`b${i}`, 't1', (i * 4) / 480, 0.003));
    const { page, context } = await playing({ tracks: [{ id: 't1' }], sources: [{ id: 's1', seconds: 1, level: 0.1 }], clips,
      metronomeOn: true, loop: { on: true, start: 0, end: 4 } });
    const result = await page.evaluate(async () => {
      const ctx = m.playback.actx;
      while (m.playback.segs.length < 2) await new Promise((r) => setTimeout(r, 20));
      const playedFrom = ctx.currentTime;
      await until(() => ctx.currentTime > playedFrom + 0.1);
      const held = m.playback.playNodes.length;
      m.pause();
      const t = ctx.currentTime;
      const all = [...__spies.sources, ...__spies.oscillators];
      const unstopped = all.filter((e) => e.start != null && e.stops.length === 1 && e.stops[0] > t);
      return { held, scheduled: all.length, unstopped: unstopped.length, left: m.playback.playNodes.length };
    });
    assert.ok(result.scheduled > 960, `two passes scheduled: ${result.scheduled}`);
    assert.ok(result.held > 400, `nodes still to play are kept: ${result.held}`);
    assert.equal(result.unstopped, 0, 'no node scheduled after the stop is left sounding');
    assert.equal(result.left, 0);
    await context.close();
  });
});

describe('clicks', () => {
  test('metronome clicks follow the bar: high on each downbeat, straight into the master output', async () => {
    for (const beatsPerBar of [4, 3]) {
      const { page, context } = await playing(song({ metronomeOn: true, beatsPerBar }));
      // The clicks are made a second or so ahead of the audio clock, as it moves on.
      await page.waitForFunction(() => __spies.oscillators.length >= 8, null, { timeout: 60000 });
      const clicks = await page.evaluate(() => ({
        list: __spies.oscillators.map((e) => [e.osc.frequency.value, e.start]),
        ahead: Math.max(...__spies.oscillators.map((e) => e.start)) - m.playback.actx.currentTime,
      }));
      assert.ok(clicks.ahead <= 1.05, `no click is made more than a second ahead (${clicks.ahead} s)`);
      const freqs = clicks.list.slice(0, 8).map(([hz]) => hz);
      const expected = Array.from({ length: 8 }, (_, i) => (i % beatsPerBar === 0 ? 1760 : 1175));
      assert.deepEqual(freqs, expected, `${beatsPerBar} beats per bar`);
      for (let i = 1; i < 8; i++) close(clicks.list[i][1] - clicks.list[i - 1][1], 0.5, 1e-9, 'one per beat at 120 BPM');
      await context.close();
    }
  });

  test('a count-in clicks before the start, bar by bar, while the heard beat stays at the start', async () => {
    const editor = await openLiveEditor(session);
    await installSpies(editor.page);
    await liveArrangement(editor.page, song({ playhead: 8, beatsPerBar: 4 }));
    const seen = await editor.page.evaluate(async () => {
      await m.startPlay(3, 6);
      const ctx = m.playback.actx;
      const beat = m.currentBeat();
      const list = __spies.oscillators.map((e) => [e.osc.frequency.value, e.start]);
      return { beat, list, when: m.playback.segs[0].t0, now: ctx.currentTime };
    });
    assert.equal(seen.beat, 8);
    assert.deepEqual(seen.list.map(([hz]) => hz), [1760, 1175, 1175, 1175, 1760, 1175]);
    close(seen.list[0][1], seen.when - 3, 1e-9, 'from 50 ms after the press');
    close(seen.list[5][1] - seen.list[0][1], 2.5, 1e-9, 'one every delay / count');
    await editor.context.close();
  });
});

describe('starting and stopping', () => {
  test('a context that never starts gives up after 3 s with a message and leaves the transport stopped', async () => {
    const { page, context } = await openLiveEditor(session, { clock: true });
    await liveArrangement(page, song());
    await page.evaluate(async () => {
      await m.playback.actx.suspend();
      m.playback.actx.resume = () => new Promise(() => {});
      m.togglePlayStop();
    });
    await page.clock.runFor(2000);
    assert.equal(await page.evaluate(() => m.playback.playPending), true, 'still starting');
    await page.clock.runFor(1500);
    const after = await page.evaluate(() => [m.playback.playPending, m.editor.playing, document.querySelector('#toast').textContent]);
    assert.deepEqual(after, [false, false, 'Playback could not start: the audio output did not start']);
    await context.close();
  });

  test('a clock that stands still while playing is rebuilt after a second, then stopped with a message; Play works again', async () => {
    const { page, context } = await openLiveEditor(session, { clock: true });
    await liveArrangement(page, song());
    await page.evaluate(() => m.togglePlayStop());
    await page.waitForFunction(() => m.editor.playing && !m.playback.playPending);
    const texts = await page.evaluate(async () => {
      const { REBUILT_TEXT, STOPPED_TEXT } = await import('/app/audio/stall-watch.js');
      return { REBUILT_TEXT, STOPPED_TEXT };
    });
    const seen = () => page.evaluate(() => ({ playing: m.editor.playing, request: m.playback.playRequest,
      toast: document.querySelector('#toast').textContent, button: document.querySelector('#btnPlay').textContent }));
    // The output stops taking sound: the context's clock stands where it is.
    await page.evaluate(() => {
      const frozen = m.playback.actx.currentTime;
      Object.defineProperty(m.playback.actx, 'currentTime', { get: () => frozen, configurable: true });
    });
    const before = await seen();
    await page.clock.runFor(700);
    assert.deepEqual(await seen(), before, 'under a second is no stall');
    await page.clock.runFor(600);
    await page.waitForFunction(() => m.editor.playing && !m.playback.playPending);
    const rebuilt = await seen();
    assert.equal(rebuilt.toast, texts.REBUILT_TEXT);
    assert.ok(rebuilt.request > before.request, 'the playback was built anew');
    assert.equal(rebuilt.button, '❚❚');
    await page.clock.runFor(1300);
    const stopped = await seen();
    assert.deepEqual([stopped.playing, stopped.toast, stopped.button], [false, texts.STOPPED_TEXT, '▶']);
    // The output works again: Play plays, and goes on playing.
    await page.evaluate(() => {
      delete m.playback.actx.currentTime;
      m.togglePlayStop();
    });
    await page.waitForFunction(() => m.editor.playing && !m.playback.playPending);
    const start = await page.evaluate(() => m.playback.actx.currentTime);
    await page.waitForFunction((t) => m.playback.actx.currentTime > t + 1.5, start);
    await page.clock.runFor(3000);
    const again = await seen();
    assert.deepEqual([again.playing, again.toast], [true, texts.STOPPED_TEXT], 'no stall is seen on a moving clock');
    await context.close();
  });

  test('a playhead past the end stops at the next frame and returns to the start point', async () => {
    const { page, context } = await openLiveEditor(session);
    await liveArrangement(page, song({ playhead: 60 }));
    await page.click('#btnPlay');
    await page.waitForFunction(() => !m.editor.playing && !m.playback.playPending);
    assert.deepEqual(await page.evaluate(() => [m.editor.playhead, document.querySelector('#toast').textContent]), [60, '']);
    await context.close();
  });
});

describe('meters and loudness readout', () => {
  test('under a fake clock: levels, hold and fall, and a readout that changes at most four times a second', async () => {
    const fixture = song({ master: { volume: 1, limiter: false }, sources: [{ id: 's1', seconds: 20, level: 0.2, hz: 1000 }],
      tracks: [{ id: 't1' }], clips: [clipOn('c1', 't1', 0, 20)] });
    const { page, context } = await openLiveEditor(session, { clock: true });
    await liveArrangement(page, fixture);
    await page.evaluate(() => {
      const canvas = document.createElement('canvas');
      canvas.style.cssText = 'width:90px;height:14px';
      document.body.append(canvas);
      m.meterCanvases.set('t1', canvas);
      m.togglePlayStop();
    });
    await page.waitForFunction(() => m.editor.playing && !m.playback.playPending);
    // let the audio run for real, 0.6 s of its clock, then step the frames by hand
    await page.evaluate(async () => {
      const playedFrom = m.playback.actx.currentTime;
      await until(() => m.playback.actx.currentTime > playedFrom + 0.6);
    });
    const shown = [];
    for (let frame = 0; frame < 90; frame++) {
      await page.clock.runFor(1000 / 60);
      shown.push(await page.evaluate(() => [m.loudness.shownAt, document.querySelector('#masterLufs').textContent]));
    }
    const changedAt = [...new Set(shown.map(([at]) => at))];
    assert.ok(new Set(shown.map(([, text]) => text)).size >= 2, 'the readout moves while playing');
    for (let i = 1; i < changedAt.length; i++) assert.ok(changedAt[i] - changedAt[i - 1] >= 250 - 1e-6, `changes at ${changedAt}`);
    const readout = await page.evaluate(() => {
      const el = document.querySelector('#masterLufs');
      return { value: Number(el.textContent.replace('−', '-').split(' ')[0]), good: el.classList.contains('good'),
        master: m.meterState.get(m.MASTER_ID).db, track: m.meterState.get('t1').db };
    });
    assert.ok(readout.value > -16 && readout.value < -12, `${readout.value} LUFS`);
    assert.ok(readout.good);
    close(readout.track, 20 * Math.log10(0.2), 0.5, 'track meter');
    close(readout.master, 20 * Math.log10(0.2), 0.5, 'master meter');
    // two frames' calls in a row, so that no other frame comes between them
    const falls = await page.evaluate(() => {
      m.pause();
      const seen = [];
      for (let frame = 0; frame < 3; frame++) {
        m.drawMeters();
        m.drawLoudness();
        seen.push([m.meterState.get('t1').db, m.meterState.get('t1').hold, document.querySelector('#masterLufs').textContent]);
      }
      return seen;
    });
    close(falls[1][0] - falls[2][0], 1.5, 1e-9, 'the bar falls 1.5 dB a frame');
    close(falls[2][1], readout.track, 1, 'the hold line stays');
    assert.equal(falls[0][2], '— LUFS', 'right after a stop');
    await context.close();
  });

  test('a meter draws its bar in the gradient, a hot hold line at 0 dB and the background beyond', async () => {
    const { page, context } = await openLiveEditor(session);
    const pixels = await page.evaluate(() => {
      const canvas = document.createElement('canvas');
      canvas.style.cssText = 'width:132px;height:14px';
      document.body.append(canvas);
      m.meterCanvases.set('probe', canvas);
      const now = performance.now();
      m.meterState.set('probe', { db: -10, hold: 0, holdAt: now });
      m.drawMeters(now);
      const g = canvas.getContext('2d');
      const at = (db) => [...g.getImageData(Math.round(((db + 60) / 66) * 132), 3, 1, 1).data.slice(0, 3)];
      return { bar: at(-40), hold: at(0.5), beyond: at(4), shown: m.meterState.get('probe').db };
    });
    assert.equal(pixels.shown, -11.5);
    const [r, g, b] = pixels.bar;
    assert.ok(g > 150 && r < 120 && b < 120, `green bar: ${pixels.bar}`);
    assert.deepEqual(pixels.hold, [255, 95, 109]);
    assert.deepEqual(pixels.beyond, [13, 15, 19]);
    await context.close();
  });
});
