// Decoded-audio buffers made by the page itself: stretched and reversed copies of a file.

export function makeBuffer(channels, sampleRate) {
  const buffer = new AudioBuffer({ numberOfChannels: channels.length, length: channels[0].length, sampleRate });
  channels.forEach((channel, c) => buffer.copyToChannel(channel, c));
  return buffer;
}

// Kept in the source while its length still matches the decoded buffer's.
export function reversedBuffer(src) {
  const buffer = src.buffer;
  if (src.reversed && src.reversed.length === buffer.length) return src.reversed;
  const channels = [];
  for (let c = 0; c < buffer.numberOfChannels; c++) channels.push(buffer.getChannelData(c).slice().reverse());
  src.reversed = makeBuffer(channels, buffer.sampleRate);
  return src.reversed;
}
