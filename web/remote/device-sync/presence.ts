import { create } from "zustand";
import type { PeerPresenceEvent } from "../../dictation";
import type { DeviceKind } from "../../shared/platform";

export type HostKind = "desktop" | "web";

export interface DevicePresence {
  desktopPresent: boolean;
  webPresent: boolean;
  mobilePresent: boolean;
  hostKind: HostKind | null;
  hostPresent: boolean;
}

/** What changes the presence: the room's own events and a relayed "host_hello". */
export type PresenceInput =
  { type: "ready" } | PeerPresenceEvent | { type: "host_hello"; device: HostKind };

interface Flags {
  desktop: boolean;
  web: boolean;
  mobile: boolean;
  /** A host of unknown kind, as a phone may only learn from roles. */
  hostFallback: boolean;
}

export const NO_PRESENCE: DevicePresence = {
  desktopPresent: false,
  webPresent: false,
  mobilePresent: false,
  hostKind: null,
  hostPresent: false,
};

export function presenceOf(flags: Flags): DevicePresence {
  const hostKind: HostKind | null = flags.desktop ? "desktop" : flags.web ? "web" : null;
  return {
    desktopPresent: flags.desktop,
    webPresent: flags.web,
    mobilePresent: flags.mobile,
    hostKind,
    hostPresent: hostKind !== null || flags.hostFallback,
  };
}

function flagsOf(p: DevicePresence): Flags {
  return {
    desktop: p.desktopPresent,
    web: p.webPresent,
    mobile: p.mobilePresent,
    hostFallback: p.hostPresent && p.hostKind === null,
  };
}

function setKind(flags: Flags, kind: string | undefined, present: boolean): void {
  if (kind === "desktop" || kind === "web" || kind === "mobile") flags[kind] = present;
}

/** The presence after one event, seen from a page of kind `self` (always present itself). */
export function nextPresence(
  previous: DevicePresence,
  input: PresenceInput,
  self: DeviceKind,
): DevicePresence {
  const prev = flagsOf(previous);
  const phone = self === "mobile";
  const noHostKnown = !prev.desktop && !prev.web;
  let next: Flags = { ...prev };
  let keepFallback = true;
  switch (input.type) {
    case "ready":
      break;
    case "peer_state": {
      const mobile = input.roles.includes("mobile");
      if (input.devices) {
        next = {
          desktop: input.devices.includes("desktop"),
          web: input.devices.includes("web"),
          mobile: mobile || input.devices.includes("mobile"),
          hostFallback: false,
        };
      } else if (input.roles.includes("host")) {
        next = { ...prev, mobile, hostFallback: phone && noHostKnown };
      } else {
        next = { desktop: false, web: false, mobile, hostFallback: false };
      }
      break;
    }
    case "peer_connected":
      setKind(next, input.device, true);
      if (input.role === "mobile") next.mobile = true;
      if (input.role === "host" && !isKnownDevice(input.device) && phone && noHostKnown)
        next.hostFallback = true;
      break;
    case "peer_disconnected":
      setKind(next, input.device, false);
      if (input.role === "mobile") next.mobile = false;
      if (input.role === "host" && !isKnownDevice(input.device)) {
        if (self !== "desktop") next.desktop = false;
        if (self !== "web") next.web = false;
        next.hostFallback = false;
        keepFallback = false;
      }
      break;
    case "host_hello":
      setKind(next, input.device, true);
      break;
  }
  setKind(next, self, true);
  if (phone && keepFallback && prev.hostFallback) next.hostFallback = true;
  return presenceOf(next);
}

function isKnownDevice(device: string | undefined): boolean {
  return device === "desktop" || device === "web" || device === "mobile";
}

/** A computer page that can receive text: the desktop application, or a browser without one. */
export function isHostPage(self: DeviceKind, presence: DevicePresence): boolean {
  return self === "desktop" || (self === "web" && !presence.desktopPresent);
}

export interface DevicePresenceState extends DevicePresence {
  /** The room is ready. */
  connected: boolean;
  superseded: boolean;
  supersededReason: string | null;
}

export const INITIAL_DEVICE_PRESENCE: DevicePresenceState = {
  ...NO_PRESENCE,
  connected: false,
  superseded: false,
  supersededReason: null,
};

export const DevicePresenceStore = create<DevicePresenceState>()(() => ({
  ...INITIAL_DEVICE_PRESENCE,
}));

export const useDevicePresenceStore = DevicePresenceStore;

export function currentPresence(): DevicePresence {
  const s = DevicePresenceStore.getState();
  return {
    desktopPresent: s.desktopPresent,
    webPresent: s.webPresent,
    mobilePresent: s.mobilePresent,
    hostKind: s.hostKind,
    hostPresent: s.hostPresent,
  };
}
