// The MP3 encode worker: a job starts with its settings (loading the LAME script the first job
// names), then takes the mix slice by slice, answering each with the frames it has encoded and
// the bytes they made, and at the end with the file's last bytes.
/* global Mp3Stream, lamejs */
importScripts('mp3.js');

var stream = null;

self.onmessage = function (event) {
  var data = event.data;
  if (data.start) {
    if (typeof lamejs === 'undefined') importScripts(data.start.lame);
    stream = new Mp3Stream(data.start.sampleRate, data.start.kbps);
  } else if (data.finish) {
    self.postMessage({ parts: stream.finish(), finished: true });
    stream = null;
  } else {
    self.postMessage({ parts: stream.add(data.left, data.right), encoded: data.left.length });
  }
};
