// Small kept canvases in device pixels, painted once and copied each frame. A tile for the
// logical box at (x, y) keeps that position's fraction of a device pixel, so drawing on the tile
// touches the very pixels that drawing on the page's canvas at (x, y) would, and the copy lands
// on whole pixels.

// `ctx` draws in logical pixels with (0, 0) at (x, y). A tile is only ever copied, never shown:
// kept in memory ({ willReadFrequently }), it measured a little cheaper to copy.
export function pixelTile(x, y, w, h, ratio) {
  const left = Math.floor(x * ratio);
  const top = Math.floor(y * ratio);
  const dx = x * ratio - left;
  const dy = y * ratio - top;
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.ceil(w * ratio + dx));
  canvas.height = Math.max(1, Math.ceil(h * ratio + dy));
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  ctx.setTransform(ratio, 0, 0, ratio, dx, dy);
  return { canvas, ctx, left, top };
}

// Copies the tile in place, under the clip of `ctx`.
export function copyTile(ctx, tile) {
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.drawImage(tile.canvas, tile.left, tile.top);
  ctx.restore();
}
