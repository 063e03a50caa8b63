// The web UI's audio helpers: the windowed-sinc resampler, the WAV encoder, base64 and the
// level meter. The chunks they make have the native pipeline's layout exactly.

export const TARGET_SAMPLE_RATE = 16_000;

const KERNEL_TAPS = 127;
const HISTORY = KERNEL_TAPS - 1;
const CUTOFF_FACTOR = 0.47;
const MAX_CUTOFF = 0.45;

export interface Resampler {
  process(block: Float32Array): Float32Array;
  reset(): void;
}

/** A low-pass FIR kernel: Hann-windowed sinc, cutoff as a fraction of the input rate. */
export function sincLowpassKernel(taps: number, cutoff: number): Float32Array {
  const h = new Float32Array(taps);
  const centre = (taps - 1) / 2;
  let sum = 0;
  for (let k = 0; k < taps; k++) {
    const o = k - centre;
    const x = 2 * cutoff * o;
    const sinc = x === 0 ? 1 : Math.sin(Math.PI * x) / (Math.PI * x);
    const w = 0.5 - 0.5 * Math.cos((2 * Math.PI * k) / (taps - 1));
    const v = 2 * cutoff * sinc * w;
    h[k] = v;
    sum += v;
  }
  for (let k = 0; k < taps; k++) h[k] = h[k]! / sum;
  return h;
}

/**
 * Filters, then interpolates at the output rate; history and the fractional read position
 * carry from block to block, so blocks join without a seam.
 */
export function createResampler(inputRate: number, outputRate: number): Resampler {
  if (inputRate === outputRate) {
    return { process: (block) => block.slice(), reset: () => {} };
  }
  const ratio = inputRate / outputRate;
  const kernel = sincLowpassKernel(
    KERNEL_TAPS,
    Math.min(MAX_CUTOFF, (CUTOFF_FACTOR * outputRate) / inputRate),
  );
  let tail = new Float32Array(HISTORY);
  let lastFiltered = 0;
  let position = 0;
  return {
    process(x) {
      const n = x.length;
      if (n === 0) return new Float32Array(0);
      const p = new Float32Array(HISTORY + n);
      p.set(tail);
      p.set(x, HISTORY);
      const m = new Float32Array(n + 1);
      m[0] = lastFiltered;
      for (let y = 0; y < n; y++) {
        let acc = 0;
        for (let k = 0; k < KERNEL_TAPS; k++) acc += kernel[k]! * p[y + HISTORY - k]!;
        m[y + 1] = acc;
      }
      const count = Math.max(0, Math.ceil((n - position) / ratio));
      const out = new Float32Array(count);
      for (let j = 0; j < count; j++) {
        const s = position + j * ratio;
        const i = Math.floor(s);
        const f = s - i;
        out[j] = m[i]! * (1 - f) + m[i + 1]! * f;
      }
      position = position + count * ratio - n;
      tail = p.slice(p.length - HISTORY);
      lastFiltered = m[n]!;
      return out;
    },
    reset() {
      tail = new Float32Array(HISTORY);
      lastFiltered = 0;
      position = 0;
    },
  };
}

/** One WAV file: 44-byte header, mono, signed 16-bit little-endian at `sampleRate`. */
export function encodeWav(samples: ArrayLike<number>, sampleRate: number): ArrayBuffer {
  const buffer = new ArrayBuffer(44 + samples.length * 2);
  const view = new DataView(buffer);
  const tag = (at: number, text: string) => {
    for (let i = 0; i < 4; i++) view.setUint8(at + i, text.charCodeAt(i));
  };
  tag(0, "RIFF");
  view.setUint32(4, 36 + samples.length * 2, true);
  tag(8, "WAVE");
  tag(12, "fmt ");
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 1, true);
  view.setUint32(24, sampleRate, true);
  view.setUint32(28, sampleRate * 2, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  tag(36, "data");
  view.setUint32(40, samples.length * 2, true);
  for (let i = 0; i < samples.length; i++) {
    const s = Math.max(-1, Math.min(1, samples[i]!));
    // NaN lands on 0.
    view.setInt16(44 + i * 2, Math.trunc(s < 0 ? s * 32768 : s * 32767), true);
  }
  return buffer;
}

/** The samples of a WAV file, one array per channel, in -1..1. */
export interface WavSamples {
  sampleRate: number;
  channels: Float32Array<ArrayBuffer>[];
}

/**
 * Reads a WAV file of signed 16-bit PCM, any number of channels; null for anything else or a
 * file too short for its header. A data chunk longer than the file (a writer that never came
 * back to fix it) is read as far as it goes.
 */
export function decodeWav(bytes: ArrayBuffer): WavSamples | null {
  const view = new DataView(bytes);
  const tagAt = (at: number) =>
    String.fromCharCode(
      view.getUint8(at),
      view.getUint8(at + 1),
      view.getUint8(at + 2),
      view.getUint8(at + 3),
    );
  if (bytes.byteLength < 12 || tagAt(0) !== "RIFF" || tagAt(8) !== "WAVE") return null;
  let format: { channels: number; sampleRate: number } | null = null;
  let at = 12;
  while (at + 8 <= bytes.byteLength) {
    const id = tagAt(at);
    const size = view.getUint32(at + 4, true);
    const body = at + 8;
    if (id === "fmt ") {
      if (size < 16 || body + 16 > bytes.byteLength) return null;
      const encoding = view.getUint16(body, true);
      const channels = view.getUint16(body + 2, true);
      const sampleRate = view.getUint32(body + 4, true);
      const bits = view.getUint16(body + 14, true);
      if (encoding !== 1 || bits !== 16 || channels === 0 || sampleRate === 0) return null;
      format = { channels, sampleRate };
    } else if (id === "data") {
      if (!format) return null;
      const frameBytes = 2 * format.channels;
      const frames = Math.floor(Math.min(size, bytes.byteLength - body) / frameBytes);
      const channels = Array.from({ length: format.channels }, () => new Float32Array(frames));
      for (let frame = 0; frame < frames; frame++) {
        for (let c = 0; c < format.channels; c++) {
          channels[c]![frame] = view.getInt16(body + frame * frameBytes + c * 2, true) / 32768;
        }
      }
      return { sampleRate: format.sampleRate, channels };
    }
    // Chunks are padded to an even length.
    at = body + size + (size & 1);
  }
  return null;
}

const BASE64_SLICE = 32_768;

/** Standard base64 with padding. */
export function bytesToBase64(bytes: ArrayBuffer | Uint8Array): string {
  const u8 = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  let binary = "";
  for (let at = 0; at < u8.length; at += BASE64_SLICE) {
    binary += String.fromCharCode(...u8.subarray(at, at + BASE64_SLICE));
  }
  return btoa(binary);
}

/** The bytes of a standard base64 text; throws on text that is not base64. */
export function base64ToArrayBuffer(text: string): ArrayBuffer {
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out.buffer;
}

/** sqrt(min(1, 10 × rms)): 0 for silence or an empty block. */
export function levelFromSamples(samples: ArrayLike<number>): number {
  let sum = 0;
  for (let i = 0; i < samples.length; i++) sum += samples[i]! * samples[i]!;
  const rms = Math.sqrt(sum / Math.max(1, samples.length));
  return Math.sqrt(Math.min(1, rms * 10));
}
