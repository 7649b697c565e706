// Voice-over takes over Chromium's fake microphone (a looped 440 Hz tone, or silence): the count-in,
// a punch-in over a clip, loop takes with their comp track, and the takes that are discarded.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { untilStarted } from '../support/arrangement.js';
import { clipOn, installSpies, liveArrangement } from '../support/live.js';
import { fakeCapture } from '../support/fake-capture.js';

const STEMS = '/home/u/Music/Corvessa Stems/Recordings/';

// The editor with stored recording options; saved takes are kept as { name, bytes }.
async function recorder(session, recopts = {}, { deviceScaleFactor, initScript } = {}) {
  const { page, errors } = await openEditor(session, { deviceScaleFactor, initScript });
  await page.context().addInitScript((opts) => localStorage.setItem('corvessa:recopts', JSON.stringify(opts)), recopts);
  const saved = [];
  await page.route('**/api/media?*', async (route) => {
    const query = new URL(route.request().url()).searchParams;
    saved.push({ kind: query.get('kind'), name: query.get('name'), bytes: route.request().postDataBuffer() });
    await route.fulfill({ json: { path: STEMS + query.get('name') + '.wav' } });
  });
  await page.goto(session.url + 'index.html');
  await untilStarted(page);
  await page.evaluate(async () => {
    const load = async (path) => import(path);
    window.r = { ...(await load('/app/arrange/model.js')), ...(await load('/app/audio/playback.js')), ...(await load('/app/audio/take-state.js')),
      ...(await load('/app/arrange/undo.js')), ...(await load('/app/audio/mic-input.js')), ...(await load('/app/arrange/take-timing.js')) };
  });
  return { page, errors, saved };
}

// Until the audio clock is `seconds` past the take's first segment.
const untilTakeTime = (page, seconds) =>
  page.waitForFunction((s) => r.takes.rec?.t0 != null && r.playback.actx.currentTime > r.takes.rec.t0 + s, seconds, { timeout: 30000 });
// Until the take holds `seconds` of sound captured from playback's first segment on: an input
// opened under load starts delivering later than the audio clock runs.
const untilCaptured = (page, seconds) =>
  page.waitForFunction((s) => {
    const take = r.takes.rec;
    if (take?.t0 == null || take.startAt == null) return false;
    const rate = r.playback.actx.sampleRate;
    const frames = take.chunks.reduce((sum, [L]) => sum + L.length, 0);
    return (frames - r.takeStart(take, rate).skip) / rate >= s;
  }, seconds, { timeout: 30000 });
// A finished take tells what became of it in place of the message that started it.
const untilFinished = (page) => page.waitForFunction(() => !r.takes.rec && !r.takes.savingTake && !r.editor.playing
  && !/^(Recording…|Punch-in…|Loop recording…|Finish the recording first)/.test(document.querySelector('#toast').textContent), null, { timeout: 30000 });
const toastText = (page) => page.textContent('#toast');
const tracks = (page) => page.evaluate(() => r.state.tracks.map((t) => ({ id: t.id, name: t.name, voice: !!t.voice, mute: t.mute, takeOf: t.takeOf ?? null })));
const clipsOn = (page, trackId) => page.evaluate((id) => r.state.clips.filter((c) => c.trackId === id)
  .map((c) => ({ start: +c.startBeat.toFixed(3), offset: +c.offset.toFixed(3), length: +c.length.toFixed(3), source: c.sourceId, fadeIn: c.fadeIn ?? 0 }))
  .sort((a, b) => a.start - b.start), trackId);

// The samples of a 24-bit stereo WAV's left channel.
function wavLeft(bytes) {
  assert.equal(bytes.toString('ascii', 0, 4), 'RIFF');
  const bits = bytes.readUInt16LE(34);
  const channels = bytes.readUInt16LE(22);
  const data = bytes.indexOf('data', 36) + 8;
  const frames = Math.floor((bytes.length - data) / (3 * channels));
  const left = new Float32Array(frames);
  for (let i = 0; i < frames; i++) left[i] = bytes.readIntLE(data + 3 * channels * i, 3) / 8388608;
  return { bits, channels, rate: bytes.readUInt32LE(24), left };
}

