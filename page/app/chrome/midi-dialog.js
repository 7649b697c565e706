// The MIDI dialog: the connection's status, one row per action with its control, Learn and
// remove, and Clear all / Done.
import { $ } from '../ui/dom.js';
import { closesOn, hideOwning, showOwning } from '../ui/key-owners.js';
import { toast } from '../ui/feedback.js';
import { MIDI_ACTIONS, controlLabel } from '../audio/midi-map.js';
import { connectMidi, midi, storeMidiMap } from '../audio/midi-control.js';

const NO_DEVICE = 'No MIDI controller found — plug one in (it appears here straight away).';

const dialog = { failure: null };

// Without MIDI no control can ever answer a Learn: it ends, and says why.
function cannotLearn() {
  midi.learn = null;
  renderList();
  toast(`Can't learn — ${dialog.failure}`);
}

function el(tag, attrs = {}, text = '') {
  const node = document.createElement(tag);
  Object.assign(node, attrs);
  if (text) node.textContent = text;
  return node;
}

const card = () => $('#midiDlg .help-card');

function renderStatus() {
  const line = card().querySelector('.midi-status');
  if (!line) return;
  if (dialog.failure) {
    line.textContent = dialog.failure;
    return;
  }
  if (!midi.access) {
    line.textContent = '';
    return;
  }
  const names = [...midi.access.inputs.values()].map((input) => input.name);
  line.textContent = names.length ? 'Connected: ' + names.join(', ') : NO_DEVICE;
}

function actionRow(action) {
  const label = el('span', {}, action.label + (action.kind === 'knob' ? ' (knob/fader)' : ''));
  const control = el('span', { className: 'midi-control' }, controlLabel(midi.map[action.id]));
  const learning = midi.learn === action.id;
  const learn = el('button', { className: learning ? 'primary' : '' }, learning ? 'Waiting…' : 'Learn');
  learn.addEventListener('click', () => {
    if (dialog.failure) return cannotLearn();
    midi.learn = learning ? null : action.id;
    renderList();
  });
  const remove = el('button', { title: 'Remove' }, '✕');
  remove.addEventListener('click', () => {
    delete midi.map[action.id];
    storeMidiMap();
    renderList();
  });
  const row = el('div', { className: 'midi-row' });
  row.dataset.action = action.id;
  row.append(label, control, learn, remove);
  return row;
}

function renderList() {
  const list = card().querySelector('.midi-list');
  if (list) list.replaceChildren(...MIDI_ACTIONS.map(actionRow));
}

function closeMidi() {
  midi.learn = null;
  midi.renderList = () => {};
  midi.renderStatus = () => {};
  hideOwning($('#midiDlg'));
}

function build() {
  const instruction = el('p');
  instruction.append('Click ', el('b', {}, 'Learn'), ', then move a knob or fader or press a button on your controller.');
  const clear = el('button', {}, 'Clear all');
  clear.addEventListener('click', () => {
    for (const id of Object.keys(midi.map)) delete midi.map[id];
    storeMidiMap();
    renderList();
  });
  const done = el('button', { id: 'midiClose', className: 'primary' }, 'Done');
  done.addEventListener('click', closeMidi);
  const buttons = el('div', { className: 'exbtns' });
  buttons.append(clear, done);
  card().replaceChildren(el('h3', {}, 'MIDI controller'), el('div', { className: 'midi-status' }),
    instruction, el('div', { className: 'midi-list' }), buttons);
}

export async function openMidi() {
  midi.learn = null;
  dialog.failure = null;
  build();
  renderList();
  midi.renderList = renderList;
  midi.renderStatus = renderStatus;
  showOwning($('#midiDlg'), closesOn(closeMidi));
  try {
    await connectMidi();
  } catch (error) {
    dialog.failure = error.message;
    if (midi.learn) cannotLearn();
  }
  renderStatus();
}
