// The MP3 encoder proper, a classic script shared by the encode worker and the page: stereo,
// constant bit rate, through the LAME script's global `lamejs`.
/* global lamejs */

var MP3_BLOCK_SAMPLES = 1152 * 20;
var MP3_PROGRESS_EVERY = 50;

function mp3Int16(channel) {
  var out = new Int16Array(channel.length);
  for (var i = 0; i < channel.length; i++) {
    var x = channel[i] > 1 ? 1 : channel[i] < -1 ? -1 : channel[i];
    out[i] = x < 0 ? x * 32768 : x * 32767;
  }
  return out;
}

// job: { left, right, sampleRate, kbps }; `onProgress` gets the fraction done every 50 blocks.
function encodeMp3(job, onProgress) {
  var encoder = new lamejs.Mp3Encoder(2, job.sampleRate, job.kbps);
  var left = mp3Int16(job.left);
  var right = job.right === job.left ? left : mp3Int16(job.right);
  var parts = [];
  for (var start = 0, block = 0; start < left.length; start += MP3_BLOCK_SAMPLES, block++) {
    var end = start + MP3_BLOCK_SAMPLES;
    var bytes = encoder.encodeBuffer(left.subarray(start, end), right.subarray(start, end));
    if (bytes.length) parts.push(bytes);
    if (block % MP3_PROGRESS_EVERY === 0 && onProgress) onProgress(start / left.length);
  }
  var last = encoder.flush();
  if (last.length) parts.push(last);
  return new Blob(parts, { type: 'audio/mpeg' });
}
