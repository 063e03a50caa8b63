import { describe, expect, it } from "vitest";
import { parsePeerPayload, serializePeerPayload, type PeerPayload } from "./peer-payload";

const everyField: PeerPayload = {
  kind: "caret_context",
  detected: false,
  preview: "",
  text: "",
  fieldLen: 0,
  app: "Mail",
  empty: true,
};

describe("relayed payloads", () => {
  it.each<[string, unknown, PeerPayload | null]>([
    ["a caret request", { kind: "caret_request", extra: 1 }, { kind: "caret_request" }],
    [
      "a desktop host",
      { kind: "host_hello", device: "desktop" },
      { kind: "host_hello", device: "desktop" },
    ],
    ["a host of another kind", { kind: "host_hello", device: "mobile" }, null],
    ["detected as a text", { kind: "caret_context", detected: "true", preview: "" }, null],
    ["no preview", { kind: "caret_context", detected: true }, null],
    ["an unknown kind", { kind: "caret_moved", detected: true, preview: "" }, null],
    ["no kind", { detected: true, preview: "" }, null],
    ["not an object", "caret_request", null],
    ["a list", [{ kind: "caret_request" }], null],
    [
      "optional fields of the wrong type dropped",
      {
        kind: "caret_context",
        detected: true,
        preview: "p",
        text: 3,
        fieldLen: "9",
        app: null,
        empty: "yes",
      },
      { kind: "caret_context", detected: true, preview: "p" },
    ],
    ["every field, empty texts included", everyField, everyField],
  ])("reads %s", (_, wire, expected) => {
    expect(parsePeerPayload(wire)).toEqual(expected);
  });

  it("writes optional fields only when they carry something, and reads its own writing back", () => {
    const bare: PeerPayload = {
      kind: "caret_context",
      detected: false,
      preview: "",
      text: "",
      app: "",
    };
    expect(serializePeerPayload(bare)).toEqual({
      kind: "caret_context",
      detected: false,
      preview: "",
    });
    const full: PeerPayload = {
      kind: "caret_context",
      detected: true,
      preview: "Bonjour…",
      text: "Bonjour Madame",
      fieldLen: 14,
      app: "Mail",
      empty: true,
    };
    expect(parsePeerPayload(serializePeerPayload(full))).toEqual(full);
    expect(serializePeerPayload({ kind: "host_hello", device: "web" })).toEqual({
      kind: "host_hello",
      device: "web",
    });
  });
});
