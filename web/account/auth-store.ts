import { create, type StateCreator, type StoreMutatorIdentifier } from "zustand";
import { persist, type PersistStorage } from "zustand/middleware";
import { immer } from "zustand/middleware/immer";
import { persistedStorage } from "../shared/persisted-storage";
import { decodeAccessToken } from "./claims";

export const AUTH_STORAGE_KEY = "orvane-auth";
export const ANON_ID_KEY = "anon_id";
export const WORKSPACE_ID_KEY = "orvane-workspace-id";

export interface SessionUser {
  id?: string;
  email?: string;
  professionalId?: string;
  workspaceId?: string;
  scope?: string;
  firstName?: string;
  lastName?: string;
  avatar?: string;
}

export interface DisplayNameUser {
  firstName?: string | null;
  lastName?: string | null;
  email?: string | null;
}

/** First and last name, or the e-mail address when there is neither. */
export function userDisplayName(user: DisplayNameUser): string {
  return `${user.firstName ?? ""} ${user.lastName ?? ""}`.trim() || (user.email ?? "");
}

export interface AuthState {
  accessToken: string | null;
  refreshToken: string | null;
  user: SessionUser | null;
  isAuthenticated: boolean;
  /**
   * Counts the sign-ins and sign-outs this page knows of, across windows. A record written with
   * a smaller count comes from a window that had not yet seen the last of them.
   */
  epoch: number;
  /** False only while a stored session whose access token expired waits to be settled. */
  authReady: boolean;
  anonId: string | null;
}

export interface AuthActions {
  markAuthReady(): void;
  initializeFromTokens(accessToken: string, refreshToken: string): void;
  setTokens(accessToken: string, refreshToken: string): void;
  logout(): void;
  isTokenExpired(): boolean;
}

export type AuthStoreState = AuthState & AuthActions;

/** Web storage that never throws: a denied or full storage reads as empty and keeps nothing. */
export const safeStorage = {
  get(key: string): string | null {
    try {
      return localStorage.getItem(key);
    } catch {
      return null;
    }
  },
  set(key: string, value: string): void {
    try {
      localStorage.setItem(key, value);
    } catch {
      // the value lives on in memory for this page
    }
  },
  remove(key: string): void {
    try {
      localStorage.removeItem(key);
    } catch {
      // nothing to clean
    }
  },
};

export function userFromAccessToken(token: string): SessionUser | null {
  const claims = decodeAccessToken(token);
  if (!claims) return null;
  return {
    id: claims.uid,
    email: claims.sub,
    professionalId: claims.pid,
    workspaceId: claims.wid,
    scope: claims.scope,
  };
}

const USER_FIELDS = [
  "id",
  "email",
  "professionalId",
  "workspaceId",
  "scope",
  "firstName",
  "lastName",
  "avatar",
] as const satisfies readonly (keyof SessionUser)[];

function sameUser(a: SessionUser | null, b: SessionUser | null): boolean {
  if (!a || !b) return a === b;
  return USER_FIELDS.every((field) => a[field] === b[field]);
}

/**
 * The persisted fields as read back from web storage: a field of the wrong type keeps its
 * initial value, and nothing but these five fields can come from there.
 */
export function readStoredAuth(stored: unknown): Partial<AuthState> {
  const record = (typeof stored === "object" && stored !== null ? stored : {}) as Record<
    string,
    unknown
  >;
  const text = (value: unknown) => (typeof value === "string" ? value : null);
  let user: SessionUser | null = null;
  if (typeof record.user === "object" && record.user !== null) {
    const raw = record.user as Record<string, unknown>;
    user = {};
    for (const field of USER_FIELDS) {
      if (typeof raw[field] === "string") user[field] = raw[field];
    }
  }
  return {
    accessToken: text(record.accessToken),
    refreshToken: text(record.refreshToken),
    user,
    isAuthenticated: record.isAuthenticated === true,
    epoch:
      typeof record.epoch === "number" && Number.isSafeInteger(record.epoch) && record.epoch >= 0
        ? record.epoch
        : 0,
  };
}

function isExpired(token: string | null): boolean {
  if (!token) return true;
  const claims = decodeAccessToken(token);
  if (!claims) return true;
  return claims.exp !== undefined && claims.exp * 1000 < Date.now();
}

function persistedFields(s: AuthState): Partial<AuthState> {
  return {
    accessToken: s.accessToken,
    refreshToken: s.refreshToken,
    user: s.user,
    isAuthenticated: s.isAuthenticated,
    epoch: s.epoch,
  };
}

const sharedRecord = persistedStorage<Partial<AuthState>>();

/** "orvane-auth" as this page last read or wrote it. */
let seenRecord: string | null = null;

const recordStorage: PersistStorage<Partial<AuthState>> = {
  getItem(name) {
    seenRecord = safeStorage.get(name);
    return sharedRecord.getItem(name);
  },
  setItem(name, value) {
    sharedRecord.setItem(name, value);
    seenRecord = safeStorage.get(name);
  },
  removeItem(name) {
    sharedRecord.removeItem(name);
    seenRecord = null;
  },
};

/**
 * Every change of the store writes the whole record. Another window's write reaches this page
 * only with its `storage` event, some time later, or never when this page wrote it by script;
 * a change made meanwhile would write this page's older record over the newer one (a sign-in
 * lost). So each change first takes a record written since this page last saw it.
 */
