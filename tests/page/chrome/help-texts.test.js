import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { newerVersion } from '../../../page/app/chrome/updates.js';
import { addonState, diagnosticsText } from '../../../page/app/chrome/diagnostics-text.js';
import { findMatches } from '../../../page/app/chrome/find-match.js';
import { HELP_ROWS } from '../../../page/app/chrome/keys/help-rows.js';

test('newerVersion compares dotted numbers piece by piece', () => {
  const cases = [
    ['1.0.10', '1.0.9', true], ['1.0.9', '1.0.10', false], ['1.2', '1.2.0', false], ['1.2.0', '1.2', false],
    ['2', '1.9.9', true], ['1.1.5', '1.1.5', false], ['1.x.1', '1.0.0', true], ['1.x', '1.0.1', false], ['', '0', false],
  ];
  for (const [a, b, newer] of cases) assert.equal(newerVersion(a, b), newer, `${a} vs ${b}`);
});

describe('diagnostics', () => {
  const base = {
    version: '1.2.0', desktop: true, platform: 'Linux x86_64', platformVersion: null,
    screen: { width: 1920, height: 1080 }, pixelRatio: 1.25, textZoom: 1.15, audio: null,
    stems: { available: true, device: 'cuda', gpu: 'RTX 3060' }, voice: { available: false },
    project: { tracks: 4, clips: 6, sources: 5, bpm: 123.456 }, language: 'de-DE',
  };
  const linuxAgent = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15';

  test('the desktop program on Linux names its platform and WebKitGTK', () => {
    assert.equal(diagnosticsText({ ...base, userAgent: linuxAgent }), [
      'Sonavell 1.2.0',
      'System: Linux x86_64, WebKitGTK',
      'Screen: 1920x1080 at 125%, text size 115%',
      'Audio: not started yet',
      'Stem separation: installed (RTX 3060)',
      'Voice tools: not installed',
      'Project: 4 tracks, 6 clips, 5 files in the library, 123.5 BPM',
      'Language: de-DE',
    ].join('\n'));
  });

  test('system and web view lines from several user agents', () => {
    const win = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.6099.71 Safari/537.36 Edg/120.0';
    const cases = [
      [{ userAgent: win }, 'System: Windows NT 10.0, WebView2 (Chromium 120.0.6099.71)'],
      [{ userAgent: win, platformVersion: '15.0.0' }, 'System: Windows 11, WebView2 (Chromium 120.0.6099.71)'],
      [{ userAgent: win, platformVersion: '10.0.0' }, 'System: Windows 10, WebView2 (Chromium 120.0.6099.71)'],
      [{ userAgent: win, desktop: false }, 'System: Windows NT 10.0, browser (Chromium 120.0.6099.71)'],
      [{ userAgent: 'Mozilla/5.0 (X11; Linux x86_64) Chrome/126.0.0.0', desktop: false }, 'System: Linux x86_64, browser (Chromium 126.0.0.0)'],
      [{ userAgent: 'Something', platform: '' }, 'System: unknown system, WebKitGTK'],
    ];
    for (const [facts, line] of cases) assert.equal(diagnosticsText({ ...base, ...facts }).split('\n')[1], line, facts.userAgent);
  });

  test('a plain browser and the add-on states', () => {
    const text = diagnosticsText({ ...base, version: null, desktop: false, userAgent: linuxAgent, stems: null, voice: null, audio: { sampleRate: 48000, state: 'running' } });
    assert.match(text, /^Sonavell \(browser version\)\nSystem: Linux x86_64, browser\n/);
    assert.match(text, /Audio: 48000 Hz, running/);
    assert.match(text, /Voice tools: n\/a/);
    const cases = [
      [null, 'n/a'], [{ error: 'timed out' }, "couldn't check (timed out)"], [{ available: true }, 'installed'],
      [{ available: true, device: 'cuda' }, 'installed (GPU)'], [{ available: true, device: 'cpu', gpu: 'X' }, 'installed (CPU)'],
      [{ available: false, device: 'cuda' }, 'not installed'],
    ];
    for (const [status, state] of cases) assert.equal(addonState(status), state, JSON.stringify(status));
  });
});

describe('Find a tool matching', () => {
  const tool = (label, path, why = '') => ({ label, path, why });
  const tools = [
    tool('Set the project tempo…', 'Tempo'),
    tool('Tap tempo', 'Clip', 'select a clip first'),
    tool('Keep pitch', 'Tempo › Tempo changes'),
    tool('Tempo row help', 'Help'),
    tool('Tempo mapping', 'Help', 'not available right now'),
    tool('Undo', 'Edit'),
  ];
  const labels = (q) => findMatches(tools, q).map((t) => t.label);

  test('label beginnings first, then labels containing the query, then path matches; reasons a half step lower', () => {
    assert.deepEqual(labels('tempo'), ['Tempo row help', 'Tempo mapping', 'Set the project tempo…', 'Tap tempo', 'Keep pitch']);
  });

  test('every word must occur in the label or the path', () => {
    assert.deepEqual(labels('  changes KEEP '), ['Keep pitch']);
    assert.deepEqual(labels('tempo undo'), []);
    assert.equal(labels('').length, tools.length, 'an empty query lists everything in menu order');
    assert.deepEqual(labels('').slice(0, 2), ['Set the project tempo…', 'Keep pitch'], 'tools with a reason drop a half step');
  });

  test('at most 60 are shown', () => {
    const many = Array.from({ length: 80 }, (_, i) => tool(`Item ${i}`, 'Menu'));
    assert.equal(findMatches(many, 'item').length, 60);
  });
});

test('the help overlay has its 74 rows, each with a text', () => {
  assert.equal(HELP_ROWS.length, 74);
  assert.deepEqual(HELP_ROWS.slice(0, 3).map((r) => r[0]), ['Space', 'S', 'V / C']);
  assert.equal(HELP_ROWS.at(-1)[0], 'Right-click clip');
  assert.ok(HELP_ROWS.every(([key, what]) => key && what));
});
