import type { RecordKind } from "./recordings.js";

/** The recogniser behind the dictation socket. */
export interface RecognitionRequest {
  sessionId: string;
  mode: RecordKind;
  /** Signed 16-bit little-endian mono samples. */
  pcm: Buffer;
  sampleRate: number;
}

export interface RecognitionResult {
  rawText: string;
  processedText: string;
}

export interface RecognitionEngine {
  transcribe(
    request: RecognitionRequest,
    onProgress: (partialText: string) => void,
  ): Promise<RecognitionResult>;
}

/** The recogniser gave up; what it had heard so far may come with it. */
export class TranscriptionFailed extends Error {
  override name = "TranscriptionFailed";
  constructor(
    message: string,
    readonly partialText = "",
  ) {
    super(message);
  }
}

/** The transcription was stopped before its end; the partial text is the result. */
export class TranscriptionAborted extends Error {
  override name = "TranscriptionAborted";
  constructor(readonly partialText = "") {
    super("transcription aborted");
  }
}

export interface AudioMeasure {
  durationS: number;
  /** Root-mean-square and peak level in dB relative to full scale; -Infinity for silence. */
  rmsDbfs: number;
  peakDbfs: number;
}

export function measurePcm16(pcm: Buffer, sampleRate: number): AudioMeasure {
  const samples = Math.floor(pcm.length / 2);
  let sumSquares = 0;
  let peak = 0;
  for (let i = 0; i < samples; i++) {
    const v = pcm.readInt16LE(i * 2) / 32768;
    sumSquares += v * v;
    peak = Math.max(peak, Math.abs(v));
  }
  const rms = samples ? Math.sqrt(sumSquares / samples) : 0;
  const db = (x: number) => (x > 0 ? 20 * Math.log10(x) : -Infinity);
  return { durationS: samples / sampleRate, rmsDbfs: db(rms), peakDbfs: db(peak) };
}

const frenchNumber = (value: number) =>
  value.toLocaleString("fr-FR", { minimumFractionDigits: 1, maximumFractionDigits: 1 });

/**
 * No recogniser is installed with the local service, so it says what it heard rather than
 * invent a transcript: the duration and the level of the audio.
 */
export function describeAudio(m: AudioMeasure): string {
  const duration = `${frenchNumber(m.durationS)} s`;
  const level =
    m.rmsDbfs === -Infinity
      ? "silence complet"
      : `niveau moyen ${frenchNumber(m.rmsDbfs).replace("-", "−")} dBFS, crête ${frenchNumber(m.peakDbfs).replace("-", "−")} dBFS`;
  return `Audio reçu : ${duration}, ${level}. Ce service local ne fait pas de reconnaissance vocale.`;
}

export const measuringEngine: RecognitionEngine = {
  async transcribe(request, onProgress) {
    const measure = measurePcm16(request.pcm, request.sampleRate);
    onProgress(`Audio reçu : ${frenchNumber(measure.durationS)} s…`);
    const text = describeAudio(measure);
    return { rawText: text, processedText: text };
  },
};
