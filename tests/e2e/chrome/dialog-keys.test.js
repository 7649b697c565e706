// A key that an open dialog or popup handles goes no further: Escape closes the dialog and the
// timeline behind it keeps its clip and time selection (its own Escape would clear both).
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
  ['saveDlg', "(await import('./app/arrange/undo.js')).pushUndo(); (await import('./app/project/unsaved.js')).okToLeave('closing')", '#saveDiscard'],
  ['replaceDlg', "(await import('./app/project/questions.js')).askReplace(['a.wav'])", '#replaceKeep'],
  ['mediaDlg', "(await import('./app/project/media-question.js')).askMedia({ title: 'Copy?', text: 'Copy the songs?', yes: 'Copy', no: 'No' })", '#mediaNo'],
  ['recoverDlg', "(await import('./app/project/questions.js')).askRecover('Recover?')", '#recoverDiscard', 'stays'],
];

const selection = () => editor.page.evaluate(async () => {
  const { editor: ed } = await import('./app/arrange/model.js');
  return { clips: [...ed.selection], time: [ed.timeSelection.start, ed.timeSelection.end] };
});

describe('Escape in a dialog is the dialog\'s alone', () => {
  for (const [dialog, open, focus, stays] of DIALOGS) {
    test(`${dialog}, the focus on ${focus ?? 'nothing in it'}`, async () => {
      const { page } = editor;
      await page.evaluate(async () => {
        const { editor: ed } = await import('./app/arrange/model.js');
        ed.selection.clear();
        ed.selection.add('c1');
        Object.assign(ed.timeSelection, { anchor: null, start: 2, end: 6 });
      });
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
