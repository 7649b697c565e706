// The host's own decoding as page tests fake it: `decoded(command, payload)` gives the audio a
// decode_audio or decode_audio_bytes call decodes to ({ channels, sampleRate }, or a thrown
// failure string), and the pieces go out front to back, into the typed arrays the call names.
// A `stated` length other than the audio's is answered first, as the host answers a file before
// decoding it, and its pieces past either length fail as the host's do, until asked `whole`.
// `written` holds the buffers written into, which the program's engine can no longer move.
export function fakeHostDecoding(decoded) {
  const held = new Map();
  const stating = new Map();
  let nextId = 1;
  const calls = [];
  const written = new WeakSet();
  function answer(command, payload, options) {
    if (command === 'decode_audio' || command === 'decode_audio_bytes') {
      calls.push(command);
      const { channels, sampleRate, stated } = decoded(command, payload);
      const id = `d${nextId++}`;
      const differs = stated !== undefined && stated !== channels[0].length && !payload.whole;
      held.set(id, channels);
      if (differs) stating.set(id, stated);
      return { id, channels: channels.length, frames: differs ? stated : channels[0].length, sampleRate };
    }
    if (command === 'decoded_audio_piece') {
      const channels = held.get(payload.id);
      if (!channels) throw 'The decoded audio is gone';
      const frames = channels[0].length;
      if (stating.has(payload.id) && payload.start + payload.count >= Math.min(frames, stating.get(payload.id))) {
        throw "The file's audio is not as long as the file states";
      }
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
