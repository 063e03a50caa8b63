import { useEffect } from "react";
import { AuthStore } from "./authStore";
import { connectPreferredWorkspace } from "./workspaces";

/**
 * The main window's session start, run by its router: whenever the sign-in state changes, a
 * signed-in user gets their profile and workspace, and an anonymous user a session.
 */
export function useSessionBootstrap(): void {
  const isAuthenticated = AuthStore((s) => s.isAuthenticated);
  useEffect(() => {
    const state = AuthStore.getState();
    if (isAuthenticated) {
      void state.fetchCurrentUser();
      void connectPreferredWorkspace();
    } else {
      void state.ensureAnonymousSession();
    }
  }, [isAuthenticated]);
}
