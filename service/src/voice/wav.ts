/** One WAV chunk of the dictation socket, checked against the recording's declared format. */
export interface PcmFormat {
  sampleRate: number;
  channels: number;
  bitDepth: number;
}

export type WavResult = { ok: true; pcm: Buffer } | { ok: false; reason: string };

const MAX_CHUNK_BYTES = 4 * 1024 * 1024;

/**
 * Reads a RIFF/WAVE file of integer PCM and gives its sample bytes. Chunks are walked by their
 * declared sizes rather than assuming a 44-byte header; every size is bounded by the buffer.
 */
export function readWav(bytes: Buffer, expected: PcmFormat): WavResult {
  if (bytes.length > MAX_CHUNK_BYTES) return { ok: false, reason: "fichier WAV trop volumineux" };
  if (bytes.length < 12 || bytes.toString("ascii", 0, 4) !== "RIFF") {
    return { ok: false, reason: "en-tête RIFF absent" };
  }
  if (bytes.toString("ascii", 8, 12) !== "WAVE") return { ok: false, reason: "format WAVE absent" };
  let format: PcmFormat | null = null;
  let offset = 12;
  while (offset + 8 <= bytes.length) {
    const id = bytes.toString("ascii", offset, offset + 4);
    const size = bytes.readUInt32LE(offset + 4);
    const start = offset + 8;
    if (id === "fmt ") {
      if (size < 16 || start + 16 > bytes.length) return { ok: false, reason: "bloc fmt tronqué" };
      if (bytes.readUInt16LE(start) !== 1) return { ok: false, reason: "audio non PCM" };
      format = {
        channels: bytes.readUInt16LE(start + 2),
        sampleRate: bytes.readUInt32LE(start + 4),
        bitDepth: bytes.readUInt16LE(start + 14),
      };
    } else if (id === "data") {
      if (!format) return { ok: false, reason: "bloc data avant le bloc fmt" };
      if (
        format.sampleRate !== expected.sampleRate ||
        format.channels !== expected.channels ||
        format.bitDepth !== expected.bitDepth
      ) {
        return {
          ok: false,
          reason: `format ${format.sampleRate} Hz, ${format.channels} canal(aux), ${format.bitDepth} bits inattendu`,
        };
      }
      if (start + size > bytes.length) return { ok: false, reason: "bloc data tronqué" };
      const frame = (format.bitDepth / 8) * format.channels;
      if (size % frame !== 0) return { ok: false, reason: "échantillon incomplet" };
      return { ok: true, pcm: bytes.subarray(start, start + size) };
    }
    offset = start + size + (size % 2); // chunks are padded to an even size
  }
  return { ok: false, reason: "bloc data absent" };
}

/** Strict standard base64 (the platform's decoder silently skips bad characters). */
export function decodeBase64(text: string): Buffer | null {
  if (text.length % 4 !== 0 || !/^[A-Za-z0-9+/]*={0,2}$/.test(text)) return null;
  return Buffer.from(text, "base64");
}

/** A WAV file (PCM, 16-bit little-endian) around the given samples. */
export function wavFile(pcm: Buffer, sampleRate: number, channels: number): Buffer {
  const header = Buffer.alloc(44);
  header.write("RIFF", 0, "ascii");
  header.writeUInt32LE(36 + pcm.length, 4);
  header.write("WAVE", 8, "ascii");
  header.write("fmt ", 12, "ascii");
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(channels, 22);
  header.writeUInt32LE(sampleRate, 24);
  header.writeUInt32LE(sampleRate * channels * 2, 28);
  header.writeUInt16LE(channels * 2, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36, "ascii");
  header.writeUInt32LE(pcm.length, 40);
  return Buffer.concat([header, pcm]);
}
