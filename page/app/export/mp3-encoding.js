// MP3 files made from slices of the mix (see mix-slices.js). In the desktop program the host
// encodes them with the LAME library, writing each beside its target and measuring it as it is
// made; in a browser the page's LAME script does, in its worker or else on the page, and the
// page puts the information frame (encoder delay and padding) at the head of the file.
import { desktop } from '../../desktop.js';
import { Mp3Frames, mp3InfoFrame } from '../formats/mp3-info.js';
import { releaseArrays } from '../formats/release.js';

const mp3 = { lameUrl: null, worker: null };
// The page's LAME script starts its stream this many frames before the first sample given.
const SCRIPT_DELAY = 576;

// The worker failed: the whole encoding runs again on the page.
export class Mp3WorkerFailure extends Error {}

export function lameScriptUrl() {
  mp3.lameUrl ??= new URL('lame.min.js', document.baseURI).href;
  return mp3.lameUrl;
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

// The worker gets the mix a slice at a time, handed over, the next one only once it has encoded
// one of the two it holds, and answers each with its MP3 bytes.
async function* encodeInWorker(slices, job, onProgress) {
  let worker;
  try {
    worker = (mp3.worker ??= new Worker(new URL('encode-worker.js', document.baseURI)));
  } catch (error) {
    throw new Mp3WorkerFailure(error?.message ?? String(error));
  }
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
    failure = new Mp3WorkerFailure(event.message || 'The MP3 encoder stopped');
    wake();
  };
  const nextAnswer = async () => {
    while (!answers.length && !failure) await new Promise((resolve) => (wake = resolve));
    if (failure) throw failure;
    return answers.shift();
  };
  let finishing = false;
  const sendNext = () => {
    if (finishing) return;
    const next = slices.next();
    if (next.done) {
      finishing = true;
      worker.postMessage({ finish: true });
      return;
    }
    const [left, right] = next.value;
    worker.postMessage({ left, right }, [left.buffer, right.buffer]);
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
      if (!finished) onProgress(encoded / job.frames);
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
async function* encodeOnPage(slices, job, onProgress) {
  if (typeof globalThis.lamejs === 'undefined') await loadScript(job.lame);
  if (typeof globalThis.Mp3Stream !== 'function') await loadScript(new URL('mp3.js', document.baseURI).href);
  const stream = new globalThis.Mp3Stream(job.sampleRate, job.kbps);
  let encoded = 0;
  for (const [left, right] of slices) {
    await new Promise((resolve) => setTimeout(resolve, 0));
    const count = left.length;
    yield* stream.add(left, right);
    releaseArrays([left, right]);
    encoded += count;
    onProgress(encoded / job.frames);
  }
  yield* stream.finish();
}

// The MP3 file of the slices (`frames` of them in all) by the page's LAME script, as its byte
// parts, the information frame first; in the worker unless `onPage`, failing with an
// Mp3WorkerFailure when the worker does.
export async function scriptMp3(slices, { sampleRate, kbps, frames }, onProgress, onPage) {
  const job = { sampleRate, kbps, frames, lame: lameScriptUrl() };
  const parts = [];
  // walked as they come, so that no task of the page walks the whole file
  const walked = new Mp3Frames();
  for await (const part of (onPage ? encodeOnPage : encodeInWorker)(slices, job, onProgress)) {
    walked.add(part);
    parts.push(part);
  }
  return [mp3InfoFrame(walked, { kbps, sampleCount: frames, delay: SCRIPT_DELAY }), ...parts];
}

// The MP3 file of the slices encoded by the host into a file beside `path`, each slice sent as
// planar floats while the next one is made; answers what a player plays of it ({ bytes, lufs,
// truePeakDb }). The file takes its target's place with `keepHostMp3`.
export async function hostMp3(path, slices, { sampleRate, kbps, frames }, onProgress) {
  const start = { rate: String(sampleRate), kbps: String(kbps), frames: String(frames) };
  let sent = 0;
  let sending = null;
  // the body on its way is given back once the host has taken it
  const send = async (body, headers) => {
    try {
      return await desktop.encodeMp3(path, new Uint8Array(body.buffer), headers);
    } finally {
      releaseArrays([body]);
    }
  };
  for (const [left, right] of slices) {
    const count = left.length;
    const body = new Float32Array(2 * count);
    body.set(left);
    body.set(right, count);
    releaseArrays([left, right]);
    await sending;
    sending = send(body, { frame: String(sent), ...(sent ? {} : start) });
    sent += count;
    onProgress(sent / frames);
  }
  await sending;
  return desktop.encodeMp3(path, new Uint8Array(0), { frame: String(sent), ...(sent ? {} : start), last: '1' });
}

export const keepHostMp3 = (path) => desktop.encodeMp3(path, new Uint8Array(0), { keep: '1' });
export const cancelHostMp3 = (path) => desktop.encodeMp3(path, new Uint8Array(0), { cancel: '1' }).catch(() => {});
