// The real program with a FIFO as its test MIDI input, in a fresh home that goes after the test.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { launchProgram, testHome } from './program.js';

export function launchWithMidiInput(t, prefix, probe) {
  const home = testHome(t, prefix);
  const fifo = join(home, 'midi-in');
  execFileSync('mkfifo', [fifo]);
  const app = launchProgram(home, [], probe, { SONAVELL_TEST_MIDI_INPUT: fifo });
  t.after(() => app.child.kill());
  return { app, fifo };
}
