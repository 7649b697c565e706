// The MP3 encode worker: loads the LAME script named by the first job, then encodes each job
// and posts its progress and the finished file. The job's channels come as lists of slices.
/* global encodeMp3, lamejs */
importScripts('mp3.js');

function joined(slices) {
  const channel = new Float32Array(slices.reduce((length, slice) => length + slice.length, 0));
  let at = 0;
  for (const slice of slices) {
    channel.set(slice, at);
    at += slice.length;
  }
  return channel;
}

self.onmessage = (event) => {
  const job = event.data;
  if (typeof lamejs === 'undefined') importScripts(job.lame);
  const left = joined(job.left);
  const right = job.right === job.left ? left : joined(job.right);
  const blob = encodeMp3({ ...job, left, right }, (progress) => self.postMessage({ progress }));
  self.postMessage({ blob });
};
