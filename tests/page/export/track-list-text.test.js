// The track list and the cue sheet, byte for byte.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cueSheetText, cueTime, listTime, trackListText } from '../../../page/app/export/track-list-text.js';

test('cue and list times', () => {
  const cases = [
    // seconds, cue time, list time
    [0, '00:00:00', '0:00'],
    [30, '00:30:00', '0:30'],
    [61.5, '01:01:38', '1:02'],
    [59.996, '01:00:00', '1:00'],
    [599.4, '09:59:30', '9:59'],
    [3600, '60:00:00', '1:00:00'],
    [3725.2, '62:05:15', '1:02:05'],
    [100 * 60 + 1, '100:01:00', '1:40:01'],
  ];
  for (const [sec, cue, list] of cases) {
    assert.equal(cueTime(sec), cue, `cue ${sec}`);
    assert.equal(listTime(sec), list, `list ${sec}`);
  }
});

const ENTRIES = [
  { name: 'Intro', sec: 0, beat: 0 },
  { name: 'Drop "big"', sec: 30, beat: 60 },
  { name: 'Track 3', sec: 180, beat: 360 },
];

test('the cue sheet: quotes become single quotes, every line ends in CR LF', () => {
  assert.equal(cueSheetText(ENTRIES, 'Set "live"', 'Set mix.wav', 'wav'), [
    'TITLE "Set \'live\'"',
    'PERFORMER "Morlenko"',
    'FILE "Set mix.wav" WAVE',
    '  TRACK 01 AUDIO',
    '    TITLE "Intro"',
    '    INDEX 01 00:00:00',
    '  TRACK 02 AUDIO',
    '    TITLE "Drop \'big\'"',
    '    INDEX 01 00:30:00',
    '  TRACK 03 AUDIO',
    '    TITLE "Track 3"',
    '    INDEX 01 03:00:00',
    '',
  ].join('\r\n'));
});

test('the FILE line names the file with the type of its format', () => {
  for (const [fileName, format, line] of [
    ['Set mix.wav', 'wav', 'FILE "Set mix.wav" WAVE'],
    ['Set mix.aiff', 'aiff', 'FILE "Set mix.aiff" AIFF'],
    ['podcast "ep1".mp3', 'mp3', 'FILE "podcast \'ep1\'.mp3" MP3'],
  ]) {
    assert.equal(cueSheetText(ENTRIES, 'Set', fileName, format).split('\r\n')[2], line, format);
  }
});

test('the track list keeps the names as they are', () => {
  assert.equal(trackListText(ENTRIES, 'Set "live"'),
    'Set "live"\r\n\r\n01. [0:00] Intro\r\n02. [0:30] Drop "big"\r\n03. [3:00] Track 3\r\n');
});
