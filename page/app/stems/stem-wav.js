// The song as the separation gets it: a 32-bit float WAV of all its channels (encodeWav's bytes)
// and the SHA-1 of those bytes, made once per song while the dialog stays with it.
import { FORMATS } from '../formats/formats.js';
import { wavBytes } from '../formats/wav.js';
import { ensureDecoded } from '../library/decoding.js';
import { stemsUi } from './stems-state.js';

// The preparation under way, so that a lookup and a separation asked at once share it.
const preparing = { srcId: null, promise: null };

export function hexDigest(bytes) {
  let hex = '';
  for (const byte of new Uint8Array(bytes)) hex += byte.toString(16).padStart(2, '0');
  return hex;
}

// Null when the digest cannot be made: the host still finds earlier results itself.
async function sha1Hex(bytes) {
  try {
    return hexDigest(await crypto.subtle.digest('SHA-1', bytes));
  } catch {
    return null;
  }
}

// The bytes are digested as they are, without reading them back out of the blob.
function songWav(buffer) {
  const channels = [];
  for (let c = 0; c < buffer.numberOfChannels; c++) channels.push(buffer.getChannelData(c));
  return wavBytes(channels, buffer.sampleRate, 32);
}

async function prepare(src) {
  const bytes = songWav(await ensureDecoded(src));
  return { srcId: src.id, blob: new Blob([bytes], { type: FORMATS.wav.mime }), digest: await sha1Hex(bytes) };
}

export function stemWavFor(src) {
  if (stemsUi.stemWav?.srcId === src.id) return Promise.resolve(stemsUi.stemWav);
  if (preparing.srcId === src.id && preparing.promise) return preparing.promise;
  const promise = prepare(src).then(
    (wav) => {
      if (preparing.promise === promise) {
        stemsUi.stemWav = wav;
        preparing.promise = null;
      }
      return wav;
    },
    (error) => {
      if (preparing.promise === promise) preparing.promise = null;
      throw error;
    },
  );
  Object.assign(preparing, { srcId: src.id, promise });
  return promise;
}

export function forgetStemWav() {
  stemsUi.stemWav = null;
  Object.assign(preparing, { srcId: null, promise: null });
}