describe('recording from a microphone playing a tone', () => {
  let session;
  let capture;
  before(async () => {
    capture = fakeCapture('tone');
    session = await startPageSession({ browserArgs: capture.args });
  });
  after(async () => {
    await session.close();
    capture.remove();
  });

  test('a 2-bar count-in: 8 clicks half a second apart, playback 4 s later, the count-in cut off', { timeout: 60000 }, async () => {
    const { page, errors, saved } = await recorder(session, { countIn: 2 });
    await installSpies(page);
    await page.click('#btnRec');
    await untilTakeTime(page, 0);
    const started = await page.evaluate(() => ({
      clicks: __spies.oscillators.map((o) => o.start), t0: r.takes.rec.t0, b0: r.takes.rec.b0,
      worklet: r.takes.rec.proc instanceof AudioWorkletNode, on: document.querySelector('#btnRec').classList.contains('on'),
    }));
    assert.equal(started.clicks.length, 8);
    started.clicks.forEach((t, i) => assert.ok(Math.abs(t - started.clicks[0] - 0.5 * i) < 1e-6, `click ${i}`));
    assert.ok(Math.abs(started.t0 - started.clicks[0] - 4) < 1e-6, 'playback begins 4 s after the first click');
    assert.deepEqual([started.b0, started.worklet, started.on], [0, true, true]);
    assert.equal(await toastText(page), 'Recording… press Ctrl+R, Space or Stop to finish');

    await page.click('#btnRecIn');
    await page.locator('#ctxMenu .item', { hasText: 'Fake Audio Input 1' }).click();
    assert.equal(await toastText(page), 'Finish the recording first');
    assert.equal(await page.evaluate(() => r.mic.micDeviceId), '', 'the input stays');

    await untilCaptured(page, 1.5);
    // the live take on its track: the red header bar from the take's start to the beat heard
    const drawn = await page.evaluate(async () => {
      const { beatToX, rowY } = await import('/app/ui/geometry.js');
      const { timelineCanvas } = await import('/app/ui/viewport.js');
      const canvas = timelineCanvas();
      const scale = canvas.width / canvas.clientWidth;
      const at = (beat) => Array.from(canvas.getContext('2d').getImageData(Math.round(beatToX(beat) * scale), Math.floor((rowY(0) + 4.5) * scale), 1, 1).data.slice(0, 3));
      return { inside: at(1), beyond: at(8) };
    });
    assert.deepEqual(drawn.inside, [224, 52, 74], 'the header bar of the live take');
    // a tone at half scale, -6 dBFS, fills the Rec button to 90 %
    const level = parseFloat(await page.evaluate(() => document.querySelector('#btnRec').style.getPropertyValue('--lvl')));
    assert.ok(level > 88 && level < 91, `the Rec button's level: ${level} %`);
    assert.notDeepEqual(drawn.beyond, [224, 52, 74], 'not past the beat being heard');
    await page.click('#btnRec');
    await untilFinished(page);
    const [voice] = (await tracks(page)).filter((t) => t.voice);
    assert.equal(voice.name, 'Voice-over');
    const [clip] = await clipsOn(page, voice.id);
    assert.equal(clip.start, 0, 'the clip starts at the playhead: the count-in is cut off');
    assert.ok(clip.length > 1.4 && clip.length < 3, `length ${clip.length}`);
    assert.match(await toastText(page), /^Recorded 0:0[12] — saved in your Music folder$/);
    const button = await page.evaluate(() => {
      const { classList, style } = document.querySelector('#btnRec');
      return { on: classList.contains('on'), level: style.getPropertyValue('--lvl'), glow: style.getPropertyValue('--glow') };
    });
    // the block flushed after the stop goes into the take, not onto the button
    assert.deepEqual(button, { on: false, level: '', glow: '' });

    assert.equal(saved.length, 1);
    assert.equal(saved[0].kind, 'Recordings');
    assert.match(saved[0].name, /^Untitled - voice-over \d{4}-\d\d-\d\d \d\d\.\d\d$/);
    const wav = wavLeft(saved[0].bytes);
    assert.deepEqual([wav.bits, wav.channels], [24, 2]);
    assert.ok(Math.abs(wav.left.length / wav.rate - clip.length) < 1e-3, 'the file holds the clip');
    const tail = wav.left.subarray(wav.rate * 0.5);
    const peak = tail.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
    assert.ok(peak > 0.4 && peak < 0.6, `the tone's level: ${peak}`);
    assert.deepEqual(errors, []);
  });

  test('a take stopped at once is discarded, the next started right away records from an input of its own, and both inputs close', { timeout: 60000 }, async () => {
    const { page, errors, saved } = await recorder(session);
    await page.evaluate(() => {
      const open = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
      window.streams = [];
      navigator.mediaDevices.getUserMedia = async (constraints) => {
        const stream = await open(constraints);
        streams.push(stream);
        return stream;
      };
    });
    // every message shown, so that a failure tells their order
    await page.evaluate(() => {
      window.shown = [];
      const toast = document.querySelector('#toast');
      new MutationObserver(() => shown.push(toast.textContent)).observe(toast, { childList: true, characterData: true, subtree: true });
    });
    await page.click('#btnRec');
    await untilTakeTime(page, 0);
    // stopped at once, too short to keep, and started again
    await page.evaluate(() => {
      document.querySelector('#btnRec').click();
      document.querySelector('#btnRec').click();
    });
    await untilCaptured(page, 1);
    await page.click('#btnRec');
    await untilFinished(page);
    const shown = await page.evaluate(() => window.shown);
    assert.match(await toastText(page), /^Recorded 0:01 — saved in your Music folder$/, `the messages, in order: ${JSON.stringify(shown)}`);
    assert.equal(saved.length, 1);
    const peak = wavLeft(saved[0].bytes).left.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
    assert.ok(peak > 0.4, `the second take holds the tone: ${peak}`);
    const inputs = await page.evaluate(() => streams.map((s) => s.getAudioTracks().map((track) => track.readyState)));
    assert.deepEqual(inputs, [['ended'], ['ended']], 'an input of its own for each take, each closed with it');
    assert.equal(await page.evaluate(() => r.mic.micStream), null);
    assert.deepEqual(errors, []);
  });

  test('on the desktop, a capture without stamps is kept, placed by the reported latency, and said to be untimed', { timeout: 60000 }, async () => {
    // a host page API that saves every file and knows when any frame was heard
    const host = () => {
      window.__SHELL__ = {
        core: { invoke: async (command, payload) => (command === 'media_path' ? `/home/u/Music/Corvessa Stems/Recordings/${payload.name}.wav` : undefined) },
        audio: { heardAt: () => 1 },
      };
    };
    const { page, errors } = await recorder(session, {}, { initScript: `(${host})()` });
    await page.click('#btnRec');
    await untilCaptured(page, 1.5);
    const take = await page.evaluate(() => ({ startAt: r.takes.rec.startAt, latency: r.takes.rec.latency, t0: r.takes.rec.t0 }));
    await page.click('#btnRec');
    await untilFinished(page);
    assert.match(await toastText(page),
      /^Recorded 0:0[12] — saved in your Music folder\. Its timing could not be measured, so it was placed by the latency the sound system reports\.$/);
    const [voice] = (await tracks(page)).filter((t) => t.voice);
    const [clip] = await clipsOn(page, voice.id);
    // where the reported latency puts the first frame, two beats a second
    const expected = Math.max(0, take.startAt - take.latency - take.t0) * 2;
    assert.ok(Math.abs(clip.start - expected) < 0.002, `the clip starts at beat ${clip.start}, the reported latency puts it at ${expected}`);
    assert.ok(clip.length > 1.4, `the take is kept: ${clip.length} s`);
    assert.deepEqual(errors, []);
  });

  for (const ratio of [1, 1.25, 2]) {
    test(`at pixel ratio ${ratio}, the live waveform grown a few bins a frame equals the one drawn afresh after a zoom`, { timeout: 60000 }, async () => {
      const { page, errors } = await recorder(session, {}, { deviceScaleFactor: ratio });
      await liveArrangement(page, { tracks: [{ id: 't1' }], sources: [], clips: [] });
      const lane = await page.evaluate(async () => {
        const { rowY, trackH } = await import('/app/ui/geometry.js');
        const { timelineCanvas } = await import('/app/ui/viewport.js');
        const { drawView } = await import('/app/timeline/frame.js');
        const { view } = await import('/app/ui/view.js');
        const canvas = timelineCanvas();
        const scale = canvas.width / canvas.clientWidth;
        const pixels = () => Array.from(canvas.getContext('2d').getImageData(0, Math.ceil(rowY(0) * scale), canvas.width, Math.floor(trackH(0) * scale)).data);
        // a take of 6 s being saved, its bins arriving 7 at a time, so columns are often drawn half filled
        const peaks = [];
        r.takes.savingTake = { track: r.state.tracks[0], b0: 0, t0: 0, startAt: 0, latency: 0, peaks, saving: { startBeat: 0, seconds: 6 } };
        while (peaks.length < 6 * r.PEAK_RATE) {
          for (let i = 0; i < 7; i++) peaks.push(0.1 + (0.8 * ((peaks.length * 37) % 11)) / 10);
          drawView();
        }
        const grown = pixels();
        view.pxPerBeat *= 2;
        drawView();
        view.pxPerBeat /= 2;
        drawView();
        const fresh = pixels();
        r.takes.savingTake = null;
        drawView();
        const none = pixels();
        const bar = (px) => px.filter((v, i) => i % 4 === 0 && v === 0xff && px[i + 1] === 0x8a && px[i + 2] === 0x9a).length;
        return { bars: bar(grown), same: grown.every((v, i) => v === fresh[i]), gone: bar(none) };
      });
      assert.ok(lane.bars > 1000, `the bars are drawn: ${lane.bars} px`);
      assert.ok(lane.same, 'the same pixels');
      assert.equal(lane.gone, 0, 'nothing left once the take is placed');
      assert.deepEqual(errors, []);
    });
  }

  // The header strip of a take recorded from beat 2, with beat 12 heard, after each step of
  // { seconds captured, zoom }: one capture of its pixels per step.
  const headerStrips = (page, steps) => page.evaluate(async (steps) => {
    const { rowY } = await import('/app/ui/geometry.js');
    const { timelineCanvas } = await import('/app/ui/viewport.js');
    const { drawView } = await import('/app/timeline/frame.js');
    const { view } = await import('/app/ui/view.js');
    const canvas = timelineCanvas();
    const scale = canvas.width / canvas.clientWidth;
    const zoom = view.pxPerBeat;
    // Playing with nothing scheduled, the beat heard is the playhead.
    const playhead = r.editor.playhead;
    r.editor.playhead = 12;
    r.editor.playing = true;
    const peaks = [];
    r.takes.rec = { track: r.state.tracks[0], b0: 2, t0: 0, startAt: 0, latency: 0, peaks, saving: null };
    const strips = steps.map(({ seconds, zoom: times }) => {
      while (peaks.length < seconds * r.PEAK_RATE) peaks.push(0.5);
      view.pxPerBeat = zoom * times;
      drawView();
      return Array.from(canvas.getContext('2d').getImageData(0, Math.ceil((rowY(0) + 3) * scale), canvas.width, Math.floor(r.CLIP_HEAD * scale)).data);
    });
    r.takes.rec = null;
    r.editor.playing = false;
    r.editor.playhead = playhead;
    view.pxPerBeat = zoom;
    drawView();
    return strips;
  }, steps);

  test('the live take\'s label follows its growing time and the zoom, as a fresh page draws it', { timeout: 60000 }, async () => {
    const strips = [];
    for (const steps of [[{ seconds: 1, zoom: 1 }, { seconds: 2, zoom: 1 }, { seconds: 2, zoom: 2 }], [{ seconds: 2, zoom: 2 }, { seconds: 2, zoom: 1 }]]) {
      const { page, errors } = await recorder(session);
      await liveArrangement(page, { tracks: [{ id: 't1' }], sources: [], clips: [] });
      strips.push(await headerStrips(page, steps));
      assert.deepEqual(errors, []);
    }
    const [[oneSecond, grown, zoomed], [fresh, unzoomed]] = strips;
    const same = (a, b) => Buffer.from(a).equals(Buffer.from(b));
    // the label's white text over the red header
    const text = (px) => px.filter((v, i) => i % 4 === 1 && v > 150).length;
    assert.ok(text(grown) > 30, `the label is drawn: ${text(grown)} px`);
    assert.ok(!same(oneSecond, grown), 'a second later the label reads otherwise');
    assert.ok(same(grown, unzoomed), 'the label after the take grew');
    assert.ok(same(zoomed, fresh), 'the label after a zoom');
  });

  test('punch-in over a clip: a bar of run-up, the range replaced with short fades, the file whole', { timeout: 60000 }, async () => {
    const { page } = await recorder(session, { punch: true });
    await liveArrangement(page, {
      tracks: [{ id: 't1' }], sources: [{ id: 's1', seconds: 20, level: 0.1 }], clips: [clipOn('c1', 't1', 0, 16)],
      loop: { on: false, start: 16, end: 20 }, playhead: 30,
    });
    await page.evaluate(() => (r.editor.focusTrackId = 't1'));
    await page.click('#btnRec');
    await untilTakeTime(page, 0);
    assert.equal(await page.evaluate(() => r.takes.rec.b0), 12, 'playback starts a bar before the range');
    // playback stops by itself a quarter beat after the range
    await untilFinished(page);
    const clips = await clipsOn(page, 't1');
    assert.deepEqual(clips.map((c) => [c.start, c.source === 's1' ? 'old' : 'take']), [[0, 'old'], [16, 'take'], [20, 'old']]);
    assert.deepEqual([clips[1].length, clips[1].fadeIn, clips[2].offset], [2, 0.03, 10]);
    assert.equal(await toastText(page), 'Punched in 0:02 on "t1" — saved in your Music folder');
    const source = await page.evaluate((id) => r.editor.sources.get(id).duration, clips[1].source);
    assert.ok(source > 4, `the recording stays whole in the library: ${source} s`);
    assert.equal((await tracks(page)).length, 1, 'no new track when punching in');
  });

  for (const [passes, stopAt] of [[2, 5], [1, 2.6]]) {
    test(`loop recording stopped ${stopAt} s in: ${passes === 2 ? 'two takes and a comp track' : 'one pass, placed as a plain clip'}`, { timeout: 60000 }, async () => {
      const { page } = await recorder(session, { loopTakes: true });
      await liveArrangement(page, { tracks: [], sources: [], clips: [], loop: { on: false, start: 4, end: 8 } });
      await page.click('#btnRec');
      await untilTakeTime(page, 0);
      assert.equal(await page.evaluate(() => r.editor.loop.on && r.takes.rec.b0), 4, 'the loop is on and playback at its start');
      await untilCaptured(page, stopAt);
      await page.click('#btnStop');
      await untilFinished(page);
      const all = await tracks(page);
      assert.equal(await page.evaluate(() => r.editor.loop.on), false, 'the loop is off again, as before');
      if (passes === 2) {
        assert.deepEqual(all.map((t) => [t.name, t.mute, t.takeOf === all[0].id]), [['Comp (Voice-over)', false, false], ['Take 1', true, true], ['Take 2', true, true]]);
        const take2 = await clipsOn(page, all[2].id);
        const comp = await clipsOn(page, all[0].id);
        assert.deepEqual(comp, take2, 'the comp holds a copy of the last take');
        assert.deepEqual([take2[0].start, take2[0].length], [4, 2]);
        const take1 = await clipsOn(page, all[1].id);
        assert.ok(Math.abs(take2[0].offset - take1[0].offset - 2) < 0.01, 'the passes are a loop apart in the file');
        assert.match(await toastText(page), /^2 takes recorded — saved in your Music folder\. "Comp \(Voice-over\)" has the last one/);
      } else {
        assert.deepEqual(all.map((t) => t.name), ['Voice-over']);
        const [clip] = await clipsOn(page, all[0].id);
        assert.equal(clip.start, 4);
        assert.ok(clip.length > 2.5, `${clip.length}`);
      }
    });
  }

  test('while a take runs, the Rec button pulses a 3 px glow once a second that the joined ▾ covers', { timeout: 60000 }, async () => {
    const { page, errors } = await recorder(session);
    await page.click('#btnRec');
    await untilTakeTime(page, 0);
    // the glow as each block sets it, over a little more than a second of the take
    const glows = await page.evaluate(async () => {
      const seen = [];
      const button = document.querySelector('#btnRec');
      for (const until = performance.now() + 1300; performance.now() < until;) {
        seen.push(Number(button.style.getPropertyValue('--glow')));
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
      return seen;
    });
    assert.ok(glows.every((g) => g >= 0 && g <= 1), `${glows}`);
    assert.ok(Math.min(...glows) <= 0.05 && Math.max(...glows) >= 0.95, `the glow rises and falls within a second: ${glows}`);
    // with the audio held, no block sets the glow while it is looked at
    await page.evaluate(() => r.playback.actx.suspend());
    const rec = await page.locator('#btnRec').boundingBox();
    const menu = await page.locator('#btnRecIn').boundingBox();
    const MARGIN = 6;
    const left = Math.round(rec.x) - MARGIN;
    const top = Math.round(rec.y) - MARGIN;
    const clip = { x: left, y: top, width: Math.round(menu.x + menu.width) - left + MARGIN, height: Math.round(rec.height) + 2 * MARGIN };
    // the clip's pixels as [r, g, b, a, ...], row by row, with the glow at `glow`
    const pixelsAt = async (glow) => {
      await page.evaluate((glow) => document.querySelector('#btnRec').style.setProperty('--glow', glow), String(glow));
      const png = (await page.screenshot({ clip })).toString('base64');
      return page.evaluate(async (png) => {
        const image = new Image();
        image.src = 'data:image/png;base64,' + png;
        await image.decode();
        const ctx = new OffscreenCanvas(image.width, image.height).getContext('2d');
        ctx.drawImage(image, 0, 0);
        return Array.from(ctx.getImageData(0, 0, image.width, image.height).data);
      }, png);
    };
    const rest = await pixelsAt(0);
    const peak = await pixelsAt(1);
    const at = (px, x, y) => px.slice(4 * (y * clip.width + x), 4 * (y * clip.width + x) + 3);
    assert.equal(rest.length, 4 * clip.width * clip.height);
    const middle = Math.round(MARGIN + rec.height / 2);
    const glow = [224, 52, 74];
    for (const [x, y] of [[MARGIN - 2, middle], [Math.round(MARGIN + rec.width / 2), MARGIN - 2]]) {
      const under = at(rest, x, y);
      const shown = at(peak, x, y);
      glow.forEach((c, i) => assert.ok(Math.abs(shown[i] - (0.35 * c + 0.65 * under[i])) <= 2, `the glow at ${x}, ${y}: ${shown} over ${under}`));
    }
    assert.deepEqual(at(peak, MARGIN - 4, middle), at(rest, MARGIN - 4, middle), 'the glow is 3 px wide');
    const menuLeft = Math.ceil(menu.x - clip.x);
    for (let y = MARGIN; y < MARGIN + Math.floor(menu.height); y++) {
      for (let x = menuLeft; x < menuLeft + Math.floor(menu.width); x++) assert.deepEqual(at(peak, x, y), at(rest, x, y), `▾ at ${x}, ${y}`);
    }
    await page.evaluate(() => r.playback.actx.resume());
    await page.click('#btnRec');
    await untilFinished(page);
    assert.deepEqual(errors, []);
  });

  test('stopped during the count-in: too short, and neither track nor undo step stays', { timeout: 60000 }, async () => {
    const { page, saved } = await recorder(session, { countIn: 1 });
    await page.click('#btnRec');
    await page.waitForFunction(() => r.takes.rec && r.editor.playing);
    const depth = await page.evaluate(() => r.undoStack.length);
    await page.click('#btnStop');
    await untilFinished(page);
    assert.equal(await toastText(page), 'Recording too short — nothing added');
    assert.deepEqual(await tracks(page), []);
    assert.equal(await page.evaluate(() => r.undoStack.length), depth - 1, 'the step that made the track is gone');
    assert.equal(saved.length, 0);
  });
});

describe('recording from a silent microphone', () => {
  let session;
  let capture;
  before(async () => {
    capture = fakeCapture('silence');
    session = await startPageSession({ browserArgs: capture.args });
  });
  after(async () => {
    await session.close();
    capture.remove();
  });

  test('the take is discarded as silent', { timeout: 60000 }, async () => {
    const { page, saved } = await recorder(session);
    await page.click('#btnRec');
    await untilCaptured(page, 1);
    await page.click('#btnRec');
    await untilFinished(page);
    assert.equal(await toastText(page),
      "The recording was silent — no sound came in from the default input. Pick your mic with ▾ next to Rec, check it isn't muted, and close apps that may be holding it (like Shure MOTIV Mix).");
    assert.deepEqual([await tracks(page), await page.evaluate(() => r.undoStack.length), saved.length], [[], 0, 0]);
  });
});
