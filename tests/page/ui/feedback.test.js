import { test } from 'node:test';
import assert from 'node:assert/strict';
import { setStatus, toast, toastDuration } from '../../../page/app/ui/feedback.js';
import { manualClock } from '../support/manual-clock.js';

function fakeElement() {
  const classes = new Set();
  return { textContent: '', classList: { add: (c) => classes.add(c), remove: (c) => classes.delete(c), has: (c) => classes.has(c) } };
}
const elements = { '#toast': fakeElement(), '#status': fakeElement() };
globalThis.document = { querySelector: (sel) => elements[sel] };

test('a toast stays 45 ms a character, between 2.6 s and 10 s, unless given a time', () => {
  const cases = [['x'.repeat(10), undefined, 2600], ['x'.repeat(100), undefined, 4500], ['x'.repeat(300), undefined, 10000],
    ['short', 9000, 9000], ['x'.repeat(100), 0, 4500], ['🎛'.repeat(60), undefined, 2700]];
  for (const [msg, ms, expected] of cases) assert.equal(toastDuration(msg, ms), expected);
});

test('a new toast replaces the one showing and restarts its timer', (t) => {
  const clock = manualClock();
  clock.install();
  t.after(() => clock.uninstall());
  const el = elements['#toast'];
  toast('first', 20);
  toast('second', 60);
  assert.equal(el.textContent, 'second');
  clock.tick(35);
  assert.ok(el.classList.has('show'), 'the first timer no longer hides the strip');
  clock.tick(24);
  assert.ok(el.classList.has('show'), 'the second stays its whole time');
  clock.tick(1);
  assert.ok(!el.classList.has('show'));
});

test('status parts keep their first place until cleared', () => {
  const el = elements['#status'];
  setStatus('load', 'Loading a.wav');
  setStatus('proj', 'Saved');
  assert.equal(el.textContent, 'Loading a.wav · Saved');
  setStatus('load', 'Loading b.wav');
  assert.equal(el.textContent, 'Loading b.wav · Saved');
  setStatus('load', '');
  assert.equal(el.textContent, 'Saved');
  setStatus('load', 'Again');
  assert.equal(el.textContent, 'Saved · Again');
  setStatus('proj', null);
  setStatus('load', null);
  assert.equal(el.textContent, '');
});
