// The MP3 encode worker: loads the LAME script named by the first job, then encodes each job
// and posts its progress and the finished file.
/* global encodeMp3, lamejs */
importScripts('mp3.js');

self.onmessage = (event) => {
  const job = event.data;
  if (typeof lamejs === 'undefined') importScripts(job.lame);
  const blob = encodeMp3(job, (progress) => self.postMessage({ progress }));
  self.postMessage({ blob });
};
