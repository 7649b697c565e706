// The stems dialog's state; other features read `stemBusy`.
export const stemsUi = {
  stemClip: null, // the clip the dialog was opened for
  stemBusy: false, // a separation or reuse is under way
  stemsReady: false, // the add-on answered available
  stemExisting: null, // the finished job of an earlier result on offer
  stemWav: null, // { srcId, blob, digest } of the last song prepared
  question: null, // "{source id}|{mode}|{format}" of the lookup under way
};

export const STEM_FORMAT_KEY = 'corvessa:stemFormat';

export function storedStemFormat() {
  try {
    return localStorage.getItem(STEM_FORMAT_KEY) === 'mp3' ? 'mp3' : 'wav';
  } catch {
    return 'wav';
  }
}

export function storeStemFormat(format) {
  try {
    localStorage.setItem(STEM_FORMAT_KEY, format);
  } catch {
    // the choice is only a convenience for the next opening
  }
}
