import { describe, expect, it } from "vitest";
import type { DeviceKind } from "../../shared/platform";
import { isHostPage, NO_PRESENCE, nextPresence, presenceOf, type PresenceInput } from "./presence";

/** Presence as a short word: the kinds present, "host?" for a host of unknown kind. */
function word(p: ReturnType<typeof presenceOf>): string {
  const parts = [
    p.desktopPresent && "desktop",
    p.webPresent && "web",
    p.mobilePresent && "mobile",
    p.hostPresent && p.hostKind === null && "host?",
  ].filter(Boolean);
  return parts.join("+") || "none";
}

function from(text: string) {
  const has = (k: string) => text.split("+").includes(k);
  return presenceOf({
    desktop: has("desktop"),
    web: has("web"),
    mobile: has("mobile"),
    hostFallback: has("host?"),
  });
}

describe("presence rules", () => {
  it.each<[string, DeviceKind, string, PresenceInput, string]>([
    ["ready adds self", "mobile", "none", { type: "ready" }, "mobile"],
    ["ready keeps what is known", "desktop", "mobile", { type: "ready" }, "desktop+mobile"],
    [
      "a device list replaces the kinds",
      "mobile",
      "web+mobile",
      { type: "peer_state", roles: ["host"], devices: ["desktop"] },
      "desktop+mobile",
    ],
    [
      "a mobile role counts even when not listed",
      "desktop",
      "none",
      { type: "peer_state", roles: ["mobile"], devices: [] },
      "desktop+mobile",
    ],
    [
      "roles only, host: a phone assumes a host of unknown kind",
      "mobile",
      "none",
      { type: "peer_state", roles: ["host"] },
      "mobile+host?",
    ],
    [
      "roles only, host: known kinds are kept",
      "mobile",
      "web+mobile",
      { type: "peer_state", roles: ["host"] },
      "web+mobile",
    ],
    [
      "roles only, host: no fallback on a computer",
      "web",
      "none",
      { type: "peer_state", roles: ["host", "mobile"] },
      "web+mobile",
    ],
    [
      "roles only, no host: only mobile from the roles",
      "web",
      "desktop+mobile",
      { type: "peer_state", roles: [] },
      "web",
    ],
    [
      "a connecting phone",
      "desktop",
      "desktop",
      { type: "peer_connected", role: "mobile" },
      "desktop+mobile",
    ],
    [
      "a connecting host without a kind on a phone",
      "mobile",
      "mobile",
      { type: "peer_connected", role: "host" },
      "mobile+host?",
    ],
    [
      "a connecting host without a kind on a phone that knows one",
      "mobile",
      "web+mobile",
      { type: "peer_connected", role: "host" },
      "web+mobile",
    ],
    [
      "a named device connects",
      "mobile",
      "mobile",
      { type: "peer_connected", role: "host", device: "web" },
      "web+mobile",
    ],
    [
      "a named device leaves",
      "mobile",
      "desktop+web+mobile",
      { type: "peer_disconnected", role: "host", device: "desktop" },
      "web+mobile",
    ],
    [
      "the phone leaves",
      "desktop",
      "desktop+mobile",
      { type: "peer_disconnected", role: "mobile" },
      "desktop",
    ],
    [
      "a host without a kind leaves: every host but self",
      "web",
      "desktop+web+mobile",
      { type: "peer_disconnected", role: "host" },
      "web+mobile",
    ],
    [
      "a host without a kind leaves a phone: its fallback goes",
      "mobile",
      "mobile+host?",
      { type: "peer_disconnected", role: "host" },
      "mobile",
    ],
    [
      "another page of the same kind leaves: self stays",
      "desktop",
      "desktop+mobile",
      { type: "peer_disconnected", role: "host", device: "desktop" },
      "desktop+mobile",
    ],
    [
      "a phone's fallback survives other news",
      "mobile",
      "mobile+host?",
      { type: "peer_disconnected", role: "mobile", device: "mobile" },
      "mobile+host?",
    ],
    [
      "host_hello names the host",
      "mobile",
      "mobile+host?",
      { type: "host_hello", device: "desktop" },
      "desktop+mobile",
    ],
  ])("%s", (_name, self, before, input, after) => {
    expect(word(nextPresence(from(before), input, self))).toBe(after);
  });

  it("names the host: the desktop application before a browser", () => {
    expect(from("desktop+web").hostKind).toBe("desktop");
    expect(from("web").hostKind).toBe("web");
    expect(NO_PRESENCE.hostPresent).toBe(false);
  });

  it.each<[DeviceKind, string, boolean]>([
    ["desktop", "desktop", true],
    ["web", "web", true],
    ["web", "desktop+web", false],
    ["mobile", "desktop+mobile", false],
  ])("a %s page with %s present is the host: %s", (self, present, host) => {
    expect(isHostPage(self, from(present))).toBe(host);
  });
});
