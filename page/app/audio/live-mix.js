// Mixer changes while playing: parameters glide on the audio clock; a change that needs other
// nodes rebuilds the graph through a restart.
import { editor, state } from '../arrange/model.js';
import { spb } from '../arrange/tempo-map.js';
import { restartPlayback } from './transport.js';
import { filterFreqs, fxSettings } from '../arrange/fx-record.js';
import { hasEnv } from './automation.js';
import { playback } from './playback.js';
import { panPaths } from './reverb-feed.js';
import { anySolo } from '../arrange/tracks.js';
import { trackLevel, trackPan, vocalSignature } from './track-graph.js';

const LEVEL_TC = 0.01;
const TONE_TC = 0.02;
const ECHO_TIME_TC = 0.03;

function glide(param, value, now, tc) {
  param.setTargetAtTime(value, now, tc);
}

// A shared reverb's feed glides as the fader and the panner do; what it sent before rings on in
// the reverb as it was sent.
function glideSend(send, gain, pan, now) {
  const paths = panPaths(pan);
  if (paths.lr || paths.rl) send.cross();
  glide(send.feed.gain, gain, now, LEVEL_TC);
  for (const [name, node] of Object.entries(send.paths)) glide(node.gain, paths[name], now, LEVEL_TC);
}

export function applyTrackGains() {
  if (!editor.playing || !playback.actx) return;
  const now = playback.actx.currentTime;
  const solo = anySolo();
  for (const track of state.tracks) {
    const nodes = playback.trackNodes.get(track.id);
    if (!nodes) continue;
    const fx = fxSettings(track);
    const unless = (param) => !hasEnv(track, param);
    const level = trackLevel(track, solo);
    glide(nodes.g.gain, level, now, LEVEL_TC);
    if (unless('pan')) glide(nodes.p.pan, trackPan(track), now, LEVEL_TC);
    if (unless('filter')) {
      const { lp, hp } = filterFreqs(fx.filter, playback.actx.sampleRate / 2);
      glide(nodes.lp.frequency, lp, now, TONE_TC);
      glide(nodes.hp.frequency, hp, now, TONE_TC);
    }
    if (unless('bass')) glide(nodes.bass.gain, fx.eq.bass, now, TONE_TC);
    if (unless('treble')) glide(nodes.treble.gain, fx.eq.treble, now, TONE_TC);
    if (nodes.echo) {
      glide(nodes.echo.d.delayTime, fx.echo.time * spb(0), now, ECHO_TIME_TC);
      glide(nodes.echo.fb.gain, fx.echo.feedback, now, TONE_TC);
      if (unless('echo')) glide(nodes.echo.wet.gain, fx.echo.mix, now, TONE_TC);
    }
    if (nodes.rev && unless('reverb')) glide(nodes.rev.wet.gain, fx.reverb.mix, now, TONE_TC);
    if (nodes.send) glideSend(nodes.send, fx.reverb.mix * level, trackPan(track), now);
  }
}

function graphShapeChanged() {
  return state.tracks.some((track) => {
    const nodes = playback.trackNodes.get(track.id);
    if (!nodes) return true;
    const fx = fxSettings(track);
    const reverb = nodes.rev ?? nodes.send;
    if (!!fx.echo.on !== !!nodes.echo || !!fx.reverb.on !== !!reverb) return true;
    if (reverb && reverb.size !== fx.reverb.size) return true;
    return vocalSignature(fx) !== nodes.vocal;
  });
}

export function fxChanged() {
  if (!editor.playing) return;
  if (graphShapeChanged()) restartPlayback();
  else applyTrackGains();
}
