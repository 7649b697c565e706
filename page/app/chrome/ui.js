// Chrome state owned by the page's panels and messages.
export const ui = {
  fxTrackId: null,
  statusParts: new Map(),
  toastTimer: 0,
};
