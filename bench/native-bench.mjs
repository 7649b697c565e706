// Runs a Google Benchmark program of build/bench and returns its runs (name, real_time …) from
// its JSON report, which is written to a temporary folder and removed again.
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export function nativeRuns(program, filter) {
  const path = fileURLToPath(new URL(`../build/bench/${program}`, import.meta.url));
  const folder = mkdtempSync(join(tmpdir(), `${program}-`));
  try {
    const report = join(folder, 'runs.json');
    execFileSync(path, [`--benchmark_filter=${filter}`, `--benchmark_out=${report}`,
      '--benchmark_out_format=json'], { stdio: 'ignore' });
    return JSON.parse(readFileSync(report, 'utf8')).benchmarks;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
