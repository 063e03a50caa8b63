import { parseAssistantEditSummary } from "./edit-summary";
import type { RecordKind } from "./kinds";
import type { SourceDevice } from "./records";

export const RECORD_KIND_LABELS: Record<RecordKind, string> = {
  voice_dictation: "Dictée",
  ambient_transcription: "Ambiante",
  assistant: "Assistant IA",
};

export const SOURCE_DEVICE_LABELS: Record<SourceDevice, string> = {
  desktop: "Bureau",
  web: "Web",
  mobile: "Mobile",
  unknown: "Inconnu",
};

/** The headings of a record's two texts, by its kind. */
export const RECORD_TEXT_LABELS: Record<RecordKind, { final: string; raw: string }> = {
  voice_dictation: { final: "Texte dicté", raw: "Transcription brute" },
  ambient_transcription: { final: "Observation", raw: "Transcription brute" },
  assistant: { final: "Observation rédigée", raw: "Dictée brute" },
};

const two = (n: number) => String(n).padStart(2, "0");

/** "dd/mm/yyyy hh:mm" in local time; an unreadable date is shown as given. */
export function formatHistoryDate(iso: string): string {
  const at = new Date(iso);
  if (Number.isNaN(at.getTime())) return iso;
  return (
    `${two(at.getDate())}/${two(at.getMonth() + 1)}/${at.getFullYear()} ` +
    `${two(at.getHours())}:${two(at.getMinutes())}`
  );
}

/** White space collapsed and trimmed; past `max` characters, cut with "…". */
export function clipText(text: string, max: number): string {
  const flat = text.replace(/\s+/g, " ").trim();
  return flat.length > max ? `${flat.slice(0, max).trimEnd()}…` : flat;
}

/** One line for a record's text; an applied edit shows its instruction. */
export function historyPreview(text: string, max = 140): string {
  const summary = parseAssistantEditSummary(text);
  if (summary) {
    return clipText(
      summary.instruction ? `Modif. : ${summary.instruction}` : "Modification Assistant IA",
      max,
    );
  }
  return clipText(text, max);
}

const FNV_OFFSET = 2166136261;
const FNV_PRIME = 16777619;

/** Bar heights in [0.18, 1] drawn from the id, so that a record always shows the same shape. */
export function waveformBars(id: string, count = 20): number[] {
  let h = FNV_OFFSET;
  for (let i = 0; i < id.length; i++) h = Math.imul(h ^ id.charCodeAt(i), FNV_PRIME) >>> 0;
  const bars: number[] = [];
  for (let i = 0; i < count; i++) {
    h = Math.imul(h ^ (i + 1), FNV_PRIME) >>> 0;
    bars.push(0.18 + (h / 4294967295) * 0.82);
  }
  return bars;
}
