import { apiFetch } from "./api";
import { AuthStore } from "./auth-store";
import { ACCOUNT_LOG, logAccountWarning } from "./texts";
import { refreshTokens } from "./token-refresh";

export interface Profile {
  email: string;
  firstName?: string;
  lastName?: string;
  avatar?: string;
}

/** The answer of "/auth/me" as read. */
export interface MeResponse {
  user?: { email?: unknown };
  professional?: { first_name?: unknown; last_name?: unknown; profile_picture_url?: unknown };
  workspaces?: unknown;
}

export async function fetchProfile(): Promise<Profile> {
  const me = ((await apiFetch<MeResponse>("/auth/me")) ?? {}) as MeResponse;
  const text = (value: unknown) => (typeof value === "string" && value ? value : undefined);
  return {
    email: text(me.user?.email) ?? "",
    firstName: text(me.professional?.first_name),
    lastName: text(me.professional?.last_name),
    avatar: text(me.professional?.profile_picture_url),
  };
}

/** Completes the signed-in user's name and picture from their profile. */
export async function fetchCurrentUser(): Promise<void> {
  if (!AuthStore.getState().isAuthenticated) return;
  const asked = AuthStore.getState().user?.id;
  try {
    const profile = await fetchProfile();
    AuthStore.setState((s) => {
      // Signed out or switched account meanwhile: the profile is another user's.
      if (!s.user || s.user.id !== asked) return;
      s.user.email = profile.email || s.user.email;
      s.user.firstName = profile.firstName ?? s.user.firstName;
      s.user.lastName = profile.lastName ?? s.user.lastName;
      s.user.avatar = profile.avatar ?? s.user.avatar;
    });
  } catch (error) {
    logAccountWarning(ACCOUNT_LOG.fetchCurrentUserFailed, error);
  }
}

/** Settles a stored session at the main window's start: renewed, or signed out. */
export async function settleAuthAtStartup(): Promise<void> {
  const state = AuthStore.getState();
  if (state.authReady) return;
  if (!state.accessToken && !state.refreshToken) {
    state.logout();
    return;
  }
  const outcome = await refreshTokens();
  if (outcome === "session-expired") AuthStore.getState().logout();
  else AuthStore.getState().markAuthReady();
}
