// The information frame at the head of a constant-bit-rate MP3: the "Info" tag (frame count,
// byte count, seek table) with LAME's extension (encoder delay and padding, the stream's length
// and checksums), as LAME's own encoder writes it, so that a player that honours it plays
// exactly the samples that were encoded. For streams of MPEG-1 Layer III frames (32, 44.1 and
// 48 kHz), 1152 samples each.
const SAMPLES_PER_FRAME = 1152;
const BITRATES_KBPS = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320];
const RATES_HZ = [44100, 48000, 32000];
const TOC_ENTRIES = 100;
const FLAG_FRAMES = 1;
const FLAG_BYTES = 2;
const FLAG_TOC = 4;
const FLAG_QUALITY = 8;
// the encoder's 9-character name and version, as the extension begins
const ENCODER_NAME = 'LAME3.98r';
const CBR_METHOD = 1;
const MAX_DELAY_FRAMES = 4095;

const CRC16_TABLE = Uint16Array.from({ length: 256 }, (_, n) => {
  let crc = n;
  for (let k = 0; k < 8; k++) crc = crc & 1 ? (crc >>> 1) ^ 0xa001 : crc >>> 1;
  return crc;
});

// CRC-16 (polynomial 0x8005, reflected, from `crc`) of the bytes.
export function crc16(bytes, crc = 0) {
  for (let i = 0; i < bytes.length; i++) crc = (crc >>> 8) ^ CRC16_TABLE[(crc ^ bytes[i]) & 0xff];
  return crc;
}

const damaged = () => new Error('The MP3 encoder made a damaged stream');

// The byte at `position` of the stream, from the last parts held (ending at `end`).
function byteAt(held, end, position) {
  let partEnd = end;
  for (let k = held.length - 1; k >= 0; k--) {
    const partStart = partEnd - held[k].length;
    if (position >= partStart) return held[k][position - partStart];
    partEnd = partStart;
  }
  throw damaged();
}

// The frames of a stream given in parts (byte arrays, in order, each taken as it comes): the
// start of every frame, the first frame's header bytes, the byte count and the checksum of all.
export class Mp3Frames {
  constructor() {
    this.starts = [];
    this.header = null;
    this.crc = 0;
    this.bytes = 0;
    this.next = 0;
    this.held = [];
  }

  add(part) {
    const bytes = new Uint8Array(part.buffer, part.byteOffset, part.byteLength);
    this.crc = crc16(bytes, this.crc);
    this.held.push(bytes);
    const end = this.bytes + bytes.length;
    // headers read across part ends from the bytes held
    while (this.next + 4 <= end) {
      const frame = [0, 1, 2, 3].map((i) => byteAt(this.held, end, this.next + i));
      if (frame[0] !== 0xff || (frame[1] & 0xfe) !== 0xfa) throw damaged();
      const kbps = BITRATES_KBPS[frame[2] >> 4];
      const rate = RATES_HZ[(frame[2] >> 2) & 3];
      if (!kbps || !rate) throw damaged();
      this.header ??= frame;
      this.starts.push(this.next);
      this.next += Math.floor((144000 * kbps) / rate) + ((frame[2] >> 1) & 1);
    }
    this.bytes = end;
    while (this.held.length > 4) this.held.shift();
  }
}

// The information frame for the stream that `frames` took whole, which encodes `sampleCount`
// samples a channel after `delay` samples of the encoder's own, at `kbps`.
export function mp3InfoFrame(frames, { kbps, sampleCount, delay }) {
  const { starts, header, bytes: audioBytes, crc } = frames;
  if (!header || frames.next !== audioBytes) throw damaged();
  const rate = RATES_HZ[(header[2] >> 2) & 3];
  const frameBytes = Math.floor((144000 * kbps) / rate);
  const frame = new Uint8Array(frameBytes);
  const view = new DataView(frame.buffer);
  // the stream's own header without its padding bit; then empty side information
  frame.set([header[0], header[1], header[2] & ~2, header[3]]);
  const mono = (header[3] >> 6) === 3;
  const tag = 4 + (mono ? 17 : 32);
  const fileBytes = frameBytes + audioBytes;
  frame.set([...'Info'].map((c) => c.charCodeAt(0)), tag);
  view.setUint32(tag + 4, FLAG_FRAMES | FLAG_BYTES | FLAG_TOC | FLAG_QUALITY);
  view.setUint32(tag + 8, starts.length);
  view.setUint32(tag + 12, fileBytes);
  // where each hundredth of the stream starts, as 256ths of the file (the first entry 0)
  for (let i = 1; i < TOC_ENTRIES; i++) {
    const start = frameBytes + starts[Math.floor((i * starts.length) / TOC_ENTRIES)];
    frame[tag + 16 + i] = Math.min(255, Math.floor((256 * start) / fileBytes));
  }
  const lame = tag + 120;
  frame.set([...ENCODER_NAME].map((c) => c.charCodeAt(0)), lame);
  frame[lame + 9] = CBR_METHOD;
  frame[lame + 20] = Math.min(255, kbps);
  const padding = starts.length * SAMPLES_PER_FRAME - delay - sampleCount;
  if (padding < 0 || padding > MAX_DELAY_FRAMES || delay > MAX_DELAY_FRAMES) throw damaged();
  frame[lame + 21] = delay >> 4;
  frame[lame + 22] = ((delay & 15) << 4) | (padding >> 8);
  frame[lame + 23] = padding & 255;
  view.setUint32(lame + 28, fileBytes);
  view.setUint16(lame + 32, crc);
  // the extension's own checksum: of the frame up to it
  view.setUint16(lame + 34, crc16(frame.subarray(0, lame + 34)));
  return frame;
}
