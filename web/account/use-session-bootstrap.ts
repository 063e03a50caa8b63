import { useEffect } from "react";
import { ensureAnonymousSession } from "./anonymous-session";
import { AuthStore } from "./auth-store";
import { fetchCurrentUser } from "./session";
import { connectPreferredWorkspace } from "./workspaces";

/**
 * The main window's session start, run by its router: whenever the sign-in state changes, a
 * signed-in user gets their profile and workspace, and an anonymous user a session.
 */
export function useSessionBootstrap(): void {
  const isAuthenticated = AuthStore((s) => s.isAuthenticated);
  useEffect(() => {
    if (isAuthenticated) {
      void fetchCurrentUser();
      void connectPreferredWorkspace();
    } else {
      void ensureAnonymousSession();
    }
  }, [isAuthenticated]);
}
