// The MP3 encode worker: a job starts with its settings (loading the LAME script the first job
// names), then takes the mix slice by slice, answering each with the frames it has encoded, and
// answers the finished file.
/* global Mp3Stream, lamejs */
importScripts('mp3.js');

var stream = null;

self.onmessage = function (event) {
  var data = event.data;
  if (data.start) {
    if (typeof lamejs === 'undefined') importScripts(data.start.lame);
    stream = new Mp3Stream(data.start.sampleRate, data.start.kbps);
  } else if (data.finish) {
    self.postMessage({ blob: stream.finish() });
    stream = null;
  } else {
    stream.add(data.left, data.right);
    self.postMessage({ encoded: data.left.length });
  }
};
