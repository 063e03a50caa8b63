import { OVERLAY_POSITIONS, type DictationMode } from "../shared/settings";
import {
  OVERLAY_EVENTS,
  OVERLAY_STATUSES,
  type EditPreviewItem,
  type OverlayState,
} from "./overlay-types";

export interface DeepTextShown {
  message: string;
  sticky: boolean;
  detail: string | null;
  edits: EditPreviewItem[] | null;
  /** The edits counted, those not shown included; never fewer than shown. */
  total: number;
}

export interface OverlayPageState {
  state: OverlayState;
  level: number;
  modeNotice: DictationMode | null;
  deepText: DeepTextShown | null;
  containerHeight: number;
  collapsing: boolean;
  error: string | null;
}

export const INITIAL_PAGE_STATE: OverlayPageState = {
  state: {
    status: "idle",
    mode: "dictation",
    position: "bottom-center",
    alwaysVisible: false,
    adaptToDock: true,
  },
  level: 0,
  modeNotice: null,
  deepText: null,
  containerHeight: 0,
  collapsing: false,
  error: null,
};

/** The timers a change asks the page to start (restart) or cancel. */
export interface TimerRequests {
  modeNotice?: "start";
  deepText?: "start" | "cancel";
  error?: "start";
}

const isObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);
const isMode = (v: unknown): v is DictationMode => v === "dictation" || v === "assistant";

function parseState(payload: unknown): OverlayState | null {
  if (!isObject(payload)) return null;
  const { status, mode, position, alwaysVisible, adaptToDock } = payload;
  if (!OVERLAY_STATUSES.includes(status as OverlayState["status"]) || !isMode(mode)) return null;
  if (!OVERLAY_POSITIONS.includes(position as OverlayState["position"])) return null;
  return {
    status: status as OverlayState["status"],
    mode,
    position: position as OverlayState["position"],
    alwaysVisible: alwaysVisible === true,
    adaptToDock: adaptToDock === true,
  };
}

function parseEdits(value: unknown): EditPreviewItem[] | null {
  if (!Array.isArray(value)) return null;
  const edits = value.filter(
    (item): item is EditPreviewItem =>
      isObject(item) &&
      typeof item.index === "number" &&
      ["replace", "insert", "delete"].includes(item.kind as string) &&
      Array.isArray(item.segments) &&
      item.segments.every(
        (s) =>
          isObject(s) &&
          typeof s.text === "string" &&
          ["equal", "removed", "added"].includes(s.kind as string),
      ),
  );
  return edits.length > 0
    ? edits.map((e) => ({
        ...e,
        context: typeof e.context === "string" ? e.context : "",
        contextAfter: typeof e.contextAfter === "string" ? e.contextAfter : "",
      }))
    : null;
}

const CLEARED_DEEP_TEXT = { deepText: null, containerHeight: 0, collapsing: false } as const;

/**
 * One event of the controller applied to the page: the new state, and the timers to start or
 * cancel. Payloads of the wrong shape change nothing.
 */
export function applyOverlayEvent(
  page: OverlayPageState,
  event: string,
  payload: unknown,
): { page: OverlayPageState; timers: TimerRequests } {
  switch (event) {
    case OVERLAY_EVENTS.state: {
      const state = parseState(payload);
      if (!state) return { page, timers: {} };
      if (state.status !== "recording") return { page: { ...page, state }, timers: {} };
      return {
        page: { ...page, ...CLEARED_DEEP_TEXT, state, error: null, modeNotice: null },
        timers: { deepText: "cancel" },
      };
    }
    case OVERLAY_EVENTS.level: {
      if (typeof payload !== "number") return { page, timers: {} };
      const level = Number.isFinite(payload) ? Math.min(Math.max(payload, 0), 1) : 0;
      return { page: { ...page, level }, timers: {} };
    }
    case OVERLAY_EVENTS.modeNotify:
      if (!isMode(payload)) return { page, timers: {} };
      return { page: { ...page, modeNotice: payload }, timers: { modeNotice: "start" } };
    case OVERLAY_EVENTS.deepText: {
      const notice = typeof payload === "string" ? { message: payload, sticky: false } : payload;
      if (!isObject(notice) || typeof notice.message !== "string") return { page, timers: {} };
      const sticky = notice.sticky === true;
      if (!sticky && notice.message === "")
        return { page: { ...page, ...CLEARED_DEEP_TEXT }, timers: { deepText: "cancel" } };
      const container = isObject(notice.container) ? notice.container.height : 0;
      const edits = parseEdits(notice.edits);
      const shown = edits?.length ?? 0;
      const deepText: DeepTextShown = {
        message: notice.message,
        sticky,
        detail: typeof notice.detail === "string" && notice.detail ? notice.detail : null,
        edits,
        total:
          Number.isInteger(notice.total) && (notice.total as number) > shown
            ? (notice.total as number)
            : shown,
      };
      return {
        page: {
          ...page,
          deepText,
          containerHeight:
            sticky && typeof container === "number" && Number.isFinite(container) && container > 0
              ? container
              : 0,
          collapsing: false,
        },
        timers: { deepText: sticky ? "cancel" : "start" },
      };
    }
    case OVERLAY_EVENTS.error:
      if (typeof payload !== "string") return { page, timers: {} };
      return { page: { ...page, error: payload }, timers: { error: "start" } };
    case OVERLAY_EVENTS.deepTextCollapse:
      return { page: { ...page, collapsing: true }, timers: {} };
    default:
      return { page, timers: {} };
  }
}

export const PAGE_TIMER_MS = { modeNotice: 2_500, deepText: 4_000, error: 5_000 } as const;

/** What a timer's end clears. */
export function expireTimer(
  page: OverlayPageState,
  timer: keyof typeof PAGE_TIMER_MS,
): OverlayPageState {
  if (timer === "modeNotice") return { ...page, modeNotice: null };
  if (timer === "error") return { ...page, error: null };
  return { ...page, ...CLEARED_DEEP_TEXT };
}
