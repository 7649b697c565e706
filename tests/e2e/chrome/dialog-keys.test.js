// A key that an open dialog or popup handles goes no further: Escape closes the dialog or popup
// and the timeline behind it keeps its clip and time selection (its own Escape would clear both).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { loadArrangement } from '../support/arrangement.js';

let session;
let editor;

const FIXTURE = {
  tracks: [{ id: 't0', name: 'Vox', color: '#4fb3ff' }],
  sources: [{ id: 's', name: 'song.wav', seconds: 20, duration: 20, bpm: 120, beatmatch: true, analyzed: true }],
  clips: [{ id: 'c1', trackId: 't0', sourceId: 's', startBeat: 0, offset: 0, length: 8, gain: 1 }],
};

// A desktop program whose host answers nothing, so that the desktop-only dialogs open too.
const QUIET_HOST = `window.__SHELL__ = { core: { invoke: async (command) => (command === 'navigation_settings_read' ? { path: '/p', data: null } : null) } };`;

before(async () => {
  session = await startPageSession();
  editor = await openEditor(session, { initScript: QUIET_HOST });
  await editor.page.goto(session.url + 'index.html');
  await loadArrangement(editor.page, FIXTURE);
  // Decoded audio for the dialogs that read the song.
  await editor.page.evaluate(async () => {
    const { editor: ed } = await import('./app/arrange/model.js');
    ed.sources.get('s').buffer = new AudioBuffer({ length: 44100 * 20, sampleRate: 44100, numberOfChannels: 2 });
  });
});
after(() => session.close());

const clip = "(await import('./app/arrange/model.js')).state.clips[0]";
const opener = (body) => `(async () => { ${body} })()`;

// [dialog, how it opens (page code), what has the focus when Escape is pressed, whether it stays]
const DIALOGS = [
  ['navigationDlg', "(await import('./app/chrome/keys/navigation-dialog.js')).openNavigationSettings()", '#settingsFollow'],
  ['navigationDlg', "(await import('./app/chrome/keys/navigation-dialog.js')).openNavigationSettings()", '#navigationDefaults'],
  ['goToDlg', "(await import('./app/timeline/go-to.js')).openGoTo()", '#goToExtend'],
  ['findDlg', "(await import('./app/chrome/find-tool.js')).openFind()", '#findInput'],
  ['findDlg', "(await import('./app/chrome/find-tool.js')).openFind()", null],
  ['help', "(await import('./app/chrome/keys/help.js')).showHelp()", '#btnHelpClose'],
  ['exportDlg', "(await import('./app/export/export-dialog.js')).openExport()", '#exNormalize'],
  ['stemsDlg', `(await import('./app/stems/stems-dialog.js')).openStems(${clip})`, '#stMute'],
  ['voiceDlg', `(await import('./app/voice/voice-panel.js')).openVoice(${clip})`, '#vcMute'],
  ['tuneDlg', `(await import('./app/voice/tune-panel.js')).openTune(${clip})`, '#atPolish'],
  ['harmDlg', `(await import('./app/voice/harmony-panel.js')).openHarmony(${clip})`, '#hmSpread'],
  ['cleanDlg', `(await import('./app/voice/cleanup-panel.js')).openCleanup(${clip})`, '#clClicks'],
  ['noteDlg', `(await import('./app/voice/note-editor.js')).openNoteEditor(${clip})`, '#neApply'],
  ['midiDlg', "(await import('./app/chrome/midi-dialog.js')).openMidi()", '#midiClose'],
  ['aboutDlg', "(await import('./app/chrome/about.js')).openAbout()", '#abNotices'],
  ['bmDlg', `(await import('./app/beatmapper/dialog.js')).openBeatmapper((await import('./app/arrange/model.js')).editor.sources.get('s'))`, '#bmZoomIn'],
  ['locateDlg', "(await import('./app/project/locate-dialog.js')).locateMissing({ found: new Map(), missing: [{ name: 'gone.wav', folder: 'Sets' }] })", '#locBrowse'],
  ['saveDlg', "(await import('./app/arrange/undo.js')).pushUndo(); (await import('./app/project/save-before-leaving.js')).okToLeave('closing')", '#saveDiscard'],
  ['replaceDlg', "(await import('./app/project/questions.js')).askReplace(['a.wav'])", '#replaceKeep'],
  ['mediaDlg', "(await import('./app/project/media-question.js')).askMedia({ title: 'Copy?', text: 'Copy the songs?', yes: 'Copy', no: 'No' })", '#mediaNo'],
  ['recoverDlg', "(await import('./app/project/questions.js')).askRecover('Recover?')", '#recoverDiscard', 'stays'],
];

const press = (selector) => `document.querySelector('${selector}').click()`;
// Opened as the user's press does. [popup, its element, how it opens]
const POPUPS = [
  ['menu bar menu', 'ctxMenu', "document.querySelector('#menubar .menubar-item').dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))"],
  ['clip menu', 'ctxMenu', `const timeline = document.querySelector('#timeline');
    const box = timeline.getBoundingClientRect();
    const x = box.left + (await import('./app/ui/geometry.js')).beatToX(4);
    timeline.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: x, clientY: box.top + 30 }))`],
  ['automation menu', 'ctxMenu', press('.th-env')],
  ['Rec ▾ menu', 'ctxMenu', press('#btnRecIn')],
  ['FX pop-up', 'fxPop', press('.th-fx')],
];

