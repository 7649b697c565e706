// The library list keeps every row in the document, but renders only the rows near the part
// in view; the others are left out of the layout (`lib-off`) and two blocks before and after
// them stand in for them. Rows have one fixed height, so laying the list out after a redraw
// or a scroll costs the same at any library size. The view's position and height are
// remembered from the list's own scroll and resize events, so a redraw reads no layout.
const LIB_ROW_HEIGHT = 31;
const OFF = 'lib-off';
const MARGIN_ROWS = 40;
const VIEW_ROWS_UNKNOWN = 40;

let rows = [];
let from = 0;
let to = 0;
let scrollTop = 0;
let viewHeight = 0;

// The rows to render, [first, end), for the remembered view; a list shorter than the last
// position shows its end, as the browser scrolls it there.
function rowRange(count) {
  const viewRows = viewHeight ? Math.ceil(viewHeight / LIB_ROW_HEIGHT) : VIEW_ROWS_UNKNOWN;
  const top = Math.max(0, Math.min(Math.floor(scrollTop / LIB_ROW_HEIGHT), count - viewRows));
  return [Math.max(0, top - MARGIN_ROWS), Math.min(count, top + viewRows + MARGIN_ROWS)];
}

function sizeStandIns(list) {
  list.style.setProperty('--rows-above', `${from * LIB_ROW_HEIGHT}px`);
  list.style.setProperty('--rows-below', `${(rows.length - to) * LIB_ROW_HEIGHT}px`);
}

// Marks the new rows of `list` (in the order shown) that fall outside the view, before they
// are put in.
export function placeLibRows(list, shownRows) {
  rows = shownRows;
  [from, to] = rowRange(rows.length);
  rows.forEach((row, i) => {
    if (i < from || i >= to) row.classList.add(OFF);
  });
  sizeStandIns(list);
}

function followView(list) {
  const [first, end] = rowRange(rows.length);
  if (first === from && end === to) return;
  for (let i = from; i < to; i++) if (i < first || i >= end) rows[i].classList.add(OFF);
  for (let i = first; i < end; i++) if (i < from || i >= to) rows[i].classList.remove(OFF);
  [from, to] = [first, end];
  sizeStandIns(list);
}

export function wireRowWindow(list) {
  list.style.setProperty('--lib-row-h', `${LIB_ROW_HEIGHT}px`);
  list.addEventListener('scroll', () => {
    scrollTop = list.scrollTop;
    followView(list);
  });
  new ResizeObserver(() => {
    viewHeight = list.clientHeight;
    followView(list);
  }).observe(list);
}
