// A sound server standing in for the sound card: PulseAudio with one float null sink, in its own
// runtime folder, ended with the test. `record` captures the sink's monitor with parec. With
// `microphone` 'pipe', a pipe source of `micChannels` channels fed by the test is the default
// input; with 'loopback', a source remapped from the sink's monitor, which hears what is played
// (web views list no monitor sources).
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { createWriteStream, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { endBeforeHome } from './program.js';

const CHANNELS = 2;
const SINK = 'speakers';
const MIC = 'microphone';
// How far ahead of the wall clock the microphone's samples are written.
const FEED_LEAD_S = 0.1;
const FEED_TICK_MS = 20;
// How long the recorder may take to connect on a loaded machine.
const RECORDER_WAIT_MS = 60000;

async function until(ready, ms, what) {
  const deadline = Date.now() + ms;
  while (!ready()) {
    if (Date.now() > deadline) throw new Error(`${what} did not come up`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// `folder` holds the runtime folder, the server's home and its configuration.
export async function startSoundServer(t, folder, rate, { microphone = null, micChannels = 1 } = {}) {
  const run = join(folder, 'pulse-run');
  const home = join(folder, 'pulse-home');
  mkdirSync(run, { recursive: true });
  mkdirSync(home, { recursive: true });
  const socket = join(run, 'native');
  const config = join(folder, 'server.pa');
  writeFileSync(config, [
    `load-module module-native-protocol-unix socket=${socket} auth-anonymous=1`,
    `load-module module-null-sink sink_name=${SINK} format=float32le rate=${rate} channels=${CHANNELS}`,
    `set-default-sink ${SINK}`,
    ...({
      pipe: [`load-module module-pipe-source source_name=${MIC} file=${join(folder, 'mic.fifo')} format=float32le rate=${rate} channels=${micChannels}`],
      loopback: [`load-module module-remap-source master=${SINK}.monitor source_name=${MIC}`],
    }[microphone] ?? []),
    ...(microphone ? [`set-default-source ${MIC}`] : []),
    '',
  ].join('\n'));
  const env = { ...process.env, HOME: home, XDG_RUNTIME_DIR: run, PULSE_RUNTIME_PATH: run, PULSE_SERVER: `unix:${socket}` };
  const server = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '-F', config, '--log-target=stderr'],
    { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  server.stderr.on('data', (chunk) => (log += chunk));
  const exited = new Promise((resolve) => server.on('exit', resolve));
  t.after(async () => {
    server.kill('SIGTERM');
    await exited;
  });
  endBeforeHome(folder, server, 'SIGTERM');
  await until(() => server.exitCode === null && spawnSync('pactl', ['info'], { env }).status === 0, 10000, `the sound server (${log})`);
  // What a client of this server needs in its environment.
  const clientEnv = { PULSE_SERVER: env.PULSE_SERVER, PULSE_RUNTIME_PATH: run };

  // Records the monitor, once its first samples have come (under load the recorder can take a
  // while to connect, and what plays before is not heard): `soFar` answers the interleaved float
  // samples recorded until now, `stop` ends the recording and answers all of them.
  async function record(file) {
    const parec = spawn('parec', ['-d', `${SINK}.monitor`, '--format=float32le', `--rate=${rate}`, `--channels=${CHANNELS}`,
      '--raw', '--latency-msec=20', file], { env, stdio: 'ignore' });
    const ended = new Promise((resolve) => parec.on('exit', resolve));
    t.after(() => parec.kill('SIGKILL'));
    const soFar = () => {
      let bytes;
      try {
        bytes = readFileSync(file);
      } catch {
        return new Float32Array(0); // not made yet
      }
      return new Float32Array(bytes.buffer, bytes.byteOffset, Math.floor(bytes.length / 4 / CHANNELS) * CHANNELS);
    };
    await until(() => soFar().length > 0 || parec.exitCode !== null, RECORDER_WAIT_MS, 'the recorder');
    assert.equal(parec.exitCode, null, 'the recorder runs');
    return {
      soFar,
      stop: async () => {
        parec.kill('SIGINT');
        await ended;
        return soFar();
      },
    };
  }
  // Feeds the microphone with `sample(t)` until the test ends: at the pace of the wall clock, or
  // `ahead` of it, as fast as the server reads the pipe.
  function feedMicrophone(sample, { ahead = false } = {}) {
    const fifo = createWriteStream(join(folder, 'mic.fifo'));
    const started = Date.now();
    let written = 0;
    const write = (due) => {
      const samples = new Float32Array((due - written) * micChannels);
      for (let i = 0; i < samples.length; i++) samples[i] = sample((written + Math.floor(i / micChannels)) / rate);
      written = due;
      return fifo.write(Buffer.from(samples.buffer));
    };
    let timer = null;
    if (ahead) {
      const flood = () => {
        while (!fifo.destroyed && write(written + (FEED_TICK_MS * rate) / 1000));
      };
      fifo.on('drain', flood);
      flood();
    } else {
      timer = setInterval(() => {
        const due = Math.round(((Date.now() - started) / 1000 + FEED_LEAD_S) * rate);
        if (due > written) write(due);
      }, FEED_TICK_MS);
    }
    // the server closes its end when it stops, perhaps before this feed does
    fifo.on('error', () => clearInterval(timer));
    t.after(() => {
      clearInterval(timer);
      fifo.destroy();
    });
  }
  // Runs pactl against this server; answers what it printed, failing on its failure.
  function pactl(...args) {
    const run = spawnSync('pactl', args, { env, encoding: 'utf8' });
    assert.equal(run.status, 0, `pactl ${args.join(' ')}: ${run.stderr}`);
    return run.stdout;
  }
  return { clientEnv, record, feedMicrophone, pactl, sink: SINK };
}

// The interleaved recording split into its channels.
export function deinterleave(samples) {
  const frames = Math.floor(samples.length / CHANNELS);
  const channels = Array.from({ length: CHANNELS }, () => new Float32Array(frames));
  for (let i = 0; i < frames; i++) for (let c = 0; c < CHANNELS; c++) channels[c][i] = samples[i * CHANNELS + c];
  return channels;
}
