import { useCallback, useEffect, useRef, useState } from "react";
import { useNavigate, useParams } from "react-router";
import { Button } from "../../shared/ui";
import { AuthStore } from "../auth-store";
import { takeAuthReturnPath } from "../hub-login";
import { upgradeTokenScope } from "../token-refresh";
import { connectPreferredWorkspace } from "../workspaces";
import { HUB_AUTH_SLOW_MS, HUB_TEXTS } from "./texts";

/** "/hub-auth/:accessToken/:refreshToken": where the portal sends a browser back with the pair. */
export function HubAuthPage() {
  const { accessToken, refreshToken } = useParams();
  const navigate = useNavigate();
  const [slow, setSlow] = useState(false);
  const shown = useRef(true);
  const finished = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const finish = useCallback(() => {
    clearTimeout(timer.current);
    if (!shown.current || finished.current) return;
    finished.current = true;
    void navigate(takeAuthReturnPath(), { replace: true });
  }, [navigate]);

  const run = useCallback(() => {
    if (!accessToken || !refreshToken) {
      void navigate("/login", { replace: true });
      return;
    }
    AuthStore.getState().initializeFromTokens(accessToken, refreshToken);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setSlow(true), HUB_AUTH_SLOW_MS);
    void (async () => {
      await upgradeTokenScope().catch(() => undefined);
      await connectPreferredWorkspace().catch(() => undefined);
      finish();
    })();
  }, [accessToken, refreshToken, navigate, finish]);

  useEffect(() => {
    shown.current = true;
    run();
    return () => {
      shown.current = false;
      clearTimeout(timer.current);
    };
  }, [run]);

  return (
    <div className="flex min-h-dvh flex-col items-center justify-center gap-phi-3 bg-background p-phi-4 text-center">
      {slow ? (
        <>
          <p role="status" className="max-w-md text-sm">
            {HUB_TEXTS.slow}
          </p>
          <div className="flex gap-phi-2">
            <Button
              variant="outline"
              onClick={() => {
                setSlow(false);
                run();
              }}
            >
              {HUB_TEXTS.retry}
            </Button>
            <Button onClick={finish}>{HUB_TEXTS.continue}</Button>
          </div>
        </>
      ) : (
        <p role="status" className="text-muted-foreground">
          {HUB_TEXTS.pending}
        </p>
      )}
    </div>
  );
}
