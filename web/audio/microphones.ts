import { useCallback, useEffect, useRef, useState } from "react";
import { isDesktopShell } from "../shared/platform";

/** An audio input the web view lists; the label is empty until the microphone is allowed. */
export interface AudioInputDevice {
  deviceId: string;
  label: string;
  kind: "audioinput";
}

export type MicPermissionState =
  "unknown" | "requesting" | "prompt" | "granted" | "denied" | "unsupported";

export const MIC_GRANTED_KEY = "orvane_mic_granted";

export const MICROPHONE_TEXTS = {
  unavailable: "Micro indisponible dans ce contexte (navigateur ou fenêtre non sécurisée)",
  listFailed: "Impossible de lister les microphones",
} as const;

export function isPermissionDeniedError(error: unknown): boolean {
  if (typeof error !== "object" || error === null) return false;
  const { name, message } = error as { name?: unknown; message?: unknown };
  if (name === "NotAllowedError" || name === "PermissionDeniedError") return true;
  return typeof message === "string" && /denied|permission|not allowed/i.test(message);
}

function mediaDevices(): MediaDevices | null {
  if (typeof navigator === "undefined") return null;
  const devices = navigator.mediaDevices as MediaDevices | undefined;
  return devices && typeof devices.getUserMedia === "function" ? devices : null;
}

/** Asks for the microphone and lets it go at once: what a listing or a grant needs. */
async function touchMicrophone(devices: MediaDevices): Promise<void> {
  const stream = await devices.getUserMedia({ audio: true });
  for (const track of stream.getTracks()) track.stop();
}

// The grant flag: storage failures count as an absent flag.
const grantFlag = {
  read(): boolean {
    try {
      return window.localStorage.getItem(MIC_GRANTED_KEY) === "1";
    } catch {
      return false;
    }
  },
  write(): void {
    try {
      window.localStorage.setItem(MIC_GRANTED_KEY, "1");
    } catch {
      // Asked again at the next visit.
    }
  },
  remove(): void {
    try {
      window.localStorage.removeItem(MIC_GRANTED_KEY);
    } catch {
      // Nothing to forget.
    }
  },
};

export interface MicrophonesView {
  devices: AudioInputDevice[];
  error: string | null;
  denied: boolean;
  loading: boolean;
  retry: () => void;
}

/**
 * The audio inputs, listed on mount, on every retry and on every device change. Disabled, it
 * lists nothing and opens no microphone.
 */
export function useMicrophones(enabled = true): MicrophonesView {
  const [view, setView] = useState<Omit<MicrophonesView, "retry">>({
    devices: [],
    error: null,
    denied: false,
    loading: enabled,
  });
  const alive = useRef(false);
  const generation = useRef(0);

  const list = useCallback(async () => {
    const devices = mediaDevices();
    if (!devices) {
      setView((v) => ({
        ...v,
        error: MICROPHONE_TEXTS.unavailable,
        denied: false,
        loading: false,
      }));
      return;
    }
    const mine = ++generation.current;
    const current = () => alive.current && mine === generation.current;
    setView((v) => ({ ...v, loading: true }));
    try {
      await touchMicrophone(devices);
      const inputs = (await devices.enumerateDevices())
        .filter((device) => device.kind === "audioinput")
        .map((device) => ({
          deviceId: device.deviceId,
          label: device.label,
          kind: "audioinput" as const,
        }));
      if (current()) setView({ devices: inputs, error: null, denied: false, loading: false });
    } catch (error) {
      if (!current()) return;
      setView((v) => ({
        ...v,
        denied: isPermissionDeniedError(error),
        error: error instanceof Error ? error.message : MICROPHONE_TEXTS.listFailed,
        loading: false,
      }));
    }
  }, []);

  useEffect(() => {
    if (!enabled) return;
    alive.current = true;
    void list();
    const devices = mediaDevices();
    const onChange = () => void list();
    devices?.addEventListener?.("devicechange", onChange);
    return () => {
      alive.current = false;
      devices?.removeEventListener?.("devicechange", onChange);
    };
  }, [list, enabled]);

  const retry = useCallback(() => {
    if (enabled) void list();
  }, [list, enabled]);
  return { ...view, retry };
}

