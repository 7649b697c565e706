// Debian 12's Node 18 lacks two things every browser the page runs in has: the File class and
// the "deflate-raw" format of the compression streams. The page tests that need them import
// this first; on a newer Node it changes nothing.
import { File } from 'node:buffer';
import { Duplex } from 'node:stream';
import zlib from 'node:zlib';

if (!globalThis.File) globalThis.File = File;

const takesRawDeflate = (Stream) => {
  try {
    new Stream('deflate-raw');
    return true;
  } catch {
    return false;
  }
};

for (const [name, make] of [['CompressionStream', zlib.createDeflateRaw], ['DecompressionStream', zlib.createInflateRaw]]) {
  const Native = globalThis[name];
  if (takesRawDeflate(Native)) continue;
  // A constructor that returns an object makes `new` answer that object: a {readable, writable}
  // pair, which pipeThrough takes as it takes the native stream.
  globalThis[name] = function CompressionPair(format) {
    return format === 'deflate-raw' ? Duplex.toWeb(make()) : new Native(format);
  };
}
