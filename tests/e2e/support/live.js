// The editor with a live audio context, an arrangement of generated sources decoded on it, and
// spies that record what the page makes on the context.
import { openEditor } from './browser.js';
import { untilStarted } from './arrangement.js';

// Opens index.html; `clock` installs Playwright's fake clock first (timers, frames and
// performance.now then move only when the test says so; the audio clock runs on); `initScript`
// runs before the page's own scripts and `beforeLoad(page)` before the page is asked for, for
// routes.
export async function openLiveEditor(session, { clock = false, initScript, beforeLoad } = {}) {
  const editor = await openEditor(session, { initScript });
  if (clock) await editor.page.clock.install();
  await beforeLoad?.(editor.page);
  await editor.page.goto(session.url + 'index.html');
  await untilStarted(editor.page);
  // The page's modules, reachable from plain functions as `window.m`, and `until(ok)`, which
  // polls `ok` for at most 30 s (a loaded machine takes its time).
  await editor.page.evaluate(async () => {
    window.until = async (ok, ms = 30000) => {
      for (const end = Date.now() + ms; !ok() && Date.now() < end;) await new Promise((r) => setTimeout(r, 10));
    };
    const load = async (path) => import(path);
    window.m = {
      ...(await load('/app/arrange/model.js')), ...(await load('/app/audio/playback.js')), ...(await load('/app/audio/transport.js')),
      ...(await load('/app/audio/live-mix.js')), ...(await load('/app/audio/meters.js')), ...(await load('/app/audio/loudness.js')),
      ...(await load('/app/audio/master-strip.js')), ...(await load('/app/arrange/tempo-map.js')), ...(await load('/app/ui/view.js')),
      ...(await load('/app/arrange/edit.js')),
    };
  });
  return editor;
}

// Spies on the live context's prototypes: oscillators with their frequency, start and stop
// calls; buffer sources with their start and stop calls; channel splitters (one per master
// chain built); the node every click gain connects to.
export function installSpies(page) {
  return page.evaluate(() => {
    const log = { oscillators: [], sources: [], splitters: 0, targets: [] };
    window.__spies = log;
    const wrap = (proto, name, after) => {
      const original = proto[name];
      proto[name] = function (...args) {
        const result = original.apply(this, args);
        after(this, args, result);
        return result;
      };
    };
    wrap(BaseAudioContext.prototype, 'createOscillator', (ctx, args, osc) => {
      const entry = { osc, start: null, stops: [] };
      log.oscillators.push(entry);
      osc.__entry = entry;
    });
    wrap(BaseAudioContext.prototype, 'createBufferSource', (ctx, args, node) => {
      const entry = { start: null, stops: [] };
      log.sources.push(entry);
      node.__entry = entry;
    });
    wrap(BaseAudioContext.prototype, 'createChannelSplitter', () => log.splitters++);
    for (const proto of [OscillatorNode.prototype, AudioBufferSourceNode.prototype]) {
      wrap(proto, 'start', (node, args) => { if (node.__entry) node.__entry.start = args[0]; });
      wrap(proto, 'stop', (node, args) => { if (node.__entry) node.__entry.stops.push(args.length ? args[0] : 'now'); });
    }
    wrap(AudioParam.prototype, 'setTargetAtTime', (param, args) => log.targets.push({ param, value: args[0], tc: args[2] }));
  });
}

// `fixture`: { bpm, beatsPerBar, tracks, clips, sources: [{ id, seconds, level, hz }] } with
// sine sources made on the live context.
export function liveArrangement(page, fixture) {
  return page.evaluate(async (fx) => {
    const { state, editor } = await import('/app/arrange/model.js');
    const { audio } = await import('/app/audio/playback.js');
    const { defaultFx } = await import('/app/arrange/fx-record.js');
    const ctx = audio();
    editor.sources.clear();
    for (const src of fx.sources) {
      const buffer = ctx.createBuffer(2, Math.round(src.seconds * ctx.sampleRate), ctx.sampleRate);
      for (let c = 0; c < 2; c++) {
        const data = buffer.getChannelData(c);
        for (let i = 0; i < data.length; i++) data[i] = src.level * Math.sin((2 * Math.PI * (src.hz ?? 440) * i) / ctx.sampleRate);
      }
      editor.sources.set(src.id, { id: src.id, name: src.id, buffer, duration: buffer.duration, bpm: 120, beatmatch: false,
        firstBeat: 0, stretches: new Map(), stretchPending: new Set() });
    }
    const tracks = fx.tracks.map((t) => ({ name: t.id, color: '#4fb3ff', volume: 1, pan: 0, mute: false, solo: false, ...t, fx: { ...defaultFx(), ...t.fx } }));
    Object.assign(state, { bpm: fx.bpm ?? 120, beatsPerBar: fx.beatsPerBar ?? 4, tempos: [], tracks, clips: fx.clips,
      master: fx.master ?? { volume: 1, limiter: true } });
    editor.playhead = fx.playhead ?? 0;
    Object.assign(editor.loop, fx.loop ?? { on: false });
    editor.metronomeOn = !!fx.metronomeOn;
  }, fixture);
}

export const clipOn = (id, trackId, startBeat, length, fields = {}) =>
  ({ id, trackId, sourceId: 's1', startBeat, offset: 0, length, gain: 1, pitch: 0, reverse: false, ...fields });

// Resolves once the transport is playing (or has given up).
export function untilPlaying(page) {
  return page.waitForFunction(() => m.editor.playing && !m.playback.playPending);
}
