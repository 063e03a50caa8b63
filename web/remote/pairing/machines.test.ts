import { describe, expect, it } from "vitest";
import { isMachineOnline, machineDisplayName, machineFromWire, osFromUserAgent } from "./machines";

const MAC = "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 Safari/605.1.15";
const WINDOWS = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Chrome/126.0 Safari/537.36";
const LINUX = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)";

describe("the computer's name and system", () => {
  it.each([
    [MAC, "Ada", "macOS", "MacBook de Ada"],
    ["something mac os x-like", null, "macOS", "MacBook"],
    [WINDOWS, "  Ada  ", "Windows", "PC Windows de Ada"],
    [LINUX, "Ada", "Linux", "Ordinateur de Ada"],
    ["LINUX IN CAPITALS", undefined, "Linux", "Ordinateur"],
    ["CrOS", "Ada", "Ordinateur", "Ordinateur de Ada"],
    ["", "   ", "Ordinateur", "Ordinateur"],
    // Checked in order: a Mac first, then Windows, then Linux.
    ["Macintosh; Windows; Linux", "Ada", "macOS", "MacBook de Ada"],
    ["Windows; Linux", "Ada", "Windows", "PC Windows de Ada"],
  ])("%s with first name %s", (userAgent, firstName, os, name) => {
    expect(osFromUserAgent(userAgent)).toBe(os);
    expect(machineDisplayName(firstName, userAgent)).toBe(name);
  });
});

describe("a listed machine", () => {
  it.each([
    [undefined, true],
    [true, true],
    ["false", true],
    [0, true],
    [false, false],
  ])("with online %s is online: %s", (online, expected) => {
    const machine = machineFromWire({
      id: "ws-tauri",
      name: "PC",
      os: "Linux",
      version: "Orvane",
      online,
    });
    expect(machine && isMachineOnline(machine)).toBe(expected);
  });

  it.each([
    ["no id", { name: "PC" }],
    ["an id that is not text", { id: 4 }],
    ["not an object", "ws-tauri"],
  ])("is dropped with %s", (_name, wire) => {
    expect(machineFromWire(wire)).toBeNull();
  });

  it("reads fields of the wrong type as empty, and a missing name as its id", () => {
    expect(machineFromWire({ id: "ws-tauri", os: 3, version: null })).toEqual({
      id: "ws-tauri",
      name: "ws-tauri",
      os: "",
      version: "",
      online: true,
    });
  });
});
