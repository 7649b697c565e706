// A session of starts on the live context, as a user plays, stops, plays again and seeks while
// playing: each start's graph takes reverbs no graph has fed before (a fed one would ring with
// the last play's tail), and lays the automation lines from its own start, a few seconds ahead of
// the audio clock rather than the whole song; a stop lays nothing more.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startPageSession } from '../support/browser.js';
import { clipOn, liveArrangement, openLiveEditor, untilPlaying } from '../support/live.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session?.close());

// Spies: every convolver made, every one something is connected to, and the events laid on every
// audio parameter.
function installGraphSpies(page) {
  return page.evaluate(() => {
    window.__made = [];
    window.__fed = new Set();
    window.__events = new WeakMap();
    const createConvolver = BaseAudioContext.prototype.createConvolver;
    BaseAudioContext.prototype.createConvolver = function () {
      const node = createConvolver.call(this);
      window.__made.push(node);
      return node;
    };
    const connect = AudioNode.prototype.connect;
    AudioNode.prototype.connect = function (to, ...rest) {
      if (to instanceof ConvolverNode) window.__fed.add(to);
      return connect.call(this, to, ...rest);
    };
    for (const name of ['setValueAtTime', 'linearRampToValueAtTime']) {
      const original = AudioParam.prototype[name];
      AudioParam.prototype[name] = function (value, time) {
        if (!window.__events.has(this)) window.__events.set(this, []);
        window.__events.get(this).push([name, value, time]);
        return original.call(this, value, time);
      };
    }
  });
}

// In the page, once a start plays: the convolvers it fed that no start before it fed, how many
// of them were fed before, and its filter line's events on the low-pass cut-off.
function startSeen() {
  return page().evaluate(async () => {
    await until(() => m.editor.playing && !m.playback.playPending);
    const fresh = [...window.__fed].filter((c) => !window.__seen.has(c));
    const held = fresh.length;
    for (const c of fresh) window.__seen.add(c);
    const cutoff = m.playback.trackNodes.get('swept').lp.frequency;
    window.__cutoff = cutoff;
    const events = window.__events.get(cutoff) ?? [];
    return { held, from: m.playback.segs[0].b0, t0: m.playback.segs[0].t0, now: m.playback.actx.currentTime, events };
  });
}

let editor;
const page = () => editor.page;

test('play, stop, play again, seek while playing: fresh reverbs each time, lines laid ahead from each start, nothing after a stop', async () => {
  editor = await openLiveEditor(session);
  await installGraphSpies(page());
  const reverb = { on: true, size: 1.5, mix: 0.3 };
  await liveArrangement(page(), {
    tracks: [{ id: 'plain', fx: { reverb } }, { id: 'panned', pan: 0.5, fx: { reverb } },
      { id: 'own', fx: { reverb }, env: { volume: [{ beat: 0, v: 0.5 }, { beat: 40, v: 1 }] } },
      { id: 'swept', env: { filter: [{ beat: 0, v: -1 }, { beat: 200, v: 0.5 }] } }],
    sources: [{ id: 's1', seconds: 100, level: 0.1 }],
    clips: ['plain', 'panned', 'own', 'swept'].map((id) => clipOn(`c-${id}`, id, 0, 100)),
  });
  await page().evaluate(() => { window.__seen = new Set(); });
  const starts = [];
  await page().click('#btnPlay');
  await untilPlaying(page());
  starts.push(await startSeen());
  await page().click('#btnStop');
  // the next start's reverbs, made a while after the last
  await page().waitForFunction(() => window.__made.filter((c) => !window.__fed.has(c)).length >= 3);
  await page().click('#btnPlay');
  await untilPlaying(page());
  starts.push(await startSeen());
  await page().evaluate(() => m.seek(120));
  await page().waitForFunction(() => m.playback.segs[0]?.b0 === 120 && !m.playback.playPending);
  starts.push(await startSeen());

  for (const [i, start] of starts.entries()) {
    // shared 1.5 s straight and crossed, and the one of the track with a volume line
    assert.equal(start.held, 3, `start ${i}: reverbs no start fed before`);
    const [[kind, , at], ...ramps] = start.events;
    assert.equal(kind, 'setValueAtTime', `start ${i}: set first`);
    assert.equal(at, start.t0, `start ${i}: at its start`);
    const lastRamp = ramps.at(-1)[2];
    assert.ok(lastRamp >= start.now + 2, `start ${i}: laid ahead to ${lastRamp} s, the clock at ${start.now}`);
    assert.ok(lastRamp <= start.t0 + 10, `start ${i}: not the whole song (${lastRamp} s)`);
  }
  assert.ok(starts[2].events[0][1] > starts[0].events[0][1], 'the line\'s value at the seek, higher up the sweep');

  await page().click('#btnStop');
  // past the time a running feed would have laid more, on the audio clock, which runs on
  const laid = await page().evaluate(async () => {
    const events = window.__events.get(window.__cutoff);
    const atStop = events.length;
    const ahead = events.at(-1)[2] - m.playback.actx.currentTime;
    const until = m.playback.actx.currentTime + ahead;
    await window.until(() => m.playback.actx.currentTime > until);
    return { atStop, later: events.length };
  });
  assert.equal(laid.later, laid.atStop, 'nothing laid after the stop');
  assert.deepEqual(editor.errors, []);
  await editor.context.close();
});
