// The host's own decoding for the fake page APIs of the browser tests, as an init script: the
// browser's decoder stands in for the host's, and the pieces go out into the typed arrays that
// the call names, as the host hands them. A fake's invoke passes the decoding commands on to
// `window.__fakeHostDecoding(command, payload, options)`, which answers undefined for every other
// command; a decode_audio by path reads the bytes from `window.__fakeHostDecoding.read(path)`.
export function fakeHostDecoding() {
  const held = new Map();
  const decode = async (bytes, rate) => {
    const audio = await new OfflineAudioContext(1, 1, rate).decodeAudioData(bytes);
    const id = String(held.size + 1);
    held.set(id, Array.from({ length: audio.numberOfChannels }, (_, c) => audio.getChannelData(c)));
    return { id, channels: audio.numberOfChannels, frames: audio.length, sampleRate: rate };
  };
  const answer = async (command, payload, options) => {
    switch (command) {
      case 'decode_audio':
        return decode(await answer.read(payload.path), payload.rate);
      case 'decode_audio_bytes':
        return decode(payload.slice().buffer, Number(options.headers.rate));
      case 'decoded_audio_piece':
        options.into.forEach((view, c) => view.set(held.get(payload.id)[c].subarray(payload.start, payload.start + view.length)));
        return options.into;
      case 'decoded_audio_drop':
        held.delete(payload.id);
        return null;
      default:
        return undefined;
    }
  };
  answer.read = async (path) => {
    throw `Could not decode ${path}: this fake host has no such file`;
  };
  window.__fakeHostDecoding = answer;
}
