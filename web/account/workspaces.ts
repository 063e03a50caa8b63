import { apiFetch } from "./api";
import { AuthStore, safeStorage, WORKSPACE_ID_KEY, type AuthState } from "./auth-store";
import { decodeAccessToken } from "./claims";
import { withTimeLimit } from "./time-limit";

export interface Workspace {
  id: string;
  /** "personal" (any case) marks the account's own workspace. */
  kind?: string;
}

const CALL_LIMIT_MS = 8_000;
const CONNECT_LIMIT_MS = 9_000;

/** A workspace list as the service may send it: a bare list, or one under `workspaces` or `data`. */
export function readWorkspaceList(answer: unknown): Workspace[] {
  let list: unknown = answer;
  if (!Array.isArray(list) && typeof list === "object" && list !== null) {
    const holder = list as Record<string, unknown>;
    list = Array.isArray(holder.workspaces) ? holder.workspaces : holder.data;
  }
  if (!Array.isArray(list)) return [];
  return list.flatMap((entry): Workspace[] => {
    if (typeof entry !== "object" || entry === null) return [];
    const w = entry as Record<string, unknown>;
    const id = typeof w.id === "number" && Number.isFinite(w.id) ? String(w.id) : w.id;
    if (typeof id !== "string" || id === "") return [];
    const kind = w.workspace_type ?? w.workspaceType ?? w.type;
    return [{ id, kind: typeof kind === "string" ? kind : undefined }];
  });
}

/** The stored choice, else the token's workspace, else the personal one, else the first. */
export function chooseWorkspace(
  list: Workspace[],
  storedId: string | null,
  tokenWorkspaceId: string | undefined,
): Workspace | undefined {
  return (
    list.find((w) => storedId !== null && w.id === storedId) ??
    list.find((w) => tokenWorkspaceId !== undefined && w.id === tokenWorkspaceId) ??
    list.find((w) => w.kind?.toLowerCase() === "personal") ??
    list[0]
  );
}

function limitedFetch<T>(path: string, method = "GET"): Promise<T | undefined> {
  return withTimeLimit(CALL_LIMIT_MS, (signal) => apiFetch<T>(path, { method, signal }));
}

async function listWorkspaces(professionalId: string): Promise<Workspace[]> {
  const path = `/api/v1/workspaces?professional_id=${encodeURIComponent(professionalId)}`;
  const listed = await limitedFetch(path).then(readWorkspaceList, () => []);
  if (listed.length) return listed;
  return limitedFetch<{ workspaces?: unknown }>("/auth/me").then(
    (me) => readWorkspaceList(me?.workspaces),
    () => [],
  );
}

function professionalIdOf({ accessToken, user }: AuthState): string | undefined {
  if (!accessToken) return undefined;
  return decodeAccessToken(accessToken)?.pid ?? user?.professionalId;
}

async function connectSteps(run: { aborted: boolean }): Promise<void> {
  const start = AuthStore.getState();
  const professionalId = professionalIdOf(start);
  if (!professionalId || !start.accessToken) return;
  const claims = decodeAccessToken(start.accessToken);
  const list = await listWorkspaces(professionalId);
  const chosen = chooseWorkspace(list, safeStorage.get(WORKSPACE_ID_KEY), claims?.wid);
  if (!chosen || run.aborted) return;
  const answer = await limitedFetch<Record<string, unknown>>(
    `/api/v1/workspaces/${encodeURIComponent(chosen.id)}/connect`,
    "POST",
  );
  const token = answer?.access_token ?? answer?.accessToken;
  if (typeof token !== "string" || !token || run.aborted) return;
  // Signed out, or another account signed in, meanwhile: the token is not theirs.
  if (professionalIdOf(AuthStore.getState()) !== professionalId) return;
  AuthStore.getState().setTokens(token, AuthStore.getState().refreshToken ?? "");
  safeStorage.set(WORKSPACE_ID_KEY, chosen.id);
}

let connecting: Promise<void> | null = null;

/**
 * Connects the session to its preferred workspace. Single flight, and bounded: after 9 s the
 * call returns and an answer that comes later is discarded. Every failure is silent.
 */
export function connectPreferredWorkspace(): Promise<void> {
  if (connecting) return connecting;
  const run = { aborted: false };
  let timer: ReturnType<typeof setTimeout> | undefined;
  const bound = new Promise<void>((resolve) => {
    timer = setTimeout(() => {
      run.aborted = true;
      resolve();
    }, CONNECT_LIMIT_MS);
  });
  connecting = Promise.race([connectSteps(run).catch(() => undefined), bound]).finally(() => {
    clearTimeout(timer);
    connecting = null;
  });
  return connecting;
}
