import { useCallback } from "react";
import { toast } from "../../shared/ui";
import type { HubAuthPath } from "../hub-login";
import { useHubLogin } from "../use-hub-login";
import { HUB_TEXTS } from "./texts";

/**
 * `startHubFlow` for a button: a login that cannot start (no free port) says so in a toast;
 * the failure's text is the command's own and never holds a token. A login handed to the
 * system's browser says so too, with its address: whether a browser opened cannot be known here.
 */
export function useHubStarter(): (path: HubAuthPath) => void {
  const { startHubFlow } = useHubLogin();
  return useCallback(
    (path: HubAuthPath) => {
      startHubFlow(path)
        .then((address) => {
          if (!address) return;
          toast({
            title: HUB_TEXTS.inBrowserTitle,
            description: HUB_TEXTS.inBrowserText(address),
            action: {
              label: HUB_TEXTS.copyAddress,
              onClick: () => void navigator.clipboard?.writeText(address).catch(() => undefined),
            },
          });
        })
        .catch((error: unknown) => {
          toast({
            title: HUB_TEXTS.startFailed,
            description: error instanceof Error ? error.message : String(error),
            variant: "destructive",
          });
        });
    },
    [startHubFlow],
  );
}
