// Runs inside the editor page (Chromium or the program's web view), so it imports the page's
// own modules. Times `renderHeaders` with 40 tracks: first the page's first headers (built
// from nothing on a fresh page, one figure per load), then, alternated for `rounds` rounds, 40
// tracks in an emptied panel (built from nothing; then, timed apart, the headers left for after
// the frame, and the same build followed by the layout it causes), 40 new tracks in place of
// those (headers refilled) and the same tracks again (after an edit). Each call starts on a
// drawn page.
export async function timeHeaders({ rounds }) {
  while (!document.querySelector('#libList')?.childElementCount) await new Promise((resolve) => setTimeout(resolve, 50));
  const { state } = await import('/app/arrange/model.js');
  const { addTrack } = await import('/app/arrange/tracks.js');
  const { completeHeaders, renderHeaders } = await import('/app/mixer/track-headers.js');
  const inner = document.querySelector('#headersInner');
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const drawn = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const setTracks = (count) => {
    state.tracks.length = 0;
    for (let i = 0; i < count; i++) addTrack(`Track ${i + 1}`);
  };
  const time = (fn) => {
    const start = performance.now();
    fn();
    return performance.now() - start;
  };
  const emptied = async () => {
    setTracks(0);
    renderHeaders();
    await drawn();
  };

  await drawn();
  setTracks(40);
  const first = time(renderHeaders);
  await drawn();
  const runs = { built: [], rest: [], laidOut: [], refilled: [], updated: [] };
  for (let r = 0; r < rounds; r++) {
    await emptied();
    setTracks(40);
    runs.built.push(time(renderHeaders));
    runs.rest.push(time(completeHeaders));
    await drawn();
    setTracks(40);
    runs.refilled.push(time(renderHeaders));
    await drawn();
    runs.updated.push(time(renderHeaders));
    await emptied();
    setTracks(40);
    runs.laidOut.push(time(() => {
      renderHeaders();
      inner.lastElementChild.getBoundingClientRect();
    }));
    await drawn();
  }
  return { first, ...Object.fromEntries(Object.entries(runs).map(([name, values]) => [name, median(values)])) };
}
