// Runs inside the editor page (Chromium or the program's web view), so it imports the page's
// own modules. Times the library list against building the same rows once (also with the
// layout that follows, against every row laid out), the natural sort
// against a plain collator sort, and one row's refresh at two library sizes.
export async function timeLibrary({ fileCount, smallCount, rounds }) {
  const pause = () => new Promise((resolve) => setTimeout(resolve, 0));
  while (!document.querySelector('#libList')?.childElementCount) await new Promise((resolve) => setTimeout(resolve, 50));
  const { editor } = await import('/app/arrange/model.js');
  const { ui } = await import('/app/ui/ui.js');
  const panel = await import('/app/library/library-panel.js');
  const { sortByPath } = await import('/app/library/natural-order.js');
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const time = (fn) => {
    const start = performance.now();
    fn();
    return performance.now() - start;
  };
  const list = document.querySelector('#libList');
  const search = document.querySelector('#libSearch');

  function fillLibrary(count) {
    editor.sources.clear();
    editor.libOrder.length = 0;
    for (let i = 0; i < count; i++) {
      const path = `Artist ${(i * 7919) % 211}/Album ${(i * 31) % 17}/Track ${(i * 104729) % count}.mp3`;
      const src = {
        id: `Music/${path}`, name: path.split('/').pop(), path, folder: 'Music', analyzed: true, error: false,
        bpm: i % 9 ? 80 + ((i * 37) % 90) : null, key: i % 5 ? { pc: i % 12, mode: i % 2 ? 'minor' : 'major' } : null,
        duration: i % 11 ? 60 + (i % 300) : null, file: null,
      };
      editor.sources.set(src.id, src);
      editor.libOrder.push(src.id);
    }
  }

  // The floor: the same rows built once in a fragment and put in the list.
  const buildOnce = (sources) => {
    const used = new Set();
    const fragment = document.createDocumentFragment();
    for (const src of sources) {
      const row = panel.buildLibRow(src);
      panel.fillLibRow(row, src, used);
      fragment.append(row);
    }
    list.replaceChildren(fragment);
  };

  // The style and layout the browser does before it can draw the list.
  const layOut = () => {
    void list.scrollHeight;
    list.lastElementChild?.getBoundingClientRect();
  };

  // Both replace the list renderLibrary made, laid out: taking out every rendered row of the
  // floor's list would cost more than taking out the few of renderLibrary's.
  const replacing = async () => {
    panel.renderLibrary();
    layOut();
    await pause();
  };

  // Each step's renderLibrary against the floor for the rows it shows, alternated, medians;
  // with `withLayout`, each followed by the layout it causes (the floor renders every row).
  async function against(steps, withLayout = false) {
    const results = [];
    const timed = (fn) => time(() => { fn(); if (withLayout) layOut(); });
    for (const step of steps) {
      step();
      const shown = panel.shownSources();
      const ours = [];
      const floor = [];
      for (let r = 0; r < rounds; r++) {
        await replacing();
        ours.push(timed(() => panel.renderLibrary()));
        await replacing();
        floor.push(timed(() => buildOnce(shown)));
      }
      results.push({ rows: shown.length, ours: median(ours), floor: median(floor) });
    }
    const sum = (key) => results.reduce((total, r) => total + r[key], 0);
    return { rows: results.map((r) => r.rows), ours: sum('ours') / results.length, floor: sum('floor') / results.length, ratio: sum('ours') / sum('floor') };
  }

  fillLibrary(fileCount);
  ui.libSort = { key: null, dir: 1 };
  const typing = ['a', 'al', 'alb', 'albu', 'album 1'].map((text) => () => { search.value = text; });
  const keystrokes = await against(typing);
  const laidOut = await against(typing, true);
  search.value = '';
  const sortClicks = await against([['bpm', 1], ['bpm', -1], ['key', 1], ['name', 1], ['dur', -1]].map(([key, dir]) => () => { ui.libSort = { key, dir }; }));
  ui.libSort = { key: null, dir: 1 };

  const entries = [...editor.sources.values()].map((src) => ({ path: src.path }));
  const plain = new Intl.Collator();
  const natural = [];
  const collator = [];
  for (let r = 0; r < rounds; r++) {
    natural.push(time(() => sortByPath([...entries])));
    collator.push(time(() => [...entries].sort((a, b) => plain.compare(a.path, b.path))));
  }

  // 2,000 calls over the first `rows` sources of a library of `count`, once the old list's rows
  // have had time to be collected and after one untimed pass; the sizes take turns, medians of
  // the rounds. The same rows at both sizes tell whether the
  // list's length matters; rows each met once add the cost of memory not touched lately.
  async function rowRefresh(count, rows) {
    fillLibrary(count);
    panel.renderLibrary();
    await new Promise((resolve) => setTimeout(resolve, 300));
    const sources = [...editor.sources.values()].slice(0, rows);
    const calls = 2000;
    const run = () => { for (let i = 0; i < calls; i++) panel.updateLibRow(sources[(i * 7) % sources.length]); };
    run();
    return (time(run) / calls) * 1000;
  }
  const refreshes = { small: [], large: [], spread: [] };
  for (let r = 0; r < rounds; r++) {
    refreshes.small.push(await rowRefresh(smallCount, smallCount));
    refreshes.large.push(await rowRefresh(fileCount, smallCount));
    refreshes.spread.push(await rowRefresh(fileCount, 2000));
  }
  const [rowSmall, rowLarge, rowSpread] = [refreshes.small, refreshes.large, refreshes.spread].map(median);

  return {
    fileCount, smallCount, keystrokes, laidOut, sortClicks,
    naturalSort: median(natural), collatorSort: median(collator),
    rowSmall, rowLarge, rowSpread,
  };
}
