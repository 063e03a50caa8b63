import { useEffect } from "react";
import { AuthStore, useAuthStore } from "../../account";
import { readCaretWindow } from "../../deep-text";
import { isAppFocused } from "../../delivery";
import { DictationStore, getDeviceInstanceId, TranscriptionLink } from "../../dictation";
import { currentDeviceKind, isDesktopShell } from "../../shared/platform";
import { currentPairingSession } from "../pairing/pairing-store";
import { AccountRoom, ROOM_TIMING } from "./account-room";
import { CaretRelay } from "./caret-relay";
import { DevicePresenceStore } from "./presence";

export const CARET_RELAY_STOP_MS = 3_000;

function signedInProfessional(): string | null {
  const auth = AuthStore.getState();
  return auth.isAuthenticated ? (auth.user?.professionalId ?? null) : null;
}

let room: AccountRoom | null = null;
let relay: CaretRelay | null = null;

/** The page's account room. */
export function getAccountRoom(): AccountRoom {
  room ??= new AccountRoom({
    createLink: () => new TranscriptionLink(),
    professionalId: signedInProfessional,
    deviceKind: currentDeviceKind,
    deviceInstance: getDeviceInstanceId,
    pageHidden: () => typeof document !== "undefined" && document.visibilityState === "hidden",
    dictating: () => {
      const status = DictationStore.getState().status;
      return status === "recording" || status === "processing";
    },
    // Only a paired phone asks for its computer's caret.
    hasPairingSession: () => currentPairingSession() !== null,
  });
  return room;
}

/** The page's caret relay (it reads only inside the desktop application). */
export function getCaretRelay(): CaretRelay {
  relay ??= new CaretRelay({
    inShell: isDesktopShell,
    readCaretWindow,
    mainWindowFocused: isAppFocused,
    phoneInRoom: () => {
      const s = DevicePresenceStore.getState();
      return s.connected && s.mobilePresent;
    },
    send: (payload) => getAccountRoom().sendPeerPayload(payload),
  });
  return relay;
}

export const connectAccountRoom = (generation?: number) =>
  getAccountRoom().connectAccountRoom(generation);
export const closeAccountRoom = () => getAccountRoom().closeAccountRoom();
export const suspendAccountRoom = () => getAccountRoom().suspendAccountRoom();
export const resumeAccountRoom = () => getAccountRoom().resumeAccountRoom();
export const reclaimAccountRoom = () => getAccountRoom().reclaimAccountRoom();

const SUSPEND_EVENTS = ["pagehide", "freeze"] as const;
const RESUME_EVENTS = ["pageshow", "resume"] as const;

/** Keeps the account room open for the signed-in professional (the layout's hook). */
export function useDeviceSync(): void {
  const signedIn = useAuthStore((s) => s.isAuthenticated);
  const professionalId = useAuthStore((s) => s.user?.professionalId ?? null);

  useEffect(() => {
    const accountRoom = getAccountRoom();
    if (!signedIn || !professionalId) {
      accountRoom.resetRoom();
      return;
    }
    accountRoom.connectAccountRoom(accountRoom.nextGeneration());
    return () => accountRoom.closeAccountRoom();
  }, [signedIn, professionalId]);

  useEffect(() => {
    if (isDesktopShell()) return;
    const accountRoom = getAccountRoom();
    const onVisibility = () => {
      if (document.visibilityState === "hidden") accountRoom.suspendAccountRoom();
      else accountRoom.resumeAccountRoom();
    };
    const suspend = () => accountRoom.suspendAccountRoom();
    const resume = () => accountRoom.resumeAccountRoom();
    document.addEventListener("visibilitychange", onVisibility);
    for (const name of SUSPEND_EVENTS) window.addEventListener(name, suspend);
    for (const name of RESUME_EVENTS) window.addEventListener(name, resume);
    document.addEventListener("freeze", suspend);
    document.addEventListener("resume", resume);

    // A host that appears is asked at once, then every 2 s.
    let hostWasPresent = DevicePresenceStore.getState().hostPresent;
    const unsubscribe = DevicePresenceStore.subscribe((s) => {
      if (s.hostPresent && !hostWasPresent) accountRoom.requestCaret();
      hostWasPresent = s.hostPresent;
    });
    const timer = setInterval(() => accountRoom.requestCaret(), ROOM_TIMING.caretRequestMs);
    return () => {
      document.removeEventListener("visibilitychange", onVisibility);
      for (const name of SUSPEND_EVENTS) window.removeEventListener(name, suspend);
      for (const name of RESUME_EVENTS) window.removeEventListener(name, resume);
      document.removeEventListener("freeze", suspend);
      document.removeEventListener("resume", resume);
      unsubscribe();
      clearInterval(timer);
    };
  }, []);
}

/**
 * Polls the caret while a paired phone is looking; stops at once when it leaves or stops
 * asking, and 3 s after the room drops (a quick reconnection keeps the phone's view).
 */
export function driveCaretRelay(caret: CaretRelay, accountRoom: AccountRoom): () => void {
  let stopTimer: ReturnType<typeof setTimeout> | null = null;
  let staleTimer: ReturnType<typeof setTimeout> | null = null;
  const cancelStop = () => {
    if (stopTimer) clearTimeout(stopTimer);
    stopTimer = null;
  };
  const sync = () => {
    if (staleTimer) clearTimeout(staleTimer);
    staleTimer = null;
    const connected = DevicePresenceStore.getState().connected;
    if (caret.phonePresent()) {
      cancelStop();
      if (!caret.polling) caret.startCaretPolling();
      const expiresAt = caret.requestExpiresAt();
      if (expiresAt !== null) staleTimer = setTimeout(sync, Math.max(0, expiresAt - Date.now()));
    } else if (!connected) {
      if (caret.polling && !stopTimer) {
        stopTimer = setTimeout(() => {
          stopTimer = null;
          caret.stopCaretPolling();
        }, CARET_RELAY_STOP_MS);
      }
    } else if (caret.polling) {
      cancelStop();
      caret.stopCaretPolling();
    }
  };
  accountRoom.attachCaretRelay(caret);
  const unsubscribe = DevicePresenceStore.subscribe(sync);
  const unwatch = caret.onRequest(sync);
  sync();
  return () => {
    unsubscribe();
    unwatch();
    cancelStop();
    if (staleTimer) clearTimeout(staleTimer);
    caret.stopCaretPolling({ notifyPeer: false });
    accountRoom.attachCaretRelay(null);
  };
}

/** The caret relay of the desktop application (the layout's hook); nothing elsewhere. */
export function useCaretContextRelay(): void {
  useEffect(() => {
    if (!isDesktopShell() || currentDeviceKind() === "mobile") return;
    return driveCaretRelay(getCaretRelay(), getAccountRoom());
  }, []);
}
