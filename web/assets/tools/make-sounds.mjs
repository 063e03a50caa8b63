#!/usr/bin/env node
// Synthesises the five dictation sounds into assets/sounds/: PCM WAV, one channel, 48,000 Hz,
// 16 bits, with a LIST/INFO chunk naming each sound. Deterministic: same script, same bytes.
//
//   node assets/tools/make-sounds.mjs
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const RATE = 48_000;
const out = join(dirname(fileURLToPath(import.meta.url)), "..", "sounds");

/** A seeded generator, so the noise is the same at every run. */
function noiseSource(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 31 - 1;
  };
}

/** A decaying tone starting at `at` seconds, its pitch gliding from `from` to `to` Hz. */
function tone(buf, { at = 0, from, to = from, glide = 0.02, decay, gain = 1, harmonics = [1] }) {
  const start = Math.round(at * RATE);
  let phase = 0;
  for (let i = start; i < buf.length; i++) {
    const t = (i - start) / RATE;
    const f = to + (from - to) * Math.exp(-t / glide);
    phase += (2 * Math.PI * f) / RATE;
    const attack = Math.min(1, t / 0.002);
    let v = 0;
    harmonics.forEach((h, k) => (v += h * Math.sin((k + 1) * phase)));
    buf[i] += gain * attack * Math.exp(-t / decay) * v;
  }
}

/** A short filtered noise burst: the mechanical part of a click. */
function click(buf, { at = 0, length = 0.004, gain = 0.5, seed = 1, smooth = 0.35 }) {
  const noise = noiseSource(seed);
  const start = Math.round(at * RATE);
  const n = Math.round(length * RATE);
  let y = 0;
  for (let i = 0; i < n && start + i < buf.length; i++) {
    y += smooth * (noise() - y);
    buf[start + i] += gain * y * (1 - i / n);
  }
}

/** Peak at -6 dBFS, a 10 ms fade to silence at the end, 16-bit samples. */
function finish(buf) {
  const peak = buf.reduce((m, v) => Math.max(m, Math.abs(v)), 0) || 1;
  const fade = Math.round(0.01 * RATE);
  const pcm = new Int16Array(buf.length);
  for (let i = 0; i < buf.length; i++) {
    const tail = Math.min(1, (buf.length - 1 - i) / fade);
    pcm[i] = Math.round((buf[i] / peak) * 0.5 * tail * 32767);
  }
  return pcm;
}

function infoChunk(fields) {
  const subchunks = Object.entries(fields).map(([id, text]) => {
    const body = Buffer.from(`${text}\0`, "latin1");
    const padded = Buffer.concat([body, Buffer.alloc(body.length % 2)]);
    const head = Buffer.alloc(8);
    head.write(id, 0, "ascii");
    head.writeUInt32LE(body.length, 4);
    return Buffer.concat([head, padded]);
  });
  const payload = Buffer.concat([Buffer.from("INFO", "ascii"), ...subchunks]);
  const head = Buffer.alloc(8);
  head.write("LIST", 0, "ascii");
  head.writeUInt32LE(payload.length, 4);
  return Buffer.concat([head, payload]);
}

function wav(pcm, info) {
  const fmt = Buffer.alloc(24);
  fmt.write("fmt ", 0, "ascii");
  fmt.writeUInt32LE(16, 4);
  fmt.writeUInt16LE(1, 8); // PCM
  fmt.writeUInt16LE(1, 10); // one channel
  fmt.writeUInt32LE(RATE, 12);
  fmt.writeUInt32LE(RATE * 2, 16);
  fmt.writeUInt16LE(2, 20);
  fmt.writeUInt16LE(16, 22);
  const list = infoChunk(info);
  const data = Buffer.alloc(8 + pcm.byteLength);
  data.write("data", 0, "ascii");
  data.writeUInt32LE(pcm.byteLength, 4);
  Buffer.from(pcm.buffer).copy(data, 8);
  const riff = Buffer.alloc(12);
  riff.write("RIFF", 0, "ascii");
  riff.writeUInt32LE(4 + fmt.length + list.length + data.length, 4);
  riff.write("WAVE", 8, "ascii");
  return Buffer.concat([riff, fmt, list, data]);
}

const SOUNDS = {
  "dictation-start": {
    seconds: 0.321,
    title: "Début de dictée",
    comment: "Petit pop doux : l'enregistrement commence",
    draw(b) {
      click(b, { length: 0.003, gain: 0.4, seed: 7 });
      tone(b, { from: 1400, to: 540, glide: 0.012, decay: 0.055, harmonics: [1, 0.15] });
      tone(b, { at: 0.018, from: 810, decay: 0.05, gain: 0.25 });
    },
  },
  "dictation-stop": {
    seconds: 0.424,
    title: "Fin de dictée",
    comment: "Clic de bouton positif : l'enregistrement s'arrête",
    draw(b) {
      click(b, { length: 0.004, gain: 0.5, seed: 3 });
      tone(b, { from: 784, decay: 0.06, gain: 0.7, harmonics: [1, 0.2] });
      tone(b, { at: 0.085, from: 1047, decay: 0.09, harmonics: [1, 0.2] });
    },
  },
  "dictation-error": {
    seconds: 0.864,
    title: "Erreur",
    comment: "Alerte sourde : la dictée a échoué",
    draw(b) {
      const dull = [1, 0, 0.11, 0, 0.04];
      tone(b, { from: 233, decay: 0.16, harmonics: dull });
      tone(b, { at: 0.3, from: 196, decay: 0.2, harmonics: dull });
    },
  },
  "mode-switch": {
    seconds: 0.61,
    title: "Changement de mode",
    comment: "Clic de sélection positif : le mode de dictée a changé",
    draw(b) {
      click(b, { length: 0.003, gain: 0.35, seed: 11 });
      tone(b, { from: 659, decay: 0.05, gain: 0.6, harmonics: [1, 0.15] });
      tone(b, { at: 0.07, from: 880, decay: 0.06, gain: 0.7, harmonics: [1, 0.15] });
      tone(b, { at: 0.14, from: 1319, decay: 0.12, harmonics: [1, 0.1] });
    },
  },
  "text-delivered": {
    seconds: 0.35,
    title: "Texte inséré",
    comment: "Court clic de retour : le texte a été inséré",
    draw(b) {
      click(b, { length: 0.005, gain: 0.6, seed: 5, smooth: 0.5 });
      tone(b, { at: 0.004, from: 1568, to: 1175, glide: 0.03, decay: 0.045, harmonics: [1, 0.1] });
    },
  },
};

mkdirSync(out, { recursive: true });
for (const [name, sound] of Object.entries(SOUNDS)) {
  const buf = new Float64Array(Math.round(sound.seconds * RATE));
  sound.draw(buf);
  const bytes = wav(finish(buf), {
    INAM: sound.title,
    ICMT: sound.comment,
    IPRD: "Vantrel Orvane",
  });
  writeFileSync(join(out, `${name}.wav`), bytes);
}
