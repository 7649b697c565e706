// The microphone: the chosen input and the recording options, remembered on this computer, the
// "▾" menu that sets them, and the stream a take records from, open only while a take needs it.
import { $ } from '../ui/dom.js';
import { toast } from '../ui/feedback.js';
import { showMenu } from '../ui/menu.js';
import {
  MIC_KEY, RAW_AUDIO, RECOPT_KEY, REC_DEFAULTS, listedInputs, parseMicChoice, parseRecOpts, recOptionItems, recTitle, withRecOpt,
} from './rec-options.js';

const MENU_GAP_PX = 4;

export const mic = {
  micDeviceId: '',
  micLabel: '',
  recOpts: { ...REC_DEFAULTS },
  micStream: null,
  // true while a take is being recorded
  taking: false,
};

function readStored(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

// A storage failure leaves the choice in force until the page closes.
function store(key, value) {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // kept in memory only
  }
}

function updateRecTitle() {
  $('#btnRecIn').title = recTitle(mic.micDeviceId, mic.micLabel);
}

// An input left open keeps the sound server capturing and the page processing it.
export function closeMic(stream = mic.micStream) {
  for (const track of stream?.getTracks() ?? []) track.stop();
  if (mic.micStream === stream) mic.micStream = null;
}

export function readRecordingOptions() {
  const choice = parseMicChoice(readStored(MIC_KEY));
  mic.micDeviceId = choice.id;
  mic.micLabel = choice.label;
  mic.recOpts = parseRecOpts(readStored(RECOPT_KEY));
  updateRecTitle();
  navigator.mediaDevices?.addEventListener?.('devicechange', () => {
    if (mic.micStream && !mic.micStream.active) mic.micStream = null;
  });
}

const refused = (error) => error?.name === 'NotAllowedError' || error?.name === 'SecurityError';

// What a failed opening of the microphone tells the user: a refusal, or what else went wrong.
export const micFailureText = (error) => (refused(error) ? 'Microphone access was refused' : `No microphone: ${error?.message ?? error}`);

export async function openMic() {
  if (mic.micDeviceId) {
    try {
      return await navigator.mediaDevices.getUserMedia({ audio: { ...RAW_AUDIO, deviceId: { exact: mic.micDeviceId } } });
    } catch (error) {
      if (refused(error)) throw error;
      toast(`"${mic.micLabel || 'The chosen input'}" isn't available — using the default input`);
    }
  }
  return navigator.mediaDevices.getUserMedia({ audio: RAW_AUDIO });
}

function setMic(id, label) {
  if (mic.taking) {
    toast('Finish the recording first');
    return;
  }
  mic.micDeviceId = id;
  mic.micLabel = label || '';
  store(MIC_KEY, { id: mic.micDeviceId, label: mic.micLabel });
  closeMic();
  updateRecTitle();
  toast(`Recording from: ${id ? mic.micLabel || 'the chosen input' : 'the default input'}`);
}

function setRecOpt(key, value, message) {
  mic.recOpts = withRecOpt(mic.recOpts, key, value);
  store(RECOPT_KEY, mic.recOpts);
  if (message) toast(message);
}

const recOptionMenuItems = () => recOptionItems(mic.recOpts, setRecOpt);

// Ids and labels come only once the page may use the microphone: a stream is asked for and
// stopped at once. Answers whether access was given; a failure is told with what it was.
async function askMicAccess() {
  try {
    const stream = await navigator.mediaDevices.getUserMedia({ audio: RAW_AUDIO });
    for (const track of stream.getTracks()) track.stop();
    return true;
  } catch (error) {
    toast(micFailureText(error));
    return false;
  }
}

async function showInputNames(rect) {
  if (await askMicAccess()) await openMicMenu(rect);
}

const hiddenInputs = (devices) => devices.some((device) => device.kind === 'audioinput' && !device.deviceId);

// Inputs are listed without ids until access is given: access is asked for first, so that a
// microphone that is there is offered. `hidden`: inputs that are there stay unlisted.
async function audioInputs() {
  let devices = await navigator.mediaDevices.enumerateDevices();
  if (hiddenInputs(devices) && !listedInputs(devices).length && (await askMicAccess())) {
    devices = await navigator.mediaDevices.enumerateDevices();
  }
  const inputs = listedInputs(devices);
  return { inputs, hidden: !inputs.length && hiddenInputs(devices) };
}

// Below the "▾" button unless another rectangle is given (the Play menu gives its button's).
export async function openMicMenu(rect = $('#btnRecIn').getBoundingClientRect()) {
  if (!navigator.mediaDevices?.enumerateDevices) {
    toast('This browser cannot list inputs');
    return;
  }
  const { inputs, hidden } = await audioInputs();
  const items = [{ label: 'Default input (system setting)', checked: !mic.micDeviceId, run: () => setMic('', '') }];
  inputs.forEach((input, i) => {
    items.push({
      label: input.label || `Input ${i + 1}`,
      checked: input.deviceId === mic.micDeviceId,
      run: () => setMic(input.deviceId, input.label),
    });
  });
  if (!inputs.length && !hidden) items.push({ label: 'No inputs found — plug one in', run: () => {} });
  else if (inputs.every((input) => !input.label)) {
    items.push('-', { label: 'Show input names (asks for microphone access)', run: () => showInputNames(rect) });
  }
  showMenu(rect.left, rect.bottom + MENU_GAP_PX, [...items, ...recOptionMenuItems()]);
}
