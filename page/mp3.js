// The MP3 encoder proper, a classic script shared by the encode worker and the page: stereo,
// constant bit rate, through the LAME script's global `lamejs`. It takes the mix slice by slice,
// converting a block at a time, so that no copy of the whole mix is made.
/* global lamejs */

var MP3_BLOCK_SAMPLES = 1152 * 20;

// The samples of `channel` as 16-bit integers into `out`, clipped rather than wrapped.
function mp3Int16(channel, out) {
  for (var i = 0; i < channel.length; i++) {
    var x = channel[i] > 1 ? 1 : channel[i] < -1 ? -1 : channel[i];
    out[i] = x < 0 ? x * 32768 : x * 32767;
  }
  return out;
}

// `add(left, right)` encodes the next frames of both channels (`right` may be `left`) and
// answers the bytes of the file they made; `finish()` answers its last bytes.
function Mp3Stream(sampleRate, kbps) {
  var encoder = new lamejs.Mp3Encoder(2, sampleRate, kbps);
  var left16 = new Int16Array(MP3_BLOCK_SAMPLES);
  var right16 = new Int16Array(MP3_BLOCK_SAMPLES);
  this.add = function (left, right) {
    var parts = [];
    for (var start = 0; start < left.length; start += MP3_BLOCK_SAMPLES) {
      var end = Math.min(left.length, start + MP3_BLOCK_SAMPLES);
      var l = mp3Int16(left.subarray(start, end), left16.subarray(0, end - start));
      var r = right === left ? l : mp3Int16(right.subarray(start, end), right16.subarray(0, end - start));
      var bytes = encoder.encodeBuffer(l, r);
      if (bytes.length) parts.push(bytes);
    }
    return parts;
  };
  this.finish = function () {
    var last = encoder.flush();
    return last.length ? [last] : [];
  };
}
