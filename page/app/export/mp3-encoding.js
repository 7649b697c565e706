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
// has encoded one of the two it holds: a copy of the whole mix would hold the page for its
// allocation alone and double the memory the mix takes.
function encodeInWorker(job, onProgress) {
  const worker = (mp3.worker ??= new Worker(new URL('encode-worker.js', document.baseURI)));
  const total = job.left.length;
  return new Promise((resolve, reject) => {
    let sent = 0;
    let encoded = 0;
    let finished = false;
    const sendNext = () => {
      if (finished) return;
      if (sent >= total) {
        finished = true;
        worker.postMessage({ finish: true });
        return;
      }
      const end = Math.min(total, sent + SLICE_SAMPLES);
      const left = job.left.slice(sent, end);
      const right = job.right === job.left ? left : job.right.slice(sent, end);
      sent = end;
      worker.postMessage({ left, right }, right === left ? [left.buffer] : [left.buffer, right.buffer]);
    };
    worker.onmessage = ({ data }) => {
      if (data.blob) {
        resolve(data.blob);
        return;
      }
      encoded += data.encoded;
      onProgress(encoded / total);
      sendNext();
    };
    worker.onerror = (event) => {
      event.preventDefault();
      mp3.worker = null;
      worker.terminate();
      reject(event);
    };
    const { sampleRate, kbps, lame } = job;
    worker.postMessage({ start: { sampleRate, kbps, lame } });
    sendNext();
    sendNext();
  });
}

// On the page a slice at a time, one task each.
async function encodeOnPage(job, onProgress) {
  if (typeof globalThis.lamejs === 'undefined') await loadScript(job.lame);
  if (typeof globalThis.Mp3Stream !== 'function') await loadScript(new URL('mp3.js', document.baseURI).href);
  const stream = new globalThis.Mp3Stream(job.sampleRate, job.kbps);
  const total = job.left.length;
  for (let at = 0; at < total; at += SLICE_SAMPLES) {
    await new Promise((resolve) => setTimeout(resolve, 0));
    const end = Math.min(total, at + SLICE_SAMPLES);
    const left = job.left.subarray(at, end);
    stream.add(left, job.right === job.left ? left : job.right.subarray(at, end));
    onProgress(end / total);
  }
  return stream.finish();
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
