// The save and replace questions: their texts, and their answers from the buttons and the keys
// they take while open.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installDomFakes } from '../support/dom-fakes.js';

const page = installDomFakes();
const { askReplace, askRecover, askSaveChanges, replaceQuestion } = await import('../../../page/app/project/questions.js');
const { keyOwners } = await import('../../../page/app/ui/key-owners.js');

// A key as the dispatcher hands it to the newest open dialog; true when the dialog took it.
const key = (name, target = document.body) => keyOwners()[0].keys({ key: name, target, preventDefault: () => {} });

test('the replace question names one file, or up to four and a count of the rest', () => {
  const cases = [
    [['01 - Intro.wav'], '\u201c01 - Intro.wav\u201d already exists',
      'Replace it, or keep both (the new file gets a number added, like \u201c01 - Intro (1).wav\u201d)?'],
    [['README'], '\u201cREADME\u201d already exists', 'Replace it, or keep both (the new file gets a number added, like \u201cREADME\u201d)?'],
    [['a.wav', 'b.wav'], '2 of these files already exist',
      'Already in the folder: a.wav, b.wav. Replace them, or keep both (the new files get a number added, like \u201ca (1).wav\u201d)?'],
    [['a.tar.gz', 'b', 'c', 'd', 'e'], '5 of these files already exist',
      'Already in the folder: a.tar.gz, b, c, d and 1 more. Replace them, or keep both (the new files get a number added, like \u201ca.tar (1).gz\u201d)?'],
  ];
  for (const [names, title, text] of cases) assert.deepEqual(replaceQuestion(names), { title, text });
});

test('each button answers its choice, hides the dialog and clears the open answer', async () => {
  for (const [button, choice] of [['#replaceCancel', 'cancel'], ['#replaceKeep', 'keep'], ['#replaceYes', 'replace']]) {
    const answer = askReplace(['x.wav']);
    assert.equal(page.element('#replaceDlg').hidden, false);
    assert.equal(document.activeElement, page.element('#replaceYes'));
    page.element(button).click();
    assert.equal(await answer, choice);
    assert.equal(page.element('#replaceDlg').hidden, true);
    assert.deepEqual(keyOwners(), [], 'a closed question takes no keys');
  }
  const saving = askSaveChanges('Mix', 'closing');
  assert.equal(page.element('#saveText').textContent, "You've made changes since this project was last saved. Save them before closing?");
  assert.equal(key('Escape'), true);
  assert.equal(await saving, 'cancel');
  assert.equal(page.element('#saveDlg').hidden, true);
});

test('Enter answers the default button, Escape cancels; the recovery question takes neither', async () => {
  const saving = askSaveChanges('Mix', 'closing');
  assert.equal(key('Enter'), true);
  assert.equal(await saving, 'save');
  const replacing = askReplace(['x.wav']);
  assert.equal(key('A'), false, 'other keys are not the question\'s');
  assert.equal(key('Escape'), true);
  assert.equal(await replacing, 'cancel');
  const recovering = askRecover('Recover?');
  assert.equal(key('Escape'), false);
  assert.equal(key('Enter'), false);
  page.element('#recoverDiscard').click();
  assert.equal(await recovering, 'discard');
  assert.deepEqual(keyOwners(), []);
});
