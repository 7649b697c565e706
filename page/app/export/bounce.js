// Bounce: the chosen clips rendered offline through their tracks' chains (no master, no tail)
// into one new clip on a new track.
import { bounceChoice, placeBounce } from '../arrange/bounce-placing.js';
import { editor, state } from '../arrange/model.js';
import { beatToSec } from '../arrange/tempo-map.js';
import { setStatus, toast } from '../ui/feedback.js';
import { ensureDecoded } from '../library/decoding.js';
import { audio } from '../audio/playback.js';
import { pause } from '../audio/transport.js';
import { addMediaSource, unsavedMediaText } from '../library/media-source.js';
import { renderTracks } from './offline-render.js';
import { untilStretched } from './render-mix.js';

const STATUS_KEY = 'bounce';

// Exactly beats a to b; the clip list holds only the chosen clips while they are scheduled.
export async function renderClips(sampleRate, a, b, clips) {
  await untilStretched();
  const frames = Math.max(1, Math.ceil((beatToSec(b) - beatToSec(a)) * sampleRate));
  const all = state.clips;
  state.clips = clips;
  try {
    return renderTracks(sampleRate, frames, a, b, { master: false });
  } finally {
    state.clips = all;
  }
}

function report(n, src, replace) {
  let text = `Bounced ${n} ${n === 1 ? 'clip' : 'clips'} into one`;
  if (src.serverPath) text += ' — saved in your Music folder';
  if (!replace) text += '. The originals are still there: mute or delete them.';
  if (src.unsavedReason) text += `${replace ? '.' : ''} ${unsavedMediaText(src.unsavedReason)}`;
  return text;
}

export async function bounce(replace) {
  const choice = bounceChoice();
  if (typeof choice === 'string') {
    toast(choice);
    return;
  }
  pause();
  setStatus(STATUS_KEY, 'Bouncing…');
  try {
    const sources = choice.clips.map((c) => editor.sources.get(c.sourceId)).filter((src) => src && !src.buffer);
    await Promise.all(sources.map((src) => ensureDecoded(src)));
    const buffer = await renderClips(audio().sampleRate, choice.a, choice.b, choice.clips);
    const bars = Math.round(((choice.b - choice.a) / state.beatsPerBar) * 10) / 10;
    const src = await addMediaSource(buffer, 'Bounces', `${editor.projectName} - bounce ${bars} bars`, choice.a);
    placeBounce(choice, src, buffer.duration, replace);
    toast(report(choice.clips.length, src, replace));
  } catch (error) {
    toast(`Bounce failed: ${error?.message ?? error}`);
  } finally {
    setStatus(STATUS_KEY, null);
  }
}
