// A known arrangement for the timeline tests, built inside the page from synthetic peaks so
// that no audio has to be decoded.
export async function loadArrangement(page, fixture) {
  await untilStarted(page);
  await page.evaluate(async (fx) => {
    const { state, editor } = await import('./app/arrange/model.js'); const { view } = await import('./app/ui/view.js');
    const { afterEdit } = await import('./app/arrange/edit.js');
    const { raiseUidPastLoaded } = await import('./app/arrange/ids.js');
    Object.assign(state, { bpm: fx.bpm ?? 120, tracks: fx.tracks, clips: fx.clips, tempos: fx.tempos ?? [], markers: fx.markers ?? [], regions: fx.regions ?? [] });
    for (const src of fx.sources) {
      const peaks = new Float32Array(Math.ceil(src.seconds * 200));
      for (const [from, to, level] of src.levels ?? []) peaks.fill(level, Math.round(from * 200), Math.round(to * 200));
      editor.sources.set(src.id, { stretches: new Map(), stretchPending: new Set(), ...src, peaks: src.noPeaks ? null : peaks });
    }
    // As loading a project does, so new ids never repeat the fixture's.
    raiseUidPastLoaded();
    for (const id of fx.selected ?? []) editor.selection.add(id);
    Object.assign(view, fx.view ?? {});
    afterEdit();
  }, fixture);
}

// The page's own modules, for reading the view state in a test.
export function viewState(page) {
  return page.evaluate(async () => {
    const { state } = await import('./app/arrange/model.js'); const { view } = await import('./app/ui/view.js');
    return { pxPerBeat: view.pxPerBeat, scrollX: view.scrollX, scrollY: view.scrollY, history: view.viewHistory.length,
      heights: state.tracks.map((t) => t.height ?? null), follow: view.followPlayhead };
  });
}

// The entry module awaits the DSP module at top level, so the editor may finish starting after
// the load event: it has started once its frame loop draws.
export async function untilStarted(page) {
  await page.waitForFunction(() => document.readyState === 'complete');
  await untilDrawn(page);
}

// Marks the view dirty and resolves once the frame loop has drawn it.
export function untilDrawn(page) {
  return page.evaluate(async () => {
    const { view, redraw } = await import('./app/ui/view.js');
    redraw();
    while (view.dirty) await new Promise((r) => requestAnimationFrame(r));
  });
}
