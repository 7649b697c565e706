// Canvas plumbing shared by every drawn surface of the page.

// Backing store in device pixels, drawing in logical pixels. The size is reassigned only when it
// changes, because assigning it clears the canvas.
export function sizeCanvas(canvas, ctx) {
  const ratio = window.devicePixelRatio || 1;
  const w = canvas.clientWidth;
  const h = canvas.clientHeight;
  const bw = Math.round(w * ratio);
  const bh = Math.round(h * ratio);
  if (canvas.width !== bw) canvas.width = bw;
  if (canvas.height !== bh) canvas.height = bh;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  return [w, h];
}

// Asked for the same few colours thousands of times a frame, so the texts are kept.
const rgbaTexts = new Map();

export function hexA(color, opacity) {
  const key = color + opacity;
  let text = rgbaTexts.get(key);
  if (text === undefined) {
    const v = parseInt(color.slice(1, 7), 16);
    text = `rgba(${(v >> 16) & 255},${(v >> 8) & 255},${v & 255},${opacity})`;
    if (rgbaTexts.size > 1000) rgbaTexts.clear();
    rgbaTexts.set(key, text);
  }
  return text;
}

// 1 px lines land on the pixel centre so they stay sharp.
export const crisp = (x) => Math.round(x) + 0.5;
