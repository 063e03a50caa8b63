// Stand-in for the relay payload codec of the remote-control module, which owns it; the import
// of this file points there once both are in one tree.

export type PeerPayloadKind = "caret_context" | "caret_request" | "host_hello";

export interface CaretContextPayload {
  kind: "caret_context";
  detected: boolean;
  preview: string;
  text?: string;
  fieldLen?: number;
  app?: string;
  empty?: true;
}

export type TypedPeerPayload =
  | CaretContextPayload
  | { kind: "caret_request" }
  | { kind: "host_hello"; device: "desktop" | "web" };

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

export function serializePeerPayload(payload: TypedPeerPayload): Record<string, unknown> {
  if (payload.kind !== "caret_context") return { ...payload };
  const out: Record<string, unknown> = {
    kind: payload.kind,
    detected: payload.detected,
    preview: payload.preview,
  };
  if (payload.text) out.text = payload.text;
  if (typeof payload.fieldLen === "number") out.fieldLen = payload.fieldLen;
  if (payload.app) out.app = payload.app;
  if (payload.empty === true) out.empty = true;
  return out;
}

export function parsePeerPayload(value: unknown): TypedPeerPayload | undefined {
  if (!isRecord(value)) return undefined;
  switch (value.kind) {
    case "caret_request":
      return { kind: "caret_request" };
    case "host_hello":
      return value.device === "desktop" || value.device === "web"
        ? { kind: "host_hello", device: value.device }
        : undefined;
    case "caret_context": {
      if (typeof value.detected !== "boolean" || typeof value.preview !== "string")
        return undefined;
      const payload: CaretContextPayload = {
        kind: "caret_context",
        detected: value.detected,
        preview: value.preview,
      };
      if (typeof value.text === "string") payload.text = value.text;
      if (typeof value.fieldLen === "number" && Number.isFinite(value.fieldLen))
        payload.fieldLen = value.fieldLen;
      if (typeof value.app === "string") payload.app = value.app;
      if (value.empty === true) payload.empty = true;
      return payload;
    }
    default:
      return undefined;
  }
}
