/** What the devices of one account relay to each other through the account room. */
export type PeerPayload =
  | {
      kind: "caret_context";
      detected: boolean;
      preview: string;
      text?: string;
      fieldLen?: number;
      app?: string;
      empty?: true;
    }
  | { kind: "caret_request" }
  | { kind: "host_hello"; device: "desktop" | "web" };

/** A computer's report of the text around its caret. */
export type CaretContextPayload = Extract<PeerPayload, { kind: "caret_context" }>;

type Fields = Record<string, unknown>;

const isRecord = (value: unknown): value is Fields =>
  typeof value === "object" && value !== null && !Array.isArray(value);
const nonEmptyText = (value: unknown): value is string => typeof value === "string" && value !== "";
const finiteNumber = (value: unknown): value is number =>
  typeof value === "number" && Number.isFinite(value);

/** The wire form: optional fields only when they carry something. */
export function serializePeerPayload(payload: PeerPayload): Fields {
  if (payload.kind !== "caret_context") return { ...payload };
  const fields: Fields = {
    kind: payload.kind,
    detected: payload.detected,
    preview: payload.preview,
  };
  if (nonEmptyText(payload.text)) fields.text = payload.text;
  if (finiteNumber(payload.fieldLen)) fields.fieldLen = payload.fieldLen;
  if (nonEmptyText(payload.app)) fields.app = payload.app;
  if (payload.empty === true) fields.empty = true;
  return fields;
}

/**
 * A received payload, or null when its kind is unknown or a required field is missing or of
 * the wrong type; optional fields of the wrong type are dropped.
 */
export function parsePeerPayload(value: unknown): PeerPayload | null {
  if (!isRecord(value)) return null;
  switch (value.kind) {
    case "caret_request":
      return { kind: "caret_request" };
    case "host_hello":
      return value.device === "desktop" || value.device === "web"
        ? { kind: "host_hello", device: value.device }
        : null;
    case "caret_context": {
      if (typeof value.detected !== "boolean" || typeof value.preview !== "string") return null;
      const payload: PeerPayload = {
        kind: "caret_context",
        detected: value.detected,
        preview: value.preview,
      };
      if (typeof value.text === "string") payload.text = value.text;
      if (finiteNumber(value.fieldLen)) payload.fieldLen = value.fieldLen;
      if (typeof value.app === "string") payload.app = value.app;
      if (value.empty === true) payload.empty = true;
      return payload;
    }
    default:
      return null;
  }
}
