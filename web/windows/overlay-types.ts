import type { DictationMode, OverlayPosition } from "../shared/settings";

export type OverlayStatus = "idle" | "recording" | "processing" | "error";

/** What the overlay mirrors of the dictation. */
export interface OverlayState {
  status: OverlayStatus;
  mode: DictationMode;
  position: OverlayPosition;
  alwaysVisible: boolean;
  adaptToDock: boolean;
}

export interface EditSegment {
  kind: "equal" | "removed" | "added";
  text: string;
}

/** One proposed edit of a voice edit, as the confirmation card lists it. */
export interface EditPreviewItem {
  /** From 1. */
  index: number;
  kind: "replace" | "insert" | "delete";
  context: string;
  contextTruncated: boolean;
  segments: EditSegment[];
  contextAfter: string;
  contextAfterTruncated: boolean;
}

export interface LogicalSizeValue {
  width: number;
  height: number;
}

export interface DeepTextMessage {
  message: string;
  sticky: boolean;
  detail?: string;
  edits?: EditPreviewItem[];
  /** How many edits there are, the ones not in `edits` included. */
  total?: number;
  /** The window size the preview was given; the page sizes its card from it. */
  container?: LogicalSizeValue;
}

/** A plain text counts as a non-sticky message. */
export type DeepTextNotice = string | DeepTextMessage;

/** The events from the main window's controller to the overlay's page. */
export const OVERLAY_EVENTS = {
  state: "orvane:state",
  level: "orvane:level",
  modeNotify: "orvane:mode-notify",
  deepText: "orvane:deep-text",
  deepTextCollapse: "orvane:deep-text-collapse",
  error: "orvane:error",
} as const;

export const OVERLAY_STATUSES: readonly OverlayStatus[] = [
  "idle",
  "recording",
  "processing",
  "error",
];

export const OVERLAY_LOG = "[orvane:overlay]";
