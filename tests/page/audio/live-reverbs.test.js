// The live graph's reverbs: which tracks share one per size, what their sends carry, and the
// convolvers made ahead for the next start, which a graph takes only fresh.
import { afterEach, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { state } from '../../../page/app/arrange/model.js';
import { defaultFx } from '../../../page/app/arrange/fx-record.js';
import { playback } from '../../../page/app/audio/playback.js';
import { buildTrackNodes } from '../../../page/app/audio/track-graph.js';
import { fakeContext } from '../support/web-audio-fakes.js';

const RATE = 8000;
const track = (id, size, fields = {}) => ({ id, name: id, volume: 1, pan: 0, mute: false, solo: false,
  fx: { ...defaultFx(), reverb: { on: true, size, mix: 0.3 } }, ...fields });
const line = [{ beat: 0, v: 0.5 }, { beat: 4, v: 1 }];

// setTimeout by hand: `runTimers` runs what is queued, and what that queues, until none is left.
const timers = { queue: [], real: null };
const runTimers = () => {
  while (timers.queue.length) timers.queue.shift().fn();
};

let ctx;
beforeEach(() => {
  timers.real = { setTimeout, clearTimeout };
  timers.queue = [];
  globalThis.setTimeout = (fn) => {
    const entry = { fn };
    timers.queue.push(entry);
    return entry;
  };
  globalThis.clearTimeout = (entry) => {
    timers.queue = timers.queue.filter((queued) => queued !== entry);
  };
  ctx = fakeContext(RATE);
  playback.actx = ctx;
  Object.assign(state, { bpm: 120, tempos: [], clips: [] });
});
afterEach(() => {
  Object.assign(globalThis, timers.real);
  playback.actx = null;
});

const convolvers = () => ctx.made.filter((n) => n.kind === 'convolver');
// the convolvers something feeds, that is, that a graph holds
const fed = () => new Set(convolvers().filter((c) => ctx.made.some((n) => n.outputs.includes(c))));
const build = () => {
  const before = fed();
  const made = convolvers().length;
  const nodes = buildTrackNodes(ctx, ctx.createGain());
  return { nodes, held: [...fed()].filter((c) => !before.has(c)), madeNow: convolvers().length - made };
};
const seconds = (convolver) => Math.round((convolver.buffer.length / RATE) * 100) / 100;

describe('reverbs of the live graph', () => {
  test('tracks without a reverb, volume or pan line share one reverb per size; the others keep their own', () => {
    state.tracks = [track('a', 2), track('b', 2, { volume: 0.5 }), track('c', 2.001), track('d', 1),
      ...['reverb', 'volume', 'pan'].map((param) => track(param, 2, { env: { [param]: line } })), track('filterLine', 1, { env: { filter: line } })];
    const { nodes, held } = build();
    const sharing = [...nodes].filter(([, n]) => n.send).map(([id]) => id);
    assert.deepEqual(sharing, ['a', 'b', 'c', 'd', 'filterLine']);
    for (const id of ['reverb', 'volume', 'pan']) assert.ok(nodes.get(id).rev && !nodes.get(id).send, id);
    // one each for 2 s and 1 s, three of the tracks' own
    assert.deepEqual(held.map(seconds).sort(), [1.01, 2.01, 2.01, 2.01, 2.01]);
    assert.equal(nodes.get('b').send.feed.gain.value, 0.3 * 0.5, 'the reverb amount times the fader');
    assert.equal(nodes.get('c').send.size, 2.001, 'the size its track asked for, to tell a change of it');
  });

  test('a centred size gets its crossed reverb only once one of its tracks is panned', () => {
    state.tracks = [track('a', 2), track('b', 2)];
    const { nodes, held } = build();
    assert.equal(held.length, 1);
    const send = nodes.get('a').send;
    assert.deepEqual(Object.keys(send.paths).sort(), ['ll', 'lr', 'rl', 'rr'], 'every path is there to glide');
    send.cross();
    send.cross();
    assert.equal(fed().size, 2, 'one crossed reverb, however often asked');
    state.tracks[1].pan = -0.5;
    assert.equal(build().held.length, 2, 'a graph built with a panned track has both');
  });
});

describe('convolvers made ahead', () => {
  test('a start takes those made after the graph before it, and never one a graph has held', () => {
    state.tracks = [track('a', 2), track('own', 2, { env: { volume: line } }), track('panned', 1, { pan: 0.5 })];
    const first = build();
    assert.equal(first.madeNow, 4, 'shared 2 s, its own 2 s, 1 s straight and crossed');
    runTimers();
    const spares = convolvers().filter((c) => !fed().has(c));
    assert.equal(spares.length, 4);
    const second = build();
    assert.equal(second.madeNow, 0, 'all made ahead');
    assert.deepEqual(new Set(second.held), new Set(spares));
    // a restart before the spares are made again makes its own
    const third = build();
    assert.equal(third.madeNow, 4);
    for (const c of third.held) assert.ok(!first.held.includes(c) && !second.held.includes(c));
    runTimers();
    for (const t of state.tracks) t.fx.reverb.size = 3;
    build();
    const before = convolvers().length;
    runTimers();
    // one size now: shared, straight and crossed, and the own one
    assert.deepEqual(convolvers().slice(before).map(seconds), [3.01, 3.01, 3.01], 'spares of the sizes the latest graph holds');
    assert.equal(build().madeNow, 0);
  });
});
