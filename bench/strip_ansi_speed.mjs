// strip-ansi's speed on a file in 4 KiB chunks; prints MB/s of processor time, one line per round
// after a warm-up. strip-ansi cleans strings, so a byte stream is decoded first: "bytes" times the
// decoding (a streaming TextDecoder, as a split character needs) and the cleaning, "strings" the
// cleaning of chunks decoded beforehand.
//   node strip_ansi_speed.mjs MODULES FILE bytes|strings ROUNDS
import fs from 'node:fs';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

const [modules, file, mode, rounds] = process.argv.slice(2);
const {default: stripAnsi} = await import(pathToFileURL(path.join(modules, 'node_modules/strip-ansi/index.js')));
const input = fs.readFileSync(file);
const bytes = [];
for (let at = 0; at < input.length; at += 4096) bytes.push(input.subarray(at, Math.min(at + 4096, input.length)));
const decoder = new TextDecoder();
const strings = bytes.map((chunk) => decoder.decode(chunk, {stream: true}));

let out = 0;
const clean = mode === 'bytes'
  ? () => {
      const decoder = new TextDecoder();
      for (const chunk of bytes) out += stripAnsi(decoder.decode(chunk, {stream: true})).length;
    }
  : () => {
      for (const chunk of strings) out += stripAnsi(chunk).length;
    };
clean();
for (let i = 0; i < Number(rounds); i++) {
  const start = process.cpuUsage();
  clean();
  const used = process.cpuUsage(start);
  console.log(input.length / ((used.user + used.system) / 1e6) / 1e6);
}
if (out === 0) process.exit(1);
