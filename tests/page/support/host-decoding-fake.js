// The host's own decoding as page tests fake it: `decoded(command, payload)` gives the audio a
// decode_audio or decode_audio_bytes call decodes to ({ channels, sampleRate }, or a thrown
// failure string), and the pieces go out front to back, into the typed arrays the call names.
// `written` holds the buffers written into, which the program's engine can no longer move.
export function fakeHostDecoding(decoded) {
  const held = new Map();
  let nextId = 1;
  const calls = [];
  const written = new WeakSet();
  function answer(command, payload, options) {
    if (command === 'decode_audio' || command === 'decode_audio_bytes') {
      calls.push(command);
      const { channels, sampleRate } = decoded(command, payload);
      const id = `d${nextId++}`;
      held.set(id, channels);
      return { id, channels: channels.length, frames: channels[0].length, sampleRate };
    }
    if (command === 'decoded_audio_piece') {
      const channels = held.get(payload.id);
      if (!channels) throw 'The decoded audio is gone';
      const frames = channels[0].length;
      const end = Math.min(frames, payload.start + payload.count);
      const into = options.into;
      if (into.length !== channels.length || into.some((view) => view.length !== end - payload.start)) {
        throw 'The answer did not fit where the page wanted it';
      }
      channels.forEach((channel, c) => {
        into[c].set(channel.subarray(payload.start, end));
        written.add(into[c].buffer);
      });
      if (end >= frames) held.delete(payload.id);
      return into;
    }
    if (command === 'decoded_audio_drop') {
      held.delete(payload.id);
      return null;
    }
    return undefined;
  }
  return { answer, calls, held, written };
}
