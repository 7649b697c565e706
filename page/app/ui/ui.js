// Chrome state owned by the page's panels and messages.
export const ui = {
  fxTrackId: null,
  statusParts: new Map(),
  toastTimer: 0,
  // library intake: the folder shown, a pending "Import tracks here" {beat, row}, a dragged row
  libDir: null,
  importAt: null,
  libDragId: null,
  // library panel
  libRows: new Map(),
  activeLibId: null,
  libSort: { key: null, dir: 1 },
  libMatchesOn: false,
  libMatchRef: null,
  previewSrc: null,
};
