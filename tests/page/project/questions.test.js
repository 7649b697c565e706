// The save and replace questions: their texts, their answers and the answer functions the key
// dispatcher can call while one is open.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installDomFakes } from '../support/dom-fakes.js';

const page = installDomFakes();
const { askReplace, askSaveChanges, questions, replaceQuestion } = await import('../../../page/app/project/questions.js');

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
    assert.equal(typeof questions.replaceChoice, 'function');
    page.element(button).click();
    assert.equal(await answer, choice);
    assert.equal(page.element('#replaceDlg').hidden, true);
    assert.equal(questions.replaceChoice, null);
  }
  const saving = askSaveChanges('Mix', 'closing');
  assert.equal(page.element('#saveText').textContent, "You've made changes since this project was last saved. Save them before closing?");
  questions.saveChoice('cancel');
  assert.equal(await saving, 'cancel', 'the key dispatcher answers through the open answer function');
  assert.equal(page.element('#saveDlg').hidden, true);
});
