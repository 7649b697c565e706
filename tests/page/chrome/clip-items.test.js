import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { clipPitchItems, clipTempoItems, curveIcon, curveItems, moreEditItems } from '../../../page/app/chrome/clip-items.js';
import { keyInfo } from '../../../page/app/arrange/musical-keys.js';
import { editor, state } from '../../../page/app/arrange/model.js';
import { fillCommands } from '../../../page/app/commands.js';
import { clip, freshArrangement, select } from '../support/arrangement-fixture.js';

const state1 = () => state.clips[0];

describe('clip menu items', () => {
  beforeEach(() => freshArrangement({ clips: [clip('c1', 't1', 0, 2, { pitch: -1 }), clip('c2', 't1', 8, 2, { fadeOutCurve: 'fast' })] }));

  test('pitch labels, the moved key and the tick on the clip\'s pitch', () => {
    const items = clipPitchItems(state1());
    assert.deepEqual(items.map((i) => i.label), ['+12 semitones', '+7 semitones', '+5 semitones', '+2 semitones', '+1 semitone', 'Original pitch', '-1 semitone', '-2 semitones', '-5 semitones', '-7 semitones', '-12 semitones']);
    assert.deepEqual(items.filter((i) => i.checked).map((i) => i.label), ['-1 semitone']);
    editor.sources.get('a.wav').key = 'Am';
    assert.equal(clipPitchItems(state1())[1].label, `+7 semitones  → ${keyInfo('Am', 7).camelot}`);
  });

  test('fade shapes are ticked only when every selected clip shares one; icons rise left to right, mirrored for fade-outs', () => {
    select('c1', 'c2');
    assert.deepEqual(curveItems('out').filter((i) => i.checked), []);
    assert.deepEqual(curveItems('in').filter((i) => i.checked).map((i) => i.label), ['Linear']);
    select();
    assert.deepEqual(curveItems('in').filter((i) => i.checked), [], 'nothing selected, nothing ticked');
    const ends = (svg) => { const pts = /points="([^"]+)"/.exec(svg)[1].split(' '); return [pts[0], pts.at(-1), pts.length]; };
    assert.deepEqual(ends(curveIcon('linear')), ['2.0,24.0', '48.0,2.0', 25]);
    assert.deepEqual(ends(curveIcon('linear', true)), ['48.0,24.0', '2.0,2.0', 25]);
  });

  test('the bounce items run their command by id; the tempo items follow the file', () => {
    const bounced = [];
    fillCommands({ bounce: (replace) => bounced.push(replace) });
    for (const label of ['Bounce selection to a new clip', 'Bounce and replace originals']) moreEditItems(state1()).find((i) => i.label === label).run();
    assert.deepEqual(bounced, [false, true]);
    const src = editor.sources.get('a.wav');
    assert.deepEqual(clipTempoItems(state1()).map((i) => i.label), ['Beatmapper (map the beats)…', 'Turn beat-matching on', "Set tempo here to this file's tempo"]);
    src.bpm = null;
    src.beatmatch = true;
    assert.deepEqual(clipTempoItems(state1()).map((i) => i.label).slice(1), ['Turn beat-matching off']);
  });
});
