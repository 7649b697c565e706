// The Rec button during a take: the blocks' level and pulse reach its style in the next frame,
// the last values of those before it, and nothing of a take is left on it once it stops.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

const frames = new Map();
let nextFrame = 1;
globalThis.requestAnimationFrame = (fn) => {
  frames.set(nextFrame, fn);
  return nextFrame++;
};
globalThis.cancelAnimationFrame = (id) => frames.delete(id);
const runFrame = () => {
  const due = [...frames.values()];
  frames.clear();
  for (const fn of due) fn();
};

const props = new Map();
const classes = new Set();
const button = {
  style: {
    setProperty: (name, value) => props.set(name, value),
    removeProperty: (name) => props.delete(name),
  },
  classList: { toggle: (name, on) => (on ? classes.add(name) : classes.delete(name)) },
};
globalThis.document = { querySelector: (selector) => (selector === '#btnRec' ? button : null) };

const { showLevel, showRecording } = await import('../../../page/app/audio/rec-button.js');

beforeEach(() => {
  runFrame();
  showRecording(false);
  showRecording(true);
});

test('blocks between two frames are shown once, in the frame, with the last level and glow', () => {
  showLevel('40%', '0.10');
  showLevel('90%', '0.85');
  assert.equal(frames.size, 1, 'one frame asked for');
  assert.deepEqual([...props], [], 'nothing written between frames');
  runFrame();
  assert.deepEqual(Object.fromEntries(props), { '--lvl': '90%', '--glow': '0.85' });
  showLevel('20%', '1.00');
  assert.equal(frames.size, 1, 'the next block asks for the next frame');
  runFrame();
  assert.deepEqual(Object.fromEntries(props), { '--lvl': '20%', '--glow': '1.00' });
});

test('a take that stops with a block not yet shown leaves the button without level or glow', () => {
  showLevel('60%', '0.50');
  runFrame();
  showLevel('70%', '0.60');
  showRecording(false);
  runFrame();
  assert.deepEqual([...props], []);
  assert.equal(classes.has('on'), false);
  showRecording(true);
  showLevel('30%', '0.20');
  runFrame();
  assert.deepEqual(Object.fromEntries(props), { '--lvl': '30%', '--glow': '0.20' }, 'the next take is shown again');
});
