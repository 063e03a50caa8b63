import { useCallback, useEffect, useMemo } from "react";
import { useLocation, useNavigate } from "react-router";
import { isDesktopShell } from "../shared/platform";
import { AuthStore } from "./auth-store";
import { hubBaseUrl, webAppBaseUrl } from "./env";
import {
  hubLoginUrl,
  onDesktopHubTokens,
  saveAuthReturnPath,
  startDesktopHubAuth,
  takeAuthReturnPath,
  type HubAuthPath,
} from "./hub-login";
import { upgradeTokenScope } from "./token-refresh";
import { connectPreferredWorkspace } from "./workspaces";

/** The pages that take part in the login: never a place to come back to. */
const AUTH_PAGES = /^\/(login|hub-auth|desktop-auth)(\/|$)/;

export interface HubLogin {
  /**
   * Starts the login at the portal; fails when no listener could be started. Inside the desktop
   * application, answers the address opened in the system's browser.
   */
  startHubFlow: (path: HubAuthPath) => Promise<string | null>;
}

/** Installs a delivered pair, renews its scope and workspace, then goes back where it started. */
export async function signInWithHubTokens(
  access: string,
  refresh: string,
  done: (returnPath: string) => void,
): Promise<void> {
  AuthStore.getState().initializeFromTokens(access, refresh);
  // Their failures leave the user signed in with the pair received.
  await upgradeTokenScope().catch(() => undefined);
  await connectPreferredWorkspace().catch(() => undefined);
  done(takeAuthReturnPath());
}

/**
 * The login at the account portal. Inside the desktop application the hook also receives the
 * pair the loopback listener delivers, for as long as it is mounted.
 */
export function useHubLogin(): HubLogin {
  const navigate = useNavigate();
  const { pathname } = useLocation();

  useEffect(() => {
    if (!isDesktopShell()) return;
    return onDesktopHubTokens((tokens) => {
      void signInWithHubTokens(tokens.access_token, tokens.refresh_token, (path) => {
        void navigate(path, { replace: true });
      });
    });
  }, [navigate]);

  const startHubFlow = useCallback(
    async (path: HubAuthPath) => {
      if (!AUTH_PAGES.test(pathname)) saveAuthReturnPath(pathname);
      if (isDesktopShell()) return startDesktopHubAuth(hubBaseUrl(), path, webAppBaseUrl());
      window.location.assign(hubLoginUrl(hubBaseUrl(), path, `${window.location.origin}/hub-auth`));
      return null;
    },
    [pathname],
  );
  return useMemo(() => ({ startHubFlow }), [startHubFlow]);
}
