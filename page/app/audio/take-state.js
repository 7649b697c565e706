// The take being recorded (`rec`, null when not recording) and the one being saved, read by the
// transport, the finishing of a take and the timeline's live drawing.
export const takes = {
  rec: null,
  savingTake: null,
};