function fromLatestRecord<T, Mis extends [StoreMutatorIdentifier, unknown][]>(
  initializer: StateCreator<T, Mis, []>,
): StateCreator<T, Mis, []> {
  return (set, get, api) => {
    const change = (...args: unknown[]) => {
      if (safeStorage.get(AUTH_STORAGE_KEY) !== seenRecord) adoptStoredAuth();
      (set as (...args: unknown[]) => void)(...args);
    };
    api.setState = change as typeof api.setState;
    return initializer(change as typeof set, get, api);
  };
}

/**
 * The account record of this page. Each window holds its own copy, kept in step with the
 * others through web storage (`adoptStoredAuth`).
 */
export const AuthStore = create<AuthStoreState>()(
  persist(
    immer(
      fromLatestRecord((set, get) => {
        const installTokens = (accessToken: string, refreshToken: string, signIn: boolean) =>
          set((s) => {
            if (signIn) s.epoch += 1;
            const user = userFromAccessToken(accessToken);
            // The profile is fetched once per sign-in: a new token of the same user (refresh,
            // scope, workspace) keeps its name and picture rather than losing them until the
            // next sign-in.
            if (user && s.user && user.id !== undefined && user.id === s.user.id) {
              user.firstName = s.user.firstName;
              user.lastName = s.user.lastName;
              user.avatar = s.user.avatar;
            }
            s.accessToken = accessToken;
            s.refreshToken = refreshToken;
            s.user = user;
            s.isAuthenticated = user !== null;
            s.authReady = true;
          });

        return {
          accessToken: null,
          refreshToken: null,
          user: null,
          isAuthenticated: false,
          epoch: 0,
          authReady: true,
          anonId: safeStorage.get(ANON_ID_KEY),

          markAuthReady: () =>
            set((s) => {
              s.authReady = true;
            }),
          initializeFromTokens: (accessToken, refreshToken) =>
            installTokens(accessToken, refreshToken, true),
          setTokens: (accessToken, refreshToken) => installTokens(accessToken, refreshToken, false),
          logout: () => {
            safeStorage.remove(WORKSPACE_ID_KEY);
            set((s) => {
              s.epoch += 1;
              s.accessToken = null;
              s.refreshToken = null;
              s.user = null;
              s.isAuthenticated = false;
              s.authReady = true;
            });
          },
          isTokenExpired: () => isExpired(get().accessToken),
        };
      }),
    ),
    {
      name: AUTH_STORAGE_KEY,
      storage: recordStorage,
      merge: (stored, current) => ({ ...current, ...readStoredAuth(stored) }),
      partialize: persistedFields,
    },
  ),
);

/** The same store, named as a hook for components. */
export const useAuthStore = AuthStore;

/**
 * Run once when this module loads, after the persisted fields were read: a stored session whose
 * access token is missing or expired is not usable until the start-up has settled it.
 */
export function flagExpiredSessionAtLoad(): void {
  const state = AuthStore.getState();
  if (state.isAuthenticated && isExpired(state.accessToken)) {
    AuthStore.setState({ authReady: false });
  }
}

flagExpiredSessionAtLoad();

/**
 * Takes the record as the windows last stored it: a sign-in, refresh or sign-out made in another
 * window. A record that is missing or cannot be read changes nothing, and neither does one older
 * than this page's last sign-in or sign-out.
 */
export function adoptStoredAuth(): void {
  const stored = recordStorage.getItem(AUTH_STORAGE_KEY);
  if (!stored || !("state" in stored) || !stored.state) return;
  const fields = readStoredAuth(stored.state);
  const current = AuthStore.getState();
  if ((fields.epoch ?? 0) < current.epoch) {
    // Written by a window that had not yet seen this page's last sign-in or sign-out (a profile
    // or a renewal landing just after a sign-out elsewhere): this page's record stands, and is
    // written again so that the other windows follow it.
    recordStorage.setItem(AUTH_STORAGE_KEY, {
      state: persistedFields(current),
      version: AuthStore.persist.getOptions().version ?? 0,
    });
    return;
  }
  if (
    fields.epoch === current.epoch &&
    fields.accessToken === current.accessToken &&
    fields.refreshToken === current.refreshToken &&
    fields.isAuthenticated === current.isAuthenticated &&
    sameUser(fields.user ?? null, current.user)
  ) {
    return;
  }
  // A record stored signed out is settled; a stored pair is settled or not as this page was.
  AuthStore.setState({ ...fields, authReady: current.authReady || !fields.isAuthenticated });
}

/** Who a request speaks for: the signed-in user's id, else the anonymous id. */
export function accountIdentity(state: AuthState): string {
  if (state.isAuthenticated) return `u:${state.user?.id ?? ""}`;
  return `anon:${state.anonId ?? ""}`;
}

function followOtherWindows() {
  if (typeof window === "undefined") return;
  window.addEventListener("storage", (event) => {
    if (event.storageArea !== window.localStorage) return;
    if (event.key === AUTH_STORAGE_KEY) adoptStoredAuth();
    else if (event.key === ANON_ID_KEY && event.newValue !== AuthStore.getState().anonId) {
      AuthStore.setState({ anonId: event.newValue });
    }
  });
}
followOtherWindows();
