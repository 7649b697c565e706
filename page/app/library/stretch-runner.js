// Runs one stretch at a time in the worker, or on the main thread when there is none. Once the
// worker fails it is given up for good, and the jobs that were waiting for it run here from the
// views kept of their slices.
import { DSP } from '../../dsp.js';

const worker = { current: null, nextId: 1 };
const waiting = new Map(); // id -> { resolve, reject, views, rate, sampleRate }

export function startStretchWorker(url = new URL('../../stretch-worker.js', import.meta.url)) {
  try {
    worker.current = new Worker(url, { type: 'module' });
  } catch {
    worker.current = null; // workers blocked (a page opened as a plain file): main thread for life
    return;
  }
  worker.current.onmessage = ({ data }) => {
    if (data.error !== undefined) return giveUpWorker();
    const job = waiting.get(data.id);
    if (!job) return;
    waiting.delete(data.id);
    job.resolve(data.channels);
  };
  worker.current.onerror = giveUpWorker;
  worker.current.onmessageerror = giveUpWorker;
}

function giveUpWorker() {
  worker.current?.terminate();
  worker.current = null;
  const jobs = [...waiting.values()];
  waiting.clear();
  for (const job of jobs) stretchHere(job.views, job.rate, job.sampleRate).then(job.resolve, job.reject);
}

// Yields once first so that the page can repaint between jobs.
async function stretchHere(views, rate, sampleRate) {
  await new Promise((resolve) => setTimeout(resolve, 0));
  return DSP.wsolaStretch(views, rate, sampleRate);
}

// Per channel, the samples from `start` to `end` seconds: views of the buffer unless `copy`.
export function sliceChannels(buffer, start = 0, end = Infinity, copy = false) {
  const from = Math.max(0, Math.floor(start * buffer.sampleRate));
  const to = Math.max(from, Math.min(buffer.length, Math.ceil(end * buffer.sampleRate)));
  const channels = [];
  for (let c = 0; c < buffer.numberOfChannels; c++) {
    const view = buffer.getChannelData(c).subarray(from, to);
    channels.push(copy ? view.slice() : view);
  }
  return channels;
}

export function runStretch(buffer, rate, start, end) {
  const views = sliceChannels(buffer, start, end);
  if (!worker.current) return stretchHere(views, rate, buffer.sampleRate);
  const channels = views.map((view) => view.slice());
  const id = worker.nextId++;
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject, views, rate, sampleRate: buffer.sampleRate });
    worker.current.postMessage({ id, channels, rate, sampleRate: buffer.sampleRate },
      channels.map((channel) => channel.buffer));
  });
}
