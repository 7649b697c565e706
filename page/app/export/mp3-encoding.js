// MP3 export: the encoder script (the replaceable copy in the program's resource folder when
// it can be read, else the page's own), encoded in a worker with the page as the fallback.
import { desktop } from '../../desktop.js';

const mp3 = { lameUrl: null, worker: null };
// Samples a slice: whole blocks of the encoder (see mp3.js), about 23 s at 44.1 kHz.
const SLICE_SAMPLES = 1152 * 20 * 45;

export async function lameScriptUrl() {
  if (mp3.lameUrl) return mp3.lameUrl;
  let url = new URL('lame.min.js', document.baseURI).href;
  if (desktop) {
    try {
      const text = await desktop.resourceText('lame.min.js');
      url = URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
    } catch {
      // the page's own copy stays
    }
  }
  mp3.lameUrl = url;
  return url;
}

function loadScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = () => resolve();
    script.onerror = () => reject(new Error(`Could not load ${src}`));
    document.head.append(script);
  });
}

// The worker gets the mix a slice at a time, copied and handed over, the next one only once it
// has encoded one of the two it holds, and answers each with its MP3 bytes: no copy of the whole
// mix or of the whole file is made.
async function* encodeInWorker(job, onProgress) {
  const worker = (mp3.worker ??= new Worker(new URL('encode-worker.js', document.baseURI)));
  const answers = [];
  let failure = null;
  let wake = () => {};
  worker.onmessage = ({ data }) => {
    answers.push(data);
    wake();
  };
  worker.onerror = (event) => {
    event.preventDefault();
    mp3.worker = null;
    worker.terminate();
    failure = new Error(event.message || 'The MP3 encoder stopped');
    wake();
  };
  const nextAnswer = async () => {
    while (!answers.length && !failure) await new Promise((resolve) => (wake = resolve));
    if (failure) throw failure;
    return answers.shift();
  };
  const total = job.left.length;
  let sent = 0;
  const sendNext = () => {
    if (sent >= total) return;
    const end = Math.min(total, sent + SLICE_SAMPLES);
    const left = job.left.slice(sent, end);
    const right = job.right === job.left ? left : job.right.slice(sent, end);
    sent = end;
    worker.postMessage({ left, right }, right === left ? [left.buffer] : [left.buffer, right.buffer]);
    if (sent >= total) worker.postMessage({ finish: true });
  };
  const { sampleRate, kbps, lame } = job;
  worker.postMessage({ start: { sampleRate, kbps, lame } });
  sendNext();
  sendNext();
  let encoded = 0;
  let finished = false;
  try {
    while (!finished) {
      const answer = await nextAnswer();
      yield* answer.parts;
      finished = Boolean(answer.finished);
      encoded += answer.encoded ?? 0;
      if (!finished) onProgress(encoded / total);
      sendNext();
    }
  } finally {
    // a job left half done would answer into the next one
    if (!finished && mp3.worker === worker) {
      worker.terminate();
      mp3.worker = null;
    }
  }
}

// On the page a slice at a time, one task each.
async function* encodeOnPage(job, onProgress) {
  if (typeof globalThis.lamejs === 'undefined') await loadScript(job.lame);
  if (typeof globalThis.Mp3Stream !== 'function') await loadScript(new URL('mp3.js', document.baseURI).href);
  const stream = new globalThis.Mp3Stream(job.sampleRate, job.kbps);
  const total = job.left.length;
  for (let at = 0; at < total; at += SLICE_SAMPLES) {
    await new Promise((resolve) => setTimeout(resolve, 0));
    const end = Math.min(total, at + SLICE_SAMPLES);
    const left = job.left.subarray(at, end);
    yield* stream.add(left, job.right === job.left ? left : job.right.subarray(at, end));
    onProgress(end / total);
  }
  yield* stream.finish();
}

// The MP3 file of the channels as pieces of bytes, in order, made as they are asked for. A worker
// that fails before its first piece leaves the encoding to the page.
export async function* mp3Pieces(channels, sampleRate, kbps, onProgress = () => {}) {
  const job = { left: channels[0], right: channels[1] ?? channels[0], sampleRate, kbps, lame: await lameScriptUrl() };
  let started = false;
  try {
    for await (const piece of encodeInWorker(job, onProgress)) {
      started = true;
      yield piece;
    }
    return;
  } catch (error) {
    mp3.worker = null;
    if (started) throw error;
  }
  yield* encodeOnPage(job, onProgress);
}
