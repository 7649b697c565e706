// The open note editor's state, and what the editor does for its mouse handling, filled in by
// the editor when it loads so that the mouse code need not import it back.
export const note = { ed: null, full: false };

export const noteActions = {
  afterNoteChange: () => {},
  commitMoves: () => false,
  drawNote: () => {},
  neKey: () => 0,
  neSetStart: () => {},
  snapToKey: () => false,
};