const selection = () => editor.page.evaluate(async () => {
  const { editor: ed } = await import('./app/arrange/model.js');
  return { clips: [...ed.selection], time: [ed.timeSelection.start, ed.timeSelection.end] };
});

const selectClipAndTime = () => editor.page.evaluate(async () => {
  const { editor: ed } = await import('./app/arrange/model.js');
  ed.selection.clear();
  ed.selection.add('c1');
  Object.assign(ed.timeSelection, { anchor: null, start: 2, end: 6 });
});

describe('Escape in a dialog is the dialog\'s alone', () => {
  for (const [dialog, open, focus, stays] of DIALOGS) {
    test(`${dialog}, the focus on ${focus ?? 'nothing in it'}`, async () => {
      const { page } = editor;
      await selectClipAndTime();
      // Not awaited: the questions answer only once Escape has been pressed.
      page.evaluate(opener(open));
      const shown = page.locator('#' + dialog);
      await shown.waitFor({ state: 'visible' });
      if (focus) await page.locator(focus).focus();
      else await page.evaluate(() => document.activeElement?.blur());
      await page.keyboard.press('Escape');
      if (stays) {
        // The recovery question takes no keys: it is still waiting for its answer.
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
        assert.equal(await shown.isVisible(), true);
        await page.click('#recoverDiscard');
      }
      await shown.waitFor({ state: 'hidden' });
      assert.deepEqual(await selection(), { clips: ['c1'], time: [2, 6] });
    });
  }
});

describe('Escape in a popup closes the popup alone', () => {
  for (const [name, id, open] of POPUPS) {
    test(name, async () => {
      const { page } = editor;
      await selectClipAndTime();
      await page.evaluate(opener(open));
      const shown = page.locator('#' + id);
      await shown.waitFor({ state: 'visible' });
      await page.evaluate(() => document.activeElement?.blur());
      await page.keyboard.press('Escape');
      await shown.waitFor({ state: 'hidden' });
      assert.deepEqual(await selection(), { clips: ['c1'], time: [2, 6] });
      // The next Escape, with nothing open, is the timeline's.
      await page.keyboard.press('Escape');
      assert.deepEqual(await selection(), { clips: [], time: [0, 0] });
    });
  }
});

// Enter with the focus on none of its buttons runs the dialog's default.
test('Enter in the Go To dialog, the focus on nothing in it, goes to the typed position', async () => {
  const { page } = editor;
  await page.evaluate(async () => (await import('./app/timeline/go-to.js')).openGoTo());
  await page.locator('#goToPos').fill('0:01.000');
  await page.evaluate(() => document.activeElement?.blur());
  await page.keyboard.press('Enter');
  await page.locator('#goToDlg').waitFor({ state: 'hidden' });
  assert.equal(await page.evaluate(async () => (await import('./app/arrange/model.js')).editor.playhead), 2, 'one second at 120 BPM');
});

// Saving, opening and the manual work over a dialog that does not take their keys, by the keys
// the user bound them to.
test('over a dialog, the save, open and manual keys are the user\'s bindings', async () => {
  const { page } = editor;
  // [command, its default key, the key it is bound to instead, as pressed and as bound]
  const cases = [
    ['save', 'Control+s', 'Control+Alt+w', 'Ctrl+Alt+W'], ['saveAs', 'Control+Shift+s', 'Control+Alt+e', 'Ctrl+Alt+E'],
    ['open', 'Control+o', 'Control+Alt+q', 'Ctrl+Alt+Q'], ['manual', 'F1', 'F9', 'F9'],
  ];
  await page.evaluate(async (rebound) => {
    const { commands } = await import('./app/commands.js');
    const { navigationSettings } = await import('./app/chrome/keys/navigation-record.js');
    window.ranCommands = [];
    window.realCommands = {};
    for (const [id] of rebound) {
      window.realCommands[id] = commands[id];
      commands[id] = () => window.ranCommands.push(id);
    }
    navigationSettings.bindings = Object.fromEntries(rebound.map(([id, , , binding]) => [id, [binding]]));
    await (await import('./app/chrome/about.js')).openAbout();
  }, cases);
  await page.locator('#abNotices').focus();
  for (const [, defaults] of cases) await page.keyboard.press(defaults);
  assert.deepEqual(await page.evaluate(() => window.ranCommands), [], 'the default keys are free');
  for (const [, , rebound] of cases) await page.keyboard.press(rebound);
  assert.deepEqual(await page.evaluate(() => window.ranCommands), cases.map(([id]) => id));
  await page.evaluate(async () => {
    const { commands } = await import('./app/commands.js');
    Object.assign(commands, window.realCommands);
    (await import('./app/chrome/keys/navigation-record.js')).navigationSettings.bindings = {};
  });
  await page.keyboard.press('Escape');
  await page.locator('#aboutDlg').waitFor({ state: 'hidden' });
});
