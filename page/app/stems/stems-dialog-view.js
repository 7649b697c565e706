// The stems dialog's elements: progress, the action buttons, the earlier-result box.
import { $ } from '../ui/dom.js';
import { hideOwning } from '../ui/key-owners.js';
import { setStatus } from '../ui/feedback.js';

export function showStemProgress(fraction, text) {
  $('#stBarWrap').hidden = false;
  $('#stBar').style.width = `${Math.round(fraction * 100)}%`;
  $('#stProgress').textContent = text;
  setStatus('stems', text);
}

export function setStemActionsDisabled(disabled) {
  $('#stGo').disabled = disabled;
  $('#stNew').disabled = disabled;
}

export function closeStemsDialog() {
  hideOwning($('#stemsDlg'));
}

export function hideExistingStems() {
  $('#stExisting').hidden = true;
  $('#stNew').hidden = true;
}

// The local date, and the hour with a two-digit minute.
function madeWhen(ms) {
  const at = new Date(ms);
  return ` on ${at.toLocaleDateString()} at ${at.getHours()}:${String(at.getMinutes()).padStart(2, '0')}`;
}

export function showExistingStems(job) {
  const box = $('#stExisting');
  const head = document.createElement('b');
  head.textContent = 'These stems were already made';
  const sentence = document.createElement('div');
  sentence.append(head, `${job.created != null ? madeWhen(job.created) : ''}: ${job.stems.join(', ')}.`);
  const advice = document.createElement('div');
  advice.textContent = 'Use them straight away, or separate the song again into a new folder.';
  const folder = document.createElement('div');
  folder.className = 'st-folder';
  folder.textContent = job.folder ?? '';
  box.replaceChildren(sentence, advice, folder);
  box.hidden = false;
}
