// The export formats: what the export dialog offers and how it names and types the file.
export const FORMATS = {
  wav: { ext: 'wav', mime: 'audio/wav', bits: [16, 24, 32], name: 'WAV' },
  aiff: { ext: 'aiff', mime: 'audio/aiff', bits: [16, 24], name: 'AIFF' },
  mp3: { ext: 'mp3', mime: 'audio/mpeg', rates: [44100, 48000], name: 'MP3' },
};