const PRIVACY_ADDRESSES: Record<string, string> = {
  macos: "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone",
  windows: "ms-settings:privacy-microphone",
};

/** The system's microphone privacy page for a platform; null where there is none to open. */
export function microphonePrivacyAddress(platform: string | null): string | null {
  return (platform && PRIVACY_ADDRESSES[platform]) || null;
}

/** Opens the system's microphone privacy page through the shell; nothing without one. */
export async function openMicrophonePrivacySettings(platform: string | null): Promise<void> {
  const address = microphonePrivacyAddress(platform);
  if (!address || !isDesktopShell()) return;
  const { shell } = await import("../shared/shell-client");
  await shell.open(address);
}

export async function queryMicrophonePermission(): Promise<
  "granted" | "denied" | "prompt" | "unknown"
> {
  try {
    const permissions = typeof navigator === "undefined" ? undefined : navigator.permissions;
    if (!permissions?.query) return "unknown";
    const status = await permissions.query({ name: "microphone" as PermissionName });
    const state = status.state as string;
    return state === "granted" || state === "denied" || state === "prompt" ? state : "unknown";
  } catch {
    return "unknown";
  }
}

type RequestMode = "explicit" | "probe";

export interface MicrophonePermissionView {
  state: MicPermissionState;
  request: () => void;
}

/**
 * The phone's microphone permission, checked on mount and each time the page comes back; a
 * silent probe where it was granted before, so a returning visitor is not asked again.
 */
export function useMicrophonePermission(enabled = true): MicrophonePermissionView {
  const [state, setStateValue] = useState<MicPermissionState>("unknown");
  const current = useRef<MicPermissionState>("unknown");
  const requesting = useRef(false);
  const checking = useRef(false);
  const alive = useRef(true);

  const setState = useCallback((next: MicPermissionState) => {
    current.current = next;
    if (alive.current) setStateValue(next);
  }, []);

  const request = useCallback(
    async (mode: RequestMode) => {
      if (requesting.current) return;
      const devices = mediaDevices();
      if (!devices) {
        setState("unsupported");
        return;
      }
      requesting.current = true;
      if (mode === "explicit" && current.current !== "granted") setState("requesting");
      try {
        await touchMicrophone(devices);
        grantFlag.write();
        setState("granted");
      } catch (error) {
        const name = (error as { name?: unknown } | null)?.name;
        if (mode === "explicit" && (name === "NotAllowedError" || name === "SecurityError")) {
          grantFlag.remove();
          setState("denied");
        } else {
          setState("prompt");
        }
      } finally {
        requesting.current = false;
      }
    },
    [setState],
  );

  const check = useCallback(
    async (reason: "mount" | "resume") => {
      if (checking.current || requesting.current || !alive.current) return;
      if (!mediaDevices()) {
        setState("unsupported");
        return;
      }
      checking.current = true;
      try {
        const answer = await queryMicrophonePermission();
        if (!alive.current) return;
        if (answer === "denied") return setState("denied");
        if (answer === "granted") {
          grantFlag.write();
          return setState("granted");
        }
        if (current.current === "denied") return;
        if (grantFlag.read()) {
          if (reason === "resume" && current.current === "granted") return;
          await request("probe");
        } else if (reason === "mount") {
          await request("explicit");
        } else if (current.current !== "granted") {
          setState("prompt");
        }
      } finally {
        checking.current = false;
      }
    },
    [request, setState],
  );

  useEffect(() => {
    alive.current = true;
    if (!enabled) return;
    void check("mount");
    let pending: ReturnType<typeof setTimeout> | null = null;
    const resume = () => {
      if (pending !== null) return;
      pending = setTimeout(() => {
        pending = null;
        void check("resume");
      }, 0);
    };
    const onVisibility = () => {
      if (document.visibilityState === "visible") resume();
    };
    document.addEventListener("visibilitychange", onVisibility);
    window.addEventListener("pageshow", resume);
    window.addEventListener("focus", resume);
    return () => {
      alive.current = false;
      if (pending !== null) clearTimeout(pending);
      document.removeEventListener("visibilitychange", onVisibility);
      window.removeEventListener("pageshow", resume);
      window.removeEventListener("focus", resume);
    };
  }, [enabled, check]);

  const explicit = useCallback(() => void request("explicit"), [request]);
  return { state, request: explicit };
}
