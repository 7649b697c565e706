// The microphone is open only while a take needs it, in the desktop program with a sound server
// the test starts: each take, started and stopped with real clicks of Rec, opens the input (the
// server shows a recording stream of the program), and once the take is placed no recording
// stream of the program remains; the second take opens it again and records the tone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { launchProgram, testHome, pageModuleScript } from '../support/program.js';
import { clickAt, visibleWindow } from '../support/windows.js';
import { startSoundServer } from '../support/sound-server.js';
import { waitFor } from '../support/wait.js';

const RATE = 44100;
const TONE_HZ = 440;
const TAKES = 2;

// Reports each take once it has run for two seconds of the audio clock (what was played last is
// not yet heard, so the placed take holds less), and again once it is placed.
const probe = pageModuleScript(`
try {
  await import('/app/main.js');
  const m = { ...(await import('/app/arrange/model.js')), ...(await import('/app/audio/playback.js')),
    ...(await import('/app/audio/take-state.js')) };
  const until = async (ok) => { while (!ok()) await new Promise((r) => setTimeout(r, 20)); };
  const r = document.getElementById('btnRec').getBoundingClientRect();
  report({ ready: [r.x + r.width / 2, r.y + r.height / 2] });
  for (let take = 1; take <= ${TAKES}; take++) {
    await until(() => m.takes.rec?.t0 != null && m.playback.actx.currentTime > m.takes.rec.t0 + 2);
    const clips = m.state.clips.length;
    report({ recording: take });
    await until(() => !m.takes.rec && !m.takes.savingTake && m.state.clips.length > clips);
    const src = m.editor.sources.get(m.state.clips.at(-1).sourceId);
    const left = src.buffer.getChannelData(0);
    report({ placed: { take, seconds: src.buffer.duration, peak: left.reduce((p, v) => Math.max(p, Math.abs(v)), 0) } });
  }
} catch (error) {
  report({ ready: null, recording: null, placed: null, failure: String(error) + ' ' + error?.stack });
}`);

test('each take opens the microphone and leaves no recording stream once it is placed', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-mic-release-');
  const sound = await startSoundServer(t, home, RATE, { microphone: 'pipe' });
  sound.feedMicrophone((s) => 0.5 * Math.sin(2 * Math.PI * TONE_HZ * s));
  const env = { ...process.env, ...sound.clientEnv };
  const recordingStreams = () => execFileSync('pactl', ['list', 'short', 'source-outputs'], { env, encoding: 'utf8' })
    .split('\n').filter(Boolean).length;
  const run = launchProgram(home, [], probe, sound.clientEnv);
  t.after(() => run.child.kill('SIGKILL'));
  const { ready, failure } = await run.next('ready');
  assert.ok(ready, failure);
  const window = visibleWindow('Sonavell');
  assert.ok(window, 'the main window shows');
  const clickRec = () => clickAt(window, ready);
  assert.equal(recordingStreams(), 0, 'nothing records before the first take');
  for (let take = 1; take <= TAKES; take++) {
    clickRec();
    assert.equal((await run.next('recording')).recording, take);
    assert.equal(recordingStreams(), 1, `take ${take} records from the microphone`);
    clickRec();
    const { placed } = await run.next('placed');
    assert.equal(placed.take, take);
    assert.ok(placed.seconds > 0.5 && placed.peak > 0.4, `take ${take} holds the tone: ${JSON.stringify(placed)}`);
    assert.ok(await waitFor(() => recordingStreams() === 0), `no recording stream remains after take ${take}`);
  }
});
