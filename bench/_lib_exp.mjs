import { openEditor, startPageSession } from '../tests/e2e/support/browser.js';
const session = await startPageSession();
const { page } = await openEditor(session);
await page.goto(session.url + 'index.html');
await page.waitForTimeout(1500);
console.log(await page.evaluate(async () => {
  const { editor } = await import('/app/arrange/model.js');
  const { ui } = await import('/app/chrome/ui.js');
  const panel = await import('/app/library/library-panel.js');
  function fill(count) {
    editor.sources.clear(); editor.libOrder.length = 0;
    for (let i = 0; i < count; i++) {
      const path = `Artist ${(i * 7919) % 211}/Album ${(i * 31) % 17}/Track ${(i * 104729) % count}.mp3`;
      const src = { id: `Music/${path}`, name: path.split('/').pop(), path, folder: 'Music', analyzed: true, error: false,
        bpm: i % 9 ? 80 + ((i * 37) % 90) : null, key: i % 5 ? { pc: i % 12, mode: i % 2 ? 'minor' : 'major' } : null, duration: i % 11 ? 60 + (i % 300) : null, file: null };
      editor.sources.set(src.id, src); editor.libOrder.push(src.id);
    }
    panel.renderLibrary();
  }
  const out = [];
  for (const n of [100, 10000, 100, 10000, 100, 10000, 100, 10000]) {
    fill(n);
    await new Promise((r) => setTimeout(r, 300));
    const srcs = [...editor.sources.values()].slice(0, 100);
    const used = new Set();
    const t = (f) => { const a = performance.now(); for (let k = 0; k < 20; k++) for (const s of srcs) f(s); return ((performance.now() - a) / 2000 * 1000).toFixed(2); };
    out.push([n, 'get', t((s) => ui.libRows.get(s.id)), 'fill', t((s) => panel.fillLibRow(ui.libRows.get(s.id), s, used)), 'update', t((s) => panel.updateLibRow(s)), 'update2', t((s) => panel.updateLibRow(s)),
      'text', t((s) => ui.libRows.get(s.id).children[1].textContent), 'title', t((s) => ui.libRows.get(s.id).children[1].title), 'cls', t((s) => ui.libRows.get(s.id).classList.contains('used'))].join(' '));
  }
  return out.join('\n');
}));
await session.close();
