import { afterEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { eventCombo, keyName, menuShortcut, parseCombo, virtualShortcut } from '../../../../page/app/chrome/keys/combos.js';
import { navigationSettings } from '../../../../page/app/chrome/keys/navigation-record.js';
import { shortcutDefs } from '../../../../page/app/chrome/keys/shortcut-defs.js';

const press = (key, mods = {}, code = '') => {
  const calls = [];
  return {
    key, code, ctrlKey: false, altKey: false, shiftKey: false, metaKey: false, repeat: false, target: 'the target', ...mods,
    preventDefault: () => calls.push('prevent'), stopPropagation: () => calls.push('stop'), calls,
  };
};

afterEach(() => {
  navigationSettings.bindings = {};
});

describe('the shortcut table', () => {
  test('keeps the specified order, ids and contexts', () => {
    const ids = shortcutDefs.map((d) => d.id);
    assert.deepEqual(ids.slice(0, 14), ['play', 'loop', 'marker', 'region', 'snap', 'left', 'right', 'pageBack', 'pageNext', 'previousMarker', 'nextMarker', 'home', 'end', 'goTo']);
    assert.deepEqual(ids.slice(14, 24), ['marker0', 'marker1', 'marker2', 'marker3', 'marker4', 'marker5', 'marker6', 'marker7', 'marker8', 'marker9']);
    assert.equal(ids.indexOf('saveAs'), ids.indexOf('notes.play') - 1, 'the note editor follows the project commands');
    assert.deepEqual(ids.slice(-4), ['beats.play', 'beats.left', 'beats.right', 'beats.close']);
    assert.equal(new Set(ids).size, ids.length, 'ids are unique');
    assert.equal(shortcutDefs.find((d) => d.id === 'marker0').label, 'Jump to marker 10');
    assert.deepEqual(shortcutDefs.find((d) => d.id === 'zoomOut').keys, ['ArrowDown', 'Ctrl+Shift+ArrowDown', 'Minus', 'Ctrl+Minus', 'Shift+Underscore']);
    for (const def of shortcutDefs) for (const k of def.keys) assert.equal(parseCombo(k), k, `${def.id}: ${k} is written canonically`);
  });
});

describe('naming keys and combinations', () => {
  test('keyName', () => {
    const cases = [
      ['f11', 'F11'], ['?', 'Question'], ['Dead', null], [' ', 'Space'], ['a', 'A'], ['<', 'Less'], ['esc', 'Escape'],
      ['LEFT', 'ArrowLeft'], ['←', 'ArrowLeft'], ['−', 'Minus'], ['pageup', 'PageUp'], ['bracketleft', 'BracketLeft'],
      ['Shift', null], ['Control', null], ['', null], ['F123', null],
    ];
    for (const [key, name] of cases) assert.equal(keyName(key), name, JSON.stringify(key));
  });

  test('parseCombo', () => {
    const cases = [
      ['control+shift+a', 'Ctrl+Shift+A'], ['Alt + left', 'Alt+ArrowLeft'], ['Cmd+S', null], ['shift+alt+ctrl+g', 'Ctrl+Alt+Shift+G'],
      ['', null], ['  ', null], ['Ctrl+', null], ['Ctrl+Foo', null], ['spacebar', 'Space'], ['Ctrl+Del', 'Ctrl+Delete'],
    ];
    for (const [text, combo] of cases) assert.equal(parseCombo(text), combo, text);
  });

  test('eventCombo: digits by key code, Command held gives nothing', () => {
    const cases = [
      [press('!', { shiftKey: true }, 'Digit1'), 'Shift+1'],
      [press('&', { shiftKey: true }, 'Digit1'), 'Shift+1'],
      [press('3', {}, 'Numpad3'), '3'],
      [press('<', { shiftKey: true }, 'Comma'), 'Shift+Less'],
      [press('s', { metaKey: true }), null],
      [press('Shift', { shiftKey: true }), null],
      [press('g', { ctrlKey: true, altKey: true, shiftKey: true }), 'Ctrl+Alt+Shift+G'],
      [press('ArrowLeft', { altKey: true }), 'Alt+ArrowLeft'],
    ];
    for (const [event, combo] of cases) assert.equal(eventCombo(event), combo, `${event.key} ${event.code}`);
  });
});

describe('routing keys to the canonical event', () => {
  test('a rebound play: Space does nothing, Ctrl+P arrives as Space', () => {
    navigationSettings.bindings = { play: ['Ctrl+P'] };
    assert.equal(virtualShortcut(press(' '), 'project'), null);
    const e = virtualShortcut(press('p', { ctrlKey: true }), 'project');
    assert.deepEqual([e.key, e.ctrlKey, e.shiftKey, e.metaKey], [' ', false, false, false]);
  });

  test('Shift extends a rebound movement command', () => {
    navigationSettings.bindings = { left: ['J'] };
    const e = virtualShortcut(press('J', { shiftKey: true }), 'project');
    assert.deepEqual([e.key, e.shiftKey], ['ArrowLeft', true]);
  });

  test('Shift+1 reaches marker 1 extended, whatever the layout types', () => {
    const e = virtualShortcut(press('!', { shiftKey: true }, 'Digit1'), 'project');
    assert.deepEqual([e.key, e.code, e.shiftKey], ['1', 'Digit1', true]);
  });

  test('canonical keys of punctuation: Less and Greater come as the shifted comma and period', () => {
    const fine = virtualShortcut(press('<', { shiftKey: true }, 'Comma'), 'project');
    assert.deepEqual([fine.key, fine.shiftKey], [',', true]);
    const zoom = virtualShortcut(press('=', {}, 'Equal'), 'project');
    assert.equal(zoom.key, 'ArrowUp', 'zoomIn canonical is ArrowUp');
  });

  test('the synthetic event acts on the real one and keeps its target and repeat', () => {
    const real = press(' ', { repeat: true });
    const e = virtualShortcut(real, 'project');
    e.preventDefault();
    e.stopPropagation();
    assert.deepEqual([e.target, e.repeat, real.calls], ['the target', true, ['prevent', 'stop']]);
  });

  test('contexts keep their own tables; Command is never routed', () => {
    assert.equal(virtualShortcut(press('m'), 'notes'), null, 'the note editor has no M');
    assert.equal(virtualShortcut(press(' '), 'notes').key, ' ');
    assert.equal(virtualShortcut(press('ArrowLeft'), 'beats').key, 'ArrowLeft');
    assert.equal(virtualShortcut(press('s', { metaKey: true }), 'project'), null);
    assert.equal(virtualShortcut(press('s', { ctrlKey: true }), 'project').key, 'S');
  });

  test('an emptied binding unassigns its command', () => {
    navigationSettings.bindings = { marker: [] };
    assert.equal(virtualShortcut(press('m'), 'project'), null);
  });
});

describe('menuShortcut shows the key the user has to press', () => {
  test('defaults, rebinding, clearing and texts no command has', () => {
    const cases = [
      [{}, '+', 'ArrowUp'],
      [{}, 'Del', 'Delete'],
      [{}, 'Ctrl+←', 'Ctrl+ArrowLeft'],
      [{}, '?', 'Shift+Question'],
      [{ undo: ['Ctrl+U'] }, 'Ctrl+Z', 'Ctrl+U'],
      [{ marker: [] }, 'M', ''],
      [{}, 'Ctrl+Alt+Shift+Q', 'Ctrl+Alt+Shift+Q'],
      [{}, 'not a key', 'not a key'],
    ];
    for (const [bindings, written, shown] of cases) {
      navigationSettings.bindings = bindings;
      assert.equal(menuShortcut(written), shown, written);
    }
  });
});
