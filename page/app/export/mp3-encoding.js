// MP3 export: the encoder script (the replaceable copy in the program's resource folder when
// it can be read, else the page's own), encoded in a worker with the page as the fallback.
import { desktop } from '../../desktop.js';

const mp3 = { lameUrl: null, worker: null };
const FALLBACK_PAUSE_MS = 30;
// Samples copied per task and per slice handed to the worker.
const COPY_SLICE = 1 << 20;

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

// A copy of the channel as slices, each made in its own task: one copy of a whole mix would
// hold the page for its allocation alone.
async function copiedInSlices(channel) {
  const slices = [];
  for (let i = 0; i < channel.length; i += COPY_SLICE) {
    slices.push(channel.slice(i, i + COPY_SLICE));
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  return slices;
}

// The worker gets copies in slices, handed over without a second copy and joined there, so the
// caller keeps its arrays.
async function encodeInWorker(job, onProgress) {
  const worker = (mp3.worker ??= new Worker(new URL('encode-worker.js', document.baseURI)));
  const left = await copiedInSlices(job.left);
  const right = job.right === job.left ? left : await copiedInSlices(job.right);
  const transfer = [...new Set([...left, ...right].map((slice) => slice.buffer))];
  return new Promise((resolve, reject) => {
    worker.onmessage = (event) => {
      if (event.data.blob) resolve(event.data.blob);
      else onProgress(event.data.progress);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      mp3.worker = null;
      worker.terminate();
      reject(event);
    };
    worker.postMessage({ ...job, left, right }, transfer);
  });
}

async function encodeOnPage(job, onProgress) {
  if (typeof globalThis.lamejs === 'undefined') await loadScript(job.lame);
  if (typeof globalThis.encodeMp3 !== 'function') await loadScript(new URL('mp3.js', document.baseURI).href);
  await new Promise((resolve) => setTimeout(resolve, FALLBACK_PAUSE_MS));
  return globalThis.encodeMp3(job, onProgress);
}

export async function encodeMp3Async(channels, sampleRate, kbps, onProgress = () => {}) {
  const job = { left: channels[0], right: channels[1] ?? channels[0], sampleRate, kbps, lame: await lameScriptUrl() };
  try {
    return await encodeInWorker(job, onProgress);
  } catch {
    mp3.worker = null;
    return encodeOnPage(job, onProgress);
  }
}
