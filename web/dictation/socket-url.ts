import { apiSocketBaseUrl } from "../account";
import { currentDeviceKind, type DeviceKind } from "../shared/platform";

export const VOICE_SOCKET_PATH = "/ws/voice-recognition";
export const DEVICE_INSTANCE_KEY = "orvane_device_instance_id";
const LOOPBACK_BASE = "http://localhost:8000";

/**
 * A service socket's address: the API base, else the page's origin, else the loopback
 * service; "http" becomes "ws" (https gives wss).
 */
export function serviceSocketUrl(
  path: string,
  base: string = apiSocketBaseUrl(),
  pageOrigin: string | null = pageOriginOrNull(),
): string {
  const root = base.trim() || (pageOrigin && /^https?:/.test(pageOrigin) ? pageOrigin : "");
  return `${(root || LOOPBACK_BASE).replace(/\/$/, "").replace(/^http/, "ws")}${path}`;
}

export function voiceRecognitionSocketUrl(
  base: string = apiSocketBaseUrl(),
  pageOrigin: string | null = pageOriginOrNull(),
): string {
  return serviceSocketUrl(VOICE_SOCKET_PATH, base, pageOrigin);
}

function pageOriginOrNull(): string | null {
  try {
    const origin = globalThis.location?.origin;
    return origin && origin !== "null" ? origin : null;
  } catch {
    return null;
  }
}

export interface ConnectCredentials {
  accessToken: string | null;
  anonId: string | null;
}

/** The query of one connection series, in the order the service documents. */
export function buildConnectUrl(
  socketUrl: string,
  credentials: ConnectCredentials,
  options: { device?: DeviceKind; session?: string },
  deviceInstance: string = getDeviceInstanceId(),
): string {
  const query = new URLSearchParams();
  query.set("device", options.device ?? currentDeviceKind());
  query.set("device_instance", deviceInstance);
  if (credentials.accessToken) query.set("token", credentials.accessToken);
  else if (credentials.anonId) query.set("anon_session_id", credentials.anonId);
  if (options.session) query.set("session", options.session);
  return `${socketUrl}?${query.toString()}`;
}

let cachedInstanceId: string | null = null;

function read(storage: () => Storage): string | null {
  try {
    const value = storage().getItem(DEVICE_INSTANCE_KEY);
    return value ? value : null;
  } catch {
    return null;
  }
}

function write(storage: () => Storage, value: string): void {
  try {
    storage().setItem(DEVICE_INSTANCE_KEY, value);
  } catch {
    // a page without storage keeps the id in memory
  }
}

function newInstanceId(): string {
  const uuid = globalThis.crypto?.randomUUID?.();
  if (uuid) return uuid;
  const random = Array.from({ length: 8 }, () => Math.floor(Math.random() * 36).toString(36));
  return `dev-${Date.now()}-${random.join("")}`;
}

/** One id per installation, kept in both web storages and cached for the page's life. */
export function getDeviceInstanceId(): string {
  if (cachedInstanceId) return cachedInstanceId;
  const local = () => localStorage;
  const session = () => sessionStorage;
  let id = read(local);
  if (id) write(session, id);
  else {
    id = read(session);
    if (id) write(local, id);
    else {
      id = newInstanceId();
      write(local, id);
      write(session, id);
    }
  }
  cachedInstanceId = id;
  return id;
}

/** Tests start from a page that has not read the id yet. */
export function forgetDeviceInstanceIdForTests(): void {
  cachedInstanceId = null;
}
