// The questions other features ask: save changes before going on, replace files that already
// exist, and recover unsaved work at start. `questions` holds the answer function of the open
// save or replace question, for the key dispatcher; the recovery question has no keys.
import { $ } from '../ui/dom.js';

export const questions = { saveChoice: null, replaceChoice: null };

// Shows the dialog and answers the choice of the button pressed; `slot`, when given, names the
// answer function the key dispatcher can call while the dialog is open.
export function ask(dialogId, slot, buttons, focusId) {
  return new Promise((resolve) => {
    const dialog = $(dialogId);
    const answer = (choice) => {
      dialog.hidden = true;
      if (slot) questions[slot] = null;
      for (const id of Object.keys(buttons)) $(id).onclick = null;
      resolve(choice);
    };
    for (const [id, choice] of Object.entries(buttons)) $(id).onclick = () => answer(choice);
    if (slot) questions[slot] = answer;
    dialog.hidden = false;
    $(focusId).focus();
  });
}

export function askSaveChanges(name, reason) {
  $('#saveTitle').textContent = `Save changes to \u201c${name}\u201d?`;
  $('#saveText').textContent =
    `You've made changes since this project was last saved. Save them before ${reason}?`;
  return ask('#saveDlg', 'saveChoice',
    { '#saveCancel': 'cancel', '#saveDiscard': 'discard', '#saveYes': 'save' }, '#saveYes');
}

// "Song.wav" -> "Song (1).wav"; a name without an extension is shown as it is.
function numberedExample(name) {
  const dot = name.lastIndexOf('.');
  return dot <= 0 ? name : `${name.slice(0, dot)} (1)${name.slice(dot)}`;
}

export function replaceQuestion(names) {
  const example = numberedExample(names[0]);
  if (names.length === 1) {
    return {
      title: `\u201c${names[0]}\u201d already exists`,
      text: `Replace it, or keep both (the new file gets a number added, like \u201c${example}\u201d)?`,
    };
  }
  const more = names.length > 4 ? ` and ${names.length - 4} more` : '';
  return {
    title: `${names.length} of these files already exist`,
    text: `Already in the folder: ${names.slice(0, 4).join(', ')}${more}. ` +
      `Replace them, or keep both (the new files get a number added, like \u201c${example}\u201d)?`,
  };
}

export function askReplace(names) {
  const { title, text } = replaceQuestion(names);
  $('#replaceTitle').textContent = title;
  $('#replaceText').textContent = text;
  return ask('#replaceDlg', 'replaceChoice',
    { '#replaceCancel': 'cancel', '#replaceKeep': 'keep', '#replaceYes': 'replace' }, '#replaceYes');
}

export function askRecover(text) {
  $('#recoverText').textContent = text;
  return ask('#recoverDlg', null, { '#recoverDiscard': 'discard', '#recoverYes': 'recover' }, '#recoverYes');
}
