import { describe, expect, it, vi } from "vitest";
import { parseRemoteCommand, RemoteControlMailbox } from "./mailbox";
import { command } from "./testing";

describe("remote command validation", () => {
  const valid = command({ kind: "stop", text: "Bonjour", recordId: " rec-1 ", level: 0.4 });

  it("keeps a valid command, its record id trimmed", () => {
    expect(parseRemoteCommand(valid)).toEqual({ ...valid, recordId: "rec-1" });
  });

  it.each<[string, unknown]>([
    ["not an object", "start"],
    ["null", null],
    ["a list", [valid]],
    ["a blank id", { ...valid, id: "  " }],
    ["no id", { ...valid, id: undefined }],
    ["a blank machine id", { ...valid, machineId: "" }],
    ["a numeric id", { ...valid, id: 7 }],
    ["kind pause", { ...valid, kind: "pause" }],
    ["an unknown mode", { ...valid, mode: "dictee" }],
    ["a source other than the phone", { ...valid, audioSource: "mac" }],
    ["no source", { ...valid, audioSource: undefined }],
    ["a text sentAt", { ...valid, sentAt: "1700000000000" }],
    ["a non-finite sentAt", { ...valid, sentAt: Number.POSITIVE_INFINITY }],
    ["a NaN sentAt", { ...valid, sentAt: Number.NaN }],
    ["a text that is not a text", { ...valid, text: 12 }],
  ])("drops %s", (_, entry) => {
    expect(parseRemoteCommand(entry)).toBeNull();
  });

  it.each<[string, object]>([
    ["a non-finite level", { level: Number.NaN }],
    ["a level given as text", { level: "0.5" }],
    ["a blank record id", { recordId: "  " }],
    ["a null text", { text: null }],
  ])("reads %s as absent", (_, fields) => {
    const bare = command({ kind: "stop" });
    expect(parseRemoteCommand({ ...bare, ...fields })).toEqual(bare);
  });
});

describe("remote control mailbox", () => {
  it("drains the encoded machine's commands, dropping the invalid ones in place", async () => {
    const fetcher = vi.fn(async () => ({
      commands: [
        command({ id: "a" }),
        { ...command({ id: "b" }), kind: "pause" },
        42,
        command({ id: "c", kind: "stop" }),
      ],
    }));
    const drained = await new RemoteControlMailbox(fetcher).drain("ws/ä%");
    expect(fetcher).toHaveBeenCalledWith("/api/v1/voice-recognition/remote-control/ws%2F%C3%A4%25");
    expect(drained.map((c) => c.id)).toEqual(["a", "c"]);
  });

  it.each([[undefined], [{}], [{ commands: "none" }], [[command()]]])(
    "reads an answer without a command list (%j) as none",
    async (answer) => {
      expect(await new RemoteControlMailbox(async () => answer).drain("ws-tauri")).toEqual([]);
    },
  );

  it("publishes one command as the body of a POST", async () => {
    const fetcher = vi.fn(async () => undefined);
    await new RemoteControlMailbox(fetcher).publish(command());
    expect(fetcher).toHaveBeenCalledWith("/api/v1/voice-recognition/remote-control", {
      method: "POST",
      body: command(),
    });
  });
});
