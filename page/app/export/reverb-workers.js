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
    worker.onmessage = ({ data }) => (data.error === undefined ? resolve(data.channels)
      : reject(Object.assign(new Error(data.error), { trapped: data.trapped })));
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

// A worker whose module trapped is not asked again: a trap leaves the instance's memory as it
// was mid-call. The web engine has been seen to trap, under load, on input that runs clean in
// the native build, so the job runs once more in a fresh worker before the pass fails.
async function inWorkerOf(workers, slot, make) {
  try {
    return await inWorker(workers[slot], make());
  } catch (error) {
    const fresh = error.trapped && startWorkers(1);
    if (!fresh) throw error;
    workers[slot].terminate();
    [workers[slot]] = fresh;
    return inWorker(workers[slot], make());
  }
}

// Convolves every job over at most `count` workers. `jobs` are functions that make the job
// ({ channels, impulse, scale }, the channels' memory handed over) when a worker is free for it,
// again when it is run a second time; `done(index, channels)` takes each result as it comes.
export async function convolveEach(jobs, count, done) {
  const workers = startWorkers(Math.max(1, Math.min(count, jobs.length)));
  let next = 0;
  const work = async (run) => {
    while (next < jobs.length) {
      const index = next++;
      done(index, await run(jobs[index]));
    }
  };
  if (!workers) return work((make) => onPage(make()));
  try {
    await Promise.all(workers.map((_, slot) => work((make) => inWorkerOf(workers, slot, make))));
  } finally {
    for (const worker of workers) worker.terminate();
  }
}
