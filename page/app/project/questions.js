// The questions other features ask: save changes before going on, replace files that already
// exist, and recover unsaved work at start. While one is open, Escape answers its cancel and
// Enter its focused default; the recovery question takes no keys.
import { $ } from '../ui/dom.js';
import { closesOn, hideOwning, showOwning } from '../ui/key-owners.js';

// What runs under each key (a dialog's question, leaving the project), so that a second ask
// waits for the open one's answer instead of taking its buttons away from it.
const turns = new Map();

// Starts `start` now when nothing runs under `key`, else once that has settled.
export function inTurn(key, start) {
  const running = turns.get(key);
  const turn = running ? running.then(start, start) : start();
  turns.set(key, turn);
  const clear = () => {
    if (turns.get(key) === turn) turns.delete(key);
  };
  turn.then(clear, clear);
  return turn;
}

// Shows the dialog (`fill` writes its texts) and answers the choice of the button pressed, or
// with `keyed` the one of Escape ("cancel") or Enter (the focused button's).
export function ask(dialogId, buttons, focusId, fill = () => {}, keyed = true) {
  return inTurn(dialogId, () => show(dialogId, buttons, focusId, fill, keyed));
}

function show(dialogId, buttons, focusId, fill, keyed) {
  return new Promise((resolve) => {
    const dialog = $(dialogId);
    const answer = (choice) => {
      hideOwning(dialog);
      for (const id of Object.keys(buttons)) $(id).onclick = null;
      resolve(choice);
    };
    fill();
    for (const [id, choice] of Object.entries(buttons)) $(id).onclick = () => answer(choice);
    showOwning(dialog, keyed ? closesOn(() => answer('cancel'), () => answer(buttons[focusId])) : () => false);
    $(focusId).focus();
  });
}

export function askSaveChanges(name, reason) {
  return ask('#saveDlg',
    { '#saveCancel': 'cancel', '#saveDiscard': 'discard', '#saveYes': 'save' }, '#saveYes', () => {
      $('#saveTitle').textContent = `Save changes to \u201c${name}\u201d?`;
      $('#saveText').textContent =
        `You've made changes since this project was last saved. Save them before ${reason}?`;
    });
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
  return ask('#replaceDlg',
    { '#replaceCancel': 'cancel', '#replaceKeep': 'keep', '#replaceYes': 'replace' }, '#replaceYes', () => {
      $('#replaceTitle').textContent = title;
      $('#replaceText').textContent = text;
    });
}

export function askRecover(text) {
  return ask('#recoverDlg', { '#recoverDiscard': 'discard', '#recoverYes': 'recover' }, '#recoverYes', () => {
    $('#recoverText').textContent = text;
  }, false);
}
