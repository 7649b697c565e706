// Stand-ins for the browser's decoded-audio buffer, the status line and the message strip, for Node.

export class FakeAudioBuffer {
  constructor({ numberOfChannels, length, sampleRate }) {
    Object.assign(this, { numberOfChannels, length, sampleRate });
    this.channels = Array.from({ length: numberOfChannels }, () => new Float32Array(length));
  }

  getChannelData(c) {
    return this.channels[c];
  }

  copyToChannel(source, c) {
    this.channels[c].set(source);
  }
}

// Installs the fakes; returns every text the status line has shown.
export function installPageFakes() {
  globalThis.AudioBuffer = FakeAudioBuffer;
  const shown = [];
  const status = { set textContent(text) { shown.push(text); }, get textContent() { return shown.at(-1) ?? ''; } };
  const toast = { textContent: '', classList: { add() {}, remove() {} } };
  const elements = { '#status': status, '#toast': toast };
  globalThis.document = { querySelector: (selector) => elements[selector] ?? null };
  return shown;
}

export function toneBuffer(seconds, sampleRate = 44100, hz = 440) {
  const buffer = new FakeAudioBuffer({ numberOfChannels: 2, length: Math.round(seconds * sampleRate), sampleRate });
  for (const channel of buffer.channels)
    for (let i = 0; i < channel.length; i++) channel[i] = 0.5 * Math.sin((2 * Math.PI * hz * i) / sampleRate);
  return buffer;
}
