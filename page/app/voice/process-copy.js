// A processed copy of a vocal clip: a host call on the vocal's WAV, its result loaded with the
// original's timing and placed on a new track under the original.
import { editor } from '../arrange/model.js';
import { refreshLibRows } from '../library/library-panel.js';
import { placeVoice } from './place-voice.js';
import { requiredResult, resultFolder, vocalWav } from './results.js';

export async function processVocalClip(clip, { call, trackName, color, mute, setStatusText, keepKey = true }) {
  const src = editor.sources.get(clip.sourceId);
  const wav = await vocalWav(src);
  const res = await call(wav, resultFolder(src));
  setStatusText?.();
  const s = await requiredResult(res.path, 'Processed', src, keepKey ? src.key : undefined);
  placeVoice(clip, src, s, trackName, mute, trackName, color);
  refreshLibRows();
  return { src, s, res };
}
