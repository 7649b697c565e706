// Convolutions of stereo pairs in workers, one job at a time in each, the workers made for one
// pass and ended after it. Where no worker can be made (a page opened as a plain file), the jobs
// run on the page, one task each.
import { DSP } from '../../dsp.js';

const WORKER_URL = new URL('../../convolve-worker.js', import.meta.url);

function startWorkers(count) {
  const workers = [];
  try {
    for (let i = 0; i < count; i++) workers.push(new Worker(WORKER_URL, { type: 'module' }));
    return workers;
  } catch {
    for (const worker of workers) worker.terminate();
    return null;
  }
}

function inWorker(worker, job) {
  return new Promise((resolve, reject) => {
    worker.onmessage = ({ data }) => (data.error === undefined ? resolve(data.channels) : reject(new Error(data.error)));
    worker.onerror = (event) => {
      event.preventDefault();
      reject(new Error(event.message || 'The reverb worker failed'));
    };
    worker.postMessage(job, job.channels.map((channel) => channel.buffer));
  });
}

async function onPage(job) {
  await new Promise((resolve) => setTimeout(resolve, 0));
  return DSP.convolvePair(job.channels, job.impulse, job.scale);
}

// Convolves every job over at most `count` workers. `jobs` are functions that make the job
// ({ channels, impulse, scale }, the channels' memory handed over) when a worker is free for it;
// `done(index, channels)` takes each result as it comes.
export async function convolveEach(jobs, count, done) {
  const workers = startWorkers(Math.max(1, Math.min(count, jobs.length)));
  let next = 0;
  const work = async (run) => {
    while (next < jobs.length) {
      const index = next++;
      done(index, await run(jobs[index]()));
    }
  };
  if (!workers) return work(onPage);
  try {
    await Promise.all(workers.map((worker) => work((job) => inWorker(worker, job))));
  } finally {
    for (const worker of workers) worker.terminate();
  }
}
